// Visibility words on members, and the token adjacency test of the recovery.
#include "host/text.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

// The `pub` is consumed before reporting, so reading goes on at the member itself. The owner named
// in the message depends only on how `what` begins.
void Parser::member_pub(std::string_view what) {
    if (!at_kw("pub")) return;
    ast::Pos p = bump().pos;
    std::string owner = text::starts_with(what, "enum") ? "enum" : "trait";
    add_error(rules::code(Rule::mod_vis_2), p, std::string(what) + " have the visibility of their " + owner, "remove `pub`");
}

// `rule` tells the callers apart: under type_struct_2 the `pub` is accepted and its line recorded.
void Parser::field_pub(const std::string& rule) {
    if (!at_kw("pub")) return;
    ast::Pos p = bump().pos;
    if (rule == rules::code(Rule::type_struct_2)) public_lines.insert(p.line);
    else add_error(rules::code(Rule::mod_vis_2), p, "variant fields have the visibility of their enum", "remove `pub`");
}

// True only when token k starts exactly where token k - 1 ends, and that one is a name, keyword or
// symbol.
bool Parser::touches(int64_t k) const {
    if (k - 1 < 0 || k >= (int64_t)tokens.size()) return false;
    const Tok& prev = tokens[k - 1].tok;
    if (prev.tag != TokTag::Ident && prev.tag != TokTag::Kw && prev.tag != TokTag::Sym) return false;
    auto end = tok_end(k - 1);
    return end && *end == tokens[k].pos;
}

}  // namespace zyl::syntax
