// Interpolated strings: each hole is parsed by a parser of its own whose
// reports, asked holes and else operators are merged back.
#include <algorithm>

#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

OptExpr Parser::interpolation(const std::vector<Part>& parts, ast::Pos pos) {
    bool ok = true;
    std::vector<ast::InterpPart> out;
    // A tree part per lexed part: grown one at a time, the list of these wide
    // parts would move and leave unused room.
    out.reserve(parts.size());
    for (const Part& part : parts) {
        if (part.tag == Part::Lit) {
            out.push_back(ast::InterpPart{ast::InterpPart::Lit{part.text}});
        } else if (part.tag == Part::Code) {
            const std::vector<Token>& code = part.tokens;
            // Only a brace right after the hole's own is the `{{` habit; with
            // a blank between them the hole holds a set or map literal.
            bool doubled = !code.empty() && code[0].tok.tag == TokTag::Sym && code[0].tok.text == "{" &&
                           (part.open_col == 0 || code[0].pos.col == part.open_col + 1);
            if (doubled) {
                ast::Pos inner = code[0].pos;
                // A template's `{{name}}` keeps its text when both braces are
                // escaped; a string or another `{` inside would then end the
                // literal or open a hole, so there the escape is no fix.
                bool keeps = std::none_of(code.begin() + 1, code.end(), [](const Token& t) {
                    return t.tok.tag == TokTag::Str || t.tok.tag == TokTag::Bytes || t.tok.tag == TokTag::Interp ||
                           (t.tok.tag == TokTag::Sym && t.tok.text == "{");
                });
                // A key and value or a list inside (`{{name: x}}`), or
                // nothing (`{{}}`, Rust's and Python's escaped `{}`), reads as
                // Python's or Rust's escaped `{name: x}` as well as a
                // template's text: either fix changes one reading, so the
                // one-brace text is only offered.
                int64_t depth = 0;
                bool record = code.size() == 3;
                for (size_t k = 1; k + 1 < code.size(); ++k) {
                    const Token& t = code[k];
                    if (t.tok.tag != TokTag::Sym) continue;
                    const std::string& s = t.tok.text;
                    if (s == "(" || s == "[" || s == "{") ++depth;
                    else if (s == ")" || s == "]" || s == "}") --depth;
                    else if (depth == 0 && (s == ":" || s == ",")) record = true;
                }
                const Token* shut = code.size() >= 2 ? &code[code.size() - 2] : nullptr;
                bool one_brace = record && keeps && shut && shut->tok.tag == TokTag::Sym && shut->tok.text == "}" &&
                                 shut->pos.line == inner.line;
                Diag d{rules::code(Rule::lex_str_2), inner, "`{{` in a string isn't an escaped brace",
                       keeps && (!record || one_brace),
                       "for the text `{{` write `\\{\\{` (a template's `{{name}}` is `\\{\\{name}}`; `}` is never "
                       "escaped), `\\{` for a literal `{`, or use a raw string `r\"...\"`"};
                if (keeps && !record) {
                    d.fix = "escape the literal brace";
                    d.edits = escape_brace_edits(inner);
                } else if (one_brace) {
                    d.fix = "write `\\{` for a literal `{`";
                    d.edits = {fix::span({inner.line, inner.col - 1}, {inner.line, inner.col + 1}, "\\{"),
                               fix::span(shut->pos, {shut->pos.line, shut->pos.col + 1}, "")};
                }
                diags.push_back(std::move(d));
                ok = false;
            } else if (auto e = sub_expression(code)) {
                out.push_back(ast::InterpPart{ast::InterpPart::Hole{std::move(*e)}});
            } else {
                ok = false;
            }
        } else {
            if (auto e = sub_expression(part.tokens)) {
                out.push_back(ast::InterpPart{ast::InterpPart::Fmt{std::move(*e), *part.spec}});
            } else {
                ok = false;
            }
        }
    }
    if (!ok) return std::nullopt;
    return Expr{Expr::Interp{std::move(out), pos}};
}

OptExpr Parser::sub_expression(const std::vector<Token>& code) {
    // A hole counts its expression depth from 1, so the parsers of nested
    // holes also carry the depth of every enclosing expression; past the
    // total limit the hole is refused instead of growing the stack.
    int64_t base = hole_base + nest;
    if (base >= HOLE_TOTAL_LIMIT) {
        ast::Pos at = code.empty() ? here() : ast::Pos(code[0].pos);
        add_error(rules::code(Rule::gram_syntax_1), at,
                  "this string is nested more than " + std::to_string(HOLE_TOTAL_LIMIT) + " levels deep",
                  "name the inner part with `x := ...` on its own line");
        return std::nullopt;
    }
    // Most holes are one name: read as a parser of its own would, which
    // reports nothing and counts no chain past this one.
    if (code.size() == 2 && code[0].tok.tag == TokTag::Ident && code[1].tok.tag == TokTag::Eof &&
        !text_is(code[0].tok, TokTag::Ident, "lambda") && chain < CHAIN_LIMIT) {
        if (chain > chain_peak) chain_peak = chain;
        return OptExpr(std::in_place, Expr::Name{code[0].tok.text, code[0].pos});
    }
    Parser sub(code);
    sub.in_hole = true;
    sub.nest = 1;
    sub.hole_base = base;
    // The hole's tree hangs below this one, so its chains count on from here.
    sub.chain = chain;
    sub.chain_peak = chain;
    sub.generic_types = generic_types;
    sub.module_names = module_names;
    sub.kw_names = kw_names;
    auto e = sub.expression();
    if (e && sub.tag() != TokTag::Eof) {
        size_t before = sub.diags.size();
        sub.unexpected("`}` after the interpolated expression", rules::code(Rule::lex_str_2));
        // Braces meant as text (a regex count, JSON) read as a hole here.
        if (sub.diags.size() > before && sub.diags.back().help.empty())
            sub.diags.back().help = "a hole holds one expression; a brace meant as text is written `\\{` (`\"a\\{2,3}\"`), or the whole text is a raw string `r\"a{2,3}\"`";
    }
    if (sub.chain_peak > chain_peak) chain_peak = sub.chain_peak;
    bool clean = sub.diags.empty();
    diags.insert(diags.end(), sub.diags.begin(), sub.diags.end());
    asks.insert(asks.end(), sub.asks.begin(), sub.asks.end());
    else_ops.insert(else_ops.end(), sub.else_ops.begin(), sub.else_ops.end());
    if (!clean) return std::nullopt;
    return e;
}

Edits escape_brace_edits(ast::Pos inner) {
    // Both braces escaped: `{{x}}` becomes `\{\{x}}`, whose text is the same.
    return {fix::span({inner.line, inner.col - 1}, {inner.line, inner.col + 1}, "\\{\\{")};
}

}  // namespace zyl::syntax
