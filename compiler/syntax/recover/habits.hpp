#pragma once
// Word tables of the recognisers of other languages' habits.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "syntax/lex/token.hpp"
#include "syntax/parse/token_list.hpp"

namespace zyl::syntax {

// A foreign declaration word's replacement: a keyword, "-" to delete the
// word, or "" when the line has no mechanical rewrite; none for other words.
std::optional<std::string> foreign_decl_keyword(const std::string& word);
// Message and help of a foreign declaration word.
std::pair<std::string, std::string> foreign_decl_text(const std::string& word);

bool is_foreign_stmt_word(const std::string& word);
// Message and help of a foreign statement word.
std::pair<std::string, std::string> foreign_stmt_text(const std::string& word);

// The word of `meant` that a typo away from the word would give, or none.
std::optional<std::string> misspelt_word(const std::string& word, const std::vector<std::string>& meant);
// The help for a line that starts with a misspelt statement or declaration
// keyword (`retrun x`, `fucntion f()`), or none.
std::optional<std::string> misspelt_statement_word(const std::string& word);
// The statement keyword a misspelt first word of a line stands for.
std::optional<std::string> misspelt_statement_keyword(const std::string& word);
std::optional<std::string> misspelt_decl_word(const std::string& word);
// The declaration keyword to write for a misspelt one, when the word alone changes.
std::optional<std::string> misspelt_decl_keyword(const std::string& word);

// The type that the value in tokens [from, to) shows by itself, as written
// in an annotation: a literal, a list of literals of one type, a struct
// built by its name. "" when the value alone doesn't tell.
std::string evident_type(const TokenList& ts, int64_t from, int64_t to);
std::string braced_type(const TokenList& ts, int64_t from, int64_t to);
// The braces of JavaScript's object literals `{a: 1, b: 2}` making up the
// value [from, to) on one line, alone or as the elements of a list, where
// the written type is a struct's name or a list of it; with whether the
// file declares that struct with exactly the literals' keys as its fields.
std::optional<std::pair<std::vector<int64_t>, bool>> object_literals(const TokenList& ts, int64_t from, int64_t to,
                                                                     const std::string& written);
inline constexpr const char* OBJECT_CALL_TITLE = "declare it with `:=` and call the struct";
// The fields of `struct name` as the file declares it (the first word of
// each line of its block); none when the file doesn't, or not plainly.
std::optional<std::vector<std::string>> declared_fields(const TokenList& ts, const std::string& name);
// The arguments between the brackets open and close of another language's
// positional constructor (`new Pair(b, a)`, Go's `Pair{b, a}`) of the
// struct `name`. A bare local named like a field fills that field here, so
// the literal may mean other fields: `moved` when an argument names a field
// other than the one at its place (any bare name when the file doesn't
// declare the struct); `fields` in order when there is one argument for
// each, to label them with; `starts` the first token of each argument.
struct PunnedArgs {
    bool moved = false;
    std::vector<std::string> fields;
    std::vector<int64_t> starts;
};
PunnedArgs punned_args(const TokenList& ts, int64_t open, int64_t close, const std::string& name);
// Whether the file declares a function named `new` (`fn new(`, `fn T.new(`).
bool declares_new(const TokenList& ts);
// Rust's spelling of a type in ZYL's (`Vec<i64>` is `List[int]`), "" when
// the tokens [from, to) hold something else.
std::string rust_type_text(const TokenList& ts, int64_t from, int64_t to);
// Whether the value of a declaration typed by tokens [type_from, type_to)
// may take its type from it (a float or sized type, an optional, `none`
// or an empty collection up to value_to), so that dropping it changes it.
bool typed_by_context(const TokenList& ts, int64_t type_from, int64_t type_to, int64_t value_to);
// Whether tokens [from, to) start a function literal whose parameters name
// no type (`|x| x + 1`), which then only a wanted type gives.
bool untyped_literal(const TokenList& ts, int64_t from, int64_t to);

// Go's type from token k (`string`, `[]T`, `map[K]V`, a struct's name) in
// this language's spelling, with `after` the index past it; "" for others.
std::string go_type_text(const TokenList& ts, int64_t k, int64_t& after);
// Whether tokens outside [from, to) set one of the fields through `.f`:
// an assignment, a count step, an index, or a method that changes a list.
bool field_changed_outside(const TokenList& ts, int64_t from, int64_t to, const std::vector<std::string>& fields);
// An identifier whose text starts with an upper-case character.
bool upper_ident(const Tok& t);

}  // namespace zyl::syntax
