// What other languages leave at the end of a block header: a `:`, a `{`,
// `if let` / `while let`, `=` as a comparison, `is`, and `in` or `not in` as
// membership.
#include <set>

#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

// Go's `if v, ok := m[k]; ok`, the cursor on its comma: the map's `get`
// binds the value where the key is, `if v := m.get(k)`; `if _, ok := m[k];
// ok` is `if m.contains(k)`, and `!ok` its `not`. Fixed where the map is a
// name and `ok` is read nowhere else.
bool Parser::comma_ok(int64_t k0) {
    int64_t n = (int64_t)tokens.size();
    auto sym = [&](int64_t k, const char* t) {
        return k >= 0 && k < n && tokens[k].tok.tag == TokTag::Sym && tokens[k].tok.text == t;
    };
    auto id = [&](int64_t k) { return k >= 0 && k < n && tokens[k].tok.tag == TokTag::Ident; };
    if (k0 < 2 || !id(k0 - 1) || tokens[k0 - 2].tok.tag != TokTag::Kw || tokens[k0 - 2].tok.text != "if" ||
        !id(k0 + 1) || !sym(k0 + 2, ":="))
        return false;
    const std::string v = tokens[k0 - 1].tok.text.str(), ok = tokens[k0 + 1].tok.text.str();
    add_error(rules::code(Rule::gram_foreign_1), tokens[k0 - 1].pos, "ZYL has no comma-ok test",
              "a map's `get` gives the value or `none`: `if v := m.get(k)` runs its block with `v` where the key is, "
              "and `m.contains(k)` only tests it",
              "");
    int64_t map = k0 + 3, open = map + 1;
    auto close = id(map) && sym(open, "[") ? matching(open) : std::nullopt;
    // The lexer ends a statement at a `;`: a line end in its place.
    bool semi = close && *close + 1 < n &&
                (sym(*close + 1, ";") || (tokens[*close + 1].tok.tag == TokTag::Newline &&
                                          tokens[*close + 1].pos.line == tokens[k0].pos.line));
    if (!semi) return true;
    int64_t test = *close + 2;
    bool negated = sym(test, "!");
    if (negated) ++test;
    if (!id(test) || tokens[test].tok.text != ok || tokens[test].pos.line != tokens[k0].pos.line ||
        !(test + 1 >= n || ends_line(tokens[test + 1].tok) || line_ends_at(test) || sym(test + 1, "{")))
        return true;
    // The `if`'s blocks, braced or not, read `ok` nowhere.
    const Token& head = tokens[k0 - 2];
    for (int64_t k = test + 1; k < n; ++k) {
        const Token& t = tokens[k];
        if (t.tok.tag == TokTag::Newline || t.tok.tag == TokTag::Indent || t.tok.tag == TokTag::Dedent) continue;
        bool branch = t.tok.tag == TokTag::Kw && (t.tok.text == "else" || t.tok.text == "elif");
        if (t.pos.line != head.pos.line && t.pos.col <= head.pos.col && !sym(k, "}") && !branch) break;
        if (id(k) && t.tok.text == ok) return true;
    }
    bool bare = v == "_";
    if (negated && !bare) return true;
    auto open_end = tok_end(open), close_end = tok_end(*close), test_end = tok_end(test), v_end = tok_end(k0 - 1);
    if (!open_end || !close_end || !test_end || !v_end) return true;
    Edits edits;
    if (bare) edits.push_back(fix::span(tokens[k0 - 1].pos, tokens[map].pos, negated ? "not " : ""));
    else edits.push_back(fix::span(*v_end, tokens[map].pos, " := "));
    edits.push_back(fix::span(tokens[open].pos, *open_end, bare ? ".contains(" : ".get("));
    edits.push_back(fix::span(tokens[*close].pos, *close_end, ")"));
    edits.push_back(fix::span(tokens[*close + 1].pos, *test_end, ""));
    attach(bare ? "write `.contains`" : "write `.get`", std::move(edits));
    return true;
}

