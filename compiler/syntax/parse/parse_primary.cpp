// Primary expressions, call arguments, and list, map and set literals.
#include <algorithm>

#include "host/text.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/recover/habits.hpp"

namespace zyl::syntax {

// The leaves are built in the result's place: a node made first and moved
// in costs a visit of every alternative's move.
OptExpr Parser::primary() {
    // Taken before anything is consumed: the branches below move the cursor, while nodes, reports
    // and edits must start at the operand's first token. An empty result tells the caller that no
    // operand was built, and the callers here pass it straight up instead of going on.
    ast::Pos pos = here();
    const Tok& t = peek();
    switch (t.tag) {
        case TokTag::Str: return OptExpr(std::in_place, Expr::Str{bump().tok.text, pos});
        case TokTag::Bytes: return OptExpr(std::in_place, Expr::Bytes{bump().tok.text, pos});
        case TokTag::Interp: {
            // The token is held by reference so that its parts can be handed to `interpolation`
            // after the cursor has moved past it.
            const Token& tok = bump();
            return interpolation(tok.tok.parts(), pos);
        }
        case TokTag::Int: return OptExpr(std::in_place, Expr::Int{std::to_string(bump().tok.i()), pos});
        case TokTag::IntMin:
            // The token is stepped over and a `0` node returned after the report, so the rest of
            // the expression is still parsed and can give reports of its own.
            i++;
            intmin_error(pos);
            return Expr{Expr::Int{"0", pos}};
        case TokTag::Float: return OptExpr(std::in_place, Expr::Float{bump().tok.f(), pos});
        case TokTag::Char: {
            // The token holds a code point, the node holds text: the character is encoded as
            // UTF-8, so the string may be longer than one byte.
            std::string s;
            text::append_utf8(s, bump().tok.ch());
            return Expr{Expr::Char{s, pos}};
        }
        // Words of other languages are ordinary identifiers to the lexer, so the tests below go by
        // the tokens around the word. `make`, `new`, `go` and `await` stay usable as names
        // wherever those tokens don't complete the foreign form.
        case TokTag::Ident:
            // Token 1 must be `(`, token 2 `chan`, and token 3 the start of an element type, as in
            // `make(chan int)` or `make(chan []int)`. A call such as `make(chan)` with a variable
            // of that name doesn't match.
            if (t.text == "make" && sym_at_is(1, "(") && tag_of(2) == TokTag::Ident && peek_at(2).text == "chan" &&
                (tag_of(3) == TokTag::Ident || sym_at_is(3, "[") || sym_at_is(3, "<") || sym_at_is(3, "*")))
                return go_make_chan(pos);
            // Java's, C#'s and JavaScript's `new Point(1, 2)` as an argument or
            // an element: the struct is built by its name alone.
            if (t.text == "new" && i > 0 && tag_of(1) == TokTag::Ident && upper_ident(peek_at(1)) &&
                tok_pos(i + 1).line == pos.line && tokens[i - 1].tok.tag == TokTag::Sym &&
                (tokens[i - 1].tok.text == "(" || tokens[i - 1].tok.text == "," || tokens[i - 1].tok.text == "[")) {
                // The first edit removes `new` and the blanks up to the type's name.
                // `positional_labels` starts at the token after that name and is given the same
                // list, so that everything lands in one fix.
                std::vector<fix::Edit> edits{fix::delete_(pos, tok_pos(i + 1))};
                bool unsure = positional_labels(i + 2, peek_at(1).text, edits);
                error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `new`",
                          "construct a struct by calling its name: `Point(x: 1, y: 2)`", "remove `new`", std::move(edits));
                // This has to follow `error_fix`, since it marks the report just added at the back
                // of `diags`.
                if (unsure) diags.back().guess = true;
                // Parsing goes on at the type's name as if `new` had not been written, so `f(new
                // Point(1, 2))` still yields an operand and later mistakes are found in the same
                // run.
                i++;
                return primary();
            }
            // Go's `go f(x)` and JavaScript's `async f(x)` inside an
            // expression, `g.add(go f(x))`: a task is started with `spawn`.
            // Offered: Go's statement gives no value to wait for.
            // A statement's own `go f(x)` has its fix, a group, of its own.
            if ((t.text == "go" || t.text == "async") && tag_of(1) == TokTag::Ident && sym_at_is(2, "(") &&
                tok_pos(i + 1).line == pos.line && i > 0 && tokens[i - 1].tok.tag != TokTag::Newline &&
                tokens[i - 1].tok.tag != TokTag::Indent && tokens[i - 1].tok.tag != TokTag::Dedent) {
                // The edit covers the one word, from its start to the end of token `i`: `g.add(go
                // f(x))` becomes `g.add(spawn f(x))`.
                error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL starts a task with `spawn`, not `" + t.text.str() + "`",
                          "`spawn f(x)` gives the task, waited with `t.wait()?` or added to a group with `g.add(...)`",
                          "write `spawn`", {fix::span(pos, *tok_end(i), "spawn")});
                return std::nullopt;
            }
            // `await t` as a value: a task's result is its `wait()`.
            if (t.text == "await" && tag_of(1) == TokTag::Ident && tok_pos(i + 1).line == pos.line &&
                (i + 2 >= (int64_t)tokens.size() || tokens[i + 2].tok.tag != TokTag::Sym ||
                 tokens[i + 2].tok.text == ")" || tokens[i + 2].tok.text == ",")) {
                // Only a bare name gets this far. In `await f(x)` or `await t.u` the token after
                // the name is `(` or `.`, which the condition turns away, because adding `.wait()`
                // right after the name would cut the expression in two.
                std::string task = tokens[i + 1].tok.text;
                error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `await`",
                          "a task's result is `" + task + ".wait()`, which fails when the task trapped: `" + task +
                              ".wait()?` passes that on",
                          "write `" + task + ".wait()`", {fix::span(pos, *tok_end(i + 1), task + ".wait()")});
                // The cursor is still on `await`; the edit above replaces both words, so `f(await
                // t)` becomes `f(t.wait())`.
                return std::nullopt;
            }
            // `func` and `function` reach this point as identifiers, `fn` as a keyword;
            // `primary_keyword` makes the same call for that one.
            if ((t.text == "func" || t.text == "function") && go_func_in_args()) return std::nullopt;
            if (go_map_literal()) return std::nullopt;
            // The pair holds the fix's title and its edits. A result without edits counts as no
            // match, and the word is then read as a plain name.
            if (auto edits = go_collection_edits(); edits && !edits->second.empty()) {
                // The title chooses the message: one beginning with "write `[" means a list of n
                // zeros, anything else an empty collection. Rewording that title where it is built
                // changes which report appears here.
                if (edits->first.rfind("write `[", 0) == 0)
                    add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `make`: a list of n zeros is a comprehension",
                              "`[0 for _ in 0..n]` gives n zeros; an empty list is `List[T]()`, and grows with `push`");
                else
                    add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL makes an empty collection with its type: `List[T]()`, `Map[K, V]()`",
                              "`make` and Go's composite literals aren't needed: a list or map grows as it is filled");
                attach(edits->first, std::move(edits->second));
                return std::nullopt;
            }
            // Last of the identifier cases, since it accepts whatever is left. Moved up, it would
            // hide the foreign forms above.
            return OptExpr(std::in_place, Expr::Name{bump().tok.text, pos});
        case TokTag::Kw: return primary_keyword(pos);
        case TokTag::Sym: return primary_symbol(pos);
        // Layout tokens and the end of the text land here, for instance when a line stops after an
        // operator: `x := 1 +`.
        default: unexpected("an expression", rules::code(Rule::gram_syntax_1)); return std::nullopt;
    }
}

