// Prefix and postfix forms: signs, `~`, `ref`, `spawn`, calls, members,
// indexing, `?` and explicit type arguments.
#include <functional>
#include <set>

#include "ast/walk.hpp"
#include "fix/fix.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/recover/habits.hpp"

namespace zyl::syntax {

OptExpr Parser::unary() {
    if (too_deep()) return std::nullopt;
    Nested in{nest};
    return unary_inner();
}

OptExpr Parser::unary_inner() {
    if (at_sym("-") && tag_of(1) == TokTag::IntMin) {
        std::string after = sym_at(2);
        if (after != "." && after != "[" && after != "(") {
            ast::Pos pos = bump().pos;
            i++;
            return Expr{Expr::Int{"-9223372036854775808", pos}};
        }
    }
    if (at_sym("-")) {
        ast::Pos pos = bump().pos;
        auto operand = unary();
        if (!operand) return std::nullopt;
        return Expr{Expr::Unary{ast::UnOp::Neg, Box<Expr>(std::move(*operand)), pos}};
    }
    if (at_sym("~")) {
        ast::Pos pos = bump().pos;
        auto operand = unary();
        if (!operand) return std::nullopt;
        return Expr{Expr::Method{Box<Expr>(std::move(*operand)), "bit_not", pos, {}}};
    }
    if (at_sym("&")) {
        ast::Pos at = here();
        add_error(rules::code(Rule::gram_foreign_1), at, "ZYL has no `&x` reference",
                  "values are passed by value and `mut` marks changes at the call; `a & b` is the bitwise and of two "
                  "values (expr.bit.3)");
        // `&x` read as the value itself (`&true`, `&"k"` too); `&mut x` says
        // more than that.
        TokTag nt = tag_of(1);
        bool literal = nt == TokTag::Str || nt == TokTag::Char || nt == TokTag::Int || nt == TokTag::Float ||
                       kw_at_is(1, "true") || kw_at_is(1, "false");
        if (touches(i + 1) && !kw_at_is(1, "mut") && (nt == TokTag::Ident || sym_at_is(1, "(") || literal))
            attach("pass the value itself", {fix::delete_(at, ast::Pos{at.line, at.col + 1})});
        // `f(&mut a)` is `f(mut a)`: a parameter that isn't `mut` refuses it.
        else if (kw_at_is(1, "mut") && touches(i + 1) && tag_of(2) == TokTag::Ident)
            attach("write `mut " + tok_text(peek_at(2)) + "`", {fix::delete_(at, ast::Pos{at.line, at.col + 1})});
        return std::nullopt;
    }
    if (at_sym("*") && (tag_of(1) == TokTag::Ident || kw_at_is(1, "self")) && touches(i + 1)) {
        ast::Pos at = here();
        std::string name = tok_text(peek_at(1));
        add_error(rules::code(Rule::gram_foreign_1), at, "ZYL has no `*x` dereference",
                  "a value is used by its name: write `" + name + "`; `mut` at a call lets the callee change a variable");
        // Read, `*x` is the value; written to (`*p = 5`), it changed the
        // caller's variable, which a plain assignment doesn't.
        std::string after = sym_at(2);
        bool stores = assign_ahead(i) || (after.size() >= 2 && after.back() == '=' && after != "==" && after != "<=" &&
                                          after != ">=" && after != "!=");
        // Python's `print(*xs)` spreads the list, which `print(xs)` shows whole.
        int64_t open = i - 1;
        for (int64_t depth = 0; open >= 0 && tokens[open].tok.tag != TokTag::Newline; open--) {
            const Tok& t = tokens[open].tok;
            if (t.tag != TokTag::Sym) continue;
            if (t.text == ")" || t.text == "]" || t.text == "}") depth++;
            else if ((t.text == "(" || t.text == "[" || t.text == "{") && depth-- == 0) break;
        }
        bool spread = open > 0 && tokens[open].tok.text == "(" && tokens[open - 1].tok.tag == TokTag::Ident &&
                      tokens[open - 1].tok.text == "print";
        if (!stores)
            attach("write `" + name + "`" + (spread ? fix::SPREAD_UNSURE : ""),
                   {fix::delete_(at, ast::Pos{at.line, at.col + 1})});
        return std::nullopt;
    }
    if (at_kw("ref")) {
        ast::Pos pos = bump().pos;
        auto v = unary();
        if (!v) return std::nullopt;
        return Expr{Expr::NewRef{Box<Expr>(std::move(*v)), pos}};
    }
    if (at_kw("spawn")) {
        ast::Pos pos = bump().pos;
        // Another language's `go func() {...}()`: a task runs a declared
        // function, so say that rather than that `fn` starts a statement.
        if (at_kw("fn")) {
            add_error(rules::code(Rule::conc_task_1), pos,
                      "`spawn` takes a call of a declared function, e.g. `spawn work(x)`",
                      "declare the body as a function, `fn work(x int) int`, and spawn a call of it; to wait at "
                      "once, bind it: `t := spawn work(x)`");
            return std::nullopt;
        }
        auto v = postfix();
        if (!v) return std::nullopt;
        return Expr{Expr::Unary{ast::UnOp::Spawn, Box<Expr>(std::move(*v)), pos}};
    }
    return postfix();
}

std::optional<ast::Pos> Parser::fallback_last_operand(int64_t k) const {
    static const std::set<std::string> binary = {"+",  "-",  "*",  "/",  "%",  "==", "!=", "<",  ">",
                                                 "<=", ">=", "&&", "||", "&",  "|",  "^",  "<<", ">>"};
    int64_t depth = 0;
    bool operand_next = true, joined = false;
    std::optional<int64_t> last;
    for (; k < (int64_t)tokens.size(); k++) {
        const Tok& t = tokens[k].tok;
        bool closer = t.tag == TokTag::Sym && (t.text == ")" || t.text == "]" || t.text == "}");
        if (depth == 0) {
            if (t.tag == TokTag::Newline || t.tag == TokTag::Eof || t.tag == TokTag::Dedent ||
                t.tag == TokTag::Indent || closer || (t.tag == TokTag::Sym && (t.text == "," || t.text == ":")) ||
                (t.tag == TokTag::Kw && t.text != "and" && t.text != "or" && t.text != "not" && t.text != "true" &&
                 t.text != "false" && t.text != "none" && t.text != "self"))
                break;
        }
        bool opener = t.tag == TokTag::Sym && (t.text == "(" || t.text == "[" || t.text == "{");
        if (depth == 0) {
            bool op = (t.tag == TokTag::Sym && binary.count(std::string(t.text))) ||
                      (t.tag == TokTag::Kw && (t.text == "and" || t.text == "or"));
            if (op && !operand_next) {
                joined = true;
                operand_next = true;
            } else if (operand_next && !(t.tag == TokTag::Sym && t.text == "-") &&
                       !(t.tag == TokTag::Kw && t.text == "not")) {
                last = k;
                operand_next = false;
            }
        }
        if (opener) depth++;
        if (closer) depth--;
    }
    if (!joined || !last) return std::nullopt;
    // The end is found in the text from the operand's first character.
    const Tok& t = tokens[*last].tok;
    bool scannable = t.tag == TokTag::Ident || t.tag == TokTag::Int || t.tag == TokTag::Float ||
                     t.tag == TokTag::Str || t.tag == TokTag::Interp || t.tag == TokTag::Kw ||
                     (t.tag == TokTag::Sym && (t.text == "(" || t.text == "["));
    if (!scannable) return std::nullopt;
    return tokens[*last].pos;
}

OptExpr Parser::postfix() {
    if (ahead_at == i) return take_ahead();
    return postfix_read();
}

// The operand `or_expr` read ahead, as its reading left the cursor.
OptExpr Parser::take_ahead() {
    ahead_at = -1;
    i = ahead_end;
    chain_peak = ahead_peak;
    OptExpr e = std::move(ahead);
    ahead.reset();
    return e;
}

OptExpr Parser::postfix_read() {
    ChainScope scope{chain, chain_peak};
    auto e = primary();
    if (!e) return e;
    scope.joined();
    // The cheap token test first: most operands are followed by no `[`.
    if (at_sym("[")) {
        if (auto name = expr_name(*e); name && generic_types.count(*name)) {
            ast::Pos p = here();
            if (auto* n = std::get_if<Expr::Name>(&e->v)) p = n->pos;
            auto args = type_args();
            if (!args) {
                e.reset();
                return e;
            }
            e = Expr{Expr::TypeArgs{*name, std::move(*args), p}};
        }
    }
    bool done = false;
    while (!done) {
        // Below the limit, a step that doesn't follow leaves the counts as
        // they were.
        bool next = postfix_next();
        if (chain < CHAIN_LIMIT && !next) break;
        int64_t peak = chain_peak;
        if (chain_too_long()) {
            e.reset();
            return e;
        }
        // Without a postfix token next the step would hand `e` back as it is.
        if (!next) done = true;
        else e = postfix_step(std::move(*e), done);
        if (!e) return e;
        if (done) {
            // No step followed: nothing was built on top.
            chain--;
            chain_peak = peak;
            break;
        }
        scope.joined();
    }
    return e;
}

bool Parser::postfix_next() const {
    const Tok& t = peek();
    if (t.tag != TokTag::Sym) return false;
    switch (t.text.word()) {
        case TokText::word_of("(", 1):
        case TokText::word_of(".", 1):
        case TokText::word_of("[", 1):
        case TokText::word_of("?", 1): return true;
        case TokText::word_of(":", 1): return path_colons();
        case TokText::word_of("->", 2): return member_arrow();
        case TokText::word_of("!", 1): return forced_optional();
        default: return false;
    }
}

// `x!` and `x!!` touching their operand, but not a macro's `name!(...)`.
bool Parser::forced_optional() const {
    // Nor Python's conversion in a hole, `{x!r}`.
    return at_sym("!") && touches(i) && !sym_at_is(1, "(") && !sym_at_is(1, "[") && !sym_at_is(1, "{") &&
           !(tag_of(1) == TokTag::Ident && touches(i + 1));
}

// `Op::Deposit(5)` or `Counter::new()` inside an expression or a pattern:
// Rust's path, which is a `.` here.
bool Parser::path_colons() const {
    return at_sym(":") && sym_at_is(1, ":") && adjacent(i) && i + 2 < (int64_t)tokens.size() &&
           tokens[i + 2].tok.tag == TokTag::Ident && adjacent(i + 1);
}

bool Parser::eat_path_colons() {
    if (!path_colons()) return false;
    ast::Pos pos = here();
    // C++'s `std::stoi(s)`, `std::max<int>(a, b)`: a function of its library,
    // no module here, so `std.stoi` would mend nothing: no fix.
    const Tok& head = tokens[size_t(i - 1)].tok;
    if (head.tag == TokTag::Ident && head.text == "std" && (sym_at_is(3, "(") || sym_at_is(3, "<")))
        add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL writes paths with `.`, not `::`",
                  "C++'s library functions are methods of the value here: `s.to_int()` for `std::stoi(s)`, "
                  "`n.to_str()` for `std::to_string(n)`, `xs.sort()` for `std::sort`");
    else if (!string_ctor(pos, head) && !struct_new(pos, head)) {
        error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL writes paths with `.`, not `::`",
                  "write `Color.Red`, `std.fs`", "write `.`", {fix::span(pos, ast::Pos{pos.line, pos.col + 2}, ".")});
        // Rust's `T::new(..)` of a type the file declares as another
        // language's class, with no `new`: `T.new` would name nothing, so
        // the `.` is only offered. (`Vec::new()` and the like are the
        // checker's to mend, after the `.`.)
        bool user_class = false;
        for (size_t k = 1; k < tokens.size() && !user_class; ++k)
            user_class = tokens[k].tok.text == head.text && tokens[k - 1].tok.text == "class";
        if (user_class && tokens[size_t(i + 2)].tok.text == "new" && sym_at_is(3, "(") && !declares_new(tokens)) {
            diags.back().guess = true;
            diags.back().help = "a struct is built by calling its name: `" + head.text.str() + "(x: 1, y: 2)`";
        }
    }
    i += 2;
    return true;
}

