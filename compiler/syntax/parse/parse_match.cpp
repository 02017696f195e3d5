// `match` expressions and their arms.
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

OptExpr Parser::match_expr() {
    ast::Pos pos = bump().pos;
    if (tag() == TokTag::Newline) {
        add_error(rules::code(Rule::expr_match_1), pos, "a `match` needs a value to match on",
                  "write `match x` and one `pattern => result` arm per line; for a chain of conditions write `if` / "
                  "`elif` / `else`");
        return std::nullopt;
    }
    auto scrutinee = range();
    if (!scrutinee) return std::nullopt;
    if (at_sym("{")) {
        add_error(rules::code(Rule::expr_match_1), here(), "ZYL doesn't use braces around the arms of a `match`",
                  "end the line after the value and write one `pattern => result` arm per line, indented 4 spaces, "
                  "with no closing brace");
        // `x = match v {` with its arms below and `}` (or `};`) alone on
        // the last line: the braces go, the arms stay where they are.
        const Partners& pt = partners_from(i);
        int64_t close = pt.of[size_t(i - pt.from)];
        if (line_ends_at(i) && close > i && tokens[close - 1].pos.line < tokens[close].pos.line) {
            int64_t after = close + 1;
            if (after < (int64_t)tokens.size() && tokens[after].tok.tag == TokTag::Sym && tokens[after].tok.text == ";")
                after++;
            TokTag at = after < (int64_t)tokens.size() ? tokens[after].tok.tag : TokTag::Eof;
            if (at == TokTag::Newline || at == TokTag::Eof || at == TokTag::Dedent ||
                tokens[after].pos.line != tokens[close].pos.line)
                attach("remove the braces", {fix::trim_before(here()), fix::line_delete(ast::Pos{tokens[close].pos.line, 1})});
        }
        return std::nullopt;
    }
    if (at_kw("else")) {
        // `else` binds looser than the `match` value: the fallback needs
        // the parentheses that make it part of the value.
        add_error(rules::code(Rule::expr_match_1), here(), "a `match` value with an `else` fallback needs parentheses",
                  "write `match (v else fallback)`");
        return std::nullopt;
    }
    if (!eat_newline()) {
        unexpected("end of line after the `match` value", rules::code(Rule::expr_match_1));
        return std::nullopt;
    }
    if (!eat_indent()) {
        add_error(rules::code(Rule::expr_match_1), here(), "a `match` needs an indented block of arms",
                  "write one `pattern => result` per line");
        return std::nullopt;
    }
    std::vector<ast::Arm> arms;
    while (tag() != TokTag::Dedent && tag() != TokTag::Eof) {
        if (eat_newline()) continue;
        if (auto a = arm()) {
            arms.push_back(std::move(*a));
        } else {
            skip_statement();
        }
    }
    eat_dedent();
    arms.shrink_to_fit();
    return Expr{Expr::Match{Box<Expr>(std::move(*scrutinee)), std::move(arms), pos}};
}

