#pragma once
// Failure with text: what body checking learns about functions that fail
// with a text, so that the rewrite to the standard `Fail` is offered only
// where every use in the program survives it.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "host/members.hpp"
#include "ast/program.hpp"
#include "check/diag.hpp"
#include "host/omap.hpp"

namespace zyl::check {

// Failure with text: what body checking learns about functions that fail
// with a text, so that the rewrite to the standard `Fail` is offered only
// where every use in the program survives it.
struct TextReturn {
    ast::Pos at;
    bool quotable = false;
    int64_t kind = 0;  // return_kind when quotable
};
struct TextFn {
    ast::Pos at;
    std::optional<std::vector<fix::Edit>> edits;
    bool shaped = false;
    std::vector<int64_t> tails;
    std::vector<Diag> dropped;
};
struct TryUse {
    int64_t callee = 0;
    int64_t fn = 0;
    int64_t key = 0;
};
struct HandledText {
    int64_t callee = 0;
    ast::Pos at;
};
struct TextFail {
    std::vector<TextReturn> returns;
    OrderedMap<int64_t, TextFn> fns;
    std::set<int64_t> text_needed;
    std::set<int64_t> stmt_tries;
    std::set<int64_t> tail_tries;
    std::set<int64_t> str_str;
    std::map<int64_t, ast::Pos> str_str_at;
    std::set<int64_t> bang_text;
    std::set<int64_t> no_value_ends;
    std::vector<TryUse> try_uses;
    std::vector<HandledText> handled;
    // Out of line (textfail.cpp).
    ZYL_COPY_MEMBERS(TextFail)
};

struct TextFailState {
    // Failure with text (textfail.cpp, textfix.cpp): the record, the index
    // in `diags` of each err.str.1 by the key of its text, and whether a
    // branch of an `if`/`match` used as a value produced none.
    TextFail text_fail;
    std::map<int64_t, int64_t> str_tails;
    // The `if`s and `match`es that end a `T ! str` body, by position key,
    // whose branch texts are read as meant failures too.
    std::set<int64_t> text_tail_ifs;
    // In a function with no result that can fail: the values that end a
    // branch of the `if` or `match` ending its body, by position key.
    std::set<int64_t> branch_tails;
    bool no_value_branch = false;
};

}  // namespace zyl::check
