#pragma once
// The state of the move checker (moves.cpp) and its walk over statements
// and expressions (move_walk.cpp): the names moved away on the paths to
// the current point, and the loops it is inside.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast/walk.hpp"
#include "check/checker.hpp"
#include "host/omap.hpp"

namespace zyl::check::move_flow {

struct Moved {
    ast::Pos at;
    std::string code;
    bool sure = true;
};

struct MoveFlow {
    bool live = false;
    OrderedMap<std::string, Moved> names;
};

MoveFlow dead();
MoveFlow fresh();
MoveFlow join(const MoveFlow& a, const MoveFlow& b);
void forget(MoveFlow& f, const std::string& name);

struct MoveLoop {
    MoveFlow breaks;
    MoveFlow continues;
    size_t outer = 0;
    ast::Pos at;
};

struct Mover {
    std::map<int64_t, std::string> moves;
    MoveFlow flow;
    std::vector<std::string> names_in;
    std::vector<MoveLoop> loops;
    bool in_defer = false;
    std::vector<Diag> diags;
    int64_t depth = 0;

    void bind(const std::string& n) {
        names_in.push_back(n);
        forget(flow, n);
    }
    std::vector<std::pair<std::string, Moved>> hide(const std::vector<std::string>& ns);
    void unhide(const std::vector<std::pair<std::string, Moved>>& saved) {
        for (const auto& [n, m] : saved)
            if (flow.live) flow.names.set(n, m);
    }
    void cut(size_t mark) { names_in.resize(std::min(mark, names_in.size())); }
    void repeat_reports(std::vector<std::pair<std::string, Moved>> again, const std::string& where,
                        const std::string& help_tail);
    void use_name(const std::string& n, ast::Pos at);
    void block(const std::vector<ast::Stmt>& body);
    int64_t loop_index(const std::optional<ast::Pos>& target) const;
    // `tested`: the names a `while` condition moved, which it moves again.
    void loop_body(const std::vector<ast::Stmt>& body, const std::optional<std::string>& var, ast::Pos at,
                   const std::vector<std::string>& tested = {});
    void otherwise(const ast::Else& e);
    // Nesting beyond the walkers' bound is left unchecked.
    bool too_deep() const { return depth >= ast::WALK_DEPTH_LIMIT; }
    void stmt(const ast::Stmt& s);
    void pattern(const ast::Pattern& p);
    void if_flow(const std::vector<ast::Branch>& branches, const ast::OptBox<std::vector<ast::Stmt>>& els);
    void comp(const ast::Expr::Comp& c);
    void expr(const ast::Expr& e);
    // Out of line: the kinds without a rule of their own share one walk
    // instead of each inlining a copy of it.
    [[gnu::noinline]] void children(const ast::Expr& e);
};

}  // namespace zyl::check::move_flow
