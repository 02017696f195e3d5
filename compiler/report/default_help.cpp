// Default help for diagnostics that reach the report without one.
#include <algorithm>
#include <utility>

#include "host/text.hpp"
#include "report/report.hpp"

namespace zyl::report {

// Built on the first call and then shared. `rule_help` searches it from the top, so if a rule were
// listed twice the first entry would win; a rule that isn't listed simply has no default. Rules
// that need the same advice repeat the text. The texts are raw strings with a `~` delimiter, so
// the backslashes in the escape list and the quotes and brackets in the examples stand as they are
// printed.
static const std::vector<std::pair<Rule, std::string>>& RULE_HELP() {
    static const std::vector<std::pair<Rule, std::string>> t = {
        {Rule::lex_stmt_1, R"~(a statement is one line; continue a long one after a comma or an operator, or inside brackets)~"},
        {Rule::lex_stmt_2, R"~(close the bracket on the same statement, or remove it)~"},
        {Rule::lex_str_1, R"~(escapes are `\n \t \r \0 \\ \" \' \{ \u{...}`; `{expression}` interpolates)~"},
        {Rule::lex_num_3, R"~(write a number that fits, or compute it from smaller parts)~"},
        {Rule::lex_block_1, R"~(indent a block by exactly 4 spaces below the line that opens it)~"},
        {Rule::lex_block_3, R"~(indent a block by exactly 4 spaces below the line that opens it)~"},
        {Rule::gram_syntax_1, R"~(write the code on its own line, one statement per line; `zyl card` shows each form)~"},
        {Rule::gram_fn_1, R"~(a function is `fn name(a int, b int) int`, then an indented body)~"},
        {Rule::gram_fn_2, R"~(a function is `fn name(a int, b int) int`, then an indented body)~"},
        {Rule::expr_if_1, R"~(a header ends its line, and the block is the lines indented 4 spaces below it)~"},
        {Rule::expr_loop_1, R"~(a header ends its line, and the block is the lines indented 4 spaces below it)~"},
        {Rule::expr_call_1, R"~(give exactly the arguments the signature lists; `zyl api FILE` shows each signature)~"},
        {Rule::expr_call_2, R"~(pass a value of the expected type: convert with `n.to_float()`, `x.to_int()`, or `"{x}"` for text)~"},
        {Rule::expr_block_2, R"~(make the last expression the declared return type, change the return type, or add `return value`)~"},
        {Rule::expr_match_5, R"~(delete this arm, or move it below the arms it overlaps)~"},
        {Rule::expr_match_7, R"~(write a pattern of the same type as the matched value)~"},
        {Rule::expr_loop_5, R"~(`break` and `continue` belong inside a `for` or `while` loop)~"},
        {Rule::expr_loop_6, R"~(`for mut x in xs` needs `xs` to be a `mut` list)~"},
        {Rule::expr_comp_3, R"~(a comprehension's element is a value: `[x * 2 for x in xs]`)~"},
        {Rule::trait_op_1, R"~(arithmetic operators work on numbers (and `+` on two `bytes`); for any other type call one of its methods)~"},
        {Rule::trait_op_3, R"~(both operands need one type and an operator the type has: convert with `n.to_float()` or `x.to_int()`)~"},
        {Rule::type_coll_2, R"~(give every element the same type; convert the odd one, e.g. `n.to_float()`)~"},
        {Rule::type_struct_4, R"~(give each field once, as `field: value`, with a value of the field's type)~"},
        {Rule::type_struct_5, R"~(give each field once, as `field: value`, with a value of the field's type)~"},
        {Rule::type_bool_1, R"~(`not`, `and` and `or` take `bool`; compare first, e.g. `n != 0`)~"},
        {Rule::err_else_1, R"~(`else` follows a value that can be absent (`T?`) or fail (`T ! E`); remove it here)~"},
        {Rule::err_else_2, R"~(end the `else` block with `return`, `break` or `continue`, or with a value)~"},
        {Rule::err_prop_1, R"~(`?` follows a call that can fail or a value that can be absent; remove it here)~"},
        {Rule::mod_main_3, R"~(print a value; a call to a function without a return type gives nothing)~"},
        {Rule::std_io_3, R"~(print a value; a call to a function without a return type gives nothing)~"},
        {Rule::mod_unit_1, R"~(names are unique within a module; rename one)~"},
        {Rule::own_param_2, R"~(mark `mut` only a variable, or a field or element of one, and only for a `mut` parameter)~"},
        {Rule::test_assert_2, R"~(`assert` takes a `bool` and an optional message, e.g. `assert(n == 3, "n is 3")`)~"},
        {Rule::test_assert_3, R"~(`assert_err(call)` needs a call whose type is `T ! E`; `assert_err(call, E.V)` names one of its errors)~"},
        {Rule::contract_decl_2, R"~(a contract is a pure `bool` expression, e.g. `requires n >= 0`)~"},
        {Rule::trait_impl_1, R"~(`impl Trait for Type` then each method; `zyl api FILE` lists the traits)~"},
        {Rule::trait_impl_4, R"~(`impl Trait for Type` then each method; `zyl api FILE` lists the traits)~"},
        {Rule::trait_std_2, R"~(`impl Trait for Type` then each method; `zyl api FILE` lists the traits)~"},
        {Rule::gen_infer_2, R"~(give as many type arguments as the type declares, in `[]`)~"},
        {Rule::bootstrap_unsupported, R"~(this construct has no ZYL form in 0.1; docs/language-card.md lists what ZYL has, and docs/status.md what is planned)~"},
    };
    return t;
}

// Keywords that `syntax_help` treats as the start of a new statement. One that isn't here, such as
// `else`, gets the plain "in place of" wording instead.
static const std::vector<std::string>& STATEMENT_KEYWORDS() {
    static const std::vector<std::string> t = {"return", "if", "for", "while", "match", "break", "continue", "fn", "let"};
    return t;
}

// The table holds enum values while diagnostics carry the code as text, so each entry is turned
// into its code for the comparison. An unknown code runs through the whole table and gives none.
std::optional<std::string> rule_help(const std::string& rule) {
    for (const auto& [r, help] : RULE_HELP())
        if (rules::code(r) == rule) return help;
    return std::nullopt;
}

// Builds help from the parser's own wording, so it depends on the form "expected X, found Y". A
// message "expected `)`, found `]`" gives "write `)` here, in place of `]`". Any other form gives
// none, and `with_default_help` then falls back to the table.
std::optional<std::string> syntax_help(const std::string& message) {
    const std::string prefix = "expected ";
    if (!text::starts_with(message, prefix)) return std::nullopt;
    std::vector<std::string> parts = text::split(message.substr(prefix.size()), ", found ");
    // Exactly two parts: a message without ", found ", or with it twice, can't be divided surely
    // into what was expected and what was found.
    if (parts.size() != 2) return std::nullopt;
    const std::string& expected = parts[0];
    const std::string& found = parts[1];
    const std::string kw = "the keyword `";
    if (text::starts_with(found, kw)) {
        std::vector<std::string> ticks = text::split(found, "`");
        const auto& stmts = STATEMENT_KEYWORDS();
        // For "the keyword `return`" the split at the backquotes gives "the keyword ", "return"
        // and "", so the word is piece 1, and three pieces show that the quote was closed. Telling
        // the user to replace a statement keyword would mislead when the line before it is what is
        // unfinished, so the help says to move it.
        if (ticks.size() >= 3 && std::find(stmts.begin(), stmts.end(), ticks[1]) != stmts.end())
            return "write " + expected + " here; `" + ticks[1] +
                   "` starts a statement, so it goes at the start of its own line";
    }
    return "write " + expected + " here, in place of " + found;
}

// Works on a copy and leaves help that is already there untouched. Presence is what counts: a help
// that is set but empty would also block the default, which is why `from_syntax_diag` leaves an
// empty one unset. Warnings go through without help.
Diag with_default_help(const Diag& d) {
    if (d.help || d.warning) return d;
    Diag out = d;
    // Help made from the message names the actual tokens, so it comes before the general text of
    // the table, which is used only when the message didn't have the expected form.
    if (out.rule == rules::code(Rule::gram_syntax_1)) out.help = syntax_help(out.message);
    if (!out.help) out.help = rule_help(out.rule);
    return out;
}

}  // namespace zyl::report