// Rust's `String::from(x)` and `String::new()`: a text is its literal, so
// the wrapping goes (`String.from` would be no function).
bool Parser::string_ctor(ast::Pos pos, const Tok& head) {
    int64_t n = (int64_t)tokens.size(), open = i + 3;
    auto sym_is_any = [&](int64_t k, std::initializer_list<const char*> ts) {
        return tokens[k].tok.tag == TokTag::Sym &&
               std::any_of(ts.begin(), ts.end(), [&](const char* t) { return tokens[k].tok.text == t; });
    };
    if (open >= n || head.tag != TokTag::Ident || head.text != "String" || !sym_at_is(3, "(")) return false;
    const std::string& m = tokens[i + 2].tok.text;
    if (m != "from" && m != "new") return false;
    auto close = matching(open);
    if (!close || (m == "new") != (*close == open + 1) || tokens[*close].pos.line != pos.line) return false;
    for (int64_t k = open + 1; k < *close; ++k)
        if (tokens[k].tok.tag == TokTag::Sym && tokens[k].tok.text == ",") return false;
    ast::Pos start = tokens[i - 1].pos, shut = tokens[*close].pos;
    std::vector<fix::Edit> edits;
    if (m == "new")
        edits = {fix::span(start, ast::Pos{shut.line, shut.col + 1}, "\"\"")};
    else if (*close > open + 2 && *close + 1 < n && !line_ends_at(*close) &&
             tokens[*close + 1].tok.tag != TokTag::Newline && !sym_is_any(*close + 1, {",", ")", "]", "}"}))
        edits = {fix::delete_(start, tokens[open].pos)};  // `String::from(a + b).len()`: its parentheses stay
    else
        edits = {fix::delete_(start, tokens[open + 1].pos), fix::delete_(shut, ast::Pos{shut.line, shut.col + 1})};
    error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `String::" + m + "`: a text is a `str` value",
              m == "new" ? "an empty text is `\"\"`; it grows by `s = \"{s}more\"` or `s += \"more\"`"
                         : "a string literal is already a `str`: write the value itself",
              m == "new" ? "write `\"\"`" : "write the value itself", std::move(edits));
    // Only a string literal is surely a text already (Rust's takes a `char` too).
    bool literal = *close == open + 2 && (tokens[open + 1].tok.tag == TokTag::Str || tokens[open + 1].tok.tag == TokTag::Interp);
    if (m == "from" && !literal) {
        diags.back().guess = true;
        diags.back().help = "a `str` needs no making: `String::from(\"hi\")` is `\"hi\"`; the argument must be a text already: check it";
    }
    return true;
}

