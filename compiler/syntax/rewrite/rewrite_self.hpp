#pragma once
// Bare member names inside methods and struct invariants made explicit:
// `count` becomes `self.count`, a bare call `grow(2)` becomes `self.grow(2)`.
// Purely syntactic: members are known by name only.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "syntax/diag.hpp"

namespace zyl::syntax {

// The members of one type or trait; `owner` is empty without such a context.
struct Members {
    std::string owner;
    std::set<std::string> fields;
    std::set<std::string> methods;
};

// The members of every type of a program, gathered in one pass on first use.
struct MembersCache {
    bool built = false;
    std::map<std::string, Members> by_name;
    // With `limited`, only the types in `only` are gathered: a caller that
    // asks about a few types doesn't hold every type's members.
    bool limited = false;
    std::set<std::string> only;
};

// Names that are always functions, never methods called bare.
const std::vector<std::string>& FREE_BUILTINS();

// The walker's state for one method or one struct's invariants. Each walk
// returns a rebuilt copy of its input.
struct SelfCx {
    std::string owner;
    std::set<std::string> fields;
    std::set<std::string> methods;
    // The program's free functions, shared by every method's walk.
    const std::set<std::string>* free_fns = nullptr;
    std::vector<std::string> shadowed;  // a stack; scopes cut it back
    std::vector<Diag> diags;
    std::vector<ast::Pos> made_explicit;
    // Not part of the record: how deep the walk is, against hostile trees.
    int depth = 0;

    std::vector<ast::Stmt> block(const std::vector<ast::Stmt>& body);
    ast::Stmt stmt(const ast::Stmt& s);
    std::vector<ast::SelectArm> select_arms(const std::vector<ast::SelectArm>& arms);
    ast::Else otherwise(const ast::Else& e);
    void pattern(const ast::Pattern& p);
    std::vector<ast::Expr> exprs(const std::vector<ast::Expr>& es);
    std::vector<ast::Arg> args(const std::vector<ast::Arg>& as);
    std::optional<ast::Expr> opt(const std::optional<ast::Expr>& e);
    ast::Expr expr(const ast::Expr& e);
    void bind(const std::string& name);
    void cut(size_t len);

    // In-place forms the copying walks use.
    void block_in(std::vector<ast::Stmt>& body);
    void stmt_in(ast::Stmt& s);
    void else_in(ast::Else& e);
    void expr_in(ast::Expr& e);
    void args_in(std::vector<ast::Arg>& as);
};

struct SelfRewrite {
    ast::Program prog;
    std::vector<Diag> diags;
    std::vector<ast::Pos> made_explicit;
};

SelfRewrite rewrite_self(ast::Program given);
// The same for the functions at these indexes only, struct invariants left
// alone: for functions added to a program already rewritten.
SelfRewrite rewrite_self_fns(ast::Program given, const std::vector<size_t>& fns);
Members members_of(const ast::Program& prog, int64_t fn_index, MembersCache& cache);
Members type_members(const ast::Program& prog, const std::string& name, MembersCache& cache);
std::vector<std::string> method_names(const ast::Program& prog, const std::vector<int64_t>& fns);

}  // namespace zyl::syntax