// Expects the cursor on the keyword. The branches that give a node step over that one token first;
// the branches that report don't advance the cursor themselves.
OptExpr Parser::primary_keyword(ast::Pos pos) {
    std::string k = peek().text;
    // Tested before the branches below, so a keyword in `kw_names` is a name here whatever else it
    // may mean. Adding a word such as `error` to that set would make its branch further down
    // unreachable.
    if (kw_names.count(k)) {
        i++;
        return Expr{Expr::Name{k, pos}};
    }
    if (k == "true" || k == "false") {
        i++;
        return Expr{Expr::Bool{k == "true", pos}};
    }
    if (k == "none") {
        i++;
        return Expr{Expr::NoneLit{pos}};
    }
    if (k == "todo") {
        i++;
        return Expr{Expr::Hole{pos}};
    }
    if (k == "uhwhatnow?") {
        i++;
        asks.push_back(pos);
        return Expr{Expr::Hole{pos}};
    }
    if (k == "self") {
        i++;
        return Expr{Expr::Name{"self", pos}};
    }
    // `(if c then a else b)` doesn't come through here: `paren_group` looks for `if` right after
    // the `(` and calls `if_expr` itself. What arrives is an `if` in an operand's place without
    // its own parentheses, as in `1 + if c then a else b`.
    if (k == "if") {
        add_error(rules::code(Rule::expr_if_8), pos, "an `if` operand needs parentheses",
                  "write `(if c then a else b)`, or bind the `if` to a name first");
        return std::nullopt;
    }
    // When this finds no function literal of another language, `fn` matches none of the later
    // branches and gets the general message at the end.
    if (k == "fn" && go_func_in_args()) return std::nullopt;
    // `v := with m as mut s` followed by a block: `with` gives no value.
    if (k == "with") {
        add_error(rules::code(Rule::gram_syntax_1), pos, "`with` is a statement and gives no value",
                  "bind the name before it, `mut v := ...`, and assign it inside the block: `v = s.f()`");
        return std::nullopt;
    }
    if (k == "match") {
        add_error(rules::code(Rule::gram_syntax_1), pos, "`" + k + "` can't be part of a larger expression",
                  "bind the `" + k + "` to a name first, then use the name");
        return std::nullopt;
    }
    // A declaration inside a function body, as Rust and Go allow.
    if ((k == "struct" || k == "enum" || k == "trait" || k == "impl" || k == "use") &&
        (i == 0 || tokens[i - 1].tok.tag == TokTag::Newline || tokens[i - 1].tok.tag == TokTag::Indent ||
         tokens[i - 1].tok.tag == TokTag::Dedent)) {
        // Given only at the start of a line, where the word really begins a declaration. In the
        // middle of one, as in `x + struct`, the advice to move it would make no sense and the
        // general message is used.
        add_error(rules::code(Rule::gram_syntax_1), pos, "expected an expression, found the keyword `" + k + "`",
                  k == "use" ? "a `use` goes at the top of the file, before its declarations"
                             : "`" + k + "` is declared at the top level of a file, not inside a function: move it "
                               "above the function that uses it");
        return std::nullopt;
    }
    // Go's `errors.New` and Lua's `error(x)` as `return error("neg")`: a
    // failure is returned as it is. Offered only: the types decide.
    if (k == "error" && sym_at_is(1, "(") && i > 0 && text_is(tokens[i - 1].tok, TokTag::Kw, "return")) {
        // The test for `return` just before keeps this advice to the one place where it holds. An
        // `error(` elsewhere, as in `x := error("neg")`, falls to the general message.
        add_error(rules::code(Rule::gram_syntax_1), pos, "expected an expression, found the keyword `error`",
                  "a failure is not wrapped: in `fn f() T ! E`, `return error(x)` is `return x`, with `x` a value of "
                  "an error type or, for `T ! str`, a text",
                  "write `return x`");
        // `$1` stands for the call's argument, so `return error("neg")` becomes `return "neg"`.
        attach("write `return x`", {fix::call_fix(pos, "error", "$1")});
        return std::nullopt;
    }
    // `[any Shape(Circle(...)), ...]`: `any T` names a type, never a value.
    if (k == "any" && tag_of(1) == TokTag::Ident) {
        // The trait's name is put into the message, so that the advice shows the very list type to
        // write, such as `List[any Shape]()`.
        const std::string& t = tok_text(peek_at(1));
        add_error(rules::code(Rule::gram_syntax_1), pos, "`any " + t + "` is a type, not a value",
                  "a value of a type that implements `" + t + "` is written as it is; values of several such types "
                  "go in a `List[any " + t + "]()` by `push`, or are passed where `any " + t + "` is expected");
        return std::nullopt;
    }
    // Reached by keywords that have no operand meaning and no advice of their own, and by those
    // above whose surrounding tokens didn't fit.
    unexpected("an expression", rules::code(Rule::gram_syntax_1));
    return std::nullopt;
}

