// `else` fallbacks inside expressions and the `with` statement.
#include "fix/fix.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

// Reads what follows `else` after a value as a jump out (`return`, `break`, `continue`) or a
// fallback expression, and parses `with m as mut x` and its block. Both work by moving the shared
// token cursor `i` forward; an empty result after a reported error tells the caller to stop.
// `else_block_follows` decides first whether an `else` opens an indented block, which `else_expr`
// leaves unread. Near misses from other languages are recognised by looking ahead, and get an
// error, often with edits that rewrite them.
OptExpr Parser::else_expr(Expr&& value) {
    if (!at_kw("else") || else_block_follows()) return std::move(value);
    ast::Pos epos = bump().pos;
    ast::Else part;
    if (at_kw("return") || at_kw("break") || at_kw("continue")) {
        auto s = statement_inner();
        if (!s) return std::nullopt;
        // The jump is kept as a whole statement, so a `return` carries its own value along.
        part.v = ast::Else::Leave{Box<Stmt>(std::move(*s))};
    } else if (rust_error_bars()) {
        return std::nullopt;
    } else {
        // Kept so that `record_else_op` can look at the fallback's own tokens, from here up to the
        // cursor.
        int64_t start = i;
        auto fallback = expression();
        if (!fallback) return std::nullopt;
        // `f(x) else n += 1`: a statement after `else` goes in its block.
        std::string op = tag() == TokTag::Sym ? std::string(peek().text.str()) : "";
        // In `f(x) else n += 1` the fallback read so far is just `n`, and the cursor rests on
        // `+=`.
        if (op == "=" || compound_op(op) || !bit_compound_op(op).empty()) {
            add_error(rules::code(Rule::lex_stmt_1), here(),
                      "`else` on one line takes a fallback value, and `" + op + "` assigns",
                      "put the statement in a block under the `else`:\n    f(x) else\n        n " + op +
                          " 1\nwhich runs when the value is absent or the call fails");
            return std::nullopt;
        }
        // Must run before the next line moves the fallback away.
        record_else_op(start, *fallback);
        part.v = ast::Else::Fallback{std::move(*fallback)};
    }
    return Expr{Expr::OrElse{Box<Expr>(std::move(value)), Box<ast::Else>(std::move(part)), epos}};
}

// `f() else |e|` with the handler block below: Rust's closure bars around
// the error's name. The name alone binds it.
bool Parser::rust_error_bars() {
    if (!at_sym("|") || tag_of(1) != TokTag::Ident || !sym_at_is(2, "|")) return false;
    // Without an indented block after it, `|x| ...` is left to `expression()`, which reads it as a
    // closure.
    if (tag_of(3) != TokTag::Newline || tag_of(4) != TokTag::Indent) return false;
    std::string name = tok_text(tokens[i + 1].tok);
    std::optional<ast::Pos> end = tok_end(i + 2);
    if (!end) return false;
    std::string title = "write `else " + name + "`";
    add_error(rules::code(Rule::gram_foreign_1), here(),
              "`else` binds the error by its name alone, with no bars: `else " + name + "`",
              "`v := f() else " + name + "` followed by an indented block handles the error `" + name + "`", title);
    attach(title, {fix::span(here(), *end, name)});
    return true;
}

// Expects the cursor on `else`. A name alone is ambiguous: `f() else e` with an indented line
// below binds the error, while without the indent `e` is a fallback value.
bool Parser::else_block_follows() const {
    if (tag_of(1) == TokTag::Newline) return true;
    return tag_of(1) == TokTag::Ident && tag_of(2) == TokTag::Newline && tag_of(3) == TokTag::Indent;
}

// Notes where the operator stands when the fallback is a bare binary expression: `f() else a + b`
// records the `+`, `f() else (a + b)` records nothing.
void Parser::record_else_op(int64_t start, const Expr& fallback) {
    auto* b = std::get_if<Expr::Binary>(&fallback.v);
    if (b && !wrapped(start, i)) else_ops.push_back(b->pos);
}

