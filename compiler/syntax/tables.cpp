#include "syntax/tables.hpp"

namespace zyl::syntax {

const std::vector<std::string>& BUILTIN_FNS() {
    static const std::vector<std::string> t{"print", "unreachable", "assert", "assert_eq", "assert_err", "assert_near"};
    return t;
}

const OrderedSet& TWO_CHAR_SYMBOLS() {
    static const OrderedSet t{"->", "=>", ":=", "==", "!=", "<=", ">=", "+=", "-=", "*=",
                              "/=", "%=", "&&", "||", "<<", ">>", "&=", "|=", "^="};
    return t;
}

const OrderedSet& ONE_CHAR_SYMBOLS() {
    static const OrderedSet t{".", ":", ",", "(", ")", "[", "]", "{", "}", "=", "<", ">",
                              "+", "-", "*", "/", "%", "!", "?", "@", "|", "&", "^", "~"};
    return t;
}

const OrderedSet& CONTINUING_OPS() {
    static const OrderedSet t{"+", "-", "*", "/", "%", "==", "!=", "<", "<=", ">", ">=", "..", "..=", "&", "^", "<<", ">>"};
    return t;
}

const std::vector<std::string>& DECLARATION_OPENERS() {
    static const std::vector<std::string> t{"fn ",     "struct ",     "enum ",     "trait ",     "impl ",
                                            "pub fn ", "pub struct ", "pub enum ", "pub trait ", "use "};
    return t;
}

const std::vector<std::string>& DECL_WORDS() {
    static const std::vector<std::string> t{"fn",     "pub",    "struct", "enum", "trait", "impl", "error",
                                            "unique", "unsafe", "extern", "type", "for",   "export", "mut",
                                            "self",   "use",    "import", "const", "as"};
    return t;
}

const std::vector<std::string>& FN_PREFIXES() {
    static const std::vector<std::string> t{"pub", "unsafe", "export", "extern", "c"};
    return t;
}

const std::vector<std::string>& BIND_WORDS() {
    static const std::vector<std::string> t{"let", "var", "const", "val", "auto"};
    return t;
}

const std::vector<std::string>& CONTINUES_AFTER() {
    static const std::vector<std::string> t{"(", "[", "{", ",", "+", "-", "*", "/", "%", "=", "|", " and", " or"};
    return t;
}

const std::vector<std::string>& CONTINUES_BEFORE() {
    static const std::vector<std::string> t{")", "]", "}", ".", "and ", "or "};
    return t;
}

}  // namespace zyl::syntax