// The three opening brackets start real expressions. The tests after them recognise operators of
// other languages whose first part was already taken as a ZYL operator, which is why they look
// back at `tokens[i - 1]`.
OptExpr Parser::primary_symbol(ast::Pos pos) {
    std::string s = peek().text;
    if (s == "(") return paren_group(pos);
    if (s == "[") return list_literal(pos);
    if (s == "{") return brace_literal(pos);
    // The lexer gives Go's `<-` as two tokens. At an operand's place `<` has no left side, so `<`
    // with `-` directly against it can be read as a receive, `v := <-ch`.
    if (s == "<" && sym_at_is(1, "-") && touches(i + 1)) {
        go_recv(pos);
        return std::nullopt;
    }
    // `a ** b`: the second `*` is read where an operand belongs.
    if (s == "*" && i > 0 && touches(i) && tokens[i - 1].tok.tag == TokTag::Sym && tokens[i - 1].tok.text == "*") {
        // The report points at the first `*`, one token back, because the fix names the whole `**`
        // and has to begin where it does. `a ** b` becomes `a.pow(b)`.
        ast::Pos at = tokens[i - 1].pos;
        add_error(rules::code(Rule::gram_foreign_1), at, "ZYL has no `**` operator",
                  "raise to a power with a method: `a.pow(b)`, an `int` by an `int`, a `float` by a `float`",
                  "write `.pow`");
        attach("write `.pow`", {fix::operands_fix(at, "**", "$l.pow($r)")});
        return std::nullopt;
    }
    // `print(x:.2)`: a format spec out of a text's hole; `x:0.2` would be a named argument.
    if (s == "." && tag_of(1) == TokTag::Int && touches(i + 1) && i > 0 && touches(i) &&
        text_is(tokens[i - 1].tok, TokTag::Sym, ":")) {
        // This test has to come before the one for `.5`: in `print(x:.2)` the `.2` matches both,
        // and the later one would offer `x:0.2`, which turns the format spec into a named
        // argument's value.
        spec_error(rules::code(Rule::gram_syntax_1), tokens[i - 1].pos);
        return std::nullopt;
    }
    // Python's and JavaScript's `.5`: the number starts with a digit.
    if (s == "." && tag_of(1) == TokTag::Int && touches(i + 1)) {
        add_error(rules::code(Rule::gram_syntax_1), pos, "expected an expression, found `.`",
                  "a number starts with a digit: `0.5`, not `.5`", "write `0.`");
        // One character is inserted before the point and nothing is removed: `.5` becomes `0.5`.
        attach("write `0.`", {fix::insert(pos, "0")});
        return std::nullopt;
    }
    // `a <=> b`, read as `a <=` and then `>`.
    if (s == ">" && i > 0 && touches(i) && text_is(tokens[i - 1].tok, TokTag::Sym, "<=")) {
        add_error(rules::code(Rule::gram_foreign_1), tokens[i - 1].pos, "ZYL has no `<=>` operator",
                  "compare with `<`, `==` and `>`; a list is sorted by a key: `xs.sort(by: |x| x.price())`, "
                  "`xs.sorted(by: |x| key)`");
        return std::nullopt;
    }
    // `a === b` arrives as `==` and then `=`. The first was taken as the comparison, so the second
    // stands where the right operand belongs; `!==` splits the same way. After any other token the
    // `=` gets the general message.
    if (s == "=" && i > 0 && touches(i)) {
        const Tok& prev = tokens[i - 1].tok;
        if (prev.tag == TokTag::Sym && (prev.text == "==" || prev.text == "!=")) {
            std::string name = prev.text == "==" ? "===" : "!==";
            // The edit removes the one column at `pos`, the third character, which leaves `a == b`
            // or `a != b`.
            error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `" + name + "`",
                      "`==` and `!=` compare values and never convert types", "remove the extra `=`",
                      {fix::delete_(pos, ast::Pos{pos.line, pos.col + 1})});
            return std::nullopt;
        }
    }
    unexpected("an expression", rules::code(Rule::gram_syntax_1));
    return std::nullopt;
}

// `foreach (x in xs)` at the start of a statement (a call or a bracketed
// group to the parser) is a loop header, not a membership test.
bool Parser::foreach_header(int64_t vstart, ast::Pos ip, int64_t name) {
    // `vstart` is the first token inside the parenthesis, so the `(` is one back and the word
    // `foreach` two back. The cursor must stand on `in` when this is called, because the scans
    // below start from `i`.
    int64_t fe = vstart - 2;
    // `name` is the loop variable's token when a type or `var` stands before it: in `foreach (var
    // x in xs)`, `vstart` is `var` and `name` is `x`. A negative value means the variable is the
    // first token itself.
    if (name < 0) name = vstart;
    // C#'s `foreach (var (k, v) in m)`: the tuple's names are the loop's,
    // written without parentheses.
    int64_t tuple_close = -1;
    auto sym_at = [&](int64_t k, const char* s) {
        return k >= 0 && k < int64_t(tokens.size()) && tokens[k].tok.tag == TokTag::Sym && tokens[k].tok.text.str() == s;
    };
    // `var (k, v)` was parsed as a call, so the token before `in` is its `)`. The last condition
    // asks for something between the parentheses: with `var` at 5 and `(` at 6, the `)` must lie
    // beyond 7.
    if (tokens[name].tok.tag == TokTag::Ident && tokens[name].tok.text.str() == "var" && sym_at(name + 1, "(") &&
        sym_at(i - 1, ")") && i - 1 > name + 2) {
        tuple_close = i - 1;
        // From `var` over the `(` to the first name inside, so that the edit below removes both.
        name += 2;
    }
    // False means nothing was reported, and the callers then treat the `in` as a membership test
    // or go on parsing. The word must begin a statement: `y := foreach(x in xs)` isn't taken for a
    // loop.
    if (fe < 0 || tokens[fe].tok.tag != TokTag::Ident || tokens[fe].tok.text.str() != "foreach" ||
        tokens[fe + 1].tok.tag != TokTag::Sym || tokens[fe + 1].tok.text.str() != "(" ||
        (fe > 0 && tokens[fe - 1].tok.tag != TokTag::Newline && tokens[fe - 1].tok.tag != TokTag::Indent &&
         tokens[fe - 1].tok.tag != TokTag::Dedent))
        return false;
    // Looks for the `)` that closes the header, on the line of the `in`. In `foreach (x in f(a,
    // b))` the inner pair raises and lowers `depth`, and the next `)` is met at depth 0. A `]` or
    // `}` met there leaves `close` at -1.
    int64_t close = -1, depth = 0;
    for (int64_t k = i; k < int64_t(tokens.size()) && tokens[k].pos.line == ip.line; ++k) {
        const auto& t = tokens[k].tok;
        if (t.tag != TokTag::Sym) continue;
        const std::string& s = t.text.str();
        if (s == "(" || s == "[" || s == "{") {
            ++depth;
        } else if (s == ")" || s == "]" || s == "}") {
            if (depth == 0) {
                close = s == ")" ? k : -1;
                break;
            }
            --depth;
        }
    }
    // C#'s block brace after the header has a fix of its own.
    auto brace_end = [&](int64_t k) {
        return k + 1 < int64_t(tokens.size()) && tokens[k].tok.tag == TokTag::Sym && tokens[k].tok.text.str() == "{" &&
               (tokens[k + 1].tok.tag == TokTag::Newline || tokens[k + 1].pos.line > tokens[k].pos.line);
    };
    // The fix is offered when the header is all that stands on its line, apart from a block's `{`.
    // `foreach (x in xs) print(x)` is still reported, but with no title and no edits, since
    // dropping the parentheses would run the header into the body.
    bool ends = close >= 0 && (close + 1 >= int64_t(tokens.size()) || tokens[close + 1].tok.tag == TokTag::Newline ||
                               brace_end(close + 1));
    add_error(rules::code(Rule::gram_foreign_1), tokens[fe].pos, "ZYL has no `foreach`; a loop is written `for x in xs`",
              "write `for x in xs`, without parentheses; the block is the lines indented below it",
              ends ? "write `for`" : "");
    if (ends) {
        ast::Pos cp = tokens[close].pos;
        // Replaces everything from `foreach` up to the loop's name, including the `(` and any
        // `var`: `foreach (var x in xs)` becomes `for x in xs` once the closing parenthesis is
        // deleted too.
        Edits edits{fix::span(tokens[fe].pos, tokens[name].pos, "for ")};
        // The tuple's own `(` went with the first edit, so its `)` must go as well: `foreach (var
        // (k, v) in m)` becomes `for k, v in m`.
        if (tuple_close >= 0) {
            ast::Pos tp = tokens[tuple_close].pos;
            edits.push_back(fix::delete_(tp, ast::Pos{tp.line, tp.col + 1}));
        }
        edits.push_back(fix::delete_(cp, ast::Pos{cp.line, cp.col + 1}));
        attach("write `for`", edits);
    }
    // True also when no fix could be attached: the report has been made, and a caller that went on
    // would add a second one about `in`.
    return true;
}

