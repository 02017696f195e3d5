// Constant tables of the fix module, built once on first use.
#include <algorithm>

#include "fix/fix.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::fix {

const std::vector<std::string>& OPERATOR_TOKENS() {
    static const std::vector<std::string> t = {
        "..=", "..", "->", "=>", ":=", "==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "%=", "&&", "||", ".", ":", ",",
        "(",   ")",  "[",  "]",  "{",  "}",  "=",  "<",  ">",  "+",  "-",  "*",  "/",  "%",  "!",  "?",  "@",  "|"};
    return t;
}

const std::vector<std::string>& SURE_RULES() {
    static const std::vector<std::string> t = rules::codes({
        Rule::gram_foreign_1, Rule::gram_fn_2, Rule::expr_op_1, Rule::expr_bind_1, Rule::expr_bind_2, Rule::expr_bind_3,
        Rule::expr_if_1, Rule::expr_loop_8, Rule::expr_match_1, Rule::err_type_1, Rule::mod_const_1, Rule::mod_use_4,
        Rule::mod_vis_1, Rule::type_coll_4, Rule::type_distinct_1,
    });
    return t;
}

bool sure_rule(const std::string& rule) {
    const auto& t = SURE_RULES();
    return std::find(t.begin(), t.end(), rule) != t.end();
}

bool is_sure(const std::string& rule, const std::string& title) {
    if (rule == rules::code(Rule::lex_str_2))
        return title == "escape the literal brace" || title == "remove the backslashes before the quotes";
    if (rule == rules::code(Rule::lex_str_1)) return title == "remove the backslash";
    if (rule == rules::code(Rule::lex_stmt_2) && title == BRACE_HEADER_SURE) return true;
    // `n i8 := 5`: the typed binding's fixes are as sure as those of `n: i8 = 5`.
    if (rule == rules::code(Rule::lex_stmt_1))
        return title == "return a tuple" || title == "assign one name a line" || title == "return the error alone" || title == "return the value alone" || title == "write a tuple" || title == "write it as `if c then a else b`" ||
               (text::starts_with(title, "declare it with `:=`") && title != "declare it with `:=` and let the value give the type");
    if (rule == rules::code(Rule::lex_num_1)) return title == SUFFIX_SURE;
    if (rule == rules::code(Rule::gram_generic_1) && title == PARAMS_IN_BRACKETS) return true;
    // `trait Greeter: Named` is read as the trait with that supertrait.
    if (rule == rules::code(Rule::trait_super_1)) return title == "remove the `:`";
    if (rule == rules::code(Rule::expr_match_7)) return title == "test the float in a guard";
    if (rule == rules::code(Rule::expr_match_4)) return title == REST_PATTERN;
    if (rule == rules::code(Rule::expr_loop_1) && title == STEP_FILTER) return true;
    // `&mut T` loses the change a `mut` parameter would keep.
    if (rule == rules::code(Rule::gram_foreign_1) && title == "remove the `&mut`") return false;
    // C's `f(&x)` may have `f` change `x`; a copy leaves it as it was.
    if (rule == rules::code(Rule::gram_foreign_1) && title == "pass the value itself") return false;
    // A keyword replaced in a line that stays another language's; a module
    // of the program that may not be there.
    if (rule == rules::code(Rule::gram_foreign_1) &&
        (text::ends_with(title, "and mend the rest by hand") || title == "write a `use` of the program's module"))
        return false;
    // A typed declaration whose value may have another type than the one written.
    if (rule == rules::code(Rule::expr_bind_1) && title == "declare it with `:=` and let the value give the type")
        return false;
    if (rule == rules::code(Rule::type_coll_4) && title == SLICE_BOUNDS_UNSURE) return false;
    if (rule == rules::code(Rule::gram_foreign_1) && (title == SWITCH_UNSURE || title == BRACKETS_IN_DECL)) return false;
    if (rule == rules::code(Rule::gram_foreign_1) && text::ends_with(title, LAMBDA_UNTYPED)) return false;
    if (rule == rules::code(Rule::gram_foreign_1) && text::ends_with(title, SPREAD_UNSURE)) return false;
    if (rule == rules::code(Rule::gram_foreign_1) && text::ends_with(title, FORCED_UNSURE)) return false;
    if (rule == rules::code(Rule::gram_foreign_1) && text::ends_with(title, AS_NARROW_UNSURE)) return false;
    if (rule == rules::code(Rule::gram_foreign_1) && text::ends_with(title, DOUBLE_CHAIN_UNSURE)) return false;
    if (rule == rules::code(Rule::gram_foreign_1) &&
        (text::ends_with(title, CLASS_TYPES_UNSURE) || text::ends_with(title, CLASS_VALUE_UNSURE) ||
         text::ends_with(title, CLASS_UNTYPED)))
        return false;
    // `[]float64{1, 2}` in brackets holds `int`s, `map[string]float64{"a": 1}` in braces too.
    if (rule == rules::code(Rule::gram_foreign_1) && (title == "write the list in brackets (its elements give its type)" ||
                                                      title == "write the map in braces (its entries give its types)"))
        return false;
    // `2 ** 0.5` raises an `int` by a `float`, which `pow` doesn't take.
    if (rule == rules::code(Rule::gram_foreign_1) && title == "write `.pow`") return false;
    // Go's channels: an unbuffered one hands over at once, a capacity known
    // at run time may be 0, a receive gives an optional, a goroutine that
    // Go's `main` would leave running is now waited for.
    if (rule == rules::code(Rule::gram_foreign_1) &&
        (text::ends_with(title, "(a send no longer waits for its receiver)") ||
         text::ends_with(title, "(a capacity below 1 stops the program)") ||
         text::ends_with(title, "(it gives `none` once the channel is closed: add `else`)") ||
         text::ends_with(title, "(the end of its block waits for the task)")))
        return false;
    return sure_rule(rule);
}

}  // namespace zyl::fix
