#pragma once
// Settling: the source lines every resolver reads, the shared scanning
// helpers, and the dispatch that turns edits of every kind into exact ones.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ast/pos.hpp"
#include "fix/edit.hpp"

namespace zyl::fix {

// A source line as code points, without its line feed and without one
// carriage return before it. Line n of a file is element n - 1.
using Line = std::vector<char32_t>;
using Lines = std::vector<Line>;

// Tried in order by token_end; every symbol stands ahead of its prefixes.
const std::vector<std::string>& OPERATOR_TOKENS();
// Rules whose syntax fixes are certain whatever their title.
const std::vector<std::string>& SURE_RULES();

bool sure_rule(const std::string& rule);
// Whether a lexer, parser or resolver fix of that rule and title is certain.
bool is_sure(const std::string& rule, const std::string& title);
// The title of a colon slice's fix when a bound is known only at run time.
// The title of a `switch`'s fix when its cases stop at `break` or fall through.
// `x??.f` made `x? ?.f`: the outer absence then leaves the function.
// `f(x)??` at the end of an operand, reported by the parser and again by
// the checker once the operand's type tells `? ?` from a doubled `?`.
inline constexpr const char* DOUBLE_TRY = "ZYL has no `??`";
inline constexpr const char* DOUBLE_TRY_HELP =
    "`?` passes on one absence or error: write `? ?` to pass on both layers of an optional inside an optional "
    "(or the error, then the absence, of a fallible call giving an optional), a single `?` for one; the "
    "fallback of an optional is `else`: `x else d`";
// A never-closed `{` ending a block header with the block indented below.
inline constexpr const char* BRACE_HEADER_SURE = "remove the `{` (the block is indented below)";
inline constexpr const char* DOUBLE_CHAIN_UNSURE = " (an absent outer value then leaves the function)";
// Rust's `V(..)`, which a variant's name alone says.
inline constexpr const char* REST_PATTERN = "write the variant's name alone";
inline constexpr const char* SWITCH_UNSURE = "write `match` (its arms neither fall through nor stop at `break`)";
// The end of a `lambda`'s fix title where the bars leave its parameters untyped.
inline constexpr const char* LAMBDA_UNTYPED = " (the parameters need types)";
// Go's `range` clause: the parser reports it, and the checker again with
// the fix the iterated type calls for, which the parser's report takes.
inline constexpr const char* RANGE_CLAUSE = "ZYL has no `range` clause";
inline constexpr const char* RANGE_CLAUSE_HELP =
    "loop over the collection: `for x in xs`; with the index `for i, x in xs.enumerate()`; a count is `for i in 0..n`";
// The end of `*x`'s fix title in a `print` call, where Python's `*xs` spread a list.
// The operand of `x!` may be no optional, where `else` has nothing to take.
inline constexpr const char* FORCED_UNSURE = " (where the value is an optional)";
inline constexpr const char* SPREAD_UNSURE = " (Python's `*xs` spreads a list, which `print` shows whole)";
// A class made a struct with its methods; the title's ends where its
// fields' types come from the calls, or where a method changes the value
// (a struct is copied where a class's object is shared).
inline constexpr const char* CLASS_TITLE = "make the class a struct, its methods declared after it";
inline constexpr const char* CLASS_TYPES_UNSURE = " (the fields' types are those of the calls)";
inline constexpr const char* CLASS_UNTYPED = " (the parameters and results need their types)";
inline constexpr const char* CLASS_VALUE_UNSURE = " (a struct is a value: a changed copy leaves the others as they were)";
// Kotlin's `step` as a filter of the range; certain for `until` and a
// literal step, where the values are surely the same.
inline constexpr const char* STEP_FILTER = "keep the range's values `step` apart";
inline constexpr const char* STEP_NAMED_UNSURE = " (Kotlin stops at a step below 1)";
inline constexpr const char* STEP_END_UNSURE = " (Kotlin's `a..b` takes `b` in, as `a..=b` does)";
// The end of `x as u8`'s fix title: Rust keeps the low bits of a value that
// doesn't fit, the conversion stops the program.
inline constexpr const char* AS_NARROW_UNSURE = " (Rust's `as` keeps the low bits of a value that doesn't fit; this stops the program)";
// `List<String> names = ["a"]`: the brackets alone leave a typed declaration,
// whose own fix comes next.
// `struct Box<T>`: the header is read with the same names in brackets.
inline constexpr const char* PARAMS_IN_BRACKETS = "write the type parameters in brackets";
inline constexpr const char* BRACKETS_IN_DECL = "use brackets (the declaration is written `name := value` then)";
// `7f`, `10L`: the number without its suffix is the one meant; `127i8`
// is converted, which is offered.
inline constexpr const char* SUFFIX_SURE = "write the number without its suffix";
inline constexpr const char* SUFFIX_UNSURE = "convert the number";
inline constexpr const char* SLICE_BOUNDS_UNSURE = "write `..` (a bound below zero stops the program, not counting from the end)";

Lines split_lines(const std::string& text);
// Letters, ASCII digits and "_".
bool is_word(char32_t c);
// The text between two positions, lines joined by "\n"; clamped to the lines.
std::string span_text(const Lines& lines, ast::Pos start, ast::Pos end);
// The line an edit starts on, or none when its line lies outside the text.
const Line* line_of(const Edit& e, const Lines& lines);
// The position just after the token that starts at pos.
ast::Pos token_end(const Lines& lines, ast::Pos pos);

// A settled edit: kind "exact", no anchor.
Edit exact(ast::Pos start, ast::Pos end, std::string text);

struct CallArgs {
    std::vector<std::string> args;  // trimmed, in order
    int64_t close = 0;              // index of the closing bracket
};
// The arguments of the bracketed list opening at index `open` of the line;
// none when the list does not close on the line.
std::optional<CallArgs> call_args(const Line& line, int64_t open);

std::vector<Fix> settle_fixes(const std::vector<Fix>& fixes, const Lines& lines);
// The settled edit of any kind but "rename_all", or none.
std::optional<Edit> resolve(const Edit& e, const Lines& lines);
std::vector<Edit> whole_word_renames(const Edit& e, const Lines& lines);
// Stable by start line, then start column.
std::vector<Edit> in_source_order(const std::vector<Edit>& edits);
// Per fix, per edit: the text its span covers as the source stands.
std::vector<std::vector<std::string>> expected_texts(const std::vector<Fix>& fixes, const Lines& lines);

// Call rewrites ("call", "brackets", "call_named").
std::optional<Edit> resolve_call(const Edit& e, const Lines& lines);
// The argument unchanged when it can stand before a dot, else in parentheses.
std::string receiver(const std::string& arg);

// Position resolvers.
std::optional<Edit> resolve_exact(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_trim(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_chain(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_after_expr(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_line_end(const Edit& e, const Lines& lines);
// A new line above the edit's line, indented as it is.
std::optional<Edit> resolve_line_above(const Edit& e, const Lines& lines);
std::optional<Edit> resolve_after_block(const Edit& e, const Lines& lines);

// The lines a settled fix would write: (line number, new text of the line),
// 1 to 3 of them in line order; none when that can't show the fix.
// A written line of a long source line may be a window of it: `cut`
// characters left out before the text, and `more` when some follow it.
struct WrittenLine {
    int64_t line = 0;
    std::string text;
    int64_t cut = 0;
    bool more = false;
};
std::optional<std::vector<WrittenLine>> written_lines(const Fix& f, const Lines& lines);
std::optional<int64_t> run_offset(const std::vector<int64_t>& starts, int64_t first, const Lines& lines, ast::Pos p);

}  // namespace zyl::fix