// `(|x| x + 1)`: a group holds no function literal. Where the group is a
// whole value of its own, the bare literal reads the same.
void Parser::paren_closure(int64_t open) {
    // Called with the cursor on the bar after the `(`, so `here()` and `peek()` describe the bar,
    // while `open` is the index of the parenthesis.
    add_error(rules::code(Rule::gram_syntax_1), here(), "expected an expression, found " + found_text(peek()),
              "a function literal isn't put in parentheses: write it bare, `f := |x| x + 1`, or as an argument, "
              "`xs.map(|x| x + 1)`; a literal called at once is bound to a name first");
    // Counting starts at the `(` itself, which makes the depth 1, and stops when a closer brings
    // it back to 0. A group that doesn't close on its own line leaves the loop without that and
    // gets no fix.
    int64_t depth = 0, j = open;
    for (; j < (int64_t)tokens.size() && tokens[j].pos.line == tokens[open].pos.line; j++) {
        const Tok& t = tokens[j].tok;
        if (t.tag != TokTag::Sym) continue;
        if (t.text == "(" || t.text == "[" || t.text == "{") depth++;
        if ((t.text == ")" || t.text == "]" || t.text == "}") && --depth == 0) break;
    }
    // The test of `open` belongs here because the token before it is read next.
    if (j >= (int64_t)tokens.size() || depth != 0 || tokens[j].tok.text != ")" || open == 0) return;
    auto sym_is = [&](int64_t k, std::initializer_list<const char*> ss) {
        const Tok& t = tokens[k].tok;
        return t.tag == TokTag::Sym && std::any_of(ss.begin(), ss.end(), [&](const char* x) { return t.text == x; });
    };
    const Tok& after = tokens[j + 1].tok;
    // The neighbours on both sides must show that the group is a complete value. `f := (|x| x +
    // 1)` passes; `(|x| x + 1)(5)` doesn't, because without the parentheses the `(5)` would become
    // part of the literal's body.
    bool before_ok = sym_is(open - 1, {":=", "=", "(", ",", "["}) || (tokens[open - 1].tok.tag == TokTag::Kw &&
                                                                      tokens[open - 1].tok.text == "return");
    bool after_ok = after.tag == TokTag::Newline || after.tag == TokTag::Eof || sym_is(j + 1, {")", ",", "]"});
    if (!before_ok || !after_ok) return;
    ast::Pos close = tokens[j].pos;
    // Two deletions of one column leave the literal itself untouched: `f := (|x| x + 1)` becomes
    // `f := |x| x + 1`.
    attach("remove the parentheses", {fix::delete_(tokens[open].pos, ast::Pos{tokens[open].pos.line, tokens[open].pos.col + 1}),
                                      fix::delete_(close, ast::Pos{close.line, close.col + 1})});
}