// Rust's `Pair::new(b, a)` of a struct the file declares, with no `new` of
// its own: the struct built by its name, each field named in order (the
// local `b` alone would fill the field `b`). Says whether it was one.
bool Parser::struct_new(ast::Pos pos, const Tok& head) {
    int64_t n = (int64_t)tokens.size(), open = i + 3;
    if (open >= n || tokens[i + 2].tok.text != "new" || !sym_at_is(3, "(") || !upper_ident(head) ||
        !declared_fields(tokens, head.text) || declares_new(tokens))
        return false;
    auto close = matching(open);
    if (!close) return false;
    PunnedArgs args = punned_args(tokens, open, *close, head.text);
    std::vector<fix::Edit> edits{fix::delete_(pos, tokens[open].pos)};
    bool labelled = !args.fields.empty() && *close > open + 1;
    for (size_t a = 0; labelled && a < args.starts.size(); ++a)
        edits.push_back(fix::insert(tokens[args.starts[a]].pos, args.fields[a] + ": "));
    error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL writes paths with `.`, not `::`",
              "a struct is built by calling its name: `" + head.text.str() + "(x: 1, y: 2)`", "call the struct",
              std::move(edits));
    // Fewer values than fields, or a label among them: what `new` did with them is a guess.
    if (!labelled) diags.back().guess = true;
    return true;
}