HeaderTail Parser::header_tail(std::string_view after) {
    int64_t k0 = i;
    int64_t n = (int64_t)tokens.size();
    ast::Pos pos = tok_pos(k0);
    bool cond = after.find("condition") != std::string::npos;
    std::string s = sym_at(0);
    auto id_at = [&](int64_t k) { return k >= 0 && k < n && tokens[k].tok.tag == TokTag::Ident; };
    auto sym_is = [&](int64_t k, const char* t) {
        return k >= 0 && k < n && tokens[k].tok.tag == TokTag::Sym && tokens[k].tok.text == t;
    };

    // 1. `if let C(x) =` and `while let`.
    if (cond && k0 >= 1 && id_at(k0 - 1) && tokens[k0 - 1].tok.text == "let" && id_at(k0) && sym_is(k0 + 1, "(") &&
        id_at(k0 + 2) && sym_is(k0 + 3, ")") && sym_is(k0 + 4, "=")) {
        ast::Pos lp = tok_pos(k0 - 1);
        const std::string& ctor = tokens[k0].tok.text;
        if (after.find("`while`") != std::string::npos) {
            add_error(rules::code(Rule::gram_foreign_1), lp, "ZYL has no `while let`",
                      "loop with `while true` and take the value inside: `x := e else break`", "");
        } else if (ctor != "Some" && ctor != "Ok") {
            add_error(rules::code(Rule::gram_foreign_1), lp, "ZYL has no `if let`",
                      "handle a failure with `v := f() else err` and a block, or `v := f() else return`; test an "
                      "optional with `if x := e`",
                      "");
        } else {
            const std::string& name = tokens[k0 + 2].tok.text;
            error_fix(rules::code(Rule::gram_foreign_1), lp, "ZYL has no `if let`",
                      "bind the value in the condition: `if " + name +
                          " := e` runs the block when `e` has a value (`T?`) or succeeds (`T ! E`), and binds `" +
                          name + "`; an `else` block runs otherwise",
                      "write `if " + name + " := e`", {fix::span(lp, tok_end(k0 + 4).value_or(pos), name + " :=")});
        }
        return HeaderTail::Reported;
    }

    // Swift's `if let x = e` and `if var x = e`: the block runs when `e`
    // has a value, bound to `x`, as `if x := e` runs it.
    if (cond && k0 >= 1 && id_at(k0 - 1) && (tokens[k0 - 1].tok.text == "let" || tokens[k0 - 1].tok.text == "var") &&
        id_at(k0) && sym_is(k0 + 1, "=") && after.find("`if`") != std::string::npos) {
        ast::Pos lp = tok_pos(k0 - 1);
        const std::string& name = tokens[k0].tok.text;
        error_fix(rules::code(Rule::gram_foreign_1), lp, "ZYL has no `if " + tokens[k0 - 1].tok.text.str() + "`",
                  "bind the value in the condition: `if " + name + " := e` runs the block when `e` has a value, "
                  "and binds `" + name + "`; an `else` block runs otherwise",
                  "write `if " + name + " := e`", {fix::span(lp, tok_end(k0 + 1).value_or(pos), name + " :=")});
        return HeaderTail::Reported;
    }

    // Go's comma-ok test of a map, `if v, ok := m[k]; ok`.
    if (cond && s == "," && comma_ok(k0)) return HeaderTail::Reported;

    // `while (a, b) := stack.pop()` or `while a, b := ...`: a header binds
    // one name, which the block takes apart.
    bool tuple = s == ":=" && sym_is(k0 - 1, ")");
    bool names = s == "," && id_at(k0 - 1) && id_at(k0 + 1) && sym_is(k0 + 2, ":=");
    if (cond && (tuple || names)) {
        const std::string word = after.find("`while`") != std::string::npos ? "while" : "if";
        // Rust's `if let V(x, _) = v`, written `if V(x, _) := v`: a
        // variant is taken apart by a `match`.
        int64_t open = -1;
        for (int64_t k = k0 - 1, depth = 0; tuple && k >= 0; k--) {
            if (sym_is(k, ")")) depth++;
            else if (sym_is(k, "(") && --depth == 0) {
                open = k;
                break;
            }
        }
        if (open >= 1 && id_at(open - 1)) {
            std::string variant = tokens[open - 1].tok.text;
            add_error(rules::code(Rule::gram_syntax_1), pos, "a binding in `" + word + "` takes one name, not a pattern",
                      "a variant is taken apart by a `match`: `match v` with the arms `" + variant +
                          "(a, _) => ...` and `_ => ...`",
                      "");
            return HeaderTail::Reported;
        }
        add_error(rules::code(Rule::gram_syntax_1), pos, "a binding in `" + word + "` takes one name",
                  "bind the tuple to one name and take it apart on the block's first line: `" + word +
                      " t := e`, then `a, b := t`",
                  "");
        return HeaderTail::Reported;
    }

    // 2. A colon after the header.
    bool at_eol = tag_of(1) == TokTag::Newline;
    if (s == ":" && (!cond || at_eol)) {
        ast::Pos end = colon_end(k0, pos, at_eol);
        // `for x in xs: f(x)`: the body after the colon goes on its own
        // line, one level in; only the colon gone, it would join the header.
        std::string text;
        if (!at_eol) {
            int64_t first = k0;
            while (first > 0 && tokens[first - 1].pos.line == pos.line && tokens[first - 1].tok.tag != TokTag::Newline &&
                   tokens[first - 1].tok.tag != TokTag::Indent && tokens[first - 1].tok.tag != TokTag::Dedent)
                --first;
            text = "\n" + body_indent(first);
        }
        const char* message = "ZYL doesn't put a `:` after a block header";
        const char* help = "a line that opens a block ends where the header ends; the block is the indented lines below";
        if (text == "\n")
            add_error(rules::code(Rule::gram_foreign_1), pos, message, help);
        else
            error_fix(rules::code(Rule::gram_foreign_1), pos, message, help,
                      at_eol ? "remove the `:`" : "remove the `:` and put the body on its own line",
                      {fix::span(pos, end, text)});
        i++;
        if (at_eol) {
            i++;
            return HeaderTail::Colon;
        }
        return HeaderTail::Reported;
    }

    // 3. `=` as a comparison.
    if (s == "=" && cond) {
        error_fix(rules::code(Rule::expr_bind_3), pos, rules::message(Rule::expr_bind_3), "compare with `==`",
                  "write `==`", {fix::span(pos, ast::Pos{pos.line, pos.col + 1}, "==")});
        return HeaderTail::Reported;
    }

    // 4. `is` and `is not`.
    if (cond && tag() == TokTag::Ident && peek().text == "is") {
        bool is_not = tag_of(1) == TokTag::Kw && peek_at(1).text == "not";
        std::string text = is_not ? "is not" : "is";
        std::string op = is_not ? "!=" : "==";
        ast::Pos end = tok_end(is_not ? k0 + 1 : k0).value_or(pos);
        const std::string message = "ZYL has no `" + text + "`";
        const std::string help = "compare with `" + op + "`, e.g. `x " + op + " none`";
        int64_t v = is_not ? 2 : 1;
        TokTag vt = tag_of(v);
        const std::string vs = tok_text(peek_at(v));
        const std::string next = tok_text(peek_at(v + 1));
        // `s is Res.Fail` of a variant with fields tests its kind; `==`
        // would build the variant without them, which doesn't check.
        bool dotted = next == "." && tag_of(v + 2) == TokTag::Ident && tok_text(peek_at(v + 3)) != "(";
        if (vt == TokTag::Ident && (dotted ? variant_with_data(vs, tok_text(peek_at(v + 2)))
                                           : next != "(" && next != "." && variant_with_data("", vs))) {
            add_error(rules::code(Rule::gram_foreign_1), pos, message, help, "");
            return HeaderTail::Reported;
        }
        // Rust's `r is Err` / `r is Ok(v)`: results have no such variants
        // here, so `==` would name nothing; a failure is taken by `else`.
        if (vt == TokTag::Ident && (vs == "Err" || vs == "Ok") && next != "." && !variant_with_data("", vs)) {
            add_error(rules::code(Rule::gram_foreign_1), pos, message,
                      "a call that can fail is handled with `else`: `v := f() else e` above a block that handles the "
                      "error `e`, or `f() else fallback`",
                      "");
            return HeaderTail::Reported;
        }
        // `o is Obj.Pair(_, cdr)` tests a pattern: `==` would read `_` and
        // `cdr` as values, so only `match` says it.
        if (vt == TokTag::Ident && next == "." && tag_of(v + 2) == TokTag::Ident && tok_text(peek_at(v + 3)) == "(") {
            int64_t depth = 0;
            bool wild = false, names = true;
            for (int64_t k = v + 3; i + k < n && tokens[size_t(i + k)].pos.line == pos.line; k++) {
                const std::string t = tok_text(peek_at(k));
                if (t == "(") depth++;
                else if (t == ")" && --depth == 0) break;
                else if (t == "_" && depth == 1) wild = true;
                else if (depth == 1 && t != "," && (tag_of(k) != TokTag::Ident || tok_text(peek_at(k + 1)) == "("))
                    names = false;
            }
            // `b is B.Coded(n, m)` with bare names means to bind them, as a
            // `match` arm does: `==` would compare with a value built of
            // names that mostly aren't there, so it isn't offered.
            if (names && !wild) {
                add_error(rules::code(Rule::gram_foreign_1), pos, message,
                          "to test the variant and bind its fields, write a `match`: an arm `" + vs + "." +
                              tok_text(peek_at(v + 2)) + "(...) =>` for it and `_ =>` for the rest (`" + op +
                              "` would compare with a value built of those names)",
                          "");
                // Offered: the names may be values the program holds.
                if (!is_not)
                    if (auto edits = is_as_match(k0)) {
                        attach("write a `match`", std::move(*edits));
                        diags.back().guess = true;
                    }
                return HeaderTail::Reported;
            }
            if (wild) {
                add_error(rules::code(Rule::gram_foreign_1), pos, message,
                          "test a variant with `match`: an arm `" + vs + "." + tok_text(peek_at(v + 2)) +
                              "(...) =>` for it and `_ =>` for the rest",
                          "");
                return HeaderTail::Reported;
            }
        }
        // Python's `x is None` all at once: `== none`, not a second round for `None`.
        Edits edits{fix::span(pos, end, op)};
        bool absent = vt == TokTag::Ident && (vs == "None" || vs == "null" || vs == "nil") && next != "(" && next != "." &&
                      next != "[";
        if (auto e = tok_end(k0 + v); absent && e) edits.push_back(fix::span(tok_pos(k0 + v), *e, "none"));
        error_fix(rules::code(Rule::gram_foreign_1), pos, message, help, "write `" + op + "`", std::move(edits));
        // Certain where the other side is a whole literal (`x is none`, or
        // Python's `None`, which its own fix makes `none`); `p is
        // Shape.Circle(r)` or `x is Circle` test a pattern or a type, which
        // `==` doesn't: offered there.
        bool literal = vt == TokTag::Str || vt == TokTag::Char || vt == TokTag::Int || vt == TokTag::Float ||
                       vt == TokTag::Bytes || (vt == TokTag::Kw && (vs == "none" || vs == "true" || vs == "false")) ||
                       (vt == TokTag::Ident && (vs == "None" || vs == "null" || vs == "nil"));
        if (!literal || next == "(" || next == "." || next == "[") diags.back().guess = true;
        return HeaderTail::Reported;
    }

    // Python's header colon after the membership test goes with it.
    auto with_colon = [&](Edits e) {
        int64_t k = k0;
        while (k + 1 < n && tokens[k + 1].pos.line == pos.line && !ends_line(tokens[k + 1].tok)) ++k;
        if (k > k0 && sym_is(k, ":")) e.push_back(fix::trim_before(tokens[k].pos));
        return e;
    };

    // 5. `in` as a membership test; Python's `not x in xs` is `not (x in xs)`.
    if (cond && tok_text(peek()) == "in" && k0 >= 3 && tokens[k0 - 2].tok.tag == TokTag::Kw &&
        tokens[k0 - 2].tok.text == "not" && tokens[k0 - 3].tok.tag == TokTag::Kw &&
        (tokens[k0 - 3].tok.text == "if" || tokens[k0 - 3].tok.text == "elif" || tokens[k0 - 3].tok.text == "while")) {
        const Token& l = tokens[k0 - 1];
        std::string left = l.tok.tag == TokTag::Ident ? l.tok.text.str()
                           : l.tok.tag == TokTag::Int  ? std::to_string(l.tok.i())
                                                       : "";
        bool alone = k0 + 1 < n && id_at(k0 + 1) &&
                     (k0 + 2 >= n || ends_line(tokens[k0 + 2].tok) || tokens[k0 + 2].pos.line != pos.line ||
                      sym_is(k0 + 2, ":"));
        add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `in` operator for membership",
                  "write the test as a method on the collection: `not xs.contains(x)`", "");
        if (auto e = tok_end(k0 + 1); alone && !left.empty() && e)
            attach("write `not` and `.contains`",
                   with_colon({fix::span(tokens[k0 - 2].pos, *e,
                                         "not " + tokens[k0 + 1].tok.text.str() + ".contains(" + left + ")")}));
        return HeaderTail::Reported;
    }
    if (cond && tok_text(peek()) == "in") {
        diags.push_back(Diag{rules::code(Rule::gram_foreign_1), pos, "ZYL has no `in` operator for membership", true,
                             "write the test as a method on the collection: `xs.contains(x)`, `m.contains(key)`, "
                             "`s.contains(sub)`",
                             "write `.contains`", with_colon({fix::operands_fix(pos, "in", "$r.contains($l)")})});
        return HeaderTail::Reported;
    }

    // ... and `not in`, its negation.
    if (cond && tok_text(peek()) == "not" && tok_text(peek_at(1)) == "in") {
        diags.push_back(Diag{rules::code(Rule::gram_foreign_1), pos, "ZYL has no `not in` operator for membership",
                             true,
                             "write the test as a method on the collection: `not xs.contains(x)`, "
                             "`not m.contains(key)`, `not s.contains(sub)`",
                             "write `not` and `.contains`",
                             with_colon({fix::operands_fix(pos, "not in", "not $r.contains($l)")})});
        return HeaderTail::Reported;
    }

    // 6. A brace that opens a block.
    if (s == "{" && (tag_of(1) == TokTag::Newline || line_ends_at(k0))) {
        add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL doesn't use braces around blocks",
                  "a block is the lines indented 4 spaces below its header, with no closing line", "");
        Edits edits = brace_edits(k0);
        if (!edits.empty()) attach("remove the braces", edits);
        return HeaderTail::Reported;
    }
    // Ruby's and Lua's `while x > 0 do`, `for x in xs do`, the block
    // indented below: the word goes.
    bool loop = after.find("`while`") != std::string::npos || after.find("`for`") != std::string::npos;
    if (loop && id_at(k0) && tokens[k0].tok.text == "do" && k0 >= 1 && k0 + 2 < n &&
        (tokens[k0 + 1].tok.tag == TokTag::Newline || line_ends_at(k0)) &&
        tokens[k0 + 2].tok.tag == TokTag::Indent) {
        // The `d` with the blanks before it, then the `o`.
        error_fix(rules::code(Rule::gram_foreign_1), pos, "a loop's header ends its line in ZYL, with no `do`",
                  "the block is the lines indented 4 spaces below the header", "remove `do`",
                  {fix::trim_before(pos), fix::delete_(ast::Pos{pos.line, pos.col + 1}, ast::Pos{pos.line, pos.col + 2})});
        return HeaderTail::Reported;
    }
    // 7. A braced body on the header's own line: `if c { n += 1 }`, Rust's
    // `if c { a } else { b }` as a value.
    if (s == "{" && (cond || after.find("`for`") != std::string::npos)) {
        bool value = false;
        bool if_chain = after.find("`if`") != std::string::npos;
        if (auto edits = one_line_brace_edits(k0, if_chain, value)) {
            error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL doesn't use braces around blocks",
                      value ? "a choice of a value on one line is `if c then a else b`"
                            : "a block is the lines indented 4 spaces below its header",
                      value ? "write `if c then a else b`" : "put the body on its own lines", *edits);
            return HeaderTail::Reported;
        }
    }
    // 8. Kotlin's `fun f(x: Int): Int = x * 2`: the body after `=` goes on
    // its own line.
    if (s == "=" && after.find("signature") != std::string::npos && !at_eol && tokens[k0 + 1].pos.line == pos.line) {
        int64_t first = k0;
        while (first > 0 && tokens[first - 1].pos.line == pos.line && !ends_line(tokens[first - 1].tok)) --first;
        if (body_indent(first).empty()) return HeaderTail::Nothing;
        error_fix(rules::code(Rule::gram_fn_1), pos, "a function's body goes on the lines below its signature",
                  "the body is the indented lines below; its last expression is the result",
                  "put the body on its own line",
                  {fix::trim_before(pos), fix::span(ast::Pos{pos.line, pos.col + 1}, tokens[k0 + 1].pos, "\n" + body_indent(first))});
        return HeaderTail::Reported;
    }
    // 9. Kotlin's and C's `if (c) a else b` without braces: a value is
    // `if c then a else b`; a statement's branches go on lines below.
    if (cond && after.find("`if`") != std::string::npos && k0 >= 1 && sym_is(k0 - 1, ")") && !at_eol) {
        // A branch starts as a statement does: `if (n, s) := p` or
        // `if (a) == b` goes on past the `)`, and a line break there would
        // leave `:= p` as the branch.
        const Tok& lead = tokens[k0].tok;
        if (lead.tag == TokTag::Sym && lead.text != "-" && lead.text != "|") return HeaderTail::Nothing;
        int64_t n_ = n;
        int64_t head = k0 - 1;
        while (head >= 0 && tokens[head].pos.line == pos.line && !(tokens[head].tok.tag == TokTag::Kw && tokens[head].tok.text == "if"))
            --head;
        int64_t els = -1, depth = 0, last = k0;
        for (int64_t k = k0; k < n_ && !ends_line(tokens[k].tok); ++k) {
            const Tok& t = tokens[k].tok;
            if (t.tag == TokTag::Sym && (t.text == "(" || t.text == "[" || t.text == "{")) ++depth;
            if (t.tag == TokTag::Sym && (t.text == ")" || t.text == "]" || t.text == "}")) --depth;
            if (t.tag == TokTag::Sym && t.text == ";") return HeaderTail::Nothing;
            if (depth == 0 && els < 0 && t.tag == TokTag::Kw && t.text == "else") els = k;
            last = k;
        }
        if (head < 0 || tokens[head].pos.line != pos.line || els == k0 || els == last) return HeaderTail::Nothing;
        bool first = head == 0 || ends_line(tokens[head - 1].tok) || tokens[head - 1].pos.line != pos.line;
        if (!first) {
            if (els < 0) return HeaderTail::Nothing;
            error_fix(rules::code(Rule::gram_foreign_1), pos, "a choice of a value is `if c then a else b`",
                      "write `then` between the condition and the first value", "write `then`", {fix::insert(pos, "then ")});
            return HeaderTail::Reported;
        }
        auto cond_end = tok_end(k0 - 1);
        if (!cond_end) return HeaderTail::Nothing;
        std::string inner = "\n" + body_indent(head);
        if (inner.size() == 1) return HeaderTail::Nothing;
        std::string ind = inner.substr(1, inner.size() - 5);
        Edits edits{fix::span(*cond_end, pos, inner)};
        if (els >= 0) {
            ast::Pos ep = tokens[els].pos;
            edits.push_back(fix::make_edit(ep, ep, std::nullopt, "trim_before", "\n" + ind + "e"));
            edits.push_back(fix::span(ast::Pos{ep.line, ep.col + 4}, tokens[els + 1].pos, inner));
        }
        error_fix(rules::code(Rule::gram_foreign_1), pos, "a branch goes on the lines below its `if`",
                  "a block is the lines indented 4 spaces below its header", "put the branches on their own lines", edits);
        return HeaderTail::Reported;
    }
    return HeaderTail::Nothing;
}

