// Expressions by precedence: the entries with their depth guard, ranges,
// logic, comparisons, arithmetic and bit operators as method calls.
#include "fix/fix.hpp"
#include "host/text.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

namespace {

Expr binary(ast::BinOp op, Expr&& l, Expr&& r, ast::Pos pos) {
    return Expr{Expr::Binary{op, Box<Expr>(std::move(l)), Box<Expr>(std::move(r)), pos}};
}

}  // namespace

OptExpr Parser::expression() {
    auto v = expression_plain();
    // Most expressions have no `else`: keep the one local, built in place.
    if (v && at_kw("else") && !else_block_follows()) v = else_expr(std::move(*v));
    return v;
}

bool Parser::too_deep() {
    if (nest < EXPR_DEPTH_LIMIT) return false;
    add_error(rules::code(Rule::gram_syntax_1), here(),
              "this expression is nested more than " + std::to_string(EXPR_DEPTH_LIMIT) + " levels deep",
              "name the inner part with `x := ...` on its own line");
    return true;
}

bool Parser::chain_too_long() {
    if (chain < CHAIN_LIMIT) {
        chain++;
        if (chain > chain_peak) chain_peak = chain;
        return false;
    }
    add_error(rules::code(Rule::gram_syntax_1), here(),
              "this expression chains more than " + std::to_string(CHAIN_LIMIT) + " operations",
              "name parts of it with `x := ...` on lines of their own");
    return true;
}

OptExpr Parser::expression_plain() {
    if (too_deep()) return std::nullopt;
    Nested in{nest};
    return expression_plain_inner();
}

OptExpr Parser::expression_plain_inner() {
    // None of the forms tested below starts with an operand's first token.
    if (lone_operand_start()) {
        lone_at = i;
        return range_from_low();
    }
    if (at_kw("if")) return if_expr();
    if (at_kw("match")) return match_expr();
    if (at_sym("|") || at_sym("||")) return closure();
    if (lambda_colon() > 0) return python_lambda();
    return range();
}

OptExpr Parser::range() {
    if (at_sym("..") && sym_at_is(1, ".") && touches(i + 1)) {
        add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL has no spread `...`",
                  "a new list from two is `xs.concat(ys)`: write `xs.concat([x])` for `[...xs, x]` and "
                  "`[x].concat(xs)` for `[x, ...xs]`; `xs.extend(ys)` grows a `mut` list in place; copy a struct "
                  "with `b := a`, then change a field");
        attach("write `.concat`", {fix::spread_list_fix(here())});
        return std::nullopt;
    }
    if (at_sym("..") || at_sym("..=")) return range_rest(std::nullopt);
    return range_from_low();
}

// The common case returns its one local, built in the caller's place.
OptExpr Parser::range_from_low() {
    auto l = or_expr();
    if (l && (at_sym("..") || at_sym("..="))) l = range_rest(Box<Expr>(std::move(*l)));
    return l;
}

OptExpr Parser::range_rest(std::optional<Box<Expr>> lo) {
    bool inclusive = at_sym("..=");
    ast::Pos pos = bump().pos;
    // Swift's `0..<n` leaves `n` out, as `0..n` does.
    if (!inclusive && lo && at_sym("<") && touches(i)) {
        add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL writes a range that leaves its end out as `a..b`",
                  "`a..b` counts from `a` up to `b`, without it; `a..=b` takes `b` too");
        attach("write `..`", {fix::delete_(here(), ast::Pos{here().line, here().col + 1})});
        bump();
    } else if (!inclusive && lo && at_sym(".") && touches(i) &&
               (sym_at_is(1, ")") || sym_at_is(1, ",") || sym_at_is(1, "]"))) {
        // Go's `f(xs...)` and `append(xs, ys...)`: no upper bound follows.
        add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL has no spread `...`",
                  "pass the list itself, `f(xs)`; `xs.extend(ys)` grows a `mut` list by another's elements "
                  "(Go's `append(xs, ys...)`)");
        bump();
        return std::nullopt;
    } else if (!inclusive && lo && at_sym(".") && touches(i)) {
        // `a...b` takes `b` in Swift and leaves it out in Ruby: the fix is offered.
        add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL has no `...` range",
                  "`a..=b` counts from `a` up to `b` with it (Swift's `a...b`); `a..b` leaves it out (Ruby's `a...b`)");
        attach("write `..=`", {fix::span(here(), ast::Pos{here().line, here().col + 1}, "=")});
        diags.back().guess = true;
        inclusive = true;
        bump();
    }
    std::optional<Box<Expr>> hi;
    if (!at_sym("]")) {
        auto h = or_expr();
        if (!h) return std::nullopt;
        hi = Box<Expr>(std::move(*h));
    }
    return Expr{Expr::Range{std::move(lo), std::move(hi), inclusive, pos}};
}

