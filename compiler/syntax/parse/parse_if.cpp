// `if` expressions: the block form, the one-line `then` form, and the
// conditions that head their branches.
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

namespace {

Stmts eval_body(Expr e) {
    Stmts body;
    body.push_back(Stmt{Stmt::Eval{std::move(e)}});
    return body;
}

}  // namespace

OptExpr Parser::if_expr() {
    int64_t if_at = i;
    ast::Pos pos = bump().pos;
    auto cond = condition();
    if (!cond) return std::nullopt;
    then_before_block();
    if (at_then()) return if_then(std::move(*cond), pos);
    if (braced_if_value(if_at)) return std::nullopt;
    auto body = block("the `if` condition", rules::code(Rule::expr_if_1));
    if (!body) return std::nullopt;
    std::vector<ast::Branch> branches;
    branches.push_back(ast::Branch{std::move(*cond), std::move(*body)});
    closing_brace_before_else();
    while (kw_at_is(0, "elif")) {
        i++;
        auto c = condition();
        if (!c) return std::nullopt;
        then_before_block();
        auto b = block("the `elif` condition", rules::code(Rule::expr_if_1));
        if (!b) return std::nullopt;
        branches.push_back(ast::Branch{std::move(*c), std::move(*b)});
        closing_brace_before_else();
    }
    std::optional<Stmts> els;
    std::optional<ast::Ident> else_err;
    if (at_kw("else")) {
        ast::Pos epos = bump().pos;
        if (at_kw("if")) {
            add_error(rules::code(Rule::expr_if_1), epos, "ZYL writes `else if` as `elif`", "write `elif`",
                      "write `elif`");
            attach("write `elif`", {fix::replace(epos, "else if", "elif")});
            return std::nullopt;
        }
        if (tag() == TokTag::Ident && tag_of(1) == TokTag::Newline) {
            Token t = bump();
            else_err = ast::Ident{t.tok.text, t.pos};
        }
        els = block("`else`", rules::code(Rule::expr_if_1));
        if (!els) return std::nullopt;
    }
    branches.shrink_to_fit();
    return Expr{Expr::If{std::move(branches), std::move(els), std::move(else_err), pos}};
}

// C's and Java's `} else {` after a block that its indentation ended: the
// `}` closes nothing, and the `else` goes on as this language's.
void Parser::closing_brace_before_else() {
    if (!at_sym("}") || !(kw_at_is(1, "else") || kw_at_is(1, "elif")) || tokens[i + 1].pos.line != here().line) return;
    ast::Pos at = here();
    add_error(rules::code(Rule::gram_foreign_1), at, "ZYL doesn't use braces around blocks",
              "a block ends where its indentation does: write `" + tok_text(peek_at(1)) + "` with no `}` before it");
    attach("remove the `}`", {fix::span(at, tokens[i + 1].pos, "")});
    diags.back().guess = true;
    i++;
}

OptExpr Parser::if_then(ast::Cond first, ast::Pos pos) {
    i++;  // then
    auto a = expression_plain();
    if (!a) return std::nullopt;
    std::vector<ast::Branch> branches;
    branches.push_back(ast::Branch{std::move(first), eval_body(std::move(*a))});
    while (at_kw("elif")) {
        i++;
        auto c = condition();
        if (!c) return std::nullopt;
        if (!at_then()) {
            add_error(rules::code(Rule::expr_if_8), here(), "a one-line `elif` needs `then` after its condition",
                      "write `elif d then b`; for an `elif` with a block, write the whole `if` on separate lines");
            return std::nullopt;
        }
        i++;
        auto v = expression_plain();
        if (!v) return std::nullopt;
        branches.push_back(ast::Branch{std::move(*c), eval_body(std::move(*v))});
    }
    if (!eat_kw("else")) {
        missing_one_line_else(int64_t(branches.size()));
        return std::nullopt;
    }
    auto b = expression_plain();
    if (!b) return std::nullopt;
    branches.shrink_to_fit();
    return Expr{Expr::If{std::move(branches), eval_body(std::move(*b)), std::nullopt, pos}};
}

