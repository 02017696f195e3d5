#pragma once
// Resolvers that need expression-aware scanning of a line. Settling
// dispatches to them by kind word; each gives none when the line does not
// have the shape it rewrites.
#include <optional>
#include <string>
#include <vector>

#include "fix/edit.hpp"
#include "fix/fix.hpp"

namespace zyl::fix {

std::optional<Edit> resolve_operands(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_c_for(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_go_for(const Edit& e, const Lines& lines);
// The range header `i in 0..n` of the three clauses `i = 0; i < n; i++`
// of a C-style `for`, or none when they count other than up by one.
std::optional<std::string> c_for_range(const std::string& inside);
// Whether a method of that name changes the collection it is called on, as
// the body of a C loop can change what its condition reads.
bool changes_by_method(const std::string& name);
// `if NAME := EXPR; COND` (or `switch`, `match`) as the binding on a line
// above the header; none when a name it binds is also used outside the
// header's chain in its function, where the moved binding would meet it.
std::optional<Edit> resolve_header_init(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_go_task(const Edit& e, const Lines& lines);
// At the `var` of `var wg sync.WaitGroup`: the group, its `Add(1)`/`go` pairs, `Wait()` and workers rewritten.
std::optional<Edit> resolve_wait_group(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_empty_decl(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_char_literal(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_float_decl(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_fixed_digits(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_float_guard(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_range_list(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_join_swap(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_int_text(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_method_decl(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_method_call(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_unbracket_one(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_unbrace_one(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_unparen(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_paren_index(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_brace_call(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_tuple_swap(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_tuple_temp(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_map_pair(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_go_sort(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_spread(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_line_delete(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_each_loop(const Edit& e, const Lines& lines);
// At the variable of `for w in xs`: the loop takes `w0`, the body copies it into `mut w`.
std::optional<Edit> resolve_loop_copy(const Edit& e, const Lines& lines);
// At the `{` of Go's `select {`: the arms as a `select` block.
std::optional<Edit> resolve_go_select(const Edit& e, const Lines& lines);
// At an `Ok(v) =>` arm over its `Err(e) =>` arm (`end`): the handler block of `else`.
std::optional<Edit> resolve_else_arms(const Edit& e, const Lines& lines);
// At a `match` over `Ok`/`Err` arms, blocks or lines: `v := x else e` and its block.
std::optional<Edit> resolve_else_blocks(const Edit& e, const Lines& lines);
// At a `select` with one receive arm `v := ch.recv() =>`: a `closed =>` arm doing its work with `v` the zero value.
std::optional<Edit> resolve_select_closed(const Edit& e, const Lines& lines);
// At a statement `print(a, b)` with a part that holds a quoted string: that part bound above.
std::optional<Edit> resolve_print_parts(const Edit& e, const Lines& lines);
// At the `go` of `go func(...) {`: the literal declared as a function of its channel locals, and `go` of its call.
std::optional<Edit> resolve_go_literal(const Edit& e, const Lines& lines);
// At the `func` of Go's `func (p T) M(...)`: `fn T.M(self, ...)`, `p` written `self` in the body.
std::optional<Edit> resolve_go_method(const Edit& e, const Lines& lines);
// At Kotlin's `when {` or `when (x) {`: an `if` chain, or a `match` over literal arms.
std::optional<Edit> resolve_when(const Edit& e, const Lines& lines);
// At the method of `NAME := m.get_mut(k).unwrap()` or `if NAME := m.get_mut(k)`: `m[k]` at each use.
std::optional<Edit> resolve_get_mut(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_entry(const Edit& e, const Lines& lines);

// Scanners the call rewrites use.
// The end of the operand that starts at index i, or none.
std::optional<int64_t> atom_after(const Line& line, int64_t i);
// One string literal's text made of printf-style call arguments, or none.
// `keep_newline`: Go's `Sprintf` keeps a last `\n`, which `Printf`'s `print` writes itself.
std::optional<std::string> printf_text(const std::vector<std::string>& args, bool keep_newline = false);

}  // namespace zyl::fix
