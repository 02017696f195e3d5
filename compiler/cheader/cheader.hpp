#pragma once
// The C header reader: a header named by `use c "HEADER" as NAME` becomes the
// text of a module of constants and `extern c fn` declarations. It is no C
// preprocessor and no C parser: it works on a flat token list, never runs a
// compiler, never follows an include and reads both branches of every
// conditional. Whatever it cannot express it leaves out without a word.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zyl::cheader {

using Toks = std::vector<std::string>;
using Chars = std::u32string;

// Tokens: words, numbers and single punctuation characters; an object-like
// define is the group "#define", its name, its body tokens and "#end".
const std::set<std::string>& GROUPS();
const std::set<std::string>& QUALIFIERS();
bool ident_start(char32_t c);
bool ident_char(char32_t c);
Toks tokens(const std::string& text);
size_t define_name_end(const Chars& cs, size_t at);
std::string ident_at(const Chars& cs, size_t at);
std::string directive_word(const Chars& cs, size_t end);
size_t lex_define(const Chars& cs, size_t start, Toks& out);
size_t directive_end(const Toks& toks, size_t at);
size_t after_group(const Toks& toks, size_t start);
Toks clean(const Toks& toks);

// Types: the text of a type of the language, "" for no value (a C void
// result), none for a type the language can't express.
using Aliases = std::map<std::string, std::string>;
const std::set<std::string>& SCALARS();
Aliases scalar_name(bool windows);
std::string add_stars(int64_t count, const std::string& type);
std::optional<std::string> scalar_type(const Toks& words, int64_t stars, bool windows);
std::optional<std::string> parse_type(const Toks& toks, const Aliases& aliases, bool windows);
std::vector<Toks> split_params(const Toks& toks);
std::optional<std::string> fn_pointer_name(const Toks& decl);
std::optional<std::string> param_type(const Toks& toks, const Aliases& aliases, bool windows);

// Constant expressions: integers within -2^61..2^61, with the operators
// * / % + - << >> & ^ | and unary - + ~ only.
using Ints = std::map<std::string, int64_t>;
struct Ev {
    bool ok = false;
    int64_t v = 0;
    size_t pos = 0;
};
bool in_range(int64_t v);
Ev ev_fail();
std::optional<int64_t> eval_int(const Toks& toks, const Ints& ints);
Ev ev_bin(const Toks& toks, size_t start, int min_prec, const Ints& ints);
std::optional<int64_t> ev_apply(const std::string& op, int64_t a, int64_t b);
std::optional<int64_t> number_value(const std::string& tok);
std::optional<int64_t> char_value(const std::string& tok);
std::optional<std::string> c_string(const std::string& tok);
std::optional<std::string> float_text(const std::string& tok);
Toks unparen(const Toks& toks);

// The module text.
const std::set<std::string>& RESERVED();
struct State {
    Aliases aliases;
    Ints ints;
    std::set<std::string> seen;
    std::vector<std::string> lines;
};
std::string module_text(const std::string& text, bool windows);
void add_define(const std::string& name, const Toks& body, State& st);
void add_enum(const Toks& inside, State& st);
void add_typedef(const Toks& decl, Aliases& aliases, bool windows);
std::optional<std::pair<std::string, std::string>> prototype(const Toks& decl, const Aliases& aliases, bool windows);
bool usable_name(const std::string& name, const std::set<std::string>& seen);
void add_const(const std::string& name, int64_t value, State& st);
bool is_enum_head(const Toks& cleaned);

// Names and lookup: the module name of a header and back, the use test, the
// header search and the module text of a use.
const std::vector<std::string>& INCLUDE_DIRS();
std::string header_of(const std::string& module);
bool is_use(const std::vector<std::string>& parts);
std::string dir_of(const std::string& path);
std::vector<std::string> search_dirs(const std::string& dir);
std::optional<std::string> module_for(const std::string& header, const std::string& dir);

}  // namespace zyl::cheader
