#pragma once
// A suggested fix and its text edits. Producers make edits of a resolver
// kind; settling turns every edit into an exact replacement.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ast/pos.hpp"
#include "host/members.hpp"

namespace zyl::fix {

struct Edit {
    ast::Pos pos;
    ast::Pos end;
    std::optional<std::string> anchor;
    std::string kind;  // one of the resolver kind words; "exact" once settled
    std::string text;

    // Out of line (edit.cpp), as a list of edits is: every module that
    // suggests a fix makes and drops edits.
    ZYL_COPY_MEMBERS(Edit)
    Edit(ast::Pos pos, ast::Pos end, std::optional<std::string> anchor, std::string kind, std::string text);
};

// Compiled once, in edit.cpp: nearly every module makes lists of edits.
}  // namespace zyl::fix
extern template class std::vector<zyl::fix::Edit>;
namespace zyl::fix {

struct Fix {
    std::string title;
    std::vector<Edit> edits;
    bool sure = false;

    ZYL_COPY_MEMBERS(Fix)
    Fix(std::string title, std::vector<Edit> edits, bool sure = false);
};

// Constructors of the edit kinds. `end` is `pos` unless given, no anchor
// unless given, text "" unless given.
Edit make_edit(ast::Pos pos, ast::Pos end, std::optional<std::string> anchor, std::string kind, std::string text);
Edit replace(ast::Pos pos, std::string anchor, std::string text);
Edit insert(ast::Pos pos, std::string text);
Edit span(ast::Pos pos, ast::Pos end, std::string text);
Edit delete_(ast::Pos pos, ast::Pos end);  // `delete` is a C++ keyword
Edit at_line_end(ast::Pos pos, std::string text);
Edit line_above(ast::Pos pos, std::string text);
Edit after_expr_fix(ast::Pos pos, std::string text);
Edit trim_before(ast::Pos pos);
Edit after_block(ast::Pos pos, std::string text);
Edit chain_fix(ast::Pos pos, ast::Pos end);
Edit call_fix(ast::Pos pos, std::string callee, std::string templ);
Edit brackets_fix(ast::Pos pos, std::string callee, std::string templ);
Edit call_named_fix(ast::Pos pos, std::string callee, const std::vector<std::string>& names);
Edit operands_fix(ast::Pos pos, std::string op, std::string templ);
Edit method_decl_fix(ast::Pos pos, std::string method, std::string type_name);
Edit method_call_fix(ast::Pos pos, std::string fn_name);
Edit range_list_fix(ast::Pos pos);
Edit range_list_method_fix(ast::Pos pos, std::string method);
Edit c_for_fix(ast::Pos pos);
// At the `for` of `for i := 0; i < n; i++`, written without parentheses.
Edit go_for_fix(ast::Pos pos);
// At the `;` of `if NAME := EXPR; COND`: the statement moved to a line of
// its own above the header.
Edit header_init_fix(ast::Pos pos);
// At the `go` of `go f(x)`: the call spawned into a group declared above
// the outermost loop around it.
Edit go_task_fix(ast::Pos pos);
// At the `var` of Go's `var wg sync.WaitGroup`: the `TaskGroup` its tasks go into.
Edit wait_group_fix(ast::Pos pos);
Edit empty_decl_fix(ast::Pos pos);
Edit char_literal_fix(ast::Pos pos);
// At the declaration of the local `name` as `name := 12`: written `12.0`.
Edit float_decl_fix(ast::Pos pos, std::string name);
// At the method of `x.toFixed(digits)`: a hole showing that many decimals.
Edit fixed_digits_fix(ast::Pos pos, std::string digits);
// The methods other languages show a number with N decimals by.
bool is_fixed_digits_name(std::string_view name);
Edit join_swap_fix(ast::Pos pos);
Edit int_text_fix(ast::Pos pos);
Edit float_guard_fix(ast::Pos pos);
Edit unbracket_one_fix(ast::Pos pos);
Edit unbrace_one_fix(ast::Pos pos);
Edit unparen_fix(ast::Pos pos);
// At the method of `xs.forEach(|x| body)` alone on its line: a `for` loop.
Edit each_loop_fix(ast::Pos pos);
// At the variable `name` of `for name in xs`: a `mut` copy of it in the body.
Edit loop_copy_fix(ast::Pos pos, std::string name);
// At the `{` of Go's braced `select`.
Edit go_select_fix(ast::Pos pos);
// At the `Ok(v) =>` arm, with its `Err(e) =>` arm on the next line.
Edit else_arms_fix(ast::Pos ok, ast::Pos err, std::string ok_head, std::string err_head);
Edit paren_index_fix(ast::Pos pos);
// At the `match` whose two arms start `ok_head` and `err_head` (either
// first, either a block): the `Err` arm as `else`'s block, `leave` (a
// word, or "") ending it, then the `Ok` arm's lines.
Edit else_blocks_fix(ast::Pos pos, std::string ok_head, std::string err_head, std::string leave);
// At a `select` whose one receive arm binds `var`; `zero` is the element type's zero value.
Edit select_closed_fix(ast::Pos pos, std::string var, std::string zero);
// At a statement `print(a, b)` whose part holds a quoted string.
Edit print_parts_fix(ast::Pos pos);
// At the `go` of Go's `go func(...) { ... }(args)`.
Edit go_literal_fix(ast::Pos pos);
// At the `func` (or `fn`) of Go's method with a receiver in parentheses.
Edit go_method_fix(ast::Pos pos);
// At the `when` of Kotlin's braced `when`.
Edit when_fix(ast::Pos pos);
// At the method of Rust's `m.get_mut(k)`; `what` is "map" or "list".
Edit get_mut_fix(ast::Pos pos, std::string what);
// At the `entry` of Rust's `m.entry(k).or_insert(v) += x`: the counting
// line written with `get_or`; the text is `or_default()`'s value.
Edit entry_fix(ast::Pos pos, std::string fallback);
// At the `{` of an object literal closing on its line: a call of the struct `name`.
Edit brace_call_fix(ast::Pos pos, std::string name);
Edit tuple_swap_fix(ast::Pos pos);
Edit tuple_temp_fix(ast::Pos pos);
// Go's `v, ok := m[k]` as two statements; `zero` is the value when `k` is missing.
Edit map_pair_fix(ast::Pos pos, std::string zero);
// Go's one-line `sort.Slice` whose function compares with `op` (`<` or `>`).
Edit go_sort_fix(ast::Pos pos, std::string op);
Edit spread_list_fix(ast::Pos pos);
// The line of one closing word deleted, keeping a trailing comment.
Edit line_delete(ast::Pos line_start);

// A certain fix of that title and a copy of the edits.
Fix sure_fix(std::string title, std::vector<Edit> edits);

}  // namespace zyl::fix
