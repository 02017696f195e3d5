#pragma once
// The reference walker: every place a program names one of its own
// declarations, from the syntax tree and the checker's resolution maps.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ast/program.hpp"

namespace zyl::api {

struct Ref {
    std::string id;
    ast::Pos pos;
    int64_t fn = -1;
    bool label = false;
    int64_t line() const { return pos.line; }
    int64_t col() const { return pos.col; }
};

// A name expression that resolves to no declaration.
struct NameUse {
    ast::Pos pos;
    std::string name;
};

// A name bound by a function literal's parameters or a comprehension clause.
struct Binding {
    std::string name;
    ast::Pos pos;
};

struct RefIndex {
    std::vector<Ref> refs;
    std::vector<NameUse> locals;
    std::map<int64_t, int64_t> hidden;
    std::set<int64_t> binders;
};

// What `references` returns: line and column for the outline's JSON.
struct RefAt {
    std::string id;
    int64_t line = 0;
    int64_t col = 0;
};

int64_t pk(const ast::Pos& p);
int64_t pos_key_of(const std::optional<ast::Pos>& p);
std::optional<std::string> fields_owner(const std::string& id);
std::vector<RefAt> references(const ast::Program& prog, const std::map<int64_t, std::string>& resolved,
                              const std::map<int64_t, std::string>& indirect, bool own_file_only);
// The same, with the whole records.
std::vector<Ref> reference_list(const ast::Program& prog, const std::map<int64_t, std::string>& resolved,
                                const std::map<int64_t, std::string>& indirect, bool own_file_only);
RefIndex refs_of(const ast::Program& prog, const std::map<int64_t, std::string>& resolved,
                 const std::map<int64_t, std::string>& indirect);

}  // namespace zyl::api
