/*
 * Builds edits and fixes as plain values; nothing here reads the source text. The builders fill
 * the same five fields of `Edit`, and `kind` is the word by which a resolver is later chosen, so
 * what `anchor`, `text` and even `end` mean depends on it. Most builders go through two small
 * helpers, one without an anchor and one with. A kind word here has to match the one its resolver
 * tests, as `resolve_call` does with "brackets" and "call_named".
 */
#include "fix/edit.hpp"

#include <utility>

#include "host/text.hpp"

// Declared extern in edit.hpp.
template class std::vector<zyl::fix::Edit>;

namespace zyl::fix {

ZYL_COPY_MEMBERS_DEFS(Edit)
Edit::Edit(ast::Pos pos_, ast::Pos end_, std::optional<std::string> anchor_, std::string kind_, std::string text_)
    : pos(pos_), end(end_), anchor(std::move(anchor_)), kind(std::move(kind_)), text(std::move(text_)) {}

ZYL_COPY_MEMBERS_DEFS(Fix)
Fix::Fix(std::string title_, std::vector<Edit> edits_, bool sure_)
    : title(std::move(title_)), edits(std::move(edits_)), sure(sure_) {}

Edit make_edit(ast::Pos pos, ast::Pos end, std::optional<std::string> anchor, std::string kind, std::string text) {
    return Edit{pos, end, std::move(anchor), std::move(kind), std::move(text)};
}

// Start and end are the same position: with kind "exact" this is a pure insertion, with another
// kind the resolver has to find the extent in the source.
static Edit kind_at(ast::Pos pos, const char* kind, std::string text = "") {
    return Edit{pos, pos, std::nullopt, kind, std::move(text)};
}

// The anchor is a word the resolver works with; for the call kinds `resolve_call` gives no edit
// unless it stands at `pos` with the opening bracket right after it.
static Edit anchored(ast::Pos pos, const char* kind, std::string anchor, std::string text) {
    return Edit{pos, pos, std::move(anchor), kind, std::move(text)};
}

// Not settled yet although its kind is "exact": it still has an anchor and an empty span, where a
// settled edit has no anchor.
Edit replace(ast::Pos pos, std::string anchor, std::string text) {
    return anchored(pos, "exact", std::move(anchor), std::move(text));
}
Edit insert(ast::Pos pos, std::string text) { return kind_at(pos, "exact", std::move(text)); }
Edit span(ast::Pos pos, ast::Pos end, std::string text) {
    return Edit{pos, end, std::nullopt, "exact", std::move(text)};
}
Edit delete_(ast::Pos pos, ast::Pos end) { return span(pos, end, ""); }
Edit at_line_end(ast::Pos pos, std::string text) { return kind_at(pos, "line_end", std::move(text)); }
Edit line_above(ast::Pos pos, std::string text) { return kind_at(pos, "line_above", std::move(text)); }
Edit after_expr_fix(ast::Pos pos, std::string text) { return kind_at(pos, "after_expr", std::move(text)); }
Edit trim_before(ast::Pos pos) { return kind_at(pos, "trim_before"); }
Edit after_block(ast::Pos pos, std::string text) { return kind_at(pos, "after_block", std::move(text)); }
Edit chain_fix(ast::Pos pos, ast::Pos end) { return Edit{pos, end, std::nullopt, "chain", ""}; }
// `expand` fills the template from the call's arguments: `$r1.len()` on `len(a + b)` gives `(a +
// b).len()`, as `$r` puts parentheses around an operand that can't stand before a dot. A template
// naming `$2` gives no edit for a call of one argument.
Edit call_fix(ast::Pos pos, std::string callee, std::string templ) {
    return anchored(pos, "call", std::move(callee), std::move(templ));
}
// Same templates as a call's, but `[` must follow the callee instead of `(`.
Edit brackets_fix(ast::Pos pos, std::string callee, std::string templ) {
    return anchored(pos, "brackets", std::move(callee), std::move(templ));
}
// The names travel as one comma-joined text, which `resolve_call` splits again, so a name can't
// hold a comma. Their count must equal the call's: `x,y` on `Point(1, 2)` gives `Point(x: 1, y:
// 2)`, on `Point(1)` no edit.
Edit call_named_fix(ast::Pos pos, std::string callee, const std::vector<std::string>& names) {
    return anchored(pos, "call_named", std::move(callee), text::join(names, ","));
}
Edit operands_fix(ast::Pos pos, std::string op, std::string templ) {
    return anchored(pos, "operands", std::move(op), std::move(templ));
}
Edit method_decl_fix(ast::Pos pos, std::string method, std::string type_name) {
    return anchored(pos, "method_decl", std::move(method), std::move(type_name));
}
Edit method_call_fix(ast::Pos pos, std::string fn_name) {
    return anchored(pos, "method_call", std::move(fn_name), "");
}
Edit range_list_fix(ast::Pos pos) { return kind_at(pos, "range_list"); }
// Shares its kind with `range_list_fix`; only the anchor tells the two apart.
Edit range_list_method_fix(ast::Pos pos, std::string method) {
    return anchored(pos, "range_list", std::move(method), "");
}
Edit c_for_fix(ast::Pos pos) { return kind_at(pos, "c_for"); }
Edit go_for_fix(ast::Pos pos) { return kind_at(pos, "go_for"); }
Edit header_init_fix(ast::Pos pos) { return kind_at(pos, "header_init"); }
Edit go_task_fix(ast::Pos pos) { return kind_at(pos, "go_task"); }
Edit wait_group_fix(ast::Pos pos) { return kind_at(pos, "wait_group"); }
// Three strings in two fields: `ok_head` is the anchor, the other two share `text` around a tab,
// which is there even when `leave` is empty.
Edit else_blocks_fix(ast::Pos pos, std::string ok_head, std::string err_head, std::string leave) {
    return make_edit(pos, pos, std::move(ok_head), "else_blocks", err_head + "\t" + leave);
}
Edit select_closed_fix(ast::Pos pos, std::string var, std::string zero) {
    return make_edit(pos, pos, std::move(var), "select_closed", std::move(zero));
}
// `print("n:", xs.join(", "))` becomes `part := xs.join(", ")` and below it `print("n: {part}")`.
// `pos` must be the line's first non-blank column and the call must end the line's code, or there
// is no edit.
Edit print_parts_fix(ast::Pos pos) { return kind_at(pos, "print_parts"); }
Edit go_literal_fix(ast::Pos pos) { return kind_at(pos, "go_literal"); }
Edit go_method_fix(ast::Pos pos) { return kind_at(pos, "go_method"); }
Edit when_fix(ast::Pos pos) { return kind_at(pos, "when"); }
Edit get_mut_fix(ast::Pos pos, std::string what) { return kind_at(pos, "get_mut", std::move(what)); }
Edit entry_fix(ast::Pos pos, std::string fallback) { return kind_at(pos, "entry", std::move(fallback)); }
Edit empty_decl_fix(ast::Pos pos) { return kind_at(pos, "empty_decl"); }
Edit char_literal_fix(ast::Pos pos) { return kind_at(pos, "char_literal"); }
Edit join_swap_fix(ast::Pos pos) { return kind_at(pos, "join_swap"); }
Edit each_loop_fix(ast::Pos pos) { return kind_at(pos, "each_loop"); }
Edit go_select_fix(ast::Pos pos) { return kind_at(pos, "go_select"); }
Edit loop_copy_fix(ast::Pos pos, std::string name) { return kind_at(pos, "loop_copy", std::move(name)); }
// `end` is the start of the second arm here, not the end of a span.
Edit else_arms_fix(ast::Pos ok, ast::Pos err, std::string ok_head, std::string err_head) {
    return make_edit(ok, err, std::move(ok_head), "else_arms", std::move(err_head));
}
Edit int_text_fix(ast::Pos pos) { return kind_at(pos, "int_text"); }
Edit float_guard_fix(ast::Pos pos) { return kind_at(pos, "float_guard"); }
Edit unbracket_one_fix(ast::Pos pos) { return kind_at(pos, "unbracket_one"); }
Edit unbrace_one_fix(ast::Pos pos) { return kind_at(pos, "unbrace_one"); }
Edit unparen_fix(ast::Pos pos) { return kind_at(pos, "unparen"); }
Edit paren_index_fix(ast::Pos pos) { return kind_at(pos, "paren_index"); }
Edit tuple_swap_fix(ast::Pos pos) { return kind_at(pos, "tuple_swap"); }
Edit tuple_temp_fix(ast::Pos pos) { return kind_at(pos, "tuple_temp"); }
Edit map_pair_fix(ast::Pos pos, std::string zero) { return kind_at(pos, "map_pair", std::move(zero)); }
Edit float_decl_fix(ast::Pos pos, std::string name) { return kind_at(pos, "float_decl", std::move(name)); }
Edit fixed_digits_fix(ast::Pos pos, std::string digits) { return kind_at(pos, "fixed_digits", std::move(digits)); }
bool is_fixed_digits_name(std::string_view name) {
    return name == "toFixed" || name == "to_fixed" || name == "toStringAsFixed";
}
Edit brace_call_fix(ast::Pos pos, std::string name) { return kind_at(pos, "brace_call", std::move(name)); }
Edit go_sort_fix(ast::Pos pos, std::string op) { return kind_at(pos, "go_sort", std::move(op)); }
Edit spread_list_fix(ast::Pos pos) { return kind_at(pos, "spread_list"); }
Edit line_delete(ast::Pos line_start) {
    return Edit{ast::Pos{line_start.line, 1}, ast::Pos{line_start.line + 1, 1}, std::nullopt, "line_delete", ""};
}

// Sets `sure`, which the constructor leaves false by default.
Fix sure_fix(std::string title, std::vector<Edit> edits) { return Fix{std::move(title), std::move(edits), true}; }

}  // namespace zyl::fix
