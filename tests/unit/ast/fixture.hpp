#pragma once
// A hand-built program that holds every variant of every syntax tree type,
// each node at its own position so that swapped fields show. The builders
// are in fixture.cpp, compiled once.
#include <string>
#include <vector>

#include "ast/program.hpp"

namespace fixture {

using namespace zyl;
using namespace zyl::ast;

struct Build {
    int64_t line = 1;
    Pos p();
    Ident id(std::string n);
    Expr name(std::string n);
    Expr num(std::string v);
    TypeRef ty(std::string n, std::vector<TypeRef> args = {});
    Stmt eval(Expr e);
    Stmt brk();
    Arg arg(Expr e);
    std::vector<TypeRef> shapes();
    std::vector<Arm> arms();
    std::vector<Expr> exprs();
    FnDecl plain_fn(std::string n, std::vector<Stmt> body);
    std::vector<Stmt> stmts();
    GenericParam gp(std::string n, std::vector<Ident> bounds, bool is_const = false);
    Program program();
};

}  // namespace fixture
