// `@derive(generator)` written on a trait's own line, `pub` before `trait`
// when the trait is public.
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

bool Parser::derive_trait() {
    if (!(tag_of(1) == TokTag::Ident && peek_at(1).text == "derive")) return false;
    bool is_pub = kw_at_is(5, "pub") && kw_at_is(6, "trait");
    if (sym_at_is(2, "(") && tag_of(3) == TokTag::Ident && sym_at_is(4, ")") && (kw_at_is(5, "trait") || is_pub)) {
        ast::Ident generator{peek_at(3).text, tok_pos(i + 3)};
        // A module's trait is public as one that `pub` starts.
        if (is_pub) public_lines.insert(tok_pos(i + 5).line);
        i += is_pub ? 6 : 5;
        size_t before = traits.size();
        trait_decl();
        if (traits.size() > before) traits[before].derive = generator;
        return true;
    }
    bool holds_trait = false;
    for (int64_t k = i; k < int64_t(tokens.size()); k++) {
        const Tok& t = tokens[k].tok;
        if (t.tag == TokTag::Newline || t.tag == TokTag::Eof) break;
        if (t.tag == TokTag::Kw && t.text == "trait") {
            holds_trait = true;
            break;
        }
    }
    if (!holds_trait) return false;
    add_error(rules::code(Rule::ct_derive_1), here(), "`@derive` before a trait names one generator function",
              "write `@derive(generator) trait Name`");
    skip_statement();
    return true;
}

}  // namespace zyl::syntax