std::optional<ast::Arm> Parser::arm() {
    auto pat = pattern();
    if (!pat) return std::nullopt;
    std::optional<Expr> guard;
    if (eat_kw("if")) {
        guard = expression_plain();
        if (!guard) return std::nullopt;
    }
    if (!eat_sym("=>")) {
        if (at_sym(":") || at_sym("->")) {
            ast::Pos p = here();
            int64_t width = at_sym(":") ? 1 : 2;
            std::string text = attached_before(p) ? " =>" : "=>";
            // `default:` of a `switch` is the arm for every other value;
            // as a pattern the word would be a variant that isn't there.
            auto* v = std::get_if<ast::Pattern::Variant>(&pat->v);
            if (v && !v->qualifier && !v->bindings && v->name == "default" && !guard && v->pos.line == p.line)
                error_fix(rules::code(Rule::expr_match_1), p, "arms are written `pattern => result`", "write `_ =>`",
                          "write `_ =>`", {fix::span(v->pos, {p.line, p.col + width}, "_ =>")});
            else
                error_fix(rules::code(Rule::expr_match_1), p, "arms are written `pattern => result`", "write `=>`",
                          "write `=>`", {fix::span(p, {p.line, p.col + width}, text)});
            i++;
        } else {
            auto* v = std::get_if<ast::Pattern::Variant>(&pat->v);
            if (v && !v->qualifier && v->name == "case") {
                add_error(rules::code(Rule::expr_match_1), v->pos, "ZYL has no `case`: an arm is `pattern => result`",
                          "drop `case`, e.g. `1 => \"one\"`", "drop `case`");
                attach("drop `case`", {fix::delete_(v->pos, here())});
                return std::nullopt;
            }
            unexpected("`=>` after the pattern", rules::code(Rule::expr_match_1));
            // `"move", "copy" =>`, a list of cases as Go and Swift write it:
            // the alternatives of one arm are joined by `|`.
            if (at_sym(",")) {
                Edits bars;
                int64_t depth = 0;
                bool arrow = false, binds = false;
                int64_t line = here().line;
                for (int64_t k = i; k < (int64_t)tokens.size() && tokens[k].pos.line == line && !arrow; ++k) {
                    const Tok& t = tokens[k].tok;
                    // `Op.Move(dx, _), Op.Copy(dx, _)`: alternatives bind no names.
                    if (t.tag == TokTag::Ident && depth > 0 && !t.text.empty() && t.text[0] >= 'a' && t.text[0] <= 'z')
                        binds = true;
                    if (t.tag != TokTag::Sym) continue;
                    if (t.text == "(" || t.text == "[") ++depth;
                    else if (t.text == ")" || t.text == "]") --depth;
                    else if (depth == 0 && t.text == "=>") arrow = true;
                    else if (depth == 0 && t.text == ",")
                        bars.push_back(fix::span(tokens[k].pos, {line, tokens[k].pos.col + 1}, " |"));
                }
                if (arrow && !binds) attach("write `|` between the patterns", std::move(bars));
                return std::nullopt;
            }
            // A pattern (and guard) alone over its indented body, as a
            // `switch` case with `case` dropped: only the `=>` is missing,
            // and a bare `default` is `_`.
            if (tag() != TokTag::Newline || peek_at(1).tag != TokTag::Indent) return std::nullopt;
            ast::Pos p = here();
            if (!guard && v && !v->qualifier && !v->bindings && v->name == "default" && v->pos.line == p.line)
                attach("write `_ =>`", {fix::span(v->pos, p, "_ =>")});
            else
                attach("write `=>`", {fix::insert(p, " =>")});
        }
    }
    if (tag() == TokTag::Newline) {
        auto body = block("`=>`", rules::code(Rule::expr_match_1));
        if (!body) return std::nullopt;
        return ast::Arm{std::move(*pat), std::move(guard), std::move(*body)};
    }
    // `_ => ()`: an arm that does nothing gives `none`.
    if (at_sym("(") && sym_at_is(1, ")")) {
        ast::Pos p = here();
        error_fix(rules::code(Rule::expr_match_1), p, "ZYL has no `()` value", "an arm that does nothing is `=> none`",
                  "write `none`", {fix::span(p, {p.line, p.col + 2}, "none")});
        return std::nullopt;
    }
    auto s = statement_inner();
    if (!s) return std::nullopt;
    if (!after_block()) {
        if (tag() != TokTag::Newline) {
            // `Ok(v) => println!("{}", v)`: the arm's statement is a macro call.
            if (macro_after_arm()) return std::nullopt;
            unexpected("end of line after the arm", rules::code(Rule::expr_match_1));
            return std::nullopt;
        }
        i++;
    }
    Stmts body;
    body.push_back(std::move(*s));
    return ast::Arm{std::move(*pat), std::move(guard), std::move(body)};
}

}  // namespace zyl::syntax