// Foreign function literals are ruled out by looking ahead; then one value is parsed and the token
// after it decides: `,` makes a tuple, `in` is a mistake, and `)` closes a plain group.
OptExpr Parser::paren_group(ast::Pos pos) {
    i++;  // (
    int64_t vstart = i;
    if (at_sym("|") || at_sym("||")) {
        paren_closure(vstart - 1);
        return std::nullopt;
    }
    // JavaScript's and C#'s `() => x`, Java's `() -> x`: a literal of no parameters.
    if (at_sym(")") && (sym_at_is(1, "=>") || sym_at_is(1, "->"))) {
        // The arrow's text is kept for the message, which quotes whichever of `=>` and `->` was
        // written. The edit runs from the `(` to the arrow's end, so `() => x` becomes `|| x`.
        std::string arrow = tok_text(peek_at(1));
        if (auto end = tok_end(i + 1))
            error_fix(rules::code(Rule::gram_foreign_1), pos,
                      "ZYL writes a function literal of no parameters `|| x`, not `() " + arrow + " x`",
                      "the parameters go between bars, none here, and the body follows on the same line", "write `||`",
                      {fix::span(pos, *end, "||")});
        return std::nullopt;
    }
    // TypeScript's and C#'s `(a int, b: int) => a + b`: typed parameters
    // of an arrow function, between bars here.
    {
        // This scan moves its own index `k` and leaves the cursor alone, so a group that turns out
        // to be ordinary is parsed below from its first token.
        std::vector<std::string> params;
        int64_t k = i, n = (int64_t)tokens.size();
        bool ok = true;
        // One turn reads a name, an optional `:`, a type of one identifier and an optional `,`.
        // `(a int, b: int)` gives "a int" and "b int". In `(a + b)` or `(a, b)` no type follows
        // the first name, `ok` turns false and the group is no match.
        while (ok && k + 1 < n && tokens[size_t(k)].tok.tag == TokTag::Ident) {
            std::string p = tok_text(tokens[size_t(k)].tok);
            int64_t t = k + 1;
            if (t < n && tokens[size_t(t)].tok.tag == TokTag::Sym && tok_text(tokens[size_t(t)].tok) == ":") ++t;
            ok = t < n && tokens[size_t(t)].tok.tag == TokTag::Ident;
            if (!ok) break;
            params.push_back(p + " " + tok_text(tokens[size_t(t)].tok));
            k = t + 1;
            if (k < n && tokens[size_t(k)].tok.tag == TokTag::Sym && tok_text(tokens[size_t(k)].tok) == ",") ++k;
            else break;
        }
        // Names with types are not enough: the `)` and an arrow right after it must follow.
        // `params` is tested because the loop may not have run, which leaves `ok` true.
        bool closed = ok && !params.empty() && k + 1 < n && tokens[size_t(k)].tok.tag == TokTag::Sym &&
                      tok_text(tokens[size_t(k)].tok) == ")" && tokens[size_t(k + 1)].tok.tag == TokTag::Sym &&
                      (tok_text(tokens[size_t(k + 1)].tok) == "=>" || tok_text(tokens[size_t(k + 1)].tok) == "->");
        if (closed) {
            std::string bars = "|";
            // Joins the parameters in ZYL's form: "a int" and "b int" give `|a int, b int|`, which
            // replaces everything from the `(` to the arrow's end.
            for (size_t j = 0; j < params.size(); ++j) bars += (j ? ", " : "") + params[j];
            bars += "|";
            if (auto end = tok_end(k + 1))
                error_fix(rules::code(Rule::gram_foreign_1), pos,
                          "ZYL writes a function literal `" + bars + " ...`, not `(...) " +
                              tok_text(tokens[size_t(k + 1)].tok) + "`",
                          "the parameters go between bars, each `name Type`, and the body follows on the same line",
                          "write `" + bars + "`", {fix::span(pos, *end, bars)});
            return std::nullopt;
        }
    }
    // The first value is read in steps rather than by `expression()`, which lets an `if` stand
    // directly after the `(`. Later elements of a tuple go through `expression()`.
    OptExpr inner = at_kw("if") ? if_expr() : range();
    if (!inner) return std::nullopt;
    inner = else_expr(std::move(*inner));
    if (!inner) return std::nullopt;
    // Asked right after a value has been read, while the cursor is on the token that would betray
    // a foreign form. `vstart` marks where that value began.
    if (ternary_in_list(vstart) || struct_braces_in_list()) return std::nullopt;
    if (at_sym(",")) {
        auto items = item_pool.list();
        items->push_back(std::move(*inner));
        while (eat_sym(",")) {
            // Allows a comma before the `)`: `(a, b,)` is a pair. `(a,)` leaves the loop the same
            // way with one item and is refused below.
            if (at_sym(")")) break;
            int64_t mstart = i;
            auto more = expression();
            if (!more) return std::nullopt;
            if (ternary_in_list(mstart) || struct_braces_in_list()) return std::nullopt;
            items->push_back(std::move(*more));
        }
        if (!expect_sym(")", "`)` or `,` in the tuple", rules::code(Rule::type_tuple_2))) return std::nullopt;
        // The comma has already been seen, so a single item means `(a,)`; the group `(a)` never
        // enters this branch.
        if (items->size() < 2) {
            add_error(rules::code(Rule::type_tuple_2), pos, "a tuple has two or more elements",
                      "write the value alone, without `(` `,` `)`");
            return std::nullopt;
        }
        return Expr{Expr::TupleLit{items.take(), pos}};
    }
    if (at_kw("in")) {
        ast::Pos ip = here();
        // Asked before the membership report, because `foreach (x in xs)` also shows an `in` after
        // the first value and would be told to use `.contains`.
        if (foreach_header(vstart, ip)) return std::nullopt;
        // The operands change places: `(x in xs)` becomes `(xs.contains(x))`, the collection being
        // the receiver.
        error_fix(rules::code(Rule::gram_foreign_1), ip, "ZYL has no `in` operator for membership",
                  "write the test as a method on the collection: `xs.contains(x)`, `m.contains(key)`, `s.contains(sub)`",
                  "write `.contains`", {fix::operands_fix(ip, "in", "$r.contains($l)")});
        return std::nullopt;
    }
    if (!expect_sym(")", "`)`", rules::code(Rule::gram_syntax_1))) return std::nullopt;
    // The parentheses leave no node behind: `(a)` gives the same tree as `a`, with the position of
    // `a` and not of the `(`.
    return inner;
}

std::optional<ast::Ident> typed_key_param(const Expr& e) {
    // Gives the name and position of a function literal's single parameter, and nothing for
    // another kind of value or another number of parameters. `call_args` uses it for `by:` when
    // the parameter has a type, as in `by: |p Point| p.x`, which its look at three tokens misses.
    auto* c = std::get_if<Expr::Closure>(&e.v);
    if (!c || c->params.size() != 1) return std::nullopt;
    return ast::Ident{c->params[0].name, c->params[0].pos};
}

