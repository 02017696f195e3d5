// Constant tables of the fix module, built once on first use.
#include <algorithm>

#include "fix/fix.hpp"

namespace zyl::fix {

const std::vector<std::string>& OPERATOR_TOKENS() {
    static const std::vector<std::string> t = {
        "..=", "..", "->", "=>", ":=", "==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "%=", "&&", "||", ".", ":", ",",
        "(",   ")",  "[",  "]",  "{",  "}",  "=",  "<",  ">",  "+",  "-",  "*",  "/",  "%",  "!",  "?",  "@",  "|"};
    return t;
}

const std::vector<std::string>& SURE_RULES() {
    static const std::vector<std::string> t = {
        "gram.foreign.1", "gram.fn.2",    "expr.op.1",     "expr.bind.1", "expr.bind.2",
        "expr.bind.3",    "expr.if.1",    "expr.loop.8",   "expr.match.1", "err.type.1",
        "mod.const.1",    "mod.use.4",    "mod.vis.1",     "type.coll.4", "type.distinct.1"};
    return t;
}

bool sure_rule(const std::string& rule) {
    const auto& t = SURE_RULES();
    return std::find(t.begin(), t.end(), rule) != t.end();
}

bool is_sure(const std::string& rule, const std::string& title) {
    if (rule == "lex.str.2") return title == "escape the literal brace" || title == "remove the backslashes before the quotes";
    if (rule == "lex.str.1") return title == "remove the backslash";
    if (rule == "lex.stmt.1") return title == "return a tuple";
    if (rule == "expr.match.7") return title == "test the float in a guard";
    return sure_rule(rule);
}

}  // namespace zyl::fix
