#pragma once
// Methods of the standard network values: servers, requests, exchanges,
// listeners, bodies and connections.
#include "check/checker.hpp"

namespace zyl::check {

struct NetRow {
    std::string type;
    std::vector<std::string> methods;
};

// Each network type with the methods the checker takes on it.
const std::vector<NetRow>& net_methods();

std::optional<Ty> net_method(Checker& c, const ast::Expr& recv, const std::string& type, const std::string& n, ast::Pos at,
                             const std::vector<ast::Arg>& args, const std::optional<Ty>& expect);
Ty net_fails(const Checker& c, const Ty& t);

}  // namespace zyl::check