// Starts after the `(` and consumes the `)`; `f()` gives an empty list, not an empty result, which
// means failure. An argument is read in a fixed order: label, `mut` or `move`, value. A comma
// before the `)` is accepted, since the loop tests for `)` again after it.
std::optional<std::vector<ast::Arg>> Parser::call_args() {
    auto args = arg_pool.list();
    while (!at_sym(")")) {
        std::optional<ast::Ident> label;
        // `f(Vec::new)` is a path, not the label `Vec`.
        bool path = sym_at_is(2, ":") && adjacent(i + 1);
        if (sym_at_is(1, ":") && !path && (tag() == TokTag::Ident || kw_name_at(0))) {
            label = member_name("a field name", rules::code(Rule::type_struct_3));
            // The condition has already seen the `:` as the token after the label, so it is
            // stepped over without a test.
            i++;  // :
        }
        if (!label && go_func_in_args()) return std::nullopt;
        bool mutable_ = eat_kw("mut");
        // At most one of the two marks is taken. After `mut`, a following `move` is left for
        // `expression()` to deal with.
        bool moved = !mutable_ && eat_kw("move");
        std::optional<ast::Ident> param;
        // Has to be read before `expression()` consumes the literal. It sees exactly `|x|`, so in
        // `xs.map(|x| x + 1)` the argument also carries `x` and its position.
        if (at_sym("|") && tag_of(1) == TokTag::Ident && sym_at_is(2, "|"))
            param = ast::Ident{tok_text(peek_at(1)), tok_pos(i + 1)};
        if (at_sym("..") && (tag_of(1) == TokTag::Ident || kw_at_is(1, "self")) && !label) {
            add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL has no struct update `..base`",
                      "values are independent copies: `b := a`, then `b.y = 5` (declare `mut b := a` to change it)");
            return std::nullopt;
        }
        // Set after the label and the mark, so that the checks below see the value alone.
        int64_t vstart = i;
        auto value = expression();
        if (!value) return std::nullopt;
        if (ternary_in_list(vstart) || arrow_in_args(vstart) || struct_braces_in_list()) return std::nullopt;
        // C#'s `foreach (var x in xs)`: the element's type or `var` goes too.
        if (i == vstart + 1 && tag() == TokTag::Ident && tok_text(peek_at(1)) == "in" && tokens[vstart].tok.tag == TokTag::Ident) {
            // In `foreach (var x in xs)` the value was just `var` and the cursor is on `x`.
            // `foreach_header` needs it on `in`, hence the step forward, which is undone if this
            // is no loop after all.
            int64_t name = i;
            i++;
            if (foreach_header(vstart, here(), name)) return std::nullopt;
            i = name;
        }
        if (at_sym("@")) {
            ast::Pos at = here();
            add_error(rules::code(Rule::gram_foreign_1), at, "ZYL has no `@` operator",
                      "the matrix product is a method: `a.matmul(b)` (std.tensor.10)", "write `.matmul`");
            // `f(a @ b)` becomes `f(a.matmul(b))`; the edit takes both operands from around the
            // `@`.
            attach("write `.matmul`", {fix::operands_fix(at, "@", "$l.matmul($r)")});
            return std::nullopt;
        }
        // `print(x in xs)`: a membership test as another language writes it.
        if (tok_text(peek()) == "in" && foreach_header(vstart, here())) return std::nullopt;
        if (tok_text(peek()) == "in" || (tok_text(peek()) == "not" && tok_text(peek_at(1)) == "in")) {
            // `foreach` has been ruled out just above, so this is a membership test. `print(x not
            // in xs)` becomes `print(not xs.contains(x))`: the negation moves in front and the
            // operands change places.
            bool neg = tok_text(peek()) == "not";
            std::string op = neg ? "not in" : "in";
            diags.push_back(Diag{rules::code(Rule::gram_foreign_1), here(),
                                 "ZYL has no `" + op + "` operator for membership", true,
                                 neg ? "write the test as a method on the collection: `not xs.contains(x)`, "
                                       "`not m.contains(key)`, `not s.contains(sub)`"
                                     : "write the test as a method on the collection: `xs.contains(x)`, "
                                       "`m.contains(key)`, `s.contains(sub)`",
                                 neg ? "write `not` and `.contains`" : "write `.contains`",
                                 {fix::operands_fix(here(), op, neg ? "not $r.contains($l)" : "$r.contains($l)")}});
            return std::nullopt;
        }
        if (at_sym("=")) {
            ast::Pos at = here();
            add_error(rules::code(Rule::expr_call_1), at, "a named argument is written `name: value`, not `name=value`",
                      "write `f(dx: 1, dy: 2)`", "write `:`");
            // Only `name=value` becomes `name: value`; any other left side is no label.
            // The blanks around the `=` go too: `x = 1` becomes `x: 1`.
            if (value->kind() == ast::Expr::Kind::Name && !label) {
                ast::Pos from = at, to{at.line, at.col + 1};
                // `from` moves back to the end of the name, provided it is on the line of the `=`.
                // In `f(x = 1)` the name ends at column 4, the `=` is at 5 and the value at 7, so
                // columns 4 to 7 become ": " and the result is `f(x: 1)`.
                if (auto e = tok_end(i - 1); e && e->line == at.line) from = *e;
                // The index is held to the last token, since the `=` may be the last one itself.
                const Token& next = tokens[size_t(std::min<int64_t>(i + 1, (int64_t)tokens.size() - 1))];
                bool value_here =
                    next.pos.line == at.line && next.tok.tag != TokTag::Newline && next.tok.tag != TokTag::Eof;
                // When the value stands on a later line, `to` stays just after the `=` and a bare
                // `:` is written, so the edit doesn't swallow the line break.
                if (value_here) to = next.pos;
                attach("write `:`", {fix::span(from, to, value_here ? ": " : ":")});
            }
            return std::nullopt;
        }
        // The label is read here because the next line moves it into the argument. A parameter
        // found by the earlier look ahead is kept.
        if (label && !param && label->name == "by") param = typed_key_param(*value);
        args->emplace_back(std::move(label), mutable_, moved, std::move(*value), std::move(param));
        // Without a comma the list should be over. Whatever stands there instead of `)` is
        // examined below, from the most specific mistake to the general one.
        if (!eat_sym(",")) break;
    }
    // Rust's `f(vec![1, 2])`: the macro's own report, with its fix.
    if (at_sym("!") && i > 0 && tokens[i - 1].tok.tag == TokTag::Ident && touches(i) &&
        (sym_at_is(1, "(") || sym_at_is(1, "[")) && macro_call(i))
        return std::nullopt;
    // Catches a spec after a longer value, such as `f(a.b:.2)`. With a bare name, `f(x:.2)`, the
    // `x:` has been taken as a label and `primary_symbol` meets the `.`.
    if (at_sym(":") && spec_after(i)) {
        spec_error(rules::code(Rule::expr_call_1), here());
        return std::nullopt;
    }
    // The count shows afterwards whether `expect_sym` added a report. Without it the help below
    // could be written into an older report.
    size_t before = diags.size();
    if (!expect_sym(")", "`)` or `,` in the argument list", rules::code(Rule::expr_call_1))) {
        // An `else e` whose handler block follows on the next lines reads as
        // the fallback `e` with more of the call after it.
        if (diags.size() > before && diags.back().help.empty()) {
            auto end = tok_end(i - 1);
            // Three signs together: the last argument ended in an `else` fallback, its end is
            // known, and the next token is on a later line.
            bool block = !args->empty() && args->back().value.kind() == ast::Expr::Kind::OrElse && end &&
                         tok_pos(i).line > end->line;
            // Kotlin's trailing lambda inside an argument, `print(xs.filter { it > 0 })`.
            bool trailing = at_sym("{") && i >= 2 && tokens[i - 1].tok.tag == TokTag::Ident &&
                            text_is(tokens[i - 2].tok, TokTag::Sym, ".");
            // Kotlin's `mapOf("a" to 1)` and Python's `sum(x for x in xs)`.
            bool pair = tag() == TokTag::Ident && peek().text == "to";
            bool generator = at_kw("for");
            // The first case that holds gives the help, and the plain advice about `,` and `)` is
            // the fallback. A help text already present is not replaced, as the condition above
            // asks for an empty one.
            diags.back().help = block ? "a handler block can't go inside a call's parentheses: bind the value first, "
                                        "`v := f() else e` with the block below it, then pass `v`"
                                : trailing ? "a function literal goes inside its call's parentheses, its parameters between "
                                             "bars: `xs.filter(|x| x > 0)`"
                                : pair ? "`a to b` is Kotlin's pair: a pair is `(a, b)`, and a map is written with its "
                                         "entries in braces, `{\"a\": 1}`"
                                : generator ? "a generator is a comprehension in brackets: `[f(x) for x in xs]`, "
                                              "and its sum `[f(x) for x in xs].sum()`"
                                            : "separate the arguments with `,` and close the list with `)`";
        }
        return std::nullopt;
    }
    return args.take();
}