bool Parser::lone_operand_start() const {
    const Tok& t = peek();
    switch (t.tag) {
        case TokTag::Ident: return !text_is(t, TokTag::Ident, "lambda");
        case TokTag::Int:
        case TokTag::Float:
        case TokTag::Str:
        case TokTag::Bytes:
        case TokTag::Interp:
        case TokTag::Char: return true;
        case TokTag::Kw:
            return text_is(t, TokTag::Kw, "self") || text_is(t, TokTag::Kw, "true") ||
                   text_is(t, TokTag::Kw, "false") || text_is(t, TokTag::Kw, "none");
        case TokTag::Sym: return text_is(t, TokTag::Sym, "(") || text_is(t, TokTag::Sym, "[");
        default: return false;
    }
}

bool Parser::lone_operand_end() const {
    const Tok& t = peek();
    if (t.tag == TokTag::Kw) return !text_is(t, TokTag::Kw, "and") && !text_is(t, TokTag::Kw, "or");
    if (t.tag != TokTag::Sym) return true;
    switch (t.text.word()) {
        case TokText::word_of(")", 1):
        case TokText::word_of(",", 1):
        case TokText::word_of("]", 1):
        case TokText::word_of("}", 1):
        case TokText::word_of(":", 1):
        case TokText::word_of("=", 1): return true;
        default: return false;
    }
}

// Most operands (arguments, right sides, items) stand alone; reading them
// straight from here skips eleven levels that would each find no operator.
// The depth checks of `not_expr` and `unary` and the chain counts come out
// as those levels leave them. The levels return their one local, built in
// the caller's place, so the common road moves no node.
OptExpr Parser::or_expr() {
    // The test is made once for an expression's first operand.
    bool lone = lone_at == i;
    lone_at = -1;
    if (nest + 1 < EXPR_DEPTH_LIMIT && (lone || lone_operand_start())) return lone_operand();
    return or_chain();
}

OptExpr Parser::lone_operand() {
    int64_t start = i;
    int64_t saved = chain;
    int64_t saved_peak = chain_peak;
    chain_peak = chain;
    nest += 2;
    OptExpr e = postfix();
    nest -= 2;
    if (!e || lone_operand_end()) {
        chain = saved;
        if (saved_peak > chain_peak) chain_peak = saved_peak;
        return e;
    }
    ahead_peak = chain_peak;
    chain = saved;
    chain_peak = saved_peak;
    ahead = std::move(e);
    ahead_at = start;
    ahead_end = i;
    i = start;
    e = or_chain();
    return e;
}

OptExpr Parser::or_chain() {
    ChainScope scope{chain, chain_peak};
    auto left = and_expr();
    if (!left) return left;
    scope.joined();
    while (at_kw("or") || (at_sym("||") && logical_typo("||", "or"))) {
        if (chain_too_long()) {
            left.reset();
            return left;
        }
        bool typo = at_sym("||");
        ast::Pos pos = bump().pos;
        auto right = and_expr();
        if (!right) {
            left.reset();
            return left;
        }
        if (typo) logical_operands(pos, *left, *right, true);
        scope.joined();
        left = binary(ast::BinOp::Or, std::move(*left), std::move(*right), pos);
    }
    return left;
}

OptExpr Parser::and_expr() {
    ChainScope scope{chain, chain_peak};
    auto left = not_expr();
    if (!left) return left;
    scope.joined();
    while (at_kw("and") || (at_sym("&&") && logical_typo("&&", "and"))) {
        if (chain_too_long()) {
            left.reset();
            return left;
        }
        bool typo = at_sym("&&");
        ast::Pos pos = bump().pos;
        auto right = not_expr();
        if (!right) {
            left.reset();
            return left;
        }
        if (typo) logical_operands(pos, *left, *right, false);
        scope.joined();
        left = binary(ast::BinOp::And, std::move(*left), std::move(*right), pos);
    }
    return left;
}

