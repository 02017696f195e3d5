#pragma once
// Optional narrowing without types: where a comparison with `none` proves
// that an optional local holds a value, each later use of it is recorded
// with the way the use needs the value. The checker types such a use as the
// inner type, the lowering unwraps it there.
#include <cstdint>
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"

namespace zyl::ast {

// Use kinds; 0 means nothing is recorded.
constexpr int64_t NARROW_VALUE = 1;   // the inner value itself is used
constexpr int64_t NARROW_WANTED = 2;  // passed on where a value is wanted
// Key distance between sources: key = file * NARROW_FILE + narrow_key(pos).
constexpr int64_t NARROW_FILE = 140737488355328;  // 2^47
// What narrow_key gives a position outside the key range. Added to any
// file base it stays negative, so it never meets a recorded key, and the
// narrower records nothing there.
constexpr int64_t NARROW_NO_KEY = INT64_MIN;

// Key of a name's position: line * 65536 + col, for lines below 2^31 and
// columns below 65536 (every real position); NARROW_NO_KEY otherwise, since
// a wider column would collide with the next line.
int64_t narrow_key(const Pos& p);

// Key -> use kind.
using NarrowMap = OrderedMap<int64_t, int64_t>;

struct Narrower {
    std::vector<std::string> names;  // locals in scope, outermost first
    std::vector<bool> fixed;         // parallel to names: binding immutable
    std::vector<int64_t> known;      // indexes into names holding a value
    int64_t base = 0;                // added to every key written
    // Not part of the record: nesting of the walk, for the depth guard.
    // Past the bound nothing deeper is recorded, which only unwraps less.
    int depth = 0;

    void bind(const std::string& name, bool immutable);
    int64_t resolve(const std::string& name) const;
    void leave(size_t name_count, size_t known_count);
    void learn(const Expr& cond, bool holds, bool any_local);
    void learn_after(const Stmt& s);

    void block(const std::vector<Stmt>& body, NarrowMap& out);
    void stmt(const Stmt& s, NarrowMap& out);
    void else_part(const Else& e, NarrowMap& out);
    void expr(const Expr& e, int64_t kind, NarrowMap& out);
    void args(const std::vector<Arg>& as, NarrowMap& out);
    void pattern(const Pattern& p);
};

void narrow_program(const Program& prog, int64_t base, NarrowMap& out);
void narrow_fn(const FnDecl& fn, int64_t base, NarrowMap& out);

// The local a condition compares with `none` (either side), or "".
std::string none_test_name(const Expr& lhs, const Expr& rhs);
// Non-empty and ending in break, continue or return.
bool block_leaves(const std::vector<Stmt>& body);
// Evaluating it cannot change a local.
bool plain_expr(const Expr& e);
// Method names that ask about the optional itself.
bool optional_habit(const std::string& method);
// Operators that use their operands' values (all but ==, !=, and, or).
bool value_operator(BinOp op);

}  // namespace zyl::ast