// Whether the bracket at `open` holds `key: value` entries: a `:` at its
// own depth after the first element, none of them a label of a call.
// The first symbol at depth 0 inside the brackets opened at `open` that
// `stop` accepts, or -1.
int64_t Parser::top_symbol(int64_t open, const std::function<bool(const std::string&, int64_t)>& stop) const {
    // A bracket that is never closed gives -1, so callers treat it as having no such symbol and
    // leave the missing bracket to the ordinary parse.
    auto close = matching(open);
    if (!close) return -1;
    int64_t depth = 0;
    for (int64_t k = open + 1; k < *close; ++k) {
        const Tok& t = tokens[size_t(k)].tok;
        if (t.tag != TokTag::Sym) continue;
        // Brackets only change the depth and are never offered to `stop`. In `[f(a: 1), b]` the
        // `:` is at depth 1 and skipped; the first symbol offered is the `,`.
        if (t.text == "(" || t.text == "[" || t.text == "{") ++depth;
        else if (t.text == ")" || t.text == "]" || t.text == "}") --depth;
        else if (depth == 0 && stop(t.text.str(), k)) return k;
    }
    return -1;
}

// The first of `,`, `?` and `:` outside nested brackets decides. `["a": 1, "b": 2]` meets `:` and
// holds pairs; `[a, b]` meets `,`, and `[c ? a : b]` meets `?`, so neither does.
bool Parser::items_are_pairs(int64_t open) const {
    int64_t k = top_symbol(open, [](const std::string& t, int64_t) { return t == "," || t == "?" || t == ":"; });
    if (k < 0 || tokens[size_t(k)].tok.text != ":") return false;
    // Rust's `Op::Deposit` is a path, not an entry.
    auto colon = [&](int64_t j) { return tokens[size_t(j)].tok.tag == TokTag::Sym && tokens[size_t(j)].tok.text == ":"; };
    // A path's `::` is two `:` tokens, so the neighbours on both sides are looked at. Both exist,
    // because `k` lies between the two brackets.
    if (colon(k + 1) || colon(k - 1)) return false;
    // A key must stand before the `:`. `[:]` therefore gives false here, and `list_literal` tests
    // for it separately.
    return k > open + 1;
}

// A `:` whose next token starts a format spec (`.2`, `>8`): `[x:.2 for x in xs]`
// meant the text of each value, not a map entry.
bool Parser::spec_after(int64_t colon) const {
    // The `:` may be the last token, so the bound is tested before the next one is read.
    if (size_t(colon + 1) >= tokens.size()) return false;
    const Tok& t = tokens[size_t(colon + 1)].tok;
    if (t.tag == TokTag::Sym) return t.text == "." || t.text == ">" || t.text == "<" || t.text == "^";
    // Covers a `.2` that arrives as one number token; the line above covers a `.` that is a symbol
    // of its own.
    return t.tag == TokTag::Float && t.text.str().starts_with(".");
}

// The depth-0 `:` of the list opened at `open` that a format spec follows, or -1.
int64_t Parser::spec_colon(int64_t open) const {
    // A `:` without a spec after it doesn't end the search: in `["a": 1, x:.2]` the first one is
    // passed over and the second found.
    return top_symbol(open, [&](const std::string& t, int64_t k) { return t == ":" && spec_after(k); });
}

// Only reports; the cursor stays put. The rule and the position come from the caller, since the
// same mistake is met in arguments, in lists and at an operand.
void Parser::spec_error(const std::string& rule, ast::Pos at) {
    add_error(rule, at, "a format spec belongs in a text's hole",
              "format the value as text: `\"{x:.2}\"`; a list's values are `[\"{x:.2}\" for x in xs]`");
}

OptExpr Parser::spec_in_list(int64_t colon, int64_t open) {
    spec_error(rules::code(Rule::type_coll_2), tok_pos(colon));
    // Moves past the `]`, so that what follows is not read from the middle of the broken list.
    // When the list has no closing bracket the cursor stays where it is.
    if (auto close = matching(open)) i = *close + 1;
    return std::nullopt;
}