bool Parser::logical_typo(std::string_view sym_text, std::string_view word_text) {
    if (!at_sym(sym_text)) return false;
    std::string sym(sym_text);
    std::string word(word_text);
    ast::Pos start = here();
    ast::Pos end{start.line, start.col + text::char_count(sym)};
    std::string with = sym == "!" ? "not " : word;
    error_fix(rules::code(Rule::expr_op_1), start, "ZYL writes `" + sym + "` as `" + word + "`", "write `" + word + "`",
              "write `" + word + "`", {fix::span(start, end, with)});
    return true;
}

// `name || "-"` is JavaScript's fallback, whose `or` would not check: with
// an operand that can't be a `bool`, the word is offered, not written, and
// a fallback value after `||` gets `else`, which checks where the left side
// is an optional.
void Parser::logical_operands(ast::Pos at, const Expr& left, const Expr& right, bool or_) {
    auto plain = [](const Expr& e) {
        switch (e.kind()) {
            case Expr::Kind::Str: case Expr::Kind::Bytes: case Expr::Kind::Interp: case Expr::Kind::Int:
            case Expr::Kind::Float: case Expr::Kind::Char: case Expr::Kind::NoneLit: case Expr::Kind::ListLit:
            case Expr::Kind::MapLit: case Expr::Kind::SetLit: case Expr::Kind::TupleLit: return true;
            default: return false;
        }
    };
    if (!plain(left) && !plain(right)) return;
    for (auto d = diags.rbegin(); d != diags.rend(); ++d)
        if (d->rule == rules::code(Rule::expr_op_1) && d->pos == at) {
            d->guess = true;
            if (!or_) return;
            d->help += "; a fallback for an absent value is written `v else d`";
            if (plain(right) && !plain(left) && d->edits.size() == 1) {
                d->fix = "write `else`";
                d->edits[0].text = "else";
            }
            return;
        }
}

// C's `!x == 3` is `(!x) == 3`, while `not x == 3` is `not (x == 3)`:
// the two agree for a `bool` `x` under `==` and `!=` only, so the word is
// certain where `x` is plainly one (a literal, a `not`, a comparison in
// parentheses) and offered otherwise: `!n == false` is C's `n != 0` for an
// `int`, and a `true` or `false` on the other side says nothing of `n`.
void Parser::bang_comparison(ast::Pos at, int64_t first, const Expr& operand) {
    const auto* b = std::get_if<Expr::Binary>(&operand.v);
    if (!b || b->op < ast::BinOp::Eq || b->op > ast::BinOp::Ge) return;
    if (sym_at_is(first - i, "(")) {
        auto close = matching(first);
        if (close && *close == i - 1) return;
    }
    bool equality = b->op == ast::BinOp::Eq || b->op == ast::BinOp::Ne;
    auto plainly_bool = [](const Expr& e) {
        if (e.kind() == Expr::Kind::Bool) return true;
        if (const auto* u = std::get_if<Expr::Unary>(&e.v)) return u->op == ast::UnOp::Not;
        const auto* in = std::get_if<Expr::Binary>(&e.v);
        return in && in->op >= ast::BinOp::Eq;
    };
    if (equality && plainly_bool(*b->lhs)) return;
    for (auto d = diags.rbegin(); d != diags.rend(); ++d)
        if (d->rule == rules::code(Rule::expr_op_1) && d->pos == at) {
            d->guess = true;
            d->help += "; `not` takes the whole comparison after it, `!` only the operand next to it";
            return;
        }
}

OptExpr Parser::not_expr() {
    if (too_deep()) return std::nullopt;
    Nested in{nest};
    return not_expr_inner();
}

OptExpr Parser::not_expr_inner() {
    bool bang = at_sym("!");
    if (at_kw("not") || (bang && logical_typo("!", "not"))) {
        ast::Pos pos = bump().pos;
        int64_t first = i;
        auto operand = not_expr();
        if (!operand) return std::nullopt;
        if (bang) bang_comparison(pos, first, *operand);
        return Expr{Expr::Unary{ast::UnOp::Not, Box<Expr>(std::move(*operand)), pos}};
    }
    return comparison_expr();
}

// The levels return their one local, which is built in the caller's place;
// the rarer operator part is read apart.
OptExpr Parser::comparison_expr() {
    auto left = additive();
    if (left && tag() == TokTag::Sym && comparison_op(sym_at(0))) left = comparison_tail(std::move(*left));
    return left;
}