std::string Parser::body_indent(int64_t k) const {
    int64_t depth = 0;
    // Tokens are released only at a top-level declaration, at depth 0.
    for (int64_t j = int64_t(tokens.released()); j < k && j < (int64_t)tokens.size(); ++j) {
        if (tokens[j].tok.tag == TokTag::Indent) ++depth;
        if (tokens[j].tok.tag == TokTag::Dedent) --depth;
    }
    // A line indented by another width waits for the re-indenting of the
    // file, which would move a line written below it now once more; a tab
    // a level (a column each) is mended in the same round, line by line.
    if (k < 0 || k >= (int64_t)tokens.size()) return "";
    int64_t col = tokens[k].pos.col - 1;
    if (col != depth * 4 && col != depth) return "";
    return std::string(size_t(std::max<int64_t>(depth, 0) * 4 + 4), ' ');
}

// `if x is V(a, b)` heading a block with no `elif` after it, as `match x`
// with the block under the arm `V(a, b) =>` (a test after `and` its guard)
// and the `else` block under `_ =>` (`_ => none` without one): the edits,
// or none where the statement has another shape. Token k is `is`.
std::optional<Edits> Parser::is_as_match(int64_t k) const {
    int64_t n = (int64_t)tokens.size();
    int64_t line = tokens[k].pos.line, head = k - 1;
    while (head > 0 && tokens[head - 1].pos.line == line && !ends_line(tokens[head - 1].tok)) --head;
    const Tok& h = tokens[head].tok;
    if (h.tag != TokTag::Kw || h.text != "if" || head + 1 >= k) return std::nullopt;
    int64_t nl = k;
    while (nl < n && tokens[nl].pos.line == line && tokens[nl].tok.tag != TokTag::Newline) ++nl;
    if (nl + 1 >= n || tokens[nl].tok.tag != TokTag::Newline || tokens[nl + 1].tok.tag != TokTag::Indent) return std::nullopt;
    std::set<int64_t> rows;
    // The rows of the indented block from token `from` (its Indent) on; the
    // index of its Dedent, or -1.
    auto block_rows = [&](int64_t from) {
        int64_t depth = 0;
        for (int64_t j = from; j < n; ++j) {
            TokTag tg = tokens[j].tok.tag;
            if (tg == TokTag::Eof) return int64_t(-1);
            if (tg == TokTag::Indent) ++depth;
            else if (tg == TokTag::Dedent && --depth == 0) return j;
            else if (tg != TokTag::Newline && tg != TokTag::Dedent) rows.insert(tokens[j].pos.line);
        }
        return int64_t(-1);
    };
    int64_t j = block_rows(nl + 1);
    if (j < 0) return std::nullopt;
    auto kw_at = [&](int64_t x, const char* w) {
        return x < n && tokens[x].tok.tag == TokTag::Kw && tokens[x].tok.text == w;
    };
    if (kw_at(j + 1, "elif")) return std::nullopt;
    // `else` and its block become the `_` arm.
    bool els = kw_at(j + 1, "else");
    if (els && !(j + 3 < n && tokens[j + 2].tok.tag == TokTag::Newline && tokens[j + 3].tok.tag == TokTag::Indent &&
                 block_rows(j + 3) >= 0))
        return std::nullopt;
    // After the pattern's `)`: the line's end, or `and` and a test, which
    // is the arm's guard; anything else (`or`) has no arm that says it.
    auto close = k + 4 < n ? matching(k + 4) : std::nullopt;
    if (!close || *close + 1 >= n) return std::nullopt;
    const Tok& after = tokens[*close + 1].tok;
    bool guard = after.tag == TokTag::Kw && after.text == "and" && *close + 2 < nl;
    if (!guard && *close + 1 != nl) return std::nullopt;
    // `x is V(n) and a or b` holds `or` outside the match: no guard says it.
    for (int64_t g = *close + 2; guard && g < nl; ++g)
        if (tokens[g].tok.tag == TokTag::Kw && tokens[g].tok.text == "or") return std::nullopt;
    ast::Pos at = tokens[head].pos, is = tokens[k].pos;
    std::string arm(size_t(at.col - 1 + 4), ' ');
    // trim_before takes the blanks and the `i`; the span the rest of `is `.
    Edits out{fix::span(at, tokens[head + 1].pos, "match "), fix::trim_before(is),
              fix::span(ast::Pos{is.line, is.col + 1}, tokens[k + 1].pos, "\n" + arm), fix::at_line_end(is, " =>")};
    if (guard) {
        ast::Pos a = tokens[*close + 1].pos;
        out.push_back(fix::span(a, ast::Pos{a.line, a.col + 3}, "if"));
    }
    for (int64_t r : rows) out.push_back(fix::insert(ast::Pos{r, 1}, "    "));
    if (els) {
        ast::Pos e = tokens[j + 1].pos;
        out.push_back(fix::span(e, ast::Pos{e.line, e.col + 4}, "    _ =>"));
    } else {
        out.push_back(fix::after_block(at, arm + "_ => none\n"));
    }
    return out;
}