OptExpr Parser::list_literal(ast::Pos pos) {
    // Kept because the checks below need the index of the `[` after the cursor has moved on.
    int64_t open = i;
    i++;  // [
    // `[any Shape: a, b]` meant a list of trait values, not a map keyed by a type.
    if (at_kw("any") && tag_of(1) == TokTag::Ident && sym_at_is(2, ":")) {
        if (auto close = matching(open)) {
            const std::string& t = tok_text(peek_at(1));
            add_error(rules::code(Rule::type_coll_2), pos, "a list doesn't name its element type inside the brackets",
                      "a list of `any " + t + "` values starts as `List[any " + t + "]()` and grows with `push`; "
                      "an argument or field of type `List[any " + t + "]` takes `[a, b]` as it is");
            i = *close + 1;
            return std::nullopt;
        }
    }
    // Must come before the test for pairs: `[x:.2 for x in xs]` also has a `:` after its first
    // element and would be reported as a map.
    if (int64_t c = spec_colon(open); c >= 0) return spec_in_list(c, open);
    // Swift's `["a": 1]` and `[:]`: a map, written in braces.
    if (at_sym(":") || (items_are_pairs(open))) {
        auto close = matching(open);
        // `[:]` is exactly three tokens, so its `]` lies two after the `[`. A `:` followed by
        // anything else is no empty map; it skips this report and fails as an element below.
        bool empty = at_sym(":") && close && *close == open + 2;
        if (close && (!at_sym(":") || empty)) {
            // An empty map is replaced whole by `{}`. Otherwise just the two brackets are
            // exchanged, one column each, and the entries stay as written: `["a": 1]` becomes
            // `{"a": 1}`.
            error_fix(rules::code(Rule::type_coll_2), pos, "a map is written in braces: `{\"a\": 1}`",
                      "write the entries in `{...}`; an empty map is `{}` where its type is known, or `Map[K, V]()`",
                      empty ? "write `{}`" : "write the map in braces",
                      empty ? Edits{fix::span(pos, *tok_end(*close), "{}")}
                            : Edits{fix::span(pos, ast::Pos{pos.line, pos.col + 1}, "{"),
                                    fix::span(tok_pos(*close), ast::Pos{tok_pos(*close).line, tok_pos(*close).col + 1}, "}")});
            i = *close + 1;
            return std::nullopt;
        }
    }
    auto items = item_pool.list();
    while (!at_sym("]")) {
        int64_t vstart = i;
        auto e = expression();
        if (!e) return std::nullopt;
        if (ternary_in_list(vstart) || struct_braces_in_list()) return std::nullopt;
        items->push_back(std::move(*e));
        // A `for` is looked for after the first element only. In `[a, b for x in xs]` it is left
        // standing and the closing `]` is reported as missing.
        if (items->size() == 1 && at_comp_for()) {
            auto clauses = comp_clauses();
            if (!clauses) return std::nullopt;
            if (!expect_sym("]", "`]` after the comprehension", rules::code(Rule::expr_comp_1))) return std::nullopt;
            // The element is moved out of the working list into the node. The empty third field is
            // the place where a map's comprehension keeps its value.
            return Expr{Expr::Comp{ast::CompKind::ListComp, Box<Expr>(std::move((*items)[0])), std::nullopt,
                                   std::move(*clauses), pos}};
        }
        if (!eat_sym(",")) break;
    }
    // Reached when the bracket is never closed: `spec_colon` then gives -1 at the top, and `[x:.2`
    // is recognised only once its first value has been read.
    if (at_sym(":") && spec_after(i)) return spec_in_list(i, open);
    if (!expect_sym("]", "`]` or `,` in the list", rules::code(Rule::type_coll_2))) return std::nullopt;
    return Expr{Expr::ListLit{items.take(), pos}};
}

// Maps and sets share the braces, so one expression is parsed before the kind is known: `:` after
// it makes a map, `for` a set comprehension, and anything else a set, `{a}` included.
OptExpr Parser::brace_literal(ast::Pos pos) {
    i++;  // {
    // Empty braces are always a map; the set branch at the end is never reached without a first
    // element.
    if (eat_sym("}")) return Expr{Expr::MapLit{{}, pos}};
    auto first = expression();
    if (!first) return std::nullopt;
    if (eat_sym(":")) {
        auto value = expression();
        if (!value || struct_braces_in_list()) return std::nullopt;
        // As in a list, the `for` counts only after the first entry: `{k: v for k, v in m}`.
        if (at_comp_for()) {
            auto clauses = comp_clauses();
            if (!clauses) return std::nullopt;
            if (!expect_sym("}", "`}` after the comprehension", rules::code(Rule::expr_comp_1))) return std::nullopt;
            return Expr{Expr::Comp{ast::CompKind::MapComp, Box<Expr>(std::move(*first)), Box<Expr>(std::move(*value)),
                                   std::move(*clauses), pos}};
        }
        std::vector<ast::MapEntry> entries;
        entries.push_back(ast::MapEntry{std::move(*first), std::move(*value)});
        while (eat_sym(",")) {
            if (at_sym("}")) break;
            auto k = expression();
            if (!k) return std::nullopt;
            // The first entry has settled that this is a map, so a later one without `:`, as in
            // `{"a": 1, "b"}`, is a mistake and not the start of a set.
            if (!eat_sym(":")) {
                unexpected("`:` after the key", rules::code(Rule::type_coll_2));
                return std::nullopt;
            }
            auto v = expression();
            if (!v || struct_braces_in_list()) return std::nullopt;
            entries.push_back(ast::MapEntry{std::move(*k), std::move(*v)});
        }
        if (!expect_sym("}", "`}` or `,` in the map", rules::code(Rule::type_coll_2))) return std::nullopt;
        // The node keeps this vector as long as it lives, and growing by `push_back` may have left
        // unused room in it.
        entries.shrink_to_fit();
        return Expr{Expr::MapLit{std::move(entries), pos}};
    }
    if (at_comp_for()) {
        auto clauses = comp_clauses();
        if (!clauses) return std::nullopt;
        if (!expect_sym("}", "`}` after the comprehension", rules::code(Rule::expr_comp_1))) return std::nullopt;
        return Expr{Expr::Comp{ast::CompKind::SetComp, Box<Expr>(std::move(*first)), std::nullopt, std::move(*clauses),
                               pos}};
    }
    // From here on it is a set. A `:` after a later element, as in `{1, 2: 3}`, ends the loop and
    // is reported at the closing brace.
    auto items = item_pool.list();
    items->push_back(std::move(*first));
    while (eat_sym(",")) {
        if (at_sym("}")) break;
        auto e = expression();
        if (!e || struct_braces_in_list()) return std::nullopt;
        items->push_back(std::move(*e));
    }
    if (!expect_sym("}", "`}` or `,` in the set", rules::code(Rule::type_coll_2))) return std::nullopt;
    return Expr{Expr::SetLit{items.take(), pos}};
}

}  // namespace zyl::syntax
