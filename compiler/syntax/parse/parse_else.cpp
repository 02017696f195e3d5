// `else` fallbacks inside expressions and the `with` statement.
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

OptExpr Parser::else_expr(Expr&& value) {
    if (!at_kw("else") || else_block_follows()) return std::move(value);
    ast::Pos epos = bump().pos;
    ast::Else part;
    if (at_kw("return") || at_kw("break") || at_kw("continue")) {
        auto s = statement_inner();
        if (!s) return std::nullopt;
        part.v = ast::Else::Leave{Box<Stmt>(std::move(*s))};
    } else {
        int64_t start = i;
        auto fallback = expression();
        if (!fallback) return std::nullopt;
        record_else_op(start, *fallback);
        part.v = ast::Else::Fallback{std::move(*fallback)};
    }
    return Expr{Expr::OrElse{Box<Expr>(std::move(value)), Box<ast::Else>(std::move(part)), epos}};
}

bool Parser::else_block_follows() const {
    if (tag_of(1) == TokTag::Newline) return true;
    return tag_of(1) == TokTag::Ident && tag_of(2) == TokTag::Newline && tag_of(3) == TokTag::Indent;
}

void Parser::record_else_op(int64_t start, const Expr& fallback) {
    auto* b = std::get_if<Expr::Binary>(&fallback.v);
    if (b && !wrapped(start, i)) else_ops.push_back(b->pos);
}

bool Parser::wrapped(int64_t lo, int64_t hi) const {
    if (hi - lo < 2) return false;
    if (tok_text(tokens[lo].tok) != "(" || tok_text(tokens[hi - 1].tok) != ")") return false;
    int64_t depth = 0;
    for (int64_t k = lo; k < hi; k++) {
        const Tok& t = tokens[k].tok;
        if (t.tag != TokTag::Sym) continue;
        if (t.text == "(") {
            depth++;
        } else if (t.text == ")") {
            depth--;
            if (depth == 0 && k < hi - 1) return false;
        }
    }
    return true;
}

OptStmt Parser::with_stmt(ast::Pos pos) {
    i++;  // with
    auto mutex = range();
    if (!mutex) return std::nullopt;
    if (!at_kw("as")) {
        unexpected("`as mut NAME` after the mutex", rules::code(Rule::conc_share_6));
        return std::nullopt;
    }
    i++;
    if (!at_kw("mut")) {
        add_error(rules::code(Rule::conc_share_6), here(),
                  "a `with` block writes its variable back to the mutex, so the variable is `mut`",
                  "write `with m as mut x`; to read the value once, use `m.get()`", "write `as mut`");
        attach("write `as mut`", {fix::insert(here(), "mut ")});
        return std::nullopt;
    }
    i++;
    auto name = take_name("a variable after `as mut`", rules::code(Rule::conc_share_6));
    if (!name) return std::nullopt;
    auto body = block("the `with` header", rules::code(Rule::conc_share_6));
    if (!body) return std::nullopt;
    return Stmt{Stmt::With{std::move(*mutex), name->name, name->pos, std::move(*body), pos}};
}

}  // namespace zyl::syntax