bool Parser::member_arrow() const {
    if (!at_sym("->") || !touches(i) || tag_of(1) != TokTag::Ident || !touches(i + 1)) return false;
    // Java's `x->x * 2` as an argument is a function literal: its body
    // names the parameter again, a member's call does not.
    auto sym_is = [](const Token& t, const char* s) { return t.tok.tag == TokTag::Sym && t.tok.text == s; };
    const Token& recv = tokens[i - 1];
    bool lone = recv.tok.tag == TokTag::Ident && i >= 2 && (sym_is(tokens[i - 2], "(") || sym_is(tokens[i - 2], ","));
    if (lone) {
        int64_t depth = 0;
        for (int64_t k = i + 1; k < (int64_t)tokens.size() && tokens[k].tok.tag != TokTag::Newline; ++k) {
            if (sym_is(tokens[k], "(") || sym_is(tokens[k], "[")) ++depth;
            if ((sym_is(tokens[k], ")") || sym_is(tokens[k], "]") || sym_is(tokens[k], ",")) && depth-- == 0) break;
            if (tokens[k].tok.tag == TokTag::Ident && tokens[k].tok.text == recv.tok.text) return false;
        }
    }
    return true;
}

bool Parser::eat_member_arrow() {
    if (!member_arrow()) return false;
    ast::Pos pos = here();
    error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL reaches a field or method with `.`, not `->`",
              "write `p.name`: a value is reached the same way wherever it lives", "write `.`",
              {fix::span(pos, ast::Pos{pos.line, pos.col + 2}, ".")});
    i += 1;
    return true;
}