// Rust's value `if c { a } else { b }` on one line inside more of it
// (`print(if c { a } else { b })`): the `then` form says it with the same
// branches. One that ends its line is the header's habit (header_tail).
bool Parser::braced_if_value(int64_t if_at) {
    if (!at_sym("{")) return false;
    auto close = matching(i);
    int64_t line = here().line;
    if (if_at == 0 || tokens[size_t(if_at - 1)].pos.line != line) return false;
    if (!close || *close <= i + 1 || tokens[size_t(*close)].pos.line != line || !kw_at_is(*close - i + 1, "else") ||
        !(tokens[size_t(*close + 2)].tok.tag == TokTag::Sym && tokens[size_t(*close + 2)].tok.text == "{"))
        return false;
    auto last = matching(*close + 2);
    if (!last || *last <= *close + 3 || tokens[size_t(*last)].pos.line != line || line_ends_at(*last)) return false;
    // One expression a branch: a `;` or a brace inside would be statements.
    for (int64_t k = i + 1; k < *last; ++k) {
        const Tok& t = tokens[size_t(k)].tok;
        bool own = k == *close || k == *close + 2;
        if (!own && t.tag == TokTag::Sym && (t.text == ";" || t.text == "{" || t.text == "}")) return false;
    }
    // A literal's token holds no end of its own: the braces place the edits.
    ast::Pos open = here(), a = tok_pos(i + 1), b = tok_pos(*close + 3), shut = tok_pos(*last);
    // Rust's `if` value ends at its last brace, the `else b` of the `then`
    // form runs on: anything but a closer, a comma or the line's end after
    // it (`+ 10`, `.len()`) would join the last branch, so the choice goes
    // in parentheses.
    const Tok& after = tokens[size_t(*last + 1)].tok;
    bool closes = after.tag == TokTag::Newline || after.tag == TokTag::Dedent || after.tag == TokTag::Eof ||
                  (after.tag == TokTag::Sym && (after.text == ")" || after.text == "]" || after.text == "}" || after.text == ","));
    std::vector<fix::Edit> edits{fix::span(open, a, "then "), fix::span(tok_pos(*close), b, "else ")};
    if (closes) {
        edits.push_back(fix::trim_before(shut));
        edits.push_back(fix::delete_(shut, ast::Pos{shut.line, shut.col + 1}));
    } else {
        edits.insert(edits.begin(), fix::insert(tok_pos(if_at), "("));
        edits.push_back(fix::make_edit(shut, shut, std::nullopt, "trim_before", ")"));
    }
    error_fix(rules::code(Rule::gram_foreign_1), open, "ZYL doesn't use braces around blocks",
              "a choice of a value on one line is `if c then a else b`", "write `if c then a else b`", std::move(edits));
    return true;
}

bool Parser::at_then() const { return tag() == TokTag::Ident && peek().text == "then"; }

void Parser::then_before_block() {
    if (!at_then() || i + 2 >= (int64_t)tokens.size() ||
        !(tag_of(1) == TokTag::Newline || line_ends_at(i)) || tag_of(2) != TokTag::Indent)
        return;
    // The `t` with the blanks before it, then `hen`.
    ast::Pos at = here();
    error_fix(rules::code(Rule::gram_foreign_1), at, "an `if` header ends its line in ZYL, with no `then`",
              "the block is the lines indented 4 spaces below the header; `then` is for a value on one line, "
              "`if c then a else b`",
              "remove `then`", {fix::trim_before(at), fix::delete_(ast::Pos{at.line, at.col + 1}, ast::Pos{at.line, at.col + 4})});
    i++;
}

void Parser::missing_one_line_else(int64_t branches) {
    std::string shape = branches == 1 ? "if c then a" : "if c then a elif d then b";
    // `if c then a += 1 else b += 1`: the `else` may well be there; what
    // stops the one-line form is an assignment where it wants a value.
    std::string s = tag() == TokTag::Sym ? std::string(peek().text.str()) : "";
    if (s == "=" || compound_op(s) || !bit_compound_op(s).empty()) {
        bool has_else = false;
        for (int64_t k = i; k < int64_t(tokens.size()) && !ends_line(tokens[size_t(k)].tok); k++)
            has_else = has_else || text_is(tokens[size_t(k)].tok, TokTag::Kw, "else");
        add_error(rules::code(Rule::expr_if_8), here(), "`" + shape + " else e` takes values, and `" + s + "` assigns",
                  has_else ? "put each assignment in a block of its own:\n    if c\n        a " + s + " x\n    else\n        b " +
                                 s + " y\nor assign the value once: `a " + s + " if c then x else y`"
                           : "put the assignment in a block of its own:\n    if c\n        a " + s + " x");
        return;
    }
    add_error(rules::code(Rule::expr_if_8), here(),
              "`" + shape + "` needs a final `else` and its value on the same line",
              "end it with `else` and the value for when no condition holds: `" + shape +
                  " else e`; for a statement with no `else`, put each body on its own line");
}

std::optional<ast::Cond> Parser::condition() {
    // `if mut v := e`: the name is bound as if written without `mut`, so the
    // rest is still read; a change to it in the block is told to copy it.
    if (at_kw("mut") && tag_at_index(i + 1) == TokTag::Ident && sym_at_is(2, ":=")) {
        add_error(rules::code(Rule::gram_syntax_1), here(), "a name bound by `if` can't be `mut`",
                  "bind it without `mut`, and copy it into a `mut` local to change it: `mut copy := " +
                      peek_at(1).text.str() + "`");
        i++;
    }
    if (tag() == TokTag::Ident && sym_at_is(1, ":=")) {
        Token name = bump();
        i++;  // :=
        auto value = range();
        if (!value) return std::nullopt;
        return ast::Cond{ast::Cond::Bind{name.tok.text, name.pos, std::move(*value)}};
    }
    auto value = range();
    if (!value) return std::nullopt;
    return ast::Cond{ast::Cond::Test{std::move(*value)}};
}

}  // namespace zyl::syntax