OptExpr Parser::comparison_tail(Expr&& lhs) {
    OptExpr left(std::move(lhs));
    auto op = comparison_op(sym_at(0));
    int64_t op_index = i;
    ast::Pos pos = bump().pos;
    if (*op == ast::BinOp::Lt && at_sym("-") && adjacent(op_index) && go_send(*left, op_index)) return std::nullopt;
    if (*op == ast::BinOp::Lt && at_sym(">") && adjacent(op_index)) {
        // Beside a text it may be Elixir's or Haskell's join, which `!=`
        // would make a comparison: offered, not written.
        auto is_text = [](const ast::Expr& e) {
            return e.kind() == ast::Expr::Kind::Str || e.kind() == ast::Expr::Kind::Interp;
        };
        TokTag next = i + 1 < (int64_t)tokens.size() ? tokens[size_t(i + 1)].tok.tag : TokTag::Eof;
        bool text = is_text(*left) || next == TokTag::Str || next == TokTag::Interp;
        error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL writes `<>` as `!=`",
                  text ? "write `!=` to compare; texts are joined by interpolation, `\"{a}{b}\"`" : "write `!=`",
                  "write `!=`", {fix::span(pos, ast::Pos{pos.line, pos.col + 2}, "!=")});
        if (text) diags.back().guess = true;
        return std::nullopt;
    }
    auto right = additive();
    if (!right) return std::nullopt;
    if (comparison_op(sym_at(0))) {
        ast::Pos second = here();
        if (*op == ast::BinOp::Lt && upper_name(*left) && at_sym(">")) {
            bool declared = tag_of(1) == TokTag::Ident && sym_at_is(2, "=");
            error_fix(rules::code(Rule::gram_foreign_1), pos, "type arguments are written in `[]`, not `<>`",
                      declared ? "a binding takes its type from its value: write `" + tok_text(peek_at(1)) +
                                     " := value`; an empty collection names its type, `List[int]()`"
                               : "write `" + *expr_name(*left) + "[" + expr_name(*right).value_or("T") + "](...)`",
                      declared ? fix::BRACKETS_IN_DECL : "use brackets",
                      {fix::span(pos, ast::Pos{pos.line, pos.col + 1}, "["),
                       fix::span(second, ast::Pos{second.line, second.col + 1}, "]")});
            return std::nullopt;
        }
        // C++'s `static_cast<double>(n)`: a conversion, no comparison.
        auto* nm = std::get_if<Expr::Name>(&left->v);
        if (*op == ast::BinOp::Lt && at_sym(">") && sym_at_is(1, "(") && nm &&
            (nm->name == "static_cast" || nm->name == "dynamic_cast" || nm->name == "reinterpret_cast" ||
             nm->name == "const_cast")) {
            add_error(rules::code(Rule::gram_foreign_1), nm->pos, "ZYL has no `" + nm->name + "<T>(x)`",
                      "a number converts with its method: `n.to_float()`, `x.to_int()` (toward zero), `n.to_u8()`; "
                      "a value of another type doesn't convert");
            return std::nullopt;
        }
        diags.push_back(Diag{rules::code(Rule::expr_prec_2),
                             second,
                             rules::message(Rule::expr_prec_2),
                             true,
                             "combine them with `and`, e.g. `a < b and b < c`",
                             "repeat the middle operand with `and`",
                             {fix::chain_fix(pos, second)}});
        return std::nullopt;
    }
    return binary(*op, std::move(*left), std::move(*right), pos);
}

