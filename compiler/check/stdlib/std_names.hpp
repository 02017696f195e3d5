#pragma once
// Names that belong to the standard library or that other languages use for
// what it offers: `exit`, `sys.argv`, `eprintln`, `BigInt`, a standard module
// used as a value, and a dotted name whose head names no module in scope.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/checker.hpp"

namespace zyl::check {

// What this language writes for another language's standard name.
struct ForeignName {
    std::string text;
    std::string help;
    bool call = false;  // `text` takes the same arguments: a call is fixed by the name alone
};

std::optional<ForeignName> foreign_std_name(const std::string& name);
// The type path and the module of another language's big-integer type name.
std::optional<std::pair<std::string, std::string>> bigint_words(const std::string& name);
// The one standard module whose functions include `fn`.
std::optional<std::string> std_home(const std::string& fn);
// `std_home`, for names with an underscore only: short names are too common.
std::optional<std::string> std_home_compound(const std::string& fn);
// Whether "std." + m is a standard module written in the language.
bool std_path(const std::string& m);
bool uses_std(const Checker& c, const std::string& m);
// Whether nothing in scope gives `head` a meaning.
bool free_head(const Checker& c, const std::string& head);
std::vector<std::string> module_candidates(const Checker& c, const std::string& h);
// The position of the head before `.member` at `at`.
ast::Pos head_pos(const std::string& head, ast::Pos at);
// Another language's template in the text arguments, which a call renamed
// to `print` would write as it stands: `$name` of a local (Kotlin, shell)
// or `#{...}` (Ruby). None when there is none; else the edits that make
// them holes, or no edits when they can't all be placed.
// ruby: the call is Ruby's `puts`, whose `#{n}` is a hole; elsewhere `#` before
// a hole is the text's own.
std::optional<std::vector<fix::Edit>> template_edits(const Checker& c, const std::vector<ast::Arg>* args,
                                                    bool ruby = false);
// `d` with the rename and the edits of a template, certain when they are all there.
Diag template_rename(const Diag& d, const std::string& title, const fix::Edit& rename,
                     const std::vector<fix::Edit>& holes);
// Warns of a text that writes a local as another language's `$name` hole.
void dollar_names(Checker& c, const ast::Expr& e);
inline constexpr const char* TEMPLATE_HELP = "a value goes in the text as `{name}`, without `$` or `#`";
// `d` with the fix that renames another language's call of `argc` arguments, where one keeps it checking.
Diag renamed_call(const Checker& c, const Diag& d, const ForeignName& e, int64_t argc, const fix::Edit& edit,
                  const std::vector<ast::Arg>* args = nullptr);
std::optional<Diag> std_name_help(const Checker& c, const Diag& d, const std::string& n, ast::Pos at,
                                  std::optional<int64_t> argc, const std::vector<ast::Arg>* args = nullptr);
// Judges `head.n`; true when it reported the expression.
bool std_dotted(Checker& c, const std::string& head, const std::string& n, ast::Pos head_at, ast::Pos at,
                std::optional<int64_t> argc, const std::vector<ast::Arg>* args = nullptr);
std::optional<std::string> std_move_help(const std::string& m, const std::string& n);

}  // namespace zyl::check
