#pragma once
// Line scanners of the rewriting resolvers. They read one line and never
// cross a line break; where a line is not of a simple known shape they give
// none and the resolver gives up. The families differ on purpose in which
// quotes and brackets they honour, so each keeps its own rules.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fix/edit.hpp"
#include "fix/fix.hpp"

namespace zyl::fix {

// Operand and bracket scanning: double-quoted strings with interpolation
// holes, plain character literals, "(" and "[" counted together.
std::string text_of(const Line& line, int64_t from, int64_t to);
bool starts_at(const Line& line, int64_t i, const Line& pattern);
bool starts_at(const Line& line, int64_t i, const std::string& pattern);
std::optional<int64_t> rposition(const Line& line, int64_t upto, char32_t c);
bool is_plain_char_at(const Line& line, int64_t i);
std::optional<int64_t> skip_brackets(const Line& line, int64_t i);
// atom_after is declared with the resolvers.
std::optional<int64_t> atom_before(const Line& line, int64_t end);
std::string word_before(const Line& line, int64_t end);
bool starts_expression(const Line& line, int64_t k);
bool ends_expression(const Line& line, int64_t k);
bool starts_text_join(const Line& line, int64_t k);
bool ends_text_join(const Line& line, int64_t s, int64_t k);
bool has_any(const std::string& text, const std::string& set);
bool has_hole(const std::string& inside);
bool holes_balanced(const std::string& operand);
// The operand as a piece of a new interpolated string, or none.
std::optional<std::string> piece(const std::string& operand);
std::string replace_once(const std::string& text, const std::string& pattern, const std::string& repl);
// The settled edit replacing [from, to) of the edit's line.
Edit placed(const Edit& e, int64_t from, int64_t to, std::string text);

// Words and lines; blanks are spaces only, string literals not skipped.
int64_t word_stop(const Line& line, int64_t j);
bool has_word(const Line& line, const std::string& word);
bool uses_word(const std::string& text, const std::string& word);
int64_t lead_spaces(const Line& line);
bool is_blank(const Line& line);
// Where the code of the line ends: before a `#` comment outside a string
// (and the holes in it), trailing blanks left out; the closed form is none
// when a string is still open at the line's end.
int64_t code_end(const Line& line);
std::optional<int64_t> closed_code_end(const Line& line);
// The line with every word `self` in code written as name; none for a
// string literal inside a hole or an apostrophe that starts no literal.
std::optional<std::string> swap_self(const Line& line, const std::string& name);
// The same for any word (one after a `.` is a member and stays).
std::optional<std::string> swap_word(const Line& line, const std::string& word, const std::string& repl);

// Statement scanning: only the double quote is a quote, only "(" and "["
// nest, braces do not count.
std::vector<int64_t> top_level(const Line& line, int64_t from, int64_t to, char32_t ch);
bool plain_assign(const Line& line, int64_t k);
std::string trim_text(const Line& line, int64_t from, int64_t to);
std::optional<std::pair<std::string, std::string>> index_parts(const std::string& text);
bool is_path(const std::string& text);
std::string temp_base(const Lines& lines, int64_t line_no);
bool lines_contain(const Lines& lines, const std::string& text);

// Match-arm scanning: both quote characters start a literal.
int64_t skip_quoted(const Line& line, int64_t i);
int64_t number_end(const Line& line, int64_t start);
std::vector<std::pair<int64_t, int64_t>> float_spans(const Line& line, int64_t from, int64_t to);
std::optional<int64_t> arrow_at(const Line& line, int64_t from);
bool has_bar_or_guard(const Line& line, int64_t upto);
bool float_has_word(const Line& line, const std::string& name);
std::string guard_name(const std::vector<const Line*>& arm, const std::vector<std::string>& taken, int64_t n);

}  // namespace zyl::fix
