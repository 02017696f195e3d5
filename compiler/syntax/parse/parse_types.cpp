// Types as written: named, optional, fallible, `any`, `ref`, pointers,
// tuples and function types, and bracketed type arguments.
#include <algorithm>

#include "syntax/parse/parser.hpp"
#include "syntax/recover/habits.hpp"
#include "ast/tables.hpp"
#include "syntax/tables.hpp"

namespace zyl::syntax {

namespace {

// Reads one type at the cursor `i` and returns it as an `ast::TypeRef`, in layers that each bind
// tighter than the one before. `type_ref` takes a leading `!`, `any` and the error part after a
// result, `optional_type` takes the trailing `?`s, and `named_type` reads the core and calls back
// into the outer layers for tuple elements, parameters and type arguments. The layers share the
// cursor, the diagnostics and `type_nest`, which bounds how deep the recursion goes and must be
// back at its old value when a reader returns. An empty result means the problem is already
// reported, so callers pass it on without a second report. Some spellings from other languages are
// reported and still yield a type, so that parsing can go on.
ast::TypeRef make(ast::TypeShape::Named n, ast::Pos p) { return ast::TypeRef{ast::TypeShape{std::move(n)}, p}; }

template <class S>
ast::TypeRef make_shape(S s, ast::Pos p) {
    return ast::TypeRef{ast::TypeShape{std::move(s)}, p};
}

}  // namespace

// Tests the count and reports, but does not change it: the caller adds its own level after a false
// answer and takes it off again. The test comes before the increment, so exactly
// `TYPE_DEPTH_LIMIT` levels are accepted and the next one is refused.
bool Parser::type_too_deep() {
    if (type_nest < TYPE_DEPTH_LIMIT) return false;
    add_error(rules::code(Rule::gram_syntax_1), here(),
              "this type is nested more than " + std::to_string(TYPE_DEPTH_LIMIT) + " levels deep",
              "name an inner part of the type with a struct of its own");
    return true;
}

// `expected` and `rule` are only for reports: they travel down to the reader that finds no type at
// the cursor. The forms with a leading mark of their own are tried first, because the general path
// at the end would take none of them.
std::optional<ast::TypeRef> Parser::type_ref(std::string_view expected, const std::string& rule) {
    ast::Pos start = here();
    if (at_sym("&")) {
        bool changes = kw_at_is(1, "mut");
        // The deletion runs up to the start of the token after the mark, so spaces between go with
        // it: `&mut T` and `& T` both become `T`.
        ast::Pos end = changes ? tok_pos(i + 2) : tok_pos(i + 1);
        // Without its `mut` a `&mut T` parameter could no longer change: that
        // removal is only offered (the parameter wants `mut x T`).
        error_fix(rules::code(Rule::gram_foreign_1), start, "ZYL has no references: `&T` is just `T`",
                  "values are passed by value and a parameter that changes is marked `mut` at the call site "
                  "(own.val.2); write the type without `&`: `s str`; shared mutation goes through `ref T` "
                  "(own.ref.1)",
                  changes ? "remove the `&mut`" : "remove the `&`", {fix::delete_(start, end)});
        return std::nullopt;
    }
    // A leading `!` has no success type before it, and what follows decides the shape. `! A | B`
    // gives no `ok` and the errors A and B; `! A` puts A into `ok` and leaves `errors` empty; a
    // `!` with no type after it leaves both empty. Code that reads a `Fallible` has to expect all
    // three.
    if (eat_sym("!")) {
        std::optional<ast::TypeRef> t;
        if (tag() == TokTag::Ident) {
            t = optional_type(expected, rule);
            if (!t) return std::nullopt;
        } else if (at_kw("any")) {
            t = type_ref(expected, rule);
            if (!t) return std::nullopt;
        }
        // Only a bar shows that the type already read was the first error and not a value, so it
        // moves from its place as `t` to the head of the list here.
        if (t && at_sym("|")) {
            std::vector<ast::TypeRef> errors{*t};
            while (eat_sym("|")) {
                auto e = named_type("an error type after `|`", rules::code(Rule::err_type_5));
                if (!e) return std::nullopt;
                errors.push_back(std::move(*e));
            }
            return make_shape(ast::TypeShape::Fallible{std::nullopt, std::move(errors)}, start);
        }
        ast::TypeShape::Fallible f;
        if (t) f.ok = Box<ast::TypeRef>(std::move(*t));
        return make_shape(std::move(f), start);
    }
    if (eat_kw("any")) {
        auto name = dotted_name("a trait after `any`", rules::code(Rule::trait_any_1));
        if (!name) return std::nullopt;
        // The `?` is noted but not consumed, so the cursor still stands on it when the type is
        // returned.
        if (at_sym("?")) any_question = here();
        return make_shape(ast::TypeShape::AnyTrait{name->name}, start);
    }
    // Swift's `[T]` and `[K: V]`: a list and a map.
    if (at_sym("[") && !sym_at_is(1, "]")) {
        // `fn f(List[int])`: `List` was taken for the name, and the bracket
        // glued to it starts no list type; adding `List` would only give
        // `ListList[int]`, and again on the next check.
        if (i > 0 && tokens[i - 1].tok.tag == TokTag::Ident && tok_end(i - 1) == std::optional<ast::Pos>(start)) {
            std::string ty = std::string(tokens[i - 1].tok.text) + "[...]";
            add_error(rule, tok_pos(i - 1), "`" + ty + "` is a type where a name was wanted",
                      "a name comes first, then its type: `items " + ty + "`");
            return std::nullopt;
        }
        // The inner types are read in full before anything is reported. A failure inside them, or
        // a missing `]`, therefore gives its own single report and not this one as well.
        i++;
        auto elem = type_ref(expected, rule);
        if (!elem) return std::nullopt;
        std::optional<ast::TypeRef> value;
        // Taken before the colon is eaten, since the edit below needs its place: `[str: int]`
        // becomes `Map[str, int]` by inserting `Map` before the bracket and putting `,` over the
        // colon.
        ast::Pos colon = here();
        if (eat_sym(":")) {
            value = type_ref(expected, rule);
            if (!value) return std::nullopt;
        }
        if (!expect_sym("]", "`]` after the type", rule)) return std::nullopt;
        Edits edits{fix::insert(start, value ? "Map" : "List")};
        if (value) edits.push_back(fix::span(colon, ast::Pos{colon.line, colon.col + 1}, ","));
        error_fix(rules::code(Rule::gram_foreign_1), start,
                  value ? "a map type is written `Map[K, V]`, not `[K: V]`" : "a list type is written `List[T]`, not `[T]`",
                  value ? "write `Map[K, V]`" : "write `List[T]`", value ? "write `Map[K, V]`" : "write `List[T]`", edits);
        std::vector<ast::TypeRef> args{std::move(*elem)};
        if (value) args.push_back(std::move(*value));
        // The type is built as the fix would spell it and returned despite the report, so the rest
        // of the declaration is still parsed.
        return make_shape(ast::TypeShape::Named{value ? "Map" : "List", std::move(args)}, start);
    }
    // Most types end here: every return below hands on the one local.
    return [&]() {
        // Java's `int f() throws E` and a `void` one's `throws E`: the error
        // part after `!`.
        auto throws = [&]() {
            // `throws` is an ordinary identifier to the lexer, so it counts as the foreign keyword
            // only when another identifier follows it. A false answer leaves the cursor where it
            // was.
            if (tag() != TokTag::Ident || peek().text != "throws" || tag_of(1) != TokTag::Ident) return false;
            // The one-word replacement is offered only if a single error type ends the line. With
            // more after it, as in `throws A, B`, swapping the word alone would not give a valid
            // list, so the help explains the `|` instead.
            bool alone = tag_of(2) == TokTag::Newline || tag_of(2) == TokTag::Eof;
            std::string help = "write the result, then `!` and the error type: `fn parse(s str) int ! BadInput`, or "
                               "`fn save() ! IoError` with no value";
            if (alone)
                error_fix(rules::code(Rule::gram_foreign_1), here(), "ZYL has no `throws`; a function that can fail says so with `!`",
                          help, "write `!`", {fix::replace(here(), "throws", "!")});
            else
                add_error(rules::code(Rule::gram_foreign_1), here(),
                          "ZYL has no `throws`; a function that can fail says so with `!`",
                          help + "; several error types are joined by `|`: `! A | B`");
            // Steps over the word just as `eat_sym` would over `!`, so both spellings leave the
            // cursor on the first error type for `error_types`.
            i++;
            return true;
        };
        if (throws()) {
            auto errors = error_types(rules::code(Rule::err_type_1));
            if (!errors) return std::optional<ast::TypeRef>();
            return std::optional(make_shape(ast::TypeShape::Fallible{std::nullopt, std::move(*errors)}, start));
        }
        auto ok = optional_type(expected, rule);
        // The order matters: `throws` reports and moves the cursor, so it may run only once a
        // result type has been read. With neither `throws` nor `!` the type is returned as it is;
        // `int ! A | B` goes on to become a `Fallible` with `ok` int and two errors.
        if (!ok || (!throws() && !eat_sym("!"))) return ok;
        auto errors = error_types(rules::code(Rule::err_type_1));
        if (!errors) {
            ok.reset();
            return ok;
        }
        ok = make_shape(ast::TypeShape::Fallible{Box<ast::TypeRef>(std::move(*ok)), std::move(*errors)}, start);
        return ok;
    }();
}

// Expects the cursor just past the `!` or `throws`. A returned list holds at least one type. Each
// entry is read by `named_type`, so a `?` after an error type is not taken here.
std::optional<std::vector<ast::TypeRef>> Parser::error_types(const std::string& first_rule) {
    std::vector<ast::TypeRef> errors;
    // Has to be read before `named_type`, which may move the cursor. It tells a `!` with nothing
    // after it on the line from one followed by something that is no type.
    bool bare = peek().tag == TokTag::Newline || peek().tag == TokTag::Eof;
    auto first = named_type("an error type after `!`", first_rule);
    if (!first) {
        // Rust's and Swift's habit of a bare `!`: the error type is named here.
        if (bare && !diags.empty() && diags.back().help.empty())
            diags.back().help = "name what the function can fail with: `fn f(t str) int ! BadInput`, with "
                                "`error struct BadInput` (or an `error enum`) declared";
        return std::nullopt;
    }
    errors.push_back(std::move(*first));
    while (eat_sym("|")) {
        auto e = named_type("an error type after `|`", rules::code(Rule::err_type_5));
        if (!e) return std::nullopt;
        errors.push_back(std::move(*e));
    }
    return errors;
}

std::optional<ast::TypeRef> Parser::optional_type(std::string_view expected, const std::string& rule) {
    // Every return hands on the one local, built in the caller's place.
    auto t = named_type(expected, rule);
    // An empty result has been reported by `named_type`, and the loop below dereferences `t`.
    if (!t) return t;
    // Each `?` wraps the type once more, so it counts as a level of nesting.
    int64_t saved = type_nest;
    while (eat_sym("?")) {
        if (type_too_deep()) {
            type_nest = saved;
            t.reset();
            return t;
        }
        type_nest++;
        // Copied out before `t` is moved from. The optional takes the position of the type it
        // wraps, not that of the `?`.
        ast::Pos p = t->pos;
        t = make_shape(ast::TypeShape::Optional{Box<ast::TypeRef>(std::move(*t))}, p);
    }
    type_nest = saved;
    return t;
}

namespace {

// Reads the parenthesised list of a tuple or function type after its "(".
bool type_list(Parser& p, std::vector<ast::TypeRef>& out, std::string_view what, const std::string& rule) {
    // Stops at `)` without eating it, which is left to the caller's `expect_sym`. An empty list
    // and a trailing comma, `(A, B,)`, are both accepted. A missing comma also ends the loop with
    // true, and the caller then reports the token that stands where `)` should be.
    while (!p.at_sym(")")) {
        auto t = p.type_ref(what, rule);
        if (!t) return false;
        out.push_back(std::move(*t));
        if (!p.eat_sym(",")) break;
    }
    return true;
}

}  // namespace

// Reads a type without its `?` or error part. Each call holds one level of `type_nest` while it
// runs: in `List[List[int]]` the count stands at 3 while `int` is read.
std::optional<ast::TypeRef> Parser::named_type(std::string_view expected, const std::string& rule) {
    if (type_too_deep()) return std::nullopt;
    type_nest++;
    // Takes the level off on every return below, including the many failing ones. It is created
    // right after the increment, and the refusal above returns before either, so the count stays
    // balanced.
    struct Leave {
        int64_t& n;
        ~Leave() { n--; }
    } leave{type_nest};
    ast::Pos start = here();
    if (at_go_chan_type()) return go_chan_type();
    if (at_kw("error")) {
        // Go's `(T, error)` and `error` results.
        bool paired = i >= 1 && sym_at_is(1, ")") && tokens[i - 1].tok.tag == TokTag::Sym && tokens[i - 1].tok.text == ",";
        bool alone = i >= 1 && tokens[i - 1].tok.tag == TokTag::Sym && tokens[i - 1].tok.text == ")";
        std::string go = "a failing function's result is `T ! Fail` (`! Fail` with no value): return the value alone "
                         "(`return a / b`, not `return a / b, nil`), fail with `return Fail(msg: \"...\")`, and "
                         "the caller takes the value with `q := f(x) else err` and handles `err` in the block below, "
                         "or passes it on with `f(x)?`";
        add_error(rules::code(Rule::err_type_1), start, "`error` is not a type in ZYL",
                  paired || alone ? go
                                  : "a function that can fail ends its signature with `! MyError`, where `MyError` is "
                                    "declared with `error enum`: `fn f(n int) int ! MyError`; the success value is "
                                    "returned as it is");
        return std::nullopt;
    }
    if (at_kw("none")) {
        // Python's `None` as a type: the same as Rust's `()` below.
        bool group = i >= 2 && sym_at_is(1, "]") && tok_text(tokens[i - 1].tok) == "[" &&
                     tokens[i - 2].tok.text == "TaskGroup";
        add_error(rules::code(Rule::type_tuple_1), start, "`none` is a value, not a type: nothing is written for no value",
                  "a function that returns nothing has no result type, and a group of tasks that return nothing "
                  "is `TaskGroup()`",
                  group ? "write `TaskGroup()`" : "");
        if (group) {
            ast::Pos end = tokens[i + 1].pos;
            end.col += 1;
            attach("write `TaskGroup()`", {fix::delete_(tokens[i - 1].pos, end)});
        }
        return std::nullopt;
    }
    if (tag() == TokTag::Ident && peek().text == "Result" && sym_at_is(1, "[")) {
        // Without edits nothing is reported here, and `Result` goes on to be read as an ordinary
        // name with arguments.
        if (auto edits = result_type_edits()) {
            error_fix(rules::code(Rule::err_type_1), start, "a result type is written `T ! E`, not `Result[T, E]`",
                      "write `int ! MyError`: the success type, then `!`, then the error type declared with "
                      "`error enum` (err.type.1)",
                      "write `T ! E`", std::move(*edits));
            return std::nullopt;
        }
    }
    // The inner type is read without its `?`, which stays for the `optional_type` around this
    // call: `ref int?` is an optional ref, not a ref to an optional. The pointer case below works
    // the same way.
    if (eat_kw("ref")) {
        auto inner = named_type("a type after `ref`", rules::code(Rule::own_ref_1));
        if (!inner) return std::nullopt;
        return make_shape(ast::TypeShape::RefTo{Box<ast::TypeRef>(std::move(*inner))}, start);
    }
    if (eat_sym("*")) {
        auto inner = named_type("a type after `*`", rules::code(Rule::unsafe_ptr_1));
        if (!inner) return std::nullopt;
        return make_shape(ast::TypeShape::PtrTo{Box<ast::TypeRef>(std::move(*inner))}, start);
    }
    if (eat_sym("(")) {
        std::vector<ast::TypeRef> elems;
        if (!type_list(*this, elems, "an element type", rules::code(Rule::type_tuple_1))) return std::nullopt;
        if (!expect_sym(")", "`)` or `,` in the tuple type", rules::code(Rule::type_tuple_1))) return std::nullopt;
        if (elems.empty()) {
            // Rust's unit `()`: nothing to write. `TaskGroup[()]` is the group
            // of tasks that return nothing, `TaskGroup()`.
            int64_t open = i - 2;
            bool group = open >= 2 && at_sym("]") && tok_text(tokens[open - 1].tok) == "[" &&
                         tokens[open - 2].tok.text == "TaskGroup";
            add_error(rules::code(Rule::type_tuple_1), start, "`()` is no type: nothing is written for no value",
                      "a function that returns nothing has no result type, and a group of tasks that return nothing "
                      "is `TaskGroup()`",
                      group ? "write `TaskGroup()`" : "");
            if (group) attach("write `TaskGroup()`", {fix::delete_(tokens[open - 1].pos, after_on_line(1))});
            return std::nullopt;
        }
        // `(fn(int) int)?`, an optional function: without the parentheses
        // the `?` would go with the function's result.
        if (elems.size() == 1 && at_sym("?") && std::holds_alternative<ast::TypeShape::FnType>(elems[0].shape.v))
            return std::move(elems[0]);
        // The empty list has returned above, so this is a single type in parentheses, such as
        // `(int)`.
        if (elems.size() < 2) {
            add_error(rules::code(Rule::type_tuple_1), start, "a tuple type has two or more elements",
                      "write the element type alone, or `(A, B)`");
            return std::nullopt;
        }
        return make_shape(ast::TypeShape::TupleType{std::move(elems)}, start);
    }
    if (eat_kw("fn")) {
        if (!expect_sym("(", "`(` after `fn` in a type", rules::code(Rule::type_fn_1))) return std::nullopt;
        std::vector<ast::TypeRef> params;
        if (!type_list(*this, params, "a parameter type", rules::code(Rule::type_fn_1))) return std::nullopt;
        if (!expect_sym(")", "`)` or `,` in the function type", rules::code(Rule::type_fn_1))) return std::nullopt;
        if (at_sym("->")) {
            error_fix(rules::code(Rule::gram_fn_2), here(),
                      "there is no `->` in a function type; the result type follows `)` directly",
                      "write `fn(int) int`", "remove the `->`", {fix::delete_(here(), after_on_line(2))});
            return std::nullopt;
        }
        // Stays empty when the next token starts none of the result forms below; the function type
        // then has no result and the token is left for the caller.
        std::optional<ast::TypeRef> ret;
        if (at_kw("any")) {
            ast::Pos ap = here();
            i++;
            auto name = dotted_name("a trait after `any`", rules::code(Rule::trait_any_1));
            if (!name) return std::nullopt;
            ret = make_shape(ast::TypeShape::AnyTrait{name->name}, ap);
        } else if (tag() == TokTag::Ident || at_sym("(") || at_kw("ref")) {
            // `optional_type` rather than `type_ref`, which would take the `!` as well: the error
            // part is read below, where a missing error type is reported under the rule for
            // function types.
            ret = optional_type("the result type", rules::code(Rule::type_fn_1));
            if (!ret) return std::nullopt;
        }
        if (at_sym("!")) {
            // The `Fallible` is placed at the `!`, even when a result type stands before it.
            // `fn(int) int ! E` ends as a function type whose `ret` is a `Fallible` with `ok` int
            // and the error E.
            ast::Pos bang = here();
            i++;
            auto errs = error_types(rules::code(Rule::type_fn_6));
            if (!errs) return std::nullopt;
            std::vector<ast::TypeRef> errors = std::move(*errs);
            ast::TypeShape::Fallible f;
            if (ret) f.ok = Box<ast::TypeRef>(std::move(*ret));
            f.errors = std::move(errors);
            ret = make_shape(std::move(f), bang);
        }
        ast::TypeShape::FnType ft{std::move(params), std::nullopt};
        if (ret) ft.ret = Box<ast::TypeRef>(std::move(*ret));
        return make_shape(std::move(ft), start);
    }
    // Rust's closure type `|int| K`: no type starts with a bar, and a
    // function's type is `fn(int) K`.
    if (at_sym("|") || at_sym("||")) {
        ast::Pos bar = here();
        Edits edits;
        if (at_sym("||")) {
            // `||` is one token, an empty parameter list, and is replaced whole. For `|int| K` the
            // two bars become `fn(` and `)`, giving `fn(int) K`.
            edits.push_back(fix::span(bar, {bar.line, bar.col + 2}, "fn()"));
        } else {
            // The closing bar is looked for on the same line only. When there is none, `edits`
            // stays empty and the report below goes out without a fix.
            for (int64_t k = i + 1; k < (int64_t)tokens.size() && tokens[k].pos.line == bar.line; ++k) {
                if (tokens[k].tok.tag != TokTag::Sym || tokens[k].tok.text != "|") continue;
                ast::Pos end = tokens[k].pos;
                edits = {fix::span(bar, {bar.line, bar.col + 1}, "fn("), fix::span(end, {end.line, end.col + 1}, ")")};
                break;
            }
        }
        std::string msg = "a function's type is written `fn(int) int`, not with bars";
        std::string help = "write `fn(`, the parameter types, `)` and the result type";
        if (edits.empty())
            add_error(rules::code(Rule::type_fn_1), bar, msg, help);
        else
            error_fix(rules::code(Rule::type_fn_1), bar, msg, help, "write `fn(...)`", edits);
        return std::nullopt;
    }
    // Kept because `dotted_name` moves the cursor past the name, and the fix for angle brackets
    // may have to replace the type from its first token.
    int64_t name_k = i;
    auto name = dotted_name(expected, rule);
    if (!name) return std::nullopt;
    if (at_sym("<")) {
        add_error(rules::code(Rule::gram_generic_1), here(), "type arguments are written in square brackets",
                  "write `" + name->name + "[...]`");
        // `Vec<Vec<i32>>`: each angle bracket becomes a square one, when
        // only names, commas and `?` stand between them on the line.
        Edits edits;
        // The error is already reported; this scan only decides whether a fix goes with it.
        // `Vec<Vec<i32>>` counts 1, 2, then 0 at the `>>`, and the edits give `Vec[Vec[i32]]`. If
        // the line ends before the count is back at 0, no fix is attached.
        int64_t depth = 0, line = here().line, n = (int64_t)tokens.size();
        for (int64_t k = i; k < n && tokens[k].pos.line == line; ++k) {
            const Tok& t = tokens[k].tok;
            std::string w = tok_text(t);
            ast::Pos at = tokens[k].pos;
            if (t.tag == TokTag::Sym && (w == "<" || w == ">" || w == ">>")) {
                depth += w == "<" ? 1 : w == ">" ? -1 : -2;
                // A `>>` that closes more than was opened, as in `Vec<i32>>`, belongs partly to
                // something outside this type, so no fix is offered.
                if (depth < 0) break;
                std::string to = w == "<" ? "[" : w == ">" ? "]" : "]]";
                edits.push_back(fix::span(at, {at.line, at.col + int64_t(w.size())}, to));
                if (depth == 0) {
                    // Rust's `Vec<(String, i32)>` is written whole as it is here.
                    std::string whole = rust_type_text(tokens, name_k, k + 1);
                    // A whole rewritten type replaces the separate bracket edits instead of
                    // joining them, since its span covers theirs.
                    if (!whole.empty())
                        edits = {fix::span(tokens[name_k].pos, {at.line, at.col + int64_t(w.size())}, whole)};
                    attach(whole.empty() ? "write square brackets" : "write `" + whole + "`", std::move(edits));
                    break;
                }
            } else if (!(t.tag == TokTag::Ident ||
                         (t.tag == TokTag::Sym && (w == "," || w == "?" || w == "." || w == "(" || w == ")")))) {
                break;
            }
        }
        return std::nullopt;
    }
    // A named type is built in the caller's place: every return below hands
    // on the one local.
    return [&]() {
        std::optional<ast::TypeRef> out(std::in_place);
        out->pos = name->pos;
        // Relies on a default-built `TypeRef` holding the `Named` shape; with another default,
        // `std::get` would throw here and in the loop below.
        auto& n = std::get<ast::TypeShape::Named>(out->shape.v);
        n.name = std::move(name->name);
        // TypeScript's, Java's and C#'s `number[]`: a list of them, the
        // element's name left for the check to spell in this language.
        if (at_sym("[") && sym_at_is(1, "]")) {
            ast::Pos open = here();
            std::string written = n.name;
            // Each `[]` wraps what has been read so far: `int[][]` becomes `List[int]`, then
            // `List[List[int]]`, in the tree and in `written` alike.
            while (at_sym("[") && sym_at_is(1, "]")) {
                i += 2;
                written = "List[" + written + "]";
                ast::TypeRef elem = std::move(*out);
                // Replaces the object that `n` refers to, so `n` is not used again on this path,
                // which returns before the argument reader below.
                out.emplace();
                out->pos = elem.pos;
                auto& list = std::get<ast::TypeShape::Named>(out->shape.v);
                list.name = "List";
                list.args.push_back(std::move(elem));
            }
            error_fix(rules::code(Rule::gram_foreign_1), open, "a list type is written `List[T]`, not `T[]`",
                      "write `" + written + "`", "write `" + written + "`",
                      {fix::span(out->pos, tok_end(i - 1).value_or(tok_pos(i - 1)), written)});
            // As with `[T]`, the list type is returned after the report and the parse continues.
            return out;
        }
        if (eat_sym("[")) {
            while (true) {
                auto a = type_arg(rules::code(Rule::gram_generic_1));
                if (!a) {
                    out.reset();
                    return out;
                }
                n.args.push_back(std::move(*a));
                if (eat_sym(",")) {
                    // A comma before the closing bracket is allowed: `Map[K, V,]` has two
                    // arguments. An empty `[]` does not get here, as the branch above has taken
                    // it.
                    if (at_sym("]")) break;
                    continue;
                }
                break;
            }
            if (!expect_sym("]", "`]` after the type arguments", rules::code(Rule::gram_generic_1))) {
                out.reset();
                return out;
            }
            // Drops the spare room left by `push_back`, which the tree would otherwise hold for as
            // long as it lives.
            n.args.shrink_to_fit();
        }
        return out;
    }();
}

std::optional<std::vector<ast::TypeRef>> Parser::type_args() {
    // Skipped without a test, so the caller must have the cursor on the `[`. Unlike the arguments
    // in `named_type`, an empty `[]` is accepted here and gives an empty list.
    i++;  // [
    std::vector<ast::TypeRef> out;
    while (!sym_at_is(0, "]")) {
        auto a = type_arg(rules::code(Rule::gen_infer_2));
        if (!a) return std::nullopt;
        out.push_back(std::move(*a));
        if (!eat_sym(",")) break;
    }
    if (!expect_sym("]", "`]` or `,` in the type arguments", rules::code(Rule::gen_infer_2))) return std::nullopt;
    return out;
}

std::optional<ast::TypeRef> Parser::type_arg(const std::string& rule) {
    // A number as an argument is stored as a `Named` type without arguments whose name is the
    // value in decimal, so 4 becomes the name `4`. Code that looks up type names has to allow for
    // such entries.
    if (tag() == TokTag::Int) {
        Token t = bump();
        return make(ast::TypeShape::Named{std::to_string(t.tok.i()), {}}, t.pos);
    }
    return type_ref("a type argument", rule);
}

bool is_scalar_base(const ast::TypeRef& t) {
    auto* n = std::get_if<ast::TypeShape::Named>(&t.shape.v);
    // Any other shape gives false, so `int?` does not count, and neither does a name with
    // arguments.
    return n && n->args.empty() && ast::base_type(n->name);
}

}  // namespace zyl::syntax