// A slice written with a colon: `..` says it here. Elsewhere a bound below
// zero counts from the end, and here it stops the program, so a negative
// literal becomes `xs.len() - K` when the list is a name (read twice, the
// same list); only literal bounds show which they are.
void Parser::slice_colon(const Expr& recv, const Expr* lo) {
    ast::Pos colon = here();
    // A second colon before the `]` is a step (`xs[::-1]`), which `..` has
    // no place for: the colon alone becoming `..` would leave `xs[..:-1]`.
    for (int64_t k = 1, depth = 0; i + k < (int64_t)tokens.size() && tokens[i + k].tok.tag != TokTag::Newline; k++) {
        if (sym_at_is(k, "[") || sym_at_is(k, "(")) depth++;
        else if ((sym_at_is(k, "]") || sym_at_is(k, ")")) && depth-- == 0) break;
        else if (depth == 0 && sym_at_is(k, ":")) {
            add_error(rules::code(Rule::type_coll_4), colon, "a slice has no step here",
                      "a list reversed is `xs.reversed()`, a text's characters reversed `s.chars().reversed().join(\"\")`; "
                      "to take every k-th element, loop over the indexes: "
                      "`[xs[i] for i in 0..xs.len() if i % k == 0]`");
            return;
        }
    }
    Edits edits{fix::span(colon, ast::Pos{colon.line, colon.col + 1}, "..")};
    std::optional<std::string> name = expr_name(recv);
    bool sure = true;
    auto from_end = [&](ast::Pos minus, const std::string& value) {
        // `-0` is zero, there as here.
        if (value == "0") return;
        if (!name) sure = false;
        else edits.push_back(fix::replace(minus, "-", *name + ".len() - "));
    };
    if (lo) {
        auto* u = std::get_if<Expr::Unary>(&lo->v);
        auto* neg = u && u->op == ast::UnOp::Neg ? std::get_if<Expr::Int>(&u->operand->v) : nullptr;
        if (neg) from_end(u->pos, neg->value);
        else if (!std::holds_alternative<Expr::Int>(lo->v)) sure = false;
    }
    bool minus = sym_at_is(1, "-");
    int64_t k = 1 + (minus ? 1 : 0);
    if (!sym_at_is(1, "]")) {
        if (tag_of(k) != TokTag::Int || !sym_at_is(k + 1, "]")) sure = false;
        else if (minus) from_end(tok_pos(i + 1), std::to_string(peek_at(k).i()));
    }
    error_fix(rules::code(Rule::type_coll_4), colon, "a slice is written with `..`, not `:`",
              "write `xs[a..b]`, `xs[a..]` or `xs[..b]`",
              !sure ? std::string(fix::SLICE_BOUNDS_UNSURE)
                    : edits.size() > 1 ? "write `..` and count from the end with `.len()`" : "write `..`",
              sure ? edits : Edits{edits[0]});
}