OptExpr Parser::additive() {
    ChainScope scope{chain, chain_peak};
    // `n++` is `n += 1` only as a statement of its own: in `t += n++` or
    // `f(n++)` the old value is used, which the rewrite would lose.
    bool starts_line = i == 0 || tag_at_index(i - 1) == TokTag::Newline || tag_at_index(i - 1) == TokTag::Indent ||
                       tag_at_index(i - 1) == TokTag::Dedent;
    auto left = multiplicative();
    if (!left) return left;
    scope.joined();
    while (at_sym("+") || at_sym("-")) {
        if (chain_too_long()) {
            left.reset();
            return left;
        }
        std::string sign = sym_at(0);
        bool plus = sign == "+";
        int64_t first = i;
        ast::Pos pos = bump().pos;
        // The pair ends the line: the next token is on a later line, or is
        // the line's own end when a declaration at column 1 stopped the
        // lexer from joining the next line to this one (`i--` ending a body).
        if (at_sym(sign) && adjacent(first) && (line_ends_at(i) || tag_of(1) == TokTag::Newline)) {
            std::string op = plus ? "+=" : "-=";
            if (starts_line) {
                // C's `k--;`: its `;` goes too, or the fix would only trade errors.
                std::vector<fix::Edit> edits{fix::span(pos, ast::Pos{pos.line, pos.col + 2}, " " + op + " 1")};
                for (auto& e : line_semicolon(i)) edits.push_back(e);
                error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `" + sign + sign + "`",
                          "write `n " + op + " 1`", "write `" + op + " 1`", std::move(edits));
            } else
                add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `" + sign + sign + "`",
                          "change the value in a statement of its own, `n " + op +
                              " 1`, before or after the line that uses it");
            left.reset();
            return left;
        }
        auto right = multiplicative();
        if (!right) {
            left.reset();
            return left;
        }
        scope.joined();
        left = binary(plus ? ast::BinOp::Add : ast::BinOp::Sub, std::move(*left), std::move(*right), pos);
    }
    return left;
}

OptExpr Parser::multiplicative() {
    ChainScope scope{chain, chain_peak};
    auto left = bit_operand();
    if (!left) return left;
    scope.joined();
    while (at_sym("*") || at_sym("/") || at_sym("%")) {
        if (chain_too_long()) {
            left.reset();
            return left;
        }
        std::string s = sym_at(0);
        ast::BinOp op = s == "*" ? ast::BinOp::Mul : s == "/" ? ast::BinOp::Div : ast::BinOp::Rem;
        ast::Pos pos = bump().pos;
        auto right = bit_operand();
        if (!right) {
            left.reset();
            return left;
        }
        scope.joined();
        left = binary(op, std::move(*left), std::move(*right), pos);
    }
    return left;
}

OptExpr Parser::bit_operand() {
    int64_t first = i;
    ChainScope scope{chain, chain_peak};
    auto left = unary();
    if (!left) return left;
    scope.joined();
    if (tag() == TokTag::Sym && !bit_method(sym_at(0)).empty()) left = bit_chain(std::move(*left), first, scope);
    return left;
}

OptExpr Parser::bit_chain(Expr&& lhs, int64_t first, ChainScope& scope) {
    OptExpr left(std::move(lhs));
    std::string sym = sym_at(0);
    if (first > 0) {
        const Tok& prev = tokens[first - 1].tok;
        if (prev.tag == TokTag::Sym && arith_or_cmp(prev.text)) return bit_mix(prev.text, sym);
    }
    int64_t count = 0;
    while (true) {
        std::string op = sym_at(0);
        if (bit_method(op).empty()) break;
        if (chain_too_long()) return std::nullopt;
        if (op != sym) return bit_mix(sym, op);
        if ((op == "<<" || op == ">>") && count > 0) return bit_mix(op, op);
        ast::Pos pos = bump().pos;
        auto right = unary();
        if (!right) return std::nullopt;
        scope.joined();
        std::vector<ast::Arg> args;
        args.push_back(ast::Arg{std::nullopt, false, false, std::move(*right), std::nullopt});
        left = Expr{Expr::Method{Box<Expr>(std::move(*left)), bit_method(op), pos, std::move(args)}};
        count++;
    }
    if (arith_or_cmp(sym_at(0))) return bit_mix(sym, sym_at(0));
    return left;
}

OptExpr Parser::bit_mix(const std::string& a, const std::string& b) {
    std::string message = a == b ? "`" + a + "` can't repeat without parentheses"
                                 : "`" + a + "` and `" + b + "` can't meet without parentheses";
    // Bit operators take ints, and a comparison or range is none: only the
    // reading that keeps them off a bit operator's side can check.
    auto not_int = [](const std::string& s) { return arith_or_cmp(s) && s != "+" && s != "-" && s != "*" && s != "/" && s != "%"; };
    std::string left = "`(x " + a + " y) " + b + " z`", right = "`x " + a + " (y " + b + " z)`";
    std::string help = not_int(b) ? "put parentheses around the left side: " + left
                     : not_int(a) ? "put parentheses around the right side: " + right
                                  : "put parentheses around one side: " + left + " or " + right;
    add_error(rules::code(Rule::expr_bit_4), here(), message, help, "add parentheses");
    return std::nullopt;
}

}  // namespace zyl::syntax
