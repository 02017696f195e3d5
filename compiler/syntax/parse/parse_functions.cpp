// Function declarations: prefixes, names and owners, parameter lists,
// result types, attributes.
#include "host/text.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/recover/habits.hpp"

namespace zyl::syntax {

namespace {

// Reads one function declaration from the token stream into an `ast::FnDecl`. The attribute reader
// gathers `@` lines and `pub`, then hands over to the plain reader, which resynchronises at the
// next statement when the inner one gives up. The inner reader takes the prefix, name, owner and
// type parameters, lets the parameter list reader fill this struct with everything up to the body,
// and then reads the body. They all move the same cursor `i` and report into the same diagnostics,
// so a step has to leave `i` on the token where the next step begins. Spellings borrowed from
// other languages are reported with an edit; some are then read on as if written correctly, while
// others end the declaration with no result.
struct Signature {
    // Set only by a `self` in first position; `self` never appears in `params`.
    std::optional<ast::Receiver> receiver;
    std::vector<ast::Param> params;
    // True after a closing `...`, which is accepted only for an `extern` function with at least
    // one named parameter before it.
    bool variadic = false;
    // Empty when the signature names no result type, which means the function gives nothing.
    std::optional<ast::TypeRef> ret;
};

// Everything between "(" (consumed) and the body; none after a report.
std::optional<Signature> parameter_list(Parser& p, bool ext, bool has_owner, const ast::Within& within,
                                        const std::string& fname) {
    Signature sig;
    // `top` is true outside `trait` and `impl` blocks. Parameter defaults and `move self` are
    // accepted only there, and a `self` there needs an owner written before the name.
    bool top = within.kind() == ast::Within::Kind::TopLevel;
    while (true) {
        // Tested at the head of each round, so both an empty list `()` and a trailing comma `(a
        // int,)` end here without asking for another parameter.
        if (p.at_sym(")")) break;
        // The three dots arrive as two tokens, `..` and `.`, hence the look at the next token and
        // the step of 2. Leaving the loop here makes `...` the last entry, because the code after
        // the loop wants `)` at once.
        if (p.at_sym("..") && p.sym_at_is(1, ".")) {
            if (ext && !sig.params.empty()) {
                p.i += 2;
                sig.variadic = true;
                break;
            }
            p.add_error(rules::code(Rule::ffi_var_1), p.here(), rules::message(Rule::ffi_var_1),
                        "write `extern c fn name(first i32, ...) Result`");
            return std::nullopt;
        }
        // Rust's `&self` and `&mut self`: the receiver without the `&`.
        if (p.at_sym("&") && (p.kw_at_is(1, "self") || (p.kw_at_is(1, "mut") && p.kw_at_is(2, "self")))) {
            ast::Pos ap = p.here();
            p.error_fix(rules::code(Rule::gram_foreign_1), ap,
                        "ZYL has no references: a method takes `self`, or `mut self` to change it",
                        "write `self`, or `mut self` for a method that changes its value", "remove the `&`",
                        {fix::span(ap, p.next_on_line(), "")});
            // Only the `&` is stepped over, so `&mut self` now stands at `mut self` and the
            // receiver branch below reads it as usual.
            p.i++;
        }
        // `mut` or `move` alone doesn't settle it, since both can also precede an ordinary
        // parameter; the word after it must be `self`.
        if (p.at_kw("self") || ((p.at_kw("mut") || p.at_kw("move")) && p.kw_at_is(1, "self"))) {
            bool mutable_ = p.eat_kw("mut");
            bool moved = !mutable_ && p.eat_kw("move");
            ast::Pos sp = p.bump().pos;
            // This report and the next one don't return: the `self` is dropped and the remaining
            // parameters are still read, so later mistakes in the list are reported too.
            if (!has_owner && top) {
                p.add_error(rules::code(Rule::trait_method_1), sp, "`self` is only allowed in methods",
                            "declare a method as `fn Type." + fname + "(self, ...)`");
            } else if (sig.receiver || !sig.params.empty()) {
                p.add_error(rules::code(Rule::trait_method_1), sp, "`self` must be the first parameter");
            } else if (moved && !top) {
                p.add_error(rules::code(Rule::bootstrap_unsupported), sp,
                            "`move self` is only allowed on a method written `fn T.m(move self)` outside an `impl` or "
                            "`trait` block (own.move.6)",
                            "move the method out of the block: `fn Type." + fname + "(move self)`");
                return std::nullopt;
            } else {
                sig.receiver = ast::Receiver{mutable_, moved};
            }
        } else {
            // At most one of the two flags gets set, because `move` is tried only when `mut` was
            // not there.
            bool mutable_ = p.eat_kw("mut");
            bool moved = !mutable_ && p.eat_kw("move");
            // Swift's `_ p: T`: the `_` says callers pass it by position, as
            // every parameter may be passed here.
            if (!mutable_ && !moved && p.tag() == TokTag::Ident && p.peek().text == "_" && p.tag_of(1) == TokTag::Ident &&
                p.sym_at_is(2, ":")) {
                ast::Pos up = p.here();
                p.error_fix(rules::code(Rule::gram_fn_2), up, "a parameter has no argument label",
                            "a call passes an argument by position, or by the parameter's name (`f(p: x)`)",
                            "remove the `_`", {fix::span(up, p.tok_pos(p.i + 1), "")});
                p.i++;
            }
            auto name = p.take_name("a parameter name", rules::code(Rule::gram_fn_2));
            if (!name) return std::nullopt;
            // The colon is reported and skipped, so `x: int` goes on as `x int` and the type is
            // read normally.
            if (p.at_sym(":")) {
                p.error_fix(rules::code(Rule::gram_fn_2), p.here(),
                            "parameters are written `name Type`, without a colon", "write `" + name->name + " <Type>`",
                            "remove the `:`", {p.drop_separator()});
                p.i++;
            }
            if (!mutable_ && !moved && (p.at_kw("mut") || p.at_kw("move"))) {
                std::string w = p.peek().text;
                ast::Pos wp = p.here();
                p.error_fix(rules::code(Rule::gram_fn_2), wp, "`" + w + "` goes before the parameter's name",
                            "write `" + w + " " + name->name + " Type`", "write `" + w + " " + name->name + "`",
                            {fix::insert(name->pos, w + " "), fix::span(wp, p.next_on_line(), "")});
                p.i++;
            }
            // Rust's `acc: &mut Account`: a parameter that changes the
            // caller's value is `mut acc Account`.
            if (!mutable_ && !moved && p.at_sym("&") && p.kw_at_is(1, "mut")) {
                ast::Pos ap = p.here();
                p.error_fix(rules::code(Rule::gram_fn_2), ap, "ZYL has no references: a parameter that changes is `mut`",
                            "write `mut " + name->name + " Type`; the caller passes it as `f(mut v)` and sees the change",
                            "write `mut " + name->name + "`",
                            {fix::insert(name->pos, "mut "), fix::span(ap, p.tok_pos(p.i + 2), "")});
                p.i += 2;
                mutable_ = true;
            }
            // Go's `xs []int` and `m map[string]int`: a list's and a map's type.
            if ((p.at_sym("[") && p.sym_at_is(1, "]")) ||
                (p.tag() == TokTag::Ident && p.peek().text == "map" && p.sym_at_is(1, "["))) {
                // `after` receives the index just past the Go type. It stays 0 if nothing is
                // written to it, so the test against `p.i` keeps `after - 1` from naming a token
                // before the type. Without a translation or an end position, the ordinary type
                // reading below takes over.
                int64_t after = 0;
                std::string go = go_type_text(p.tokens, p.i, after);
                auto end = after > p.i ? p.tok_end(after - 1) : std::nullopt;
                if (!go.empty() && end) {
                    p.error_fix(rules::code(Rule::gram_fn_2), p.here(),
                                "ZYL writes a list's type `List[T]` and a map's `Map[K, V]`",
                                "write `" + name->name + " " + go + "`", "write `" + go + "`",
                                {fix::span(p.here(), *end, go)});
                    return std::nullopt;
                }
            }
            // Python's and TypeScript's `greeting = "hello"`: a default of a
            // literal gives the parameter its type, and the list reads on.
            std::optional<ast::TypeRef> given;
            if (top && !mutable_ && !moved && p.at_sym("=")) {
                // `v` is the index of the literal, one past `=` or two past it when a minus sign
                // comes first. With `=` at index 10, `= 5` gives 11 and `= -5` gives 12.
                int64_t v = p.i + 1 + (p.sym_at_is(1, "-") ? 1 : 0);
                // The bounds check matters because `=` may stand near the end of the tokens; past
                // the end the tag counts as `Eof` and no type is inferred.
                TokTag vt = v < (int64_t)p.tokens.size() ? p.tokens[v].tok.tag : TokTag::Eof;
                // A number may carry a minus sign, so `int` and `float` ignore where `v` landed.
                // The other three require `v == p.i + 1`, which keeps `-"a"` or `-true` from being
                // given a type.
                const std::string lit = vt == TokTag::Int     ? "int"
                                        : vt == TokTag::Float ? "float"
                                        : v == p.i + 1 && vt == TokTag::Str  ? "str"
                                        : v == p.i + 1 && vt == TokTag::Char ? "char"
                                        : v == p.i + 1 && vt == TokTag::Kw &&
                                                  (p.tokens[v].tok.text == "true" || p.tokens[v].tok.text == "false")
                                            ? "bool"
                                            : "";
                // The literal must be the whole default. In `n = 1 + k` the token after `1` is
                // `+`, so nothing is inferred from it and the missing type is reported by the type
                // reader.
                bool ends = v + 1 < (int64_t)p.tokens.size() && p.tokens[v + 1].tok.tag == TokTag::Sym &&
                            (p.tokens[v + 1].tok.text == "," || p.tokens[v + 1].tok.text == ")");
                if (!lit.empty() && ends) {
                    // The type goes in right after the token before `=`, the parameter's name:
                    // `greeting = "hello"` becomes `greeting str = "hello"`. The cursor stays on
                    // `=`, so the default itself is read further down.
                    auto end = p.tok_end(p.i - 1);
                    p.error_fix(rules::code(Rule::gram_fn_2), p.here(), "a parameter with a default still names its type",
                                "write `" + name->name + " " + lit + " = value`", "write `" + name->name + " " + lit + "`",
                                {fix::insert(end.value_or(name->pos), " " + lit)});
                    given = ast::TypeRef{ast::TypeShape{ast::TypeShape::Named{lit, {}}}, p.here()};
                }
            }
            // TypeScript's optional parameter `name?: T`: absent unless given,
            // as `name T? = none` is.
            if (top && !mutable_ && !moved && !given && p.at_sym("?") && p.sym_at_is(1, ":") && p.touches(p.i)) {
                ast::Pos q = p.here();
                // Covers `?` and `:` as two neighbouring columns, so the first edit removes
                // exactly `?:`.
                ast::Pos colon_end{q.line, q.col + 2};
                p.i += 2;
                // The type is read only to find where it ends, since `? = none` has to be inserted
                // behind it. For `name?: str` the two edits together give `name str? = none`.
                auto t = p.type_ref("the parameter's type after `?:`", rules::code(Rule::gram_fn_2));
                if (!t) return std::nullopt;
                auto end = p.tok_end(p.i - 1);
                if (!end) return std::nullopt;
                p.error_fix(rules::code(Rule::gram_fn_2), q, "ZYL marks an optional parameter by its type and default",
                            "write `" + name->name + " T? = none`: `none` unless the caller gives a value",
                            "write `" + name->name + " T? = none`",
                            {fix::span(q, colon_end, ""), fix::insert(*end, "? = none")});
                return std::nullopt;
            }
            // Noted before the type reader runs, as that call may move the cursor. An `extern`
            // function gets no such leniency: its parameter without a type ends the declaration.
            bool bare = !ext && (p.at_sym(",") || p.at_sym(")"));
            auto ty = given ? given : p.type_ref("the parameter's type (written `name Type`)", rules::code(Rule::gram_fn_2));
            // Python's `def f(a, b)`: reported, and read on with no type, so
            // that the checker can offer the type the calls agree on.
            if (!ty && bare) ty = ast::TypeRef{ast::TypeShape{ast::TypeShape::Named{std::string(ast::UNTYPED_PARAM), {}}}, p.here()};
            if (!ty) return std::nullopt;
            // C's `char*` and `char *s` for a text.
            if (const auto* named = std::get_if<ast::TypeShape::Named>(&ty->shape.v);
                named && named->name == "char" && named->args.empty() && p.at_sym("*")) {
                ast::Pos star = p.here();
                p.error_fix(rules::code(Rule::gram_fn_2), ty->pos, "ZYL has no `char*`: a text is a `str`",
                            "write `" + name->name + " str`; a `char` is one character, and `*T` a raw pointer of "
                            "`unsafe` code",
                            "write `str`", {fix::span(ty->pos, ast::Pos{star.line, star.col + 1}, "str")});
                return std::nullopt;
            }
            ast::Param param{name->name, name->pos, mutable_, moved, std::move(*ty), std::nullopt};
            if (p.at_sym("=")) {
                if (!top) {
                    p.add_error(rules::code(Rule::expr_call_4), p.here(),
                                "a method of a trait or of an `impl Trait` block has no parameter defaults",
                                "give the default to the function that calls it, or declare the method as "
                                "`fn Type.name(...)`");
                    return std::nullopt;
                }
                if (mutable_ || moved) {
                    p.add_error(rules::code(Rule::expr_call_4), p.here(), "a `mut` or `move` parameter has no default",
                                "remove the `= value`, or the `mut`/`move`");
                    return std::nullopt;
                }
                p.i++;
                auto d = p.expression();
                if (!d) return std::nullopt;
                param.default_ = std::move(*d);
            } else if (!sig.params.empty() && sig.params.back().default_) {
                p.add_error(rules::code(Rule::expr_call_4), p.here(),
                            "a parameter without a default can't follow one with a default",
                            "put the parameters with defaults last");
                return std::nullopt;
            }
            sig.params.push_back(std::move(param));
        }
        if (!p.eat_sym(",")) break;
    }
    if (!p.expect_sym(")", "`)` or `,` in the parameter list", rules::code(Rule::gram_fn_2))) return std::nullopt;
    // TypeScript's `(): void`, Python's `-> None`: a function that gives
    // nothing writes no type.
    int64_t sep = p.at_sym("->") || p.at_sym(":") ? 1 : 0;
    std::string nothing(p.peek_at(sep).text);
    // The word counts as "nothing" only if the signature ends after it, at a line end, a `{`, or a
    // `:` that closes the line. Anything else following it leaves the word to be read as a type.
    if (((p.tag_of(sep) == TokTag::Ident && (nothing == "void" || nothing == "None")) ||
         (p.tag_of(sep) == TokTag::Kw && nothing == "none")) &&
        (p.tag_of(sep + 1) == TokTag::Newline || p.tag_of(sep + 1) == TokTag::Eof || p.sym_at_is(sep + 1, "{") ||
         (p.sym_at_is(sep + 1, ":") && p.tag_of(sep + 2) == TokTag::Newline))) {
        // Deletes from the end of `)` to the end of the word, taking the separator and the blanks
        // along: `f() -> None` becomes `f()`.
        ast::Pos from = p.tok_end(p.i - 1).value_or(p.here());
        ast::Pos to = p.tok_end(p.i + sep).value_or(p.here());
        p.error_fix(rules::code(Rule::gram_fn_2), p.tok_pos(p.i + sep),
                    "there is no `" + nothing + "`; a function that gives nothing has no result type",
                    "end the signature at its `)`", "remove the `" + nothing + "`", {fix::delete_(from, to)});
        // Skips the separator, if there is one, and the word. For `-> None:` that is 2 tokens, and
        // the cursor is left on the closing `:`.
        p.i += sep + 1;
    }
    // A `:` at the end of the line is not a return type separator, so it is left for the code that
    // reads the body.
    if (p.at_sym("->") || (p.at_sym(":") && p.tag_of(1) != TokTag::Newline)) {
        std::string w = p.peek().text;
        p.error_fix(rules::code(Rule::gram_fn_2), p.here(),
                    "there is no `" + w + "`; the return type follows `)` directly", "remove the `" + w + "`",
                    "remove the `" + w + "`", {p.drop_separator()});
        p.i++;
    }
    // Go's `map[K]V` and `[]T` as the result.
    if ((p.at_sym("[") && p.sym_at_is(1, "]")) || (p.tag() == TokTag::Ident && p.peek().text == "map" && p.sym_at_is(1, "["))) {
        int64_t after = 0;
        std::string ty = go_type_text(p.tokens, p.i, after);
        auto end = after > p.i ? p.tok_end(after - 1) : std::nullopt;
        // Only a translation that is itself a `List[` or `Map[` is offered here; other results
        // fall through to the ordinary return type.
        if (!ty.empty() && end && (ty.rfind("Map[", 0) == 0 || ty.rfind("List[", 0) == 0)) {
            p.error_fix(rules::code(Rule::gram_foreign_1), p.here(), "ZYL writes Go's collection types as `List[T]` and `Map[K, V]`",
                        "a list of `T` is `List[T]`, a map from `K` to `V` is `Map[K, V]`", "write `" + ty + "`",
                        {fix::span(p.here(), *end, ty)});
            p.skip_statement();
            return std::nullopt;
        }
    }
    const Tok& t = p.peek();
    // Decides from the next token whether a result type follows at all. This has to be settled
    // before calling the type reader, because a signature without a result is valid and must not
    // be reported. A `[` counts only with an identifier behind it.
    bool starts_type = t.tag == TokTag::Ident ||
                       (t.tag == TokTag::Sym && (t.text == "!" || t.text == "*" || t.text == "(" ||
                                                 (t.text == "[" && p.tag_of(1) == TokTag::Ident))) ||
                       (t.tag == TokTag::Kw && (t.text == "any" || t.text == "ref" || t.text == "fn" || t.text == "error"));
    if (starts_type) {
        sig.ret = p.type_ref("a return type", rules::code(Rule::gram_fn_2));
        if (!sig.ret) return std::nullopt;
    }
    sig.params.shrink_to_fit();
    return sig;
}

}  // namespace

std::optional<ast::FnDecl> Parser::function_inner(const ast::Within& within) {
    ast::FnDecl f;
    f.within = within;
    bool top = within.kind() == ast::Within::Kind::TopLevel;
    // `unsafe` and `extern` exclude each other here: after `unsafe` the next token is taken to be
    // `fn`.
    if (eat_kw("unsafe")) {
        f.unsafe_fn = true;
    } else if (at_kw("extern")) {
        i++;
        auto c = take_name("`c` after `extern`", rules::code(Rule::ffi_decl_2));
        if (!c) return std::nullopt;
        if (c->name != "c") {
            add_error(rules::code(Rule::ffi_decl_2), c->pos, "`extern " + c->name + "` is not supported",
                      "write `extern c fn name(params) Result`");
            return std::nullopt;
        }
        ast::Extern ext;
        // The string after `extern c` is optional and becomes the library name; without it `lib`
        // keeps its default.
        if (tag() == TokTag::Str) ext.lib = bump().tok.text;
        f.ext = ext;
    }
    // Stepped over without a test, so callers must have made sure that `fn` stands here, after any
    // prefix.
    i++;  // fn
    // Inside a `trait` or `impl` block a keyword may serve as a method name, but only when `(` or
    // `[` follows and shows that a name was meant.
    bool member = !top && kw_name_at(0) && (sym_at_is(1, "(") || sym_at_is(1, "["));
    if (go_receiver()) return std::nullopt;
    auto name = fn_name(member);
    if (!name) return std::nullopt;
    // Whose type parameters these are is not known until the next token. In `fn
    // Stack[T].map[U](...)` the `.` turns `[T]` into the owner's and the second bracket fills
    // `generics` with `[U]`; in `fn map[U](...)` they remain the function's own.
    std::vector<ast::GenericParam> generics;
    if (at_sym("[")) {
        auto g = generic_params();
        if (!g) return std::nullopt;
        generics = std::move(*g);
    }
    if (eat_sym(".")) {
        ast::Owner owner{name->name, name->pos, std::nullopt};
        if (!generics.empty()) owner.params = std::move(generics);
        // Emptied explicitly so that a method without brackets of its own ends up with no type
        // parameters, whether or not the owner had some.
        generics.clear();
        auto method = member_name("a method name after `.`", rules::code(Rule::trait_method_1));
        if (!method) return std::nullopt;
        if (at_sym("[")) {
            auto g = generic_params();
            if (!g) return std::nullopt;
            generics = std::move(*g);
        }
        if (at_sym(".")) {
            add_error(rules::code(Rule::mod_unit_4), here(), rules::message(Rule::mod_unit_4),
                      "move the method into the module that declares `" + owner.name + "." + method->name + "`");
            return std::nullopt;
        }
        f.owner = std::move(owner);
        // From here on `name` is the method, and the type's name lives only in `f.owner`. Name,
        // position and later messages therefore all refer to the method.
        name = method;
    }
    f.name = name->name;
    f.pos = name->pos;
    f.generics = std::move(generics);
    // The enclosing block already names the type, so an owner written inside it is refused before
    // the parameters are read.
    if (f.owner && !top) {
        add_error(rules::code(Rule::trait_impl_1), f.pos,
                  std::string("functions in ") + (in_trait(within) ? "a `trait`" : "an `impl`") +
                      " block are written without a type name",
                  "write `fn " + f.name + "(...)`");
        return std::nullopt;
    }
    if (!expect_sym("(", "`(` after the function name", rules::code(Rule::gram_fn_1))) {
        // Rust's, Java's and TypeScript's `fn best<T: Scored>(...)`.
        if (at_sym("<") && !diags.empty())
            diags.back().help = "type parameters go in square brackets after the name, a bound after its parameter "
                                "with no `:`: `fn best[T Scored](xs List[T]) T?`";
        return std::nullopt;
    }
    auto sig = parameter_list(*this, f.ext.has_value(), f.owner.has_value(), within, f.name);
    if (!sig) return std::nullopt;
    f.receiver = sig->receiver;
    f.params = std::move(sig->params);
    f.ret = std::move(sig->ret);
    std::string full = f.owner ? "`" + f.owner->name + "." + f.name + "`" : "`" + f.name + "`";
    // Checked only now because a receiver is known only after the parameter list has been read.
    // `extern c fn` combined with an owner, a `self` or type parameters is refused.
    if (f.ext && (f.owner || f.receiver || !f.generics.empty())) {
        add_error(rules::code(Rule::ffi_decl_2), f.pos,
                  "an `extern c fn` is a plain function: no type, `self` or type parameters",
                  "declare it as `extern c fn name(params) Result`, and wrap it in an ZYL method");
        return std::nullopt;
    }
    // An `extern` function has no body, so its signature must end the line.
    if (f.ext) {
        if (!eat_newline()) {
            unexpected("end of line after the signature of an `extern c fn`", rules::code(Rule::ffi_decl_2));
            return std::nullopt;
        }
    } else if (in_trait(within) && tag_of(1) != TokTag::Indent) {
        if (!eat_newline()) {
            unexpected("end of line after the signature", rules::code(Rule::trait_decl_1));
            return std::nullopt;
        }
    } else {
        // Rust's and Swift's `where T: Scored` after the signature.
        bool where = tag() == TokTag::Ident && peek().text == "where";
        // Remembers how many diagnostics existed before the body, so that `diags[before]` is the
        // first one the body caused and the `where` hint lands on that one.
        size_t before = diags.size();
        const ast::TypeRef* outer_result = body_result;
        bool outer_in = in_body;
        // The body is parsed with this function's result type in view. The pointer refers to
        // `f.ret`, inside a local, so the outer value must be back in place before any return, the
        // failing one included; restoring it also lets one function's body be read inside
        // another's.
        body_result = f.ret ? &*f.ret : nullptr;
        in_body = true;
        auto body = fn_body("the signature of " + full, in_trait(within));
        body_result = outer_result;
        in_body = outer_in;
        if (!body) {
            if (where && diags.size() > before)
                diags[before].help = "a bound goes with its parameter in the brackets after the name, with no `:`: "
                                     "`fn best[T Scored](xs List[T]) T?`";
            return std::nullopt;
        }
        f.body = std::move(body->body);
        f.contracts = std::move(body->contracts);
    }
    // The `...` travels on as an attribute of the declaration, there being no separate field set
    // for it here.
    if (sig->variadic) f.attrs.push_back(ast::Attr{"variadic c", f.pos, std::nullopt});
    return f;
}

std::optional<ast::FnDecl> Parser::function(const ast::Within& within) {
    // Kept to tell whether anything was consumed. If nothing was, the token before the cursor may
    // well be the previous line's end, and that must not pass for a skip already made.
    int64_t start = i;
    auto f = function_inner(within);
    // A receiver written before the name is skipped by its recogniser; a
    // second skip would drop the next declaration.
    bool skipped = i > start && (tokens[i - 1].tok.tag == TokTag::Newline || tokens[i - 1].tok.tag == TokTag::Dedent);
    if (!f && !skipped) skip_statement();
    return f;
}

std::optional<ast::FnDecl> Parser::attributed_function(const ast::Within& within) {
    std::vector<ast::Attr> attrs;
    while (at_sym("@")) {
        i++;
        auto name = take_name("an attribute name after `@`", rules::code(Rule::gram_attr_1));
        if (!name) {
            skip_statement();
            return std::nullopt;
        }
        // `text` joins the bare words, dots and commas inside the parentheses without blanks,
        // while `first_str` keeps the first string literal. `@caps(fs.read, net)` gives the text
        // `fs.read,net`.
        std::string text;
        std::optional<std::string> first_str;
        if (at_sym("(")) {
            // The opening `(` raises the depth to 1 and its partner brings it back to 0, which
            // ends the loop once that `)` is consumed. Anything nested deeper is passed over
            // without being collected.
            int64_t depth = 0;
            while (true) {
                const Tok& t = peek();
                // An unclosed parenthesis stops at the line's end and leaves the newline in place,
                // so the next line isn't swallowed.
                if (t.tag == TokTag::Newline || t.tag == TokTag::Eof) break;
                if (t.tag == TokTag::Ident || t.tag == TokTag::Kw) {
                    if (depth == 1) text += t.text;
                } else if (t.tag == TokTag::Sym) {
                    if (t.text == "(") depth++;
                    else if (t.text == ")") depth--;
                    else if (depth == 1 && (t.text == "." || t.text == ",")) text += t.text;
                } else if (t.tag == TokTag::Str) {
                    if (depth == 1 && !first_str) first_str = t.text;
                }
                i++;
                if (depth == 0) break;
            }
        }
        std::optional<std::string> arg;
        // `caps` prefers bare words and falls back to a string. `needs` does the reverse and marks
        // bare words with a prefix, so `@needs(net)` stores `cap:net` but `@needs("net")` stores
        // `net`. Any other attribute keeps only its first string, or nothing.
        if (name->name == "caps") arg = !text.empty() ? std::optional<std::string>(text) : first_str;
        else if (name->name == "needs") {
            if (first_str) arg = first_str;
            else if (!text.empty()) arg = "cap:" + text;
        } else arg = first_str;
        attrs.push_back(ast::Attr{name->name, name->pos, arg});
        // A line end is crossed only if the next line goes on with another attribute or with a
        // function. Otherwise the cursor stays put, and the check for `fn` below reports an
        // attribute with no function.
        while (at_newline() && (sym_at_is(1, "@") || kw_at_is(1, "fn") || kw_at_is(1, "unsafe") ||
                                kw_at_is(1, "extern") || (kw_at_is(1, "pub") && fn_word_at(2))))
            i++;
    }
    // `pub` between the attributes and `fn`: a module's function that carries
    // attributes (`@deprecated`, `@inline`) can be public too.
    bool top = within.kind() == ast::Within::Kind::TopLevel;
    bool is_pub = top && at_kw("pub") && fn_word_at(1);
    if (is_pub) i++;
    if (!top && at_kw("pub")) member_pub("trait and `impl` methods");
    if (!(at_kw("fn") || (at_kw("unsafe") && kw_at_is(1, "fn")) || at_extern_fn())) {
        add_error(rules::code(Rule::gram_attr_2), here(), rules::message(Rule::gram_attr_2),
                  "write `@test fn name()` or put the function on the next line");
        skip_statement();
        return std::nullopt;
    }
    auto f = function(within);
    if (!f) return std::nullopt;
    // Public functions are recorded by the line their name stands on, not the line of `pub` or of
    // the first attribute.
    if (is_pub) public_lines.insert(f->pos.line);
    // Attributes written in the source come first, in their order, followed by those the
    // declaration added itself, such as `variadic c`. Assigning `attrs` without this merge would
    // lose the latter.
    attrs.insert(attrs.end(), f->attrs.begin(), f->attrs.end());
    f->attrs = std::move(attrs);
    return f;
}

}  // namespace zyl::syntax
