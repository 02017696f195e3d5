/*
 * Keeps the lexer's keywords in one set, built on first use, and makes a sorted list of them on
 * request.
 */
#include "syntax/lex/keywords.hpp"
#include "host/text.hpp"

#include <algorithm>

namespace zyl::syntax {

const OrderedSet& KEYWORDS() {
    static const OrderedSet set{"and",      "any",    "as",     "break",   "continue", "defer",   "elif",   "else",
                                "ensures",  "enum",   "error",  "extern",  "false",    "fn",      "for",    "if",
                                "impl",     "in",     "invariant", "match", "move",    "mut",     "none",   "not",
                                "or",       "par",    "pub",    "ref",     "requires", "return",  "select", "self",
                                "spawn",    "struct", "todo",   "trait",   "true",     "unique",  "unsafe", "use",
                                "while",    "with",   "yield"};
    return set;
}

std::vector<std::string> keyword_list() {
    // `auto` takes a copy of the keys, so sorting it leaves the table order of the shared set
    // alone. Each call copies and sorts again.
    auto words = KEYWORDS().keys();
    text::sort(words);
    return words;
}

}  // namespace zyl::syntax
