#pragma once
// UTF-8 text helpers that count code points: columns and lengths in the
// language count characters, not bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zyl::text {

// Decodes one code point at byte offset i and advances i; an invalid byte
// decodes as U+FFFD and advances by one.
char32_t decode(std::string_view s, size_t& i);
void append_utf8(std::string& out, char32_t c);
std::string from_code(char32_t c);

// Number of code points.
int64_t char_count(std::string_view s);
// Code points of a text.
std::vector<char32_t> chars(std::string_view s);
std::string from_chars(const std::vector<char32_t>& cs, size_t from = 0, size_t to = SIZE_MAX);
// Characters as one-character texts.
std::vector<std::string> char_texts(std::string_view s);
// Byte offset of the code point at index ci (the length when past the end).
size_t byte_offset(std::string_view s, int64_t ci);
// Slice by code point indices [from, to), clamped.
std::string slice(std::string_view s, int64_t from, int64_t to);
bool valid_utf8(std::string_view s);

bool starts_with(std::string_view s, std::string_view p);
bool ends_with(std::string_view s, std::string_view p);
bool contains(std::string_view s, std::string_view p);
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);
std::vector<std::string> split(std::string_view s, std::string_view sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
// Lines as the language's lines() splits them: at "\n", one "\r" before it
// dropped, no empty last line for a final line end.
std::vector<std::string> lines(std::string_view s);
// How many lines lines(s) gives, without making them.
int64_t line_count(std::string_view s);
// Whether the first line of a text ends in CR LF.
bool crlf_lines(std::string_view s);
// The text with a CR before every line feed that lacks one.
std::string with_crlf(std::string_view s);
std::string trim(std::string_view s);
std::string trim_start(std::string_view s);
std::string trim_end(std::string_view s);
std::string repeat(std::string_view s, int64_t n);
// Pads on the right to n characters.
std::string pad_right(std::string_view s, int64_t n);
// Full Unicode lower casing of the characters this toolchain meets.
std::string to_lower(std::string_view s);
char32_t lower(char32_t c);
bool is_ascii_digit(char32_t c);
bool is_space(char32_t c);
// Letters: ASCII letters and the Unicode letter categories (L*), from the
// tables that compiler/host/gen_unicode.py writes.
bool is_alpha(char32_t c);
// Upper-case letters: A to Z and the Unicode category Lu.
bool is_upper(char32_t c);

// Stable sort of texts by their bytes.
void sort_bytes(std::vector<std::string>& v);
// The same order, in place by std::sort, compiled once here rather than in
// every file that sorts a list of names.
void sort(std::vector<std::string>& v);

// What a command says of a word of its command line it can't take, the usage
// after it: an option it lacks, or one of its usage's `--name VALUE` options
// with no value or a wrong one after it.
std::string option_error(const std::string& option, const std::string& usage);

}  // namespace zyl::text