std::optional<Edits> Parser::one_line_brace_edits(int64_t k, bool if_chain, bool& value) const {
    int64_t n = (int64_t)tokens.size();
    auto sym_is = [&](int64_t j, const char* t) {
        return j >= 0 && j < n && tokens[j].tok.tag == TokTag::Sym && tokens[j].tok.text == t;
    };
    auto kw = [&](int64_t j, const char* t) { return j >= 0 && j < n && tokens[j].tok.tag == TokTag::Kw && tokens[j].tok.text == t; };
    int64_t line = tokens[k].pos.line;
    auto on_line = [&](int64_t j) { return j < n && tokens[j].pos.line == line && !ends_line(tokens[j].tok); };
    // The header's keyword: the nearest `if`, `for` or `while` before the brace.
    int64_t head = k - 1;
    while (head >= 0 && on_line(head) && !kw(head, "if") && !kw(head, "for") && !kw(head, "while")) --head;
    if (head < 0 || !on_line(head)) return std::nullopt;
    bool first = head == 0 || ends_line(tokens[head - 1].tok) || tokens[head - 1].pos.line != line;
    value = !first;
    if (value && !if_chain) return std::nullopt;
    int64_t line_first = head;
    while (line_first > 0 && tokens[line_first - 1].pos.line == line && !ends_line(tokens[line_first - 1].tok)) --line_first;
    std::string inner = "\n" + body_indent(line_first);
    if (inner.size() == 1) return std::nullopt;
    std::string ind = inner.substr(1, inner.size() - 5);
    Edits out;
    // A body's `{`: `then` before a value, a line break before statements.
    auto make_brace_open = [&](int64_t b, bool then) {
        ast::Pos p = tokens[b].pos;
        if (then) {
            out.push_back(fix::make_edit(p, p, std::nullopt, "trim_before", " then"));
            return;
        }
        out.push_back(fix::trim_before(p));
        out.push_back(fix::span(ast::Pos{p.line, p.col + 1}, tokens[b + 1].pos, inner));
    };
    // The lexer drops a `;` between braces: `{ a += 1; print(a) }` reaches
    // here as `a += 1 print(a)`. A value's end followed by a statement's
    // start is where it stood; the gap between them (the `;`) becomes the
    // line break. False when the boundary can't be placed.
    auto boundary = [&](int64_t b, bool& ok) {
        const Tok& prev = tokens[b - 1].tok;
        const Tok& cur = tokens[b].tok;
        bool ends_value = prev.tag == TokTag::Ident || prev.tag == TokTag::Int || prev.tag == TokTag::Float ||
                          prev.tag == TokTag::Str || prev.tag == TokTag::Interp ||
                          (prev.tag == TokTag::Sym && (prev.text == ")" || prev.text == "]"));
        bool starts = cur.tag == TokTag::Ident ||
                      (cur.tag == TokTag::Kw && (cur.text == "return" || cur.text == "break" || cur.text == "continue"));
        if (!ends_value || !starts) return false;
        auto e = tok_end(b - 1);
        // A number keeps only its value; written in decimal, its digits end it.
        if (!e && prev.tag == TokTag::Int) {
            const Token& t = tokens[b - 1];
            e = ast::Pos{t.pos.line, t.pos.col + int64_t(std::to_string(t.tok.i()).size())};
        }
        if (!e || e->line != tokens[b].pos.line || e->col >= tokens[b].pos.col) ok = false;
        else out.push_back(fix::span(*e, tokens[b].pos, inner));
        return true;
    };
    // Walks a body from its first token to its `}` (j ends there), placing
    // the line breaks of its statements; false for a body the fix can't
    // take (a nested brace, a statement inside a value).
    auto scan_body = [&](int64_t& j) {
        int64_t first = j;
        while (on_line(j) && !sym_is(j, "}")) {
            if (sym_is(j, "{")) return false;
            bool placed = true;
            if (j > first && boundary(j, placed) && (value || !placed)) return false;
            if (sym_is(j, ";")) {
                if (value) return false;
                out.push_back(fix::trim_before(tokens[j].pos));
                if (on_line(j + 1) && !sym_is(j + 1, "}"))
                    out.push_back(fix::span(ast::Pos{tokens[j].pos.line, tokens[j].pos.col + 1}, tokens[j + 1].pos, inner));
            } else if (value && (kw(j, "return") || kw(j, "break") || kw(j, "continue") || sym_is(j, "=") ||
                                 sym_is(j, ":=") || sym_is(j, "+=") || sym_is(j, "-="))) {
                return false;
            }
            ++j;
        }
        return true;
    };
    bool has_else = false;
    int64_t j = k;
    while (true) {
        // j is at a body's `{`.
        int64_t open = j;
        ++j;
        if (!on_line(j) || sym_is(j, "}")) return std::nullopt;
        make_brace_open(open, value);
        if (!scan_body(j)) return std::nullopt;
        if (!sym_is(j, "}")) return std::nullopt;
        int64_t close = j++;
        if (!on_line(j)) {
            out.push_back(fix::trim_before(tokens[close].pos));
            break;
        }
        if (!if_chain || !kw(j, "else")) return std::nullopt;
        has_else = true;
        int64_t els = j++;
        out.push_back(fix::trim_before(tokens[close].pos));
        if (!value)
            out.push_back(fix::span(ast::Pos{tokens[close].pos.line, tokens[close].pos.col + 1}, tokens[els].pos, "\n" + ind));
        if (kw(j, "if")) {
            auto e = tok_end(j);
            if (!e) return std::nullopt;
            out.push_back(fix::span(tokens[els].pos, *e, "elif"));
            ++j;
            while (on_line(j) && !sym_is(j, "{")) {
                if (sym_is(j, "}") || sym_is(j, ";")) return std::nullopt;
                ++j;
            }
            if (!sym_is(j, "{")) return std::nullopt;
            continue;
        }
        if (!sym_is(j, "{")) return std::nullopt;
        // The `else` body.
        int64_t open2 = j++;
        if (!on_line(j) || sym_is(j, "}")) return std::nullopt;
        if (value)
            out.push_back(fix::trim_before(tokens[open2].pos));
        else
            make_brace_open(open2, false);
        if (!scan_body(j)) return std::nullopt;
        if (!sym_is(j, "}") || on_line(j + 1)) return std::nullopt;
        out.push_back(fix::trim_before(tokens[j].pos));
        break;
    }
    // A value needs its `else`.
    if (value && !has_else) return std::nullopt;
    return out;
}

}  // namespace zyl::syntax