// One postfix form applied to `e`; `done` is set when none follows.
OptExpr Parser::postfix_step(Expr&& e, bool& done) {
    if (at_sym("(")) {
        ast::Pos pos = bump().pos;
        auto args = call_args();
        if (!args) return std::nullopt;
        return call_or_old(std::move(e), std::move(*args), pos);
    }
    if (eat_sym(".") || eat_path_colons() || eat_member_arrow()) {
        if (tag() == TokTag::Int) {
            Token t = bump();
            return OptExpr(std::in_place, Expr::Member{Box<Expr>(std::move(e)), std::to_string(t.tok.i()), t.pos});
        }
        auto name = member_name("a field or method name after `.`", rules::code(Rule::gram_syntax_1));
        if (!name) {
            // `x := 5.`: a float of C's and Python's with no digits after its point.
            ast::Pos dot = i >= 2 ? ast::Pos(tokens[i - 1].pos) : ast::Pos{0, 0};
            const Token* prev = i >= 2 ? &tokens[i - 2] : nullptr;
            if (prev && std::holds_alternative<Expr::Int>(e.v) && prev->tok.tag == TokTag::Int &&
                prev->pos.line == dot.line &&
                prev->pos.col + int64_t(std::to_string(prev->tok.i()).size()) == dot.col && !diags.empty() &&
                diags.back().rule == rules::code(Rule::gram_syntax_1) && diags.back().help.empty()) {
                std::string whole = std::to_string(prev->tok.i()) + ".0";
                diags.back().help = "a float has digits after its point: `" + whole + "`";
                attach("write `" + whole + "`", {fix::insert(ast::Pos{dot.line, dot.col + 1}, "0")});
            }
            return std::nullopt;
        }
        if (at_sym(":") && sym_at_is(1, ":") && sym_at_is(2, "<") && adjacent(i)) {
            turbofish(name->name, name->pos);
            return std::nullopt;
        }
        if (at_sym("[")) {
            auto recv_name = expr_name(e);
            if (recv_name && module_names.count(*recv_name) && generic_types.count(name->name)) {
                ast::Pos p = std::get<Expr::Name>(e.v).pos;
                auto args = type_args();
                if (!args) return std::nullopt;
                return Expr{Expr::TypeArgs{*recv_name + "." + name->name, std::move(*args), p}};
            }
        }
        if (eat_sym("(")) {
            auto args = call_args();
            if (!args) return std::nullopt;
            return OptExpr(std::in_place, Expr::Method{Box<Expr>(std::move(e)), std::move(name->name), name->pos, std::move(*args)});
        }
        return OptExpr(std::in_place, Expr::Member{Box<Expr>(std::move(e)), std::move(name->name), name->pos});
    }
    if (at_sym("[")) {
        ast::Pos pos = bump().pos;
        // `xs[:b]`: a slice from the start, written as elsewhere.
        if (at_sym(":")) {
            slice_colon(e, nullptr);
            return std::nullopt;
        }
        auto index = range();
        if (!index) return std::nullopt;
        if (at_sym(",")) {
            std::vector<Expr> items;
            items.push_back(std::move(*index));
            while (eat_sym(",")) {
                if (at_sym("]")) break;
                auto more = expression();
                if (!more) return std::nullopt;
                items.push_back(std::move(*more));
            }
            index = Expr{Expr::TupleLit{std::move(items), pos}};
        }
        if (at_sym(":")) {
            slice_colon(e, &*index);
            return std::nullopt;
        }
        if (at_kw("else")) {
            ast::Pos ep = here();
            unexpected("`]` after the index", rules::code(Rule::type_coll_4));
            attach("put the index in parentheses", {fix::paren_index_fix(ep)});
            diags.back().help = "an `else` fallback inside an index goes in parentheses: `xs[(a else d)]`";
            return std::nullopt;
        }
        if (!eat_sym("]")) {
            unexpected("`]` after the index", rules::code(Rule::type_coll_4));
            return std::nullopt;
        }
        return Expr{Expr::Index{Box<Expr>(std::move(e)), Box<Expr>(std::move(*index)), pos}};
    }
    if (at_sym("?") && sym_at_is(1, "?") && touches(i + 1)) {
        ast::Pos q = here();
        // With no operand after it, `x??` can only pass on two absences:
        // an `else` there would leave no fallback.
        const Tok& after = peek_at(2);
        bool ends = after.tag == TokTag::Newline || after.tag == TokTag::Eof || after.tag == TokTag::Dedent ||
                    sym_at_is(2, ")") || sym_at_is(2, "]") || sym_at_is(2, "}") || sym_at_is(2, ",");
        // `x??.f`: a chain through both optionals, never a fallback; `x? ?.f`
        // leaves the function where the outer one is absent, which a
        // fallback after the chain may have been meant to give.
        if (sym_at_is(2, ".") && touches(i + 2)) {
            std::string title = std::string("write `? ?`") + fix::DOUBLE_CHAIN_UNSURE;
            error_fix(rules::code(Rule::gram_foreign_1), q, "ZYL has no `??`",
                      "to chain through an optional inside an optional, pass on the outer absence and chain the "
                      "inner: `x? ?.field` (in a function that gives an optional), or give the outer a fallback: "
                      "`(x else none)?.field`",
                      title, {fix::span(q, ast::Pos{q.line, q.col + 2}, "? ?")});
        } else if (ends) {
            // `f(x)??` with nothing after it: `? ?` for two layers (an
            // optional inside an optional, a fallible call giving an
            // optional), a slip for `?` over one. Read on as `? ?`, whose
            // touching marks let the checker report it again with the fix
            // the operand's type calls for; until then it is offered.
            error_fix(rules::code(Rule::gram_foreign_1), q, fix::DOUBLE_TRY, fix::DOUBLE_TRY_HELP, "write `? ?`",
                      {fix::span(q, ast::Pos{q.line, q.col + 2}, "? ?")});
            diags.back().guess = true;
            bump();
            ast::Pos q2 = bump().pos;
            Expr inner{Expr::Try{Box<Expr>(std::move(e)), std::nullopt, q}};
            return Expr{Expr::Try{Box<Expr>(std::move(inner)), std::nullopt, q2}};
        } else if (auto last = fallback_last_operand(i + 2)) {
            // `??` takes a whole sum as its fallback, as `else` does; the
            // parentheses say so, so that no later fix groups it otherwise.
            const Token& first = tokens[size_t(i + 2)];
            ast::Pos from = first.pos.line == q.line ? ast::Pos(first.pos) : ast::Pos{q.line, q.col + 2};
            error_fix(rules::code(Rule::gram_foreign_1), q, "ZYL has no `??`",
                      "the fallback of an optional is `else`: `x else d`, or `x?.field else d`", "write `else`",
                      {fix::span(q, from, "else ("), fix::after_expr_fix(*last, ")")});
        } else {
            error_fix(rules::code(Rule::gram_foreign_1), q, "ZYL has no `??`",
                      "the fallback of an optional is `else`: `x else d`, or `x?.field else d`", "write `else`",
                      {fix::span(q, ast::Pos{q.line, q.col + 2}, "else")});
        }
        return std::nullopt;
    }
    if (at_sym("?")) {
        ast::Pos pos = bump().pos;
        std::optional<Box<Expr>> context;
        if (tag() == TokTag::Str || tag() == TokTag::Interp) {
            auto c = primary();
            if (!c) return std::nullopt;
            context = Box<Expr>(std::move(*c));
        }
        return Expr{Expr::Try{Box<Expr>(std::move(e)), std::move(context), pos}};
    }
    if (forced_optional()) {
        // Kotlin's `x!!`, Swift's and TypeScript's `x!`: the value of an
        // optional, stopping the program where there is none. Only offered:
        // the operand's type is not known here.
        ast::Pos b = here();
        const bool two = sym_at_is(1, "!") && touches(i + 1);
        const std::string op = two ? "!!" : "!";
        std::string what = "value";
        std::function<bool(const Expr&, std::string&)> text = [&](const Expr& x, std::string& out) {
            if (auto* n = std::get_if<Expr::Name>(&x.v)) return out = n->name, true;
            if (auto* m = std::get_if<Expr::Member>(&x.v)) {
                if (!text(*m->recv, out)) return false;
                return out += "." + m->name, true;
            }
            return false;
        };
        std::string shown;
        if (text(e, shown) && shown.size() <= 40) what = shown;
        error_fix(rules::code(Rule::gram_foreign_1), b, "ZYL has no postfix `" + op + "` to take an optional's value",
                  "write `x else unreachable(\"why\")` to stop the program where it is `none`, as `" + op +
                      "` does; `x else d` gives a fallback, `v := x else return` leaves, and `x?` passes the absence on",
                  std::string("write `else unreachable(...)`") + fix::FORCED_UNSURE,
                  Edits{fix::insert(ast::expr_start(e), "("),
                        fix::span(b, ast::Pos{b.line, b.col + int64_t(op.size())},
                                  " else unreachable(\"" + what + " is none\"))")});
        return std::nullopt;
    }
    done = true;
    return std::move(e);
}

}  // namespace zyl::syntax