// Tells whether one pair of parentheses encloses the tokens from `lo` up to, but not including,
// `hi`.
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
            // The first parenthesis closed too early: `(a) + (b)` has seven tokens and depth 0 at
            // the third, so it isn't wrapped.
            if (depth == 0 && k < hi - 1) return false;
        }
    }
    return true;
}

// `with v := m`, the variable first as in a binding: the mutex comes first
// and the variable after `as mut`. The cursor is at `:=`; `from` is where the
// words to take out begin (a `mut` written before the name).
OptStmt Parser::with_binding(Expr&& first, std::optional<ast::Pos> from) {
    const std::string rule = rules::code(Rule::conc_share_6);
    const std::string message = "a `with` block names its variable after the mutex, as `with m as mut x`";
    auto* name = std::get_if<Expr::Name>(&first.v);
    ast::Pos at = here();
    i++;  // :=
    ast::Pos mutex_at = here();
    int64_t start = i;
    std::optional<Expr> mutex;
    // The mutex is read only to learn where it ends; no tree is built from it, as this method
    // always returns empty.
    if (name && !(mutex = range())) return std::nullopt;
    auto end = i > start ? tok_end(i - 1) : std::nullopt;
    // The edits need a plain name to move and a mutex that ends its line where it began. Otherwise
    // the error goes out with advice alone.
    if (!name || tag() != TokTag::Newline || !end || end->line != mutex_at.line) {
        add_error(rule, at, message,
                  "write `with m as mut x`: the block changes `x`, and the mutex gets it back when the block ends");
        return std::nullopt;
    }
    std::string title = "write `with ... as mut " + name->name + "`";
    add_error(rule, at, message,
              "write `with m as mut " + name->name + "`: the block changes `" + name->name +
                  "`, and the mutex gets it back when the block ends",
              title);
    // For `with v := m`, deleting from `v` up to `m` and inserting after `m` gives `with m as mut
    // v`. With a leading `mut`, the deletion starts there, so the word isn't left behind.
    attach(title, {fix::delete_(from ? *from : name->pos, mutex_at), fix::insert(*end, " as mut " + name->name)});
    return std::nullopt;
}

OptStmt Parser::with_stmt(ast::Pos pos) {
    i++;  // with
    // `with mut v := m`: the same slip with the `mut` kept in front.
    if (at_kw("mut") && tag_of(1) == TokTag::Ident && i + 2 < static_cast<int64_t>(tokens.size()) &&
        tokens[i + 2].tok.tag == TokTag::Sym && tokens[i + 2].tok.text == ":=") {
        // Saved before the cursor moves on, since the deletion has to begin at `mut`.
        ast::Pos mut_at = here();
        i++;
        auto first = range();
        if (!first) return std::nullopt;
        return with_binding(std::move(*first), mut_at);
    }
    // `range()` doesn't look for an `else` after the mutex, as `expression()` would.
    auto mutex = range();
    if (!mutex) return std::nullopt;
    // Python's `with open(path) as f:` is no mutex's block.
    if (auto* call = std::get_if<Expr::Call>(&mutex->v)) {
        auto* callee = std::get_if<Expr::Name>(&call->callee->v);
        // Only a call through the bare name `open` is caught; other calls go on as the mutex
        // expression.
        if (callee && callee->name == "open") {
            add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `with open(...)`: a file is read or written whole",
                      "read it with `text := fs.read_text(path)?` or `lines := fs.read_lines(path)?`, write it with "
                      "`fs.write_text(path, text)?`; `with` takes a mutex");
            return std::nullopt;
        }
    }
    if (!at_kw("as")) {
        // Tested before the general error, so that the swapped form gets its own message and
        // edits.
        if (at_sym(":=")) return with_binding(std::move(*mutex));
        unexpected("`as mut NAME` after the mutex", rules::code(Rule::conc_share_6));
        return std::nullopt;
    }
    i++;
    if (!at_kw("mut")) {
        add_error(rules::code(Rule::conc_share_6), here(),
                  "a `with` block writes its variable back to the mutex, so the variable is `mut`",
                  "write `with m as mut x`; to read the value once, use `m.get()`", "write `as mut`");
        // The cursor is on the word after `as`, so `with m as x` becomes `with m as mut x`.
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
