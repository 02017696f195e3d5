// Statements: the line layer, dispatch, bindings with their else parts,
// assignments and the simple statements.
#include <algorithm>
#include <map>
#include <set>

#include "host/text.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/parse/render.hpp"
#include "stdfn/modules.hpp"
#include "syntax/recover/habits.hpp"

namespace zyl::syntax {

namespace {

Stmt yield_call(Expr value, ast::Pos pos) {
    std::vector<ast::Arg> args;
    args.push_back(ast::Arg{std::nullopt, false, false, std::move(value), std::nullopt});
    return Stmt{Stmt::Eval{Expr{Expr::Call{Box<Expr>(Expr{Expr::Name{"yield", pos}}), std::move(args), pos}}}};
}

}  // namespace

OptStmt Parser::statement() {
    if (tag() == TokTag::Indent) {
        unexpected_indent();
        // `esle` alone on the line above: a misspelt block word read as a name.
        if (i >= 2 && tokens[i - 1].tok.tag == TokTag::Newline && tokens[i - 2].tok.tag == TokTag::Ident &&
            (i == 2 || ends_line(tokens[i - 3].tok)))
            if (auto k = misspelt_word(tokens[i - 2].tok.text, {"else", "unsafe"})) {
                Diag& d = diags.back();
                d.help = "the line above is `" + tokens[i - 2].tok.text.str() + "`: did you mean `" + *k +
                         "`? Only a line that opens a block can be followed by an indented line";
                d.fixed = true;
                d.fix = "write `" + *k + "`";
                d.edits = {fix::replace(tokens[i - 2].pos, tokens[i - 2].tok.text.str(), *k)};
            }
        skip_block();
        return std::nullopt;
    }
    if (misplaced_contract()) return std::nullopt;
    // A closing brace alone on its line: the block it would close ended
    // with its indentation.
    if (at_sym("}") && (tag_of(1) == TokTag::Newline || tag_of(1) == TokTag::Dedent || tag_of(1) == TokTag::Eof)) {
        ast::Pos at = here();
        add_error(rules::code(Rule::gram_foreign_1), at, "ZYL doesn't use braces around blocks",
                  "a block ends where its indentation does, with no closing line: remove the `}`");
        attach("remove the `}`", {fix::line_delete(at)});
        diags.back().guess = true;
        i++;
        eat_newline();
        return std::nullopt;
    }
    if (tag() == TokTag::Ident && tag_of(1) == TokTag::Ident && sym_at_is(2, "[") &&
        tokens[size_t(i)].pos.line == tokens[size_t(i + 1)].pos.line) {
        int64_t at = i++;
        if (empty_typed_collection()) return std::nullopt;
        i = at;
    }
    if (tag() == TokTag::Ident && peek().text == "cout" && sym_at_is(1, "<<") && cout_line()) return std::nullopt;
    if (tag() == TokTag::Ident && peek().text == "guard" && (guard_let() || guard_test())) return std::nullopt;
    if (tag() == TokTag::Ident && (peek().text == "puts" || peek().text == "print") && command_call())
        return std::nullopt;
    if (tag() == TokTag::Ident && tag_of(1) != TokTag::Newline && c_declaration()) return std::nullopt;
    // Rust's `loop {` (a `loop` alone on its line is a foreign statement
    // word) and C's and Java's `do { ... } while (c)` over a block.
    bool opens = sym_at_is(1, "{") || (tag_of(1) == TokTag::Newline && tag_of(2) == TokTag::Indent);
    if (tag() == TokTag::Ident && ((peek().text == "loop" && sym_at_is(1, "{")) || (peek().text == "do" && opens))) {
        ast::Pos at = here();
        if (peek().text == "loop")
            error_fix(rules::code(Rule::gram_foreign_1), at, "ZYL has no `loop`", "write `while true`",
                      "write `while true`", {fix::replace(at, "loop", "while true")});
        else
            add_error(rules::code(Rule::gram_foreign_1), at, "ZYL has no `do ... while`",
                      "a loop whose test comes after its body is `while true` over the block, ending with `if not (c)` "
                      "and `break` below it");
        i++;
        if (at_sym("{")) {
            skip_statement();
        } else {
            i++;
            int64_t from = i;
            skip_block();
            do_while_tail(at, from);
        }
        return std::nullopt;
    }
    // Every return below hands on the one local, so it is built in the
    // caller's place: a statement holds whole expressions.
    return [this]() {
        size_t before = diags.size();
        int64_t start = i;
        auto s = statement_inner();
        if (!s) {
            if (diags.size() == before) unexpected("a statement", rules::code(Rule::gram_syntax_1));
            // A recogniser that skipped the statement itself (a foreign
            // statement word) has left the cursor past its line; a second
            // skip would drop the next statement.
            bool skipped =
                i > start && (tokens[i - 1].tok.tag == TokTag::Newline || tokens[i - 1].tok.tag == TokTag::Dedent);
            if (!skipped) skip_statement();
            return s;
        }
        if (after_block()) return s;
        if (eat_newline()) return s;
        // A block header whose block was missing has consumed its line end.
        if (i > start && tokens[i - 1].tok.tag == TokTag::Newline) return s;
        if (tag() == TokTag::Eof) return s;
        if (!stray_after_statement(start)) {
            unexpected("end of line after the statement", rules::code(Rule::lex_stmt_1));
            // `a, b := f() else e` with a block: only a single name takes
            // an `else` that handles the error.
            if (std::holds_alternative<ast::Stmt::LetTuple>(s->v) && at_kw("else"))
                diags.back().help = "a tuple binding takes no `else` block: bind the result to one name first, `r := "
                                    "f() else e` with the block below, then take it apart, `a, b := r`";
            // `retrun x`: a misspelt keyword read as a name, then text. Only
            // when the name alone was the statement: `whole := b as i32`
            // stops at `as`, and its `whole` is a name.
            const Tok& first = tokens[start].tok;
            // Ruby's `puts "n is #{n}"`, Perl's and Python 2's `print x`: a
            // call without parentheses.
            if (first.tag == TokTag::Ident && i == start + 1 && tokens[i].pos.line == tokens[start].pos.line &&
                (first.text == "puts" || first.text == "print") &&
                (tag() == TokTag::Str || tag() == TokTag::Interp || tag() == TokTag::Ident || tag() == TokTag::Int ||
                 tag() == TokTag::Float)) {
                Diag& d = diags.back();
                d.help = "a call takes its arguments in parentheses: `" + first.text.str() + "(x)`";
                d.fixed = true;
                d.fix = "put the arguments in parentheses";
                d.edits = {fix::span(tok_end(start).value_or(tokens[i].pos), tokens[i].pos, "("),
                           close_call_edit(i, tokens[i].pos)};
            } else if (first.tag == TokTag::Ident && i == start + 1)
                if (auto help = misspelt_statement_word(first.text)) {
                    Diag& d = diags.back();
                    d.help = *help;
                    std::string word = *misspelt_statement_keyword(first.text);
                    d.fixed = true;
                    d.fix = "write `" + word + "`";
                    d.edits = {fix::replace(tokens[start].pos, tok_text(first), word)};
                }
            // C's cast `(int)x`: a type in parentheses before a value.
            static const std::vector<std::string> cast_types{"int", "float", "double", "long", "short", "i64", "i32",
                                                             "u8", "u32", "u64", "f32", "f64", "char", "str", "bool"};
            if (i >= start + 3 && tokens[i - 1].tok.tag == TokTag::Sym && tokens[i - 1].tok.text == TokText(")") &&
                tokens[i - 3].tok.tag == TokTag::Sym && tokens[i - 3].tok.text == TokText("(") &&
                tokens[i - 2].tok.tag == TokTag::Ident &&
                std::count(cast_types.begin(), cast_types.end(), tok_text(tokens[i - 2].tok))) {
                diags.back().help = "ZYL has no casts: a value is converted by its methods, `x.to_int()` (a float, "
                                    "toward zero), `n.to_float()`, `s.to_int()` (a text, giving `int?`), `\"{x}\"`";
                cast_fix(i - 3);
            }
        }
        skip_statement();
        s.reset();
        return s;
    }();
}

// The cast `(double)xs.Count` whose `(` is token k, as a number's
// conversion after the value it casts: a name with its fields, calls and
// indexes. Offered: a value out of the sized type's range stops the
// program here, where C wraps it.
void Parser::cast_fix(int64_t k) {
    static const std::pair<const char*, const char*> to[] = {
        {"int", "to_int"}, {"long", "to_int"}, {"i64", "to_int"}, {"double", "to_float"}, {"float", "to_float"},
        {"f64", "to_float"}, {"f32", "to_f32"}, {"i32", "to_i32"}, {"u8", "to_u8"}, {"u32", "to_u32"}, {"u64", "to_u64"}};
    std::string method;
    for (auto [t, m] : to)
        if (tok_text(tokens[k + 1].tok) == t) method = m;
    int64_t n = (int64_t)tokens.size(), j = k + 3;
    if (method.empty() || j >= n || tokens[j].tok.tag != TokTag::Ident || tokens[j].pos.line != tokens[k].pos.line) return;
    for (;;) {
        const Tok& next = j + 1 < n ? tokens[j + 1].tok : tokens[j].tok;
        if (j + 2 < n && next.tag == TokTag::Sym && next.text == TokText(".") && tokens[j + 2].tok.tag == TokTag::Ident) {
            j += 2;
        } else if (j + 1 < n && next.tag == TokTag::Sym && (next.text == TokText("(") || next.text == TokText("["))) {
            auto close = matching(j + 1);
            if (!close) return;
            j = *close;
        } else {
            break;
        }
    }
    auto end = tok_end(j);
    if (!end || end->line != tokens[k].pos.line) return;
    diags.back().fix = "write `." + method + "()` after the value";
    diags.back().fixed = true;
    diags.back().edits = {fix::delete_(tokens[k].pos, tokens[k + 3].pos), fix::insert(*end, "." + method + "()")};
}

OptStmt Parser::statement_inner() {
    if (tag() == TokTag::Ident && sym_at_is(1, ":") && (kw_at_is(2, "for") || kw_at_is(2, "while")))
        return labeled_loop(peek().text);
    // C#'s and PHP's `foreach x in xs` without its parentheses (those are
    // the call the expression parser reads): the rest is a loop header.
    bool foreach_word = tag() == TokTag::Ident && peek().text == "foreach" && tag_of(1) == TokTag::Ident &&
                        tokens[size_t(i + 1)].pos.line == tokens[size_t(i)].pos.line &&
                        (kw_at_is(2, "in") || (sym_at_is(2, ",") && tag_of(3) == TokTag::Ident && kw_at_is(4, "in")));
    if (foreach_word) {
        ast::Pos at = here();
        error_fix(rules::code(Rule::gram_foreign_1), at, "ZYL has no `foreach`; a loop is written `for x in xs`",
                  "write `for`", "write `for`", {fix::replace(at, "foreach", "for")});
        loops.push_back(LoopLabel{"", at, false});
        auto s = for_loop(false, at);
        if (!loops.empty()) loops.pop_back();
        return s;
    }
    if (at_kw("for") || at_kw("while") || at_kw("par")) {
        loops.push_back(LoopLabel{"", here(), at_kw("par")});
        auto s = statement_core();
        if (!loops.empty()) loops.pop_back();
        return s;
    }
    return statement_core();
}

OptStmt Parser::statement_core() {
    ast::Pos pos = here();
    const Tok& t = peek();
    TokTag next = tag_of(1);
    // Every statement tests its first token against the keywords below,
    // and the next against a few symbols: each test reads the text's word.
    bool id = t.tag == TokTag::Ident;
    auto kw_is = [&](const auto& w) __attribute__((always_inline)) { return text_is(t, TokTag::Kw, w); };
    if (kw_is("pub") && (next == TokTag::Ident || kw_at_is(1, "mut"))) return local_pub(pos);
    if (kw_is("fn") && next == TokTag::Ident) return local_fn();
    if (kw_is("defer") && !sym_at_is(1, ":=")) {
        i++;
        if (block_nest >= BLOCK_DEPTH_LIMIT) {
            add_error(rules::code(Rule::gram_syntax_1), here(),
                      "this statement is nested more than " + std::to_string(BLOCK_DEPTH_LIMIT) + " levels deep",
                      "write one `defer` for the statement");
            return std::nullopt;
        }
        block_nest++;
        auto inner = statement_inner();
        block_nest--;
        if (!inner) return std::nullopt;
        return Stmt{Stmt::Defer{Box<Stmt>(std::move(*inner)), pos}};
    }
    // C's `++i` alone on a line (`--i` negates twice, which is an expression).
    if (text_is(t, TokTag::Sym, "+") && sym_at_is(1, "+") && adjacent(i) && tag_of(2) == TokTag::Ident &&
        adjacent(i + 1) && (line_ends_at(i + 2) || tag_of(3) == TokTag::Newline)) {
        std::string name = tok_text(peek_at(2));
        std::vector<fix::Edit> edits{fix::span(pos, tok_end(i + 2).value_or(pos), name + " += 1")};
        for (auto& e : line_semicolon(i + 2)) edits.push_back(e);
        error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `++`", "write `n += 1`",
                  "write `" + name + " += 1`", std::move(edits));
        i += 3;
        return std::nullopt;
    }
    if (kw_is("mut") && next == TokTag::Ident && sym_at_is(2, ",")) return tuple_binding(true);
    if (id && sym_at_is(1, ",") && at_let_tuple()) return tuple_binding(false);
    if (kw_is("mut")) return mut_binding();
    if (id && sym_at_is(1, ":=")) return binding();
    if (id && (text_is(t, TokTag::Ident, "let") || text_is(t, TokTag::Ident, "val")) && sym_at_is(1, "(") &&
        foreign_tuple_let())
        return std::nullopt;
    // Python's `import fs` inside a function: imports are `use` lines above
    // the declarations, and a standard module needs none.
    if (id && text_is(t, TokTag::Ident, "import") && plain_import(i + 1)) {
        std::string path = import_path(i + 1);
        const std::vector<std::string>& names = stdfn::module_names();
        bool std_one = std::find(names.begin(), names.end(), path) != names.end();
        add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL imports with `use` lines at the top of the file, not in a function",
                  std_one ? "`" + path + "` is a standard module, there by name: the line can go"
                          : "write `use " + path + "` above the declarations; the standard modules need no `use`",
                  "");
        if (std_one) attach("remove the import: `" + path + "` is there by name", {fix::line_delete(pos)});
        while (tag() != TokTag::Newline && tag() != TokTag::Eof) i++;
        return std::nullopt;
    }
    // Kotlin's and Scala's `val` is a `let`.
    if (id && (text_is(t, TokTag::Ident, "let") || text_is(t, TokTag::Ident, "var") ||
               text_is(t, TokTag::Ident, "const") || text_is(t, TokTag::Ident, "val")) &&
        next == TokTag::Ident)
        return foreign_binding();
    if (id && text_is(t, TokTag::Ident, "let") && kw_at_is(1, "mut") && tag_of(2) == TokTag::Ident &&
        (sym_at_is(3, "=") || sym_at_is(3, ":=")))
        return let_mut();
    // Rust's `let mut total: i64 = 0;`
    if (id && text_is(t, TokTag::Ident, "let") && kw_at_is(1, "mut") && tag_of(2) == TokTag::Ident && sym_at_is(3, ":")) {
        add_error(rules::code(Rule::expr_bind_1), here(),
                  "ZYL has no `let mut`; a changeable binding is declared with `mut name :=`",
                  "write `mut name := value`; `mut` marks the binding as changeable");
        typed_foreign_binding(true, 2);
        return std::nullopt;
    }
    if ((id || t.tag == TokTag::Kw) && sym_at_is(1, ",")) {
        auto ks = keyword_names_declared(i);
        if (!ks.empty()) {
            for (int64_t k : ks) keyword_as_name(k);
            return std::nullopt;
        }
    }
    if (t.tag == TokTag::Kw && sym_at_is(1, ":=")) {
        keyword_as_name(i);
        return std::nullopt;
    }
    if (kw_is("while")) return while_loop(pos);
    if (kw_is("for")) return for_loop(false, pos);
    if (kw_is("with")) return with_stmt(pos);
    if (kw_is("select")) return select_stmt(pos);
    if (kw_is("unsafe") && !kw_at_is(1, "fn")) {
        i++;
        auto body = block("`unsafe`", rules::code(Rule::unsafe_block_1));
        if (!body) return std::nullopt;
        return Stmt{Stmt::Unsafe{std::move(*body), pos}};
    }
    if (kw_is("par")) return par_for(pos);
    if (kw_is("break") || kw_is("continue")) return leave_stmt(kw_is("break"), pos);
    if (kw_is("return")) return return_stmt(pos);
    if (kw_is("yield")) {
        i++;
        auto v = expression();
        if (!v) return std::nullopt;
        return yield_call(std::move(*v), pos);
    }
    if (kw_is("elif") || kw_is("else")) {
        add_error(rules::code(Rule::expr_if_1), pos, "`" + t.text.str() + "` without a matching `if`",
                  "line it up with its `if` (or with the statement the `if` starts in)");
        return std::nullopt;
    }
    if (foreign_stmt()) return std::nullopt;
    return expression_statement();
}

OptStmt Parser::local_pub(ast::Pos pos) {
    error_fix(rules::code(Rule::mod_vis_1), pos, "a local has no visibility, so it takes no `pub`",
              "remove `pub`: only a top-level item or a struct field is `pub`", "remove `pub`",
              {fix::span(pos, next_on_line(), "")});
    return std::nullopt;
}

// Whether a bracket opened on the statement's line before pos is still open
// there: what follows a value at pos belongs to that bracket's list.
bool Parser::opens_bracket_before(ast::Pos pos) const {
    int64_t k = i;
    while (k > 0 && !(tok_pos(k) == pos)) k--;
    int64_t depth = 0;
    for (--k; k >= 0; --k) {
        const Tok& t = tokens[size_t(k)].tok;
        if (t.tag == TokTag::Newline || t.tag == TokTag::Indent || t.tag == TokTag::Dedent) return false;
        if (t.tag != TokTag::Sym) continue;
        if (t.text == ")" || t.text == "]" || t.text == "}") ++depth;
        else if (t.text == "(" || t.text == "[" || t.text == "{") {
            if (depth == 0) return true;
            --depth;
        }
    }
    return false;
}

OptStmt Parser::return_stmt(ast::Pos pos) {
    i++;
    TokTag t = tag();
    if (t == TokTag::Newline || t == TokTag::Dedent || t == TokTag::Eof) return stmt_in_place<Stmt::Return>(std::nullopt, pos);
    // `f(x else return, y)`: a closing bracket or a comma can't start the value.
    if (at_sym(")") || at_sym("]") || at_sym("}") || at_sym(",")) return stmt_in_place<Stmt::Return>(std::nullopt, pos);
    ast::Pos first = here();
    auto v = expression();
    if (!v) return std::nullopt;
    // `f(a: x else return e, b: y)`: the comma goes on with the arguments.
    if (at_sym(",") && !opens_bracket_before(pos)) {
        return_list(first);
        return std::nullopt;
    }
    return stmt_in_place<Stmt::Return>(std::move(*v), pos);
}

OptStmt Parser::expression_statement() {
    auto target = expression_plain();
    if (!target) return std::nullopt;
    if (at_kw("else")) {
        std::string after = kw_at(1);
        bool leaving = after == "return" || after == "break" || after == "continue";
        if (else_block_follows() || leaving) {
            std::optional<ast::Else> els;
            if (!otherwise(els) || !els) return std::nullopt;
            return stmt_in_place<Stmt::Handle>(std::move(*target), std::move(*els));
        }
        auto v = else_expr(std::move(*target));
        if (!v) return std::nullopt;
        return stmt_in_place<Stmt::Eval>(std::move(*v));
    }
    // A call on its own line, the most common statement, ends at its line end.
    if (tag() == TokTag::Sym) {
        const std::string& s = sym_at(0);
        if (s == "=" || compound_op(s) || !bit_compound_op(s).empty() || s == ":=")
            return assignment(std::move(*target));
    }
    return stmt_in_place<Stmt::Eval>(std::move(*target));
}

// Bindings.

OptStmt Parser::binding() {
    Token name = bump();
    i++;  // :=
    auto v = expression_plain();
    if (!v) return std::nullopt;
    std::optional<ast::Else> els;
    if (!otherwise(els)) return std::nullopt;
    return stmt_in_place<Stmt::Let>(name.tok.text.str(), name.pos, false, std::move(*v), std::move(els));
}

// Go's `mut xs List[int] = nil` (or `= []`, `= {}`, `= null`): a collection
// type named before an empty value, which is the type's empty value here.
// The cursor is on the type; says whether it reported one.
bool Parser::empty_typed_collection() {
    int64_t n = (int64_t)tokens.size();
    if (tag() != TokTag::Ident || (peek().text != "List" && peek().text != "Map" && peek().text != "Set") ||
        !sym_at_is(1, "["))
        return false;
    auto close = matching(i + 1);
    if (!close || *close + 2 >= n || tokens[size_t(*close + 1)].tok.tag != TokTag::Sym ||
        tokens[size_t(*close + 1)].tok.text != "=")
        return false;
    int64_t v = *close + 2, end = v;
    const Tok& t = tokens[size_t(v)].tok;
    bool word = t.tag == TokTag::Ident && (t.text == "nil" || t.text == "null" || t.text == "None");
    bool none = t.tag == TokTag::Kw && t.text == "none";
    bool pair = t.tag == TokTag::Sym && (t.text == "[" || t.text == "{") && v + 1 < n &&
                tokens[size_t(v + 1)].tok.tag == TokTag::Sym &&
                tokens[size_t(v + 1)].tok.text == (t.text == "[" ? "]" : "}");
    if (pair) end = v + 1;
    if ((!word && !none && !pair) || end + 1 >= n || !ends_line(tokens[size_t(end + 1)].tok)) return false;
    auto stop = tok_end(end);
    if (!stop) return false;
    std::string ty = render(std::vector<Token>(tokens.begin() + i, tokens.begin() + *close + 1));
    ast::Pos at = here();
    add_error(rules::code(Rule::expr_bind_2), at, "expected `:=` after the name, found `" + peek().text.str() + "`",
              "a binding takes the type of its value, and an empty collection names its type: `" +
                  std::string(i >= 2 && tokens[size_t(i - 2)].tok.tag == TokTag::Kw && tokens[size_t(i - 2)].tok.text == "mut"
                                  ? "mut "
                                  : "") +
                  tokens[size_t(i - 1)].tok.text.str() + " := " + ty + "()`");
    attach("write `:= " + ty + "()`", {fix::span(at, *stop, ":= " + ty + "()")});
    skip_statement();
    return true;
}

OptStmt Parser::mut_binding() {
    const int64_t start = i;
    i++;  // mut
    auto name = take_name("a binding name after `mut`", rules::code(Rule::expr_bind_2));
    if (!name) return std::nullopt;
    if (at_sym("=")) {
        ast::Pos at = here();
        add_error(rules::code(Rule::expr_bind_2), at, "expected `:=` after the name, found `=`",
                  "`mut NAME := value` declares a new mutable name; `=` changes one that exists", "declare it with `:=`");
        attach("declare it with `:=`", {fix::span(at, ast::Pos{at.line, at.col + 1}, ":=")});
        i++;
    } else {
        // `mut n i8 := 0` names the type as Go does, with no colon.
        bool typed = at_sym(":") || tag() == TokTag::Ident;
        // `mut total: int = 0`: the typed binding of other languages, with
        // the fix that drops a type the value shows by itself.
        if (at_sym(":") && !sym_at_is(1, "=") && stray_after_statement(start)) return std::nullopt;
        if (empty_typed_collection()) return std::nullopt;
        if (!expect_sym(":=", "`:=` after the name", rules::code(Rule::expr_bind_2))) {
            // `mut xs: List[int] = []`, another language's typed binding.
            if (typed && !diags.empty() && diags.back().rule == rules::code(Rule::expr_bind_2) &&
                diags.back().help.empty())
                diags.back().help = "a binding takes the type of its value: `mut xs := List[int]()` starts an "
                                    "empty list, `mut n := 0.to_u8()` a sized number, `mut best := none` an optional whose first "
                                    "assignment gives its type";
            return std::nullopt;
        }
    }
    auto v = expression_plain();
    if (!v) return std::nullopt;
    std::optional<ast::Else> els;
    if (!otherwise(els)) return std::nullopt;
    return stmt_in_place<Stmt::Let>(std::move(name->name), name->pos, true, std::move(*v), std::move(els));
}

OptStmt Parser::tuple_binding(bool first_mut) {
    if (first_mut) {
        i++;
        auto name = take_name("a binding name after `mut`", rules::code(Rule::expr_bind_2));
        if (!name) return std::nullopt;
        return let_tuple(ast::Binder{name->name, name->pos, true});
    }
    Token name = bump();
    return let_tuple(ast::Binder{name.tok.text, name.pos, false});
}

// Names apart by commas from offset k, each maybe after `mut`: the offset
// just past the last one, or -1; `count` gets how many.
int64_t Parser::binders_end(int64_t k, int64_t& count) const {
    for (count = 1;; ++count) {
        if (kw_at_is(k, "mut")) k++;
        if (tag_of(k) != TokTag::Ident) return -1;
        if (!sym_at_is(k + 1, ",")) return k + 1;
        k += 2;
    }
}

bool Parser::at_let_tuple() const {
    int64_t count = 0, e = binders_end(0, count);
    return e >= 0 && sym_at_is(e, ":=");
}

OptStmt Parser::let_tuple(ast::Binder first) {
    auto names = more_binders(std::move(first), rules::code(Rule::type_tuple_4));
    if (!names) return std::nullopt;
    if (!expect_sym(":=", "`:=` after the names", rules::code(Rule::type_tuple_4))) return std::nullopt;
    auto v = expression();
    if (!v) return std::nullopt;
    ast::Pos pos = (*names)[0].pos;
    return Stmt{Stmt::LetTuple{std::move(*names), std::move(*v), pos}};
}

std::optional<std::vector<ast::Binder>> Parser::more_binders(ast::Binder first, const std::string& rule) {
    std::vector<ast::Binder> out{std::move(first)};
    while (eat_sym(",")) {
        bool m = rule == rules::code(Rule::type_tuple_4) && eat_kw("mut");
        bool nested = at_sym("(");
        auto n = take_name("a name or `_` for the element", rule);
        if (!n) {
            // Python's `for i, (a, b) in ...`: one level is taken apart.
            if (nested && rule == rules::code(Rule::type_tuple_5) && !diags.empty())
                diags.back().help = "a `for` takes each element apart one level: name the inner tuple, `for i, p in "
                                    "xs.enumerate()`, and take it apart in the body, `a, b := p`";
            return std::nullopt;
        }
        out.push_back(ast::Binder{n->name, n->pos, m});
    }
    return out;
}

// The `while c` line under C's `do` block [body, i): the block loops
// `while true` and ends with `if not (c)` and `break`, as the test came
// after the body. A `continue` in it would skip that test: no fix then. The
// line is taken, so it asks for no block of its own.
void Parser::do_while_tail(ast::Pos at, int64_t body) {
    int64_t n = (int64_t)tokens.size();
    if (!at_kw("while") || tok_pos(i).col != at.col) return;
    int64_t end = i + 1;
    while (end < n && tokens[end].tok.tag != TokTag::Newline && tokens[end].tok.tag != TokTag::Eof) ++end;
    bool blockless = end + 1 >= n || tokens[end + 1].tok.tag != TokTag::Indent;
    if (!blockless || end == i + 1) return;
    bool skips = false;
    for (int64_t k = body; k < i; ++k)
        skips = skips || (tokens[k].tok.tag == TokTag::Kw && tokens[k].tok.text == "continue");
    bool paren = sym_at_is(1, "(") && matching(i + 1) == end - 1;
    auto last = tok_end(end - 1);
    // A number keeps only its value; written in decimal, its digits end it.
    const Token& lt = tokens[end - 1];
    if (!last && lt.tok.tag == TokTag::Int) last = ast::Pos{lt.pos.line, lt.pos.col + int64_t(std::to_string(lt.tok.i()).size())};
    if (last && last->line != lt.pos.line) last.reset();
    if (!skips && last) {
        std::string pad(size_t(at.col - 1), ' ');
        Diag& d = diags.back();
        d.fixed = true;
        d.fix = "loop `while true` and test at the end";
        d.edits = {fix::replace(at, "do", "while true"),
                   fix::span(tok_pos(i), tok_pos(i + 1), "    if not " + std::string(paren ? "" : "(")),
                   fix::insert(*last, std::string(paren ? "" : ")") + "\n" + pad + "        break")};
        for (auto& e : line_semicolon(i)) d.edits.push_back(e);
    }
    i = end;
    eat_newline();
}

// The `;` that ends the line from token k on, which a fix of the line's
// start takes away as well: `let x = 1;` is `x := 1`.
std::vector<fix::Edit> Parser::line_semicolon(int64_t k) const {
    int64_t n = (int64_t)tokens.size();
    while (k < n && tokens[k].tok.tag != TokTag::Newline && tokens[k].tok.tag != TokTag::Eof)
        k++;
    // The lexer ends a statement at a `;` as at a line break; the line's
    // break follows it.
    if (k + 1 >= n || tokens[k].tok.tag != TokTag::Newline ||
        tokens[k + 1].tok.tag != TokTag::Newline || tok_pos(k + 1).line != tok_pos(k).line)
        return {};
    ast::Pos at = tok_pos(k);
    return {fix::delete_(at, ast::Pos{at.line, at.col + 1})};
}

// Whether the name of token k is assigned (`=`, `+=`, `++` ...) at the start
// of a statement further on, before the next function at the left margin.
bool Parser::assigned_later(int64_t k) const {
    int64_t n = (int64_t)tokens.size();
    const std::string& name = tokens[k].tok.text.str();
    static const std::set<std::string> ops{"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
    for (int64_t j = k + 1; j + 1 < n; j++) {
        const Tok& t = tokens[j].tok;
        if (tok_pos(j).col == 1 && (text_is(t, TokTag::Kw, "fn") || text_is(t, TokTag::Ident, "function") ||
                                    text_is(t, TokTag::Ident, "def") || text_is(t, TokTag::Ident, "func")))
            return false;
        if (t.tag != TokTag::Ident || t.text.str() != name) continue;
        const Tok& before = tokens[j - 1].tok;
        bool starts = before.tag == TokTag::Newline || before.tag == TokTag::Indent || before.tag == TokTag::Dedent ||
                      text_is(before, TokTag::Sym, "{") || text_is(before, TokTag::Sym, ")");
        const Tok& after = tokens[j + 1].tok;
        if (!starts || after.tag != TokTag::Sym) continue;
        if (ops.count(after.text.str())) return true;
        // `k++`, `k--`: the lexer gives the two signs one by one.
        if (j + 2 < n && (text_is(after, TokTag::Sym, "+") || text_is(after, TokTag::Sym, "-")) &&
            tokens[j + 2].tok.tag == TokTag::Sym && tokens[j + 2].tok.text.str() == after.text.str())
            return true;
    }
    return false;
}

bool Parser::bound_before(int64_t k) const {
    const std::string& name = tokens[k].tok.text.str();
    static const std::set<std::string> words{"let", "var", "val", "const", "mut", "for", "auto"};
    for (int64_t j = k - 1; j >= 0; j--) {
        const Tok& t = tokens[j].tok;
        bool header = tok_pos(j).col == 1 && (text_is(t, TokTag::Kw, "fn") || text_is(t, TokTag::Ident, "function") ||
                                              text_is(t, TokTag::Ident, "def") || text_is(t, TokTag::Ident, "func"));
        if (header) {
            // The parameters: the name anywhere on the header's line.
            for (int64_t h = j + 1; h < k && tokens[h].tok.tag != TokTag::Newline; h++)
                if (tokens[h].tok.tag == TokTag::Ident && tokens[h].tok.text.str() == name) return true;
            return false;
        }
        if (t.tag != TokTag::Ident || t.text.str() != name) continue;
        if (text_is(tokens[j + 1].tok, TokTag::Sym, ":=")) return true;
        if (j > 0 && (tokens[j - 1].tok.tag == TokTag::Ident || tokens[j - 1].tok.tag == TokTag::Kw) &&
            words.count(tokens[j - 1].tok.text.str()))
            return true;
    }
    return false;
}

// JavaScript's `const fs = require("fs")`, the keyword at the cursor: a
// standard module bound to its own name is there by that name already, so
// the line goes; binding it with `:=` would leave the `require`. Says
// whether it was one (reported, the cursor left at the keyword).
bool Parser::js_require() {
    // Zig's `const fs = @import("std").fs;`: the module's `use`, under the
    // name it is bound to.
    if (sym_at_is(2, "=") && tag_of(1) == TokTag::Ident && sym_at_is(3, "@") && tag_of(4) == TokTag::Ident &&
        peek_at(4).text == "import" && sym_at_is(5, "(") && tag_of(6) == TokTag::Str && sym_at_is(7, ")")) {
        ast::Pos pos = here();
        std::string name = peek_at(1).text, path = peek_at(6).text;
        int64_t k = 8;
        while (sym_at_is(k, ".") && tag_of(k + 1) == TokTag::Ident) {
            path += "." + peek_at(k + 1).text.str();
            k += 2;
        }
        add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `@import`; a module is taken with `use`",
                  "write `use std.fs` at the top of the file; `use std.fs as f` names it `f`", "");
        std::string last = path.substr(path.rfind('.') == std::string::npos ? 0 : path.rfind('.') + 1);
        bool whole = tag_of(k) == TokTag::Newline || tag_of(k) == TokTag::Eof;
        if (whole && text::starts_with(path, "std.") && k > 8)
            if (auto end = tok_end(i + k - 1))
                attach("write `use " + path + "`", {fix::span(pos, *end, "use " + path + (last == name ? "" : " as " + name))});
        for (auto& e : line_semicolon(i + k - 1))
            if (!diags.back().edits.empty()) diags.back().edits.push_back(e);
        return true;
    }
    if (!(sym_at_is(2, "=") && tag_of(1) == TokTag::Ident && tag_of(3) == TokTag::Ident && peek_at(3).text == "require" &&
          sym_at_is(4, "(") && tag_of(5) == TokTag::Str && sym_at_is(6, ")")))
        return false;
    ast::Pos pos = here();
    std::string name = peek_at(1).text, module = peek_at(5).text;
    const std::vector<std::string>& names = stdfn::module_names();
    add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `require`",
              "the standard modules need no import: `fs`, `io`, `env`, `proc`, `time`, `regex` and the others are "
              "there by name; a module of this program is imported with `use name`",
              "");
    bool own = name == module && std::find(names.begin(), names.end(), module) != names.end();
    if (own && (tag_of(7) == TokTag::Newline || tag_of(7) == TokTag::Eof || sym_at_is(7, ";")))
        attach("remove the import: `" + module + "` is there by name", {fix::line_delete(pos)});
    return true;
}

OptStmt Parser::foreign_binding() {
    ast::Pos pos = here();
    std::string w = peek().text;
    bool eq = sym_at_is(2, "=");
    // `let x := 1`: the binding is written already, the word is all.
    bool bound = sym_at_is(2, ":=");
    if (js_require()) {
        while (tag() != TokTag::Newline && tag() != TokTag::Eof) i++;
        return std::nullopt;
    }
    // JavaScript's `let` may change: one assigned further on is `mut`.
    bool changes = w == "var" || (w == "let" && assigned_later(i + 1));
    std::string title = eq ? "declare it with `:=`" : !bound ? "" : changes ? "write `mut`" : "remove `" + w + "`";
    // Go's `var sb strings.Builder`: its parts go into a list of texts,
    // `WriteString` a push and `String()` their join.
    if (w == "var" && tag_of(1) == TokTag::Ident && tag_of(2) == TokTag::Ident && peek_at(2).text == "strings" &&
        sym_at_is(3, ".") && tag_of(4) == TokTag::Ident && peek_at(4).text == "Builder") {
        std::string name = peek_at(1).text;
        add_error(rules::code(Rule::expr_bind_1), pos, "ZYL builds text from a list of its parts, not a `strings.Builder`",
                  "write `mut " + name + " := List[str]()`, `" + name + ".push(s)` for `WriteString(s)` and `" + name +
                      ".join(\"\")` for `String()`",
                  "write `mut " + name + " := List[str]()`");
        if (auto end = tok_end(i + 4))
            attach("write `mut " + name + " := List[str]()`", {fix::span(pos, *end, "mut " + name + " := List[str]()")});
        return std::nullopt;
    }
    // Go's `var wg sync.WaitGroup`, `var mu sync.Mutex`: the zyl forms differ
    // in more than the declaration.
    if (tag_of(1) == TokTag::Ident && tag_of(2) == TokTag::Ident && peek_at(2).text == "sync" && sym_at_is(3, ".") &&
        tag_of(4) == TokTag::Ident) {
        std::string t = peek_at(4).text, name = peek_at(1).text;
        if (t == "WaitGroup") {
            add_error(rules::code(Rule::expr_bind_1), pos, "ZYL waits for tasks with a `TaskGroup`, not a `sync.WaitGroup`",
                      "write `mut " + name + " := TaskGroup()`, `" + name + ".add(spawn f(x))` for `" + name +
                          ".Add(1)` with `go f(x)`, and `" + name + ".wait_all()?` for `" + name + ".Wait()`; `defer " +
                          name + ".Done()` goes (conc.task.5)");
            attach("spawn the tasks into a `TaskGroup`", {fix::wait_group_fix(pos)});
            return std::nullopt;
        }
        if (t == "Mutex" || t == "RWMutex") {
            add_error(rules::code(Rule::expr_bind_1), pos, "ZYL's `Mutex` holds the value it guards",
                      "make it from that value, `" + name + " := Mutex(0)`, and in place of `" + name + ".Lock()` ... `" +
                          name + ".Unlock()` write `with " + name + " as mut v` over an indented block: `v` is the value, "
                          "stored back when the block ends (conc.share.6)");
            return std::nullopt;
        }
    }
    add_error(rules::code(Rule::expr_bind_1), pos, "ZYL has no `" + w + "`; bindings are declared with `:=`",
              "write `name := value`, or `mut name := value` to allow reassignment", title);
    if (eq || bound) {
        ast::Pos np = tok_pos(i + 1);
        ast::Pos ep = tok_pos(i + 2);
        fix::Edit first = !changes ? fix::delete_(pos, np)
                          : w == "var" ? fix::span(pos, ast::Pos{pos.line, pos.col + 3}, "mut")
                                       : fix::span(pos, np, "mut ");
        std::vector<fix::Edit> edits{first};
        if (eq) edits.push_back(fix::span(ep, ast::Pos{ep.line, ep.col + 1}, ":="));
        for (auto& e : line_semicolon(i + 2)) edits.push_back(e);
        attach(title, edits);
        // Rust's shadowing, `let x = x + 1`: a second `x :=` is refused.
        if (bound_before(i + 1)) {
            diags.back().guess = true;
            diags.back().help = "`" + peek_at(1).text.str() + "` is bound above already, and a name can't be bound "
                                "twice: give this one another name, or make the first `mut` and assign it";
        }
    } else if (sym_at_is(2, ":")) {
        typed_foreign_binding(w == "var");
    } else if (w == "var" && tag_of(1) == TokTag::Ident) {
        // Go's `var count int = 0`.
        int64_t after = 0;
        std::string ty = go_type_text(tokens, i + 2, after);
        if (!ty.empty() && after > i + 2 && after < (int64_t)tokens.size() && text_is(tokens[after].tok, TokTag::Sym, "="))
            typed_binding_fix(true, i + 1, i + 2, after, after, ty);
        // Go's `var xs []int` with no value: the type's zero value, which a
        // collection's empty one is.
        else if (!ty.empty() && after > i + 2 && after <= (int64_t)tokens.size() &&
                   (after == (int64_t)tokens.size() || tokens[after].tok.tag == TokTag::Newline ||
                    tokens[after].tok.tag == TokTag::Eof)) {
            std::string zero = ty == "int" ? "0" : ty == "float" ? "0.0" : ty == "str" ? "\"\"" : ty == "bool" ? "false"
                               : text::starts_with(ty, "List[") || text::starts_with(ty, "Map[") ? ty + "()" : "";
            if (auto end = tok_end(after - 1); end && !zero.empty()) {
                std::string name = peek_at(1).text;
                attach("write `mut " + name + " := " + zero + "`", {fix::span(pos, *end, "mut " + name + " := " + zero)});
            }
        }
    } else if (w == "const" && tag_of(1) == TokTag::Ident && tag_of(2) == TokTag::Ident && sym_at_is(3, "=")) {
        // C's and C++'s `const int n = 3;`.
        static const std::pair<const char*, const char*> c_names[] = {
            {"int", "int"}, {"long", "int"}, {"short", "int"}, {"double", "float"}, {"bool", "bool"}, {"char", "char"}};
        std::string ty;
        for (auto [c, z] : c_names)
            if (peek_at(1).text == c) ty = z;
        typed_binding_fix(false, i + 2, i + 1, i + 2, i + 3, ty);
    }
    return std::nullopt;
}

// Rust's, Swift's and Kotlin's `let (a, b) = t` (`mut` before a name in
// Rust's) is `a, b := t`. Says whether it was one.
bool Parser::foreign_tuple_let() {
    int64_t count = 0, e = binders_end(2, count);
    if (e < 0 || count < 2 || !sym_at_is(e, ")") || !sym_at_is(e + 1, "=")) return false;
    int64_t close = i + e, eq = i + e + 1;
    ast::Pos pos = here();
    add_error(rules::code(Rule::expr_bind_1), pos, "ZYL has no `" + peek().text + "`; a tuple is taken apart with `a, b := t`",
              "write the names, then `:=` and the tuple: `a, b := t`", "");
    std::vector<fix::Edit> edits{fix::delete_(pos, tok_pos(i + 2)),
                                 fix::span(tok_pos(close), tok_end(eq).value_or(tok_pos(eq)), " :=")};
    for (auto& e : line_semicolon(eq)) edits.push_back(e);
    attach("write `a, b := t`", edits);
    while (tag() != TokTag::Newline && tag() != TokTag::Eof) i++;
    return true;
}

// `let v: Vec<i64> = vec![1, 2, 3];` is `v := [1, 2, 3]`, certain when the
// value shows the type written; the `vec!` has a fix of its own.
void Parser::typed_foreign_binding(bool changeable, int64_t name_off) {
    int64_t n = (int64_t)tokens.size(), eq = i + name_off + 2, depth = 0;
    for (; eq < n && tokens[eq].tok.tag != TokTag::Newline && tokens[eq].tok.tag != TokTag::Eof; eq++) {
        const Tok& t = tokens[eq].tok;
        if (t.tag != TokTag::Sym) continue;
        if (t.text == "(" || t.text == "[") depth++;
        else if (t.text == ")" || t.text == "]") depth--;
        else if (t.text == "=" && depth == 0) break;
    }
    if (eq >= n || !(tokens[eq].tok.tag == TokTag::Sym && tokens[eq].tok.text == "=") || eq == i + name_off + 2) return;
    typed_binding_fix(changeable, i + name_off, i + name_off + 2, eq, eq, rust_type_text(tokens, i + name_off + 2, eq));
}

// The fix of a declaration whose name is token name_k, its type tokens
// [type_from, type_to) (written: their type here, "" when unknown) and its
// `=` token eq: the name bound with `:=` to the value.
void Parser::typed_binding_fix(bool changeable, int64_t name_k, int64_t type_from, int64_t type_to, int64_t eq,
                               const std::string& written) {
    int64_t n = (int64_t)tokens.size();
    int64_t end = eq + 1;
    while (end < n && tokens[end].tok.tag != TokTag::Newline && tokens[end].tok.tag != TokTag::Eof) end++;
    int64_t from = eq + 1;
    if (from + 1 < end && tokens[from].tok.text == "vec" && tokens[from + 1].tok.tag == TokTag::Sym && tokens[from + 1].tok.text == "!") from += 2;
    if (from >= end) return;
    std::string shown = evident_type(tokens, from, end);
    bool sure = !written.empty() && written == shown;
    // `let v: Vec<String> = Vec::new();`: the written type's constructor.
    auto sym = [&](int64_t k, const char(&x)[2]) { return text_is(tokens[k].tok, TokTag::Sym, x); };
    bool made = end - from == 6 && tokens[from].tok.tag == TokTag::Ident && sym(from + 1, ":") && sym(from + 2, ":") &&
                tokens[from + 3].tok.text == "new" && sym(from + 4, "(") && sym(from + 5, ")") && !written.empty() &&
                (written.rfind("List[", 0) == 0 || written.rfind("Map[", 0) == 0 || written.rfind("Set[", 0) == 0);
    ast::Pos pos = here(), np = tok_pos(name_k);
    ast::Pos name_end = tok_end(name_k).value_or(np), eq_end = tok_end(eq).value_or(tok_pos(eq));
    fix::Edit first = changeable ? fix::span(pos, np, "mut ") : fix::delete_(pos, np);
    std::vector<fix::Edit> edits{first, fix::span(name_end, eq_end, " :=")};
    if (made) {
        edits.push_back(fix::span(tok_pos(from), tok_end(end - 1).value_or(tok_pos(end - 1)), written + "()"));
        sure = true;
    }
    // JavaScript's `p: Point = {x: 1, y: 2}` and `ps: List[Point] = [{...}]`:
    // the written struct is called, certain where the file declares it.
    bool called = false, undeclared = false;
    if (!sure && !made) {
        auto objects = object_literals(tokens, from, end, written);
        if (objects) {
            std::string name = written.rfind("List[", 0) == 0 ? written.substr(5, written.size() - 6) : written;
            for (int64_t k : objects->first) edits.push_back(fix::brace_call_fix(tok_pos(k), name));
            called = sure = true;
            if (!objects->second) undeclared = true;
        }
    }
    // Swift's `var x: Double = 7` holds 7.0: the whole number is written as
    // a float (the digits alone, so that `0x10` is left).
    static const std::set<std::string> float_words{"float", "f64", "double", "Double", "Float", "float64", "float32", "Float64"};
    int64_t lit = from < end && sym(from, "-") ? from + 1 : from;
    bool whole = !sure && type_to == type_from + 1 && float_words.count(tokens[type_from].tok.text) && shown == "int" &&
                 lit == end - 1 && tokens[lit].tok.tag == TokTag::Int && end < n && tok_pos(end).line == tok_pos(lit).line &&
                 tok_pos(end).col - tok_pos(lit).col == int64_t(std::to_string(tokens[lit].tok.i()).size());
    if (whole) edits.push_back(fix::insert(tok_pos(end), ".0"));
    // `var n: i32 = 5`, Swift's `let b: UInt8 = 200`: the number converted
    // keeps the sized type, where it fits (a conversion that traps would
    // hide what the check could have said).
    static const std::map<std::string, std::pair<std::string, int64_t>> sized_words{
        {"i8", {"i8", 127}},          {"Int8", {"i8", 127}},          {"int8", {"i8", 127}},
        {"i16", {"i16", 32767}},      {"Int16", {"i16", 32767}},      {"int16", {"i16", 32767}},
        {"Short", {"i16", 32767}},    {"i32", {"i32", 2147483647}},   {"Int32", {"i32", 2147483647}},
        {"int32", {"i32", 2147483647}}, {"u8", {"u8", 255}},          {"UInt8", {"u8", 255}},
        {"uint8", {"u8", 255}},       {"u16", {"u16", 65535}},        {"UInt16", {"u16", 65535}},
        {"uint16", {"u16", 65535}},   {"u32", {"u32", 4294967295}},   {"UInt32", {"u32", 4294967295}},
        {"uint32", {"u32", 4294967295}}, {"u64", {"u64", INT64_MAX}}, {"UInt64", {"u64", INT64_MAX}},
        {"uint64", {"u64", INT64_MAX}}, {"f32", {"f32", INT64_MAX}},  {"Float32", {"f32", INT64_MAX}},
        {"float32", {"f32", INT64_MAX}}};
    auto sized_it = type_to == type_from + 1 ? sized_words.find(tokens[type_from].tok.text) : sized_words.end();
    bool sized = !sure && !whole && sized_it != sized_words.end() && shown == "int" && lit == from && lit == end - 1 &&
                 tokens[lit].tok.tag == TokTag::Int && tokens[lit].tok.i() <= sized_it->second.second && end < n &&
                 tok_pos(end).line == tok_pos(lit).line &&
                 tok_pos(end).col - tok_pos(lit).col == int64_t(std::to_string(tokens[lit].tok.i()).size());
    if (sized) edits.push_back(fix::insert(tok_pos(end), ".to_" + sized_it->second.first + "()"));
    for (auto& e : line_semicolon(eq)) edits.push_back(e);
    attach(called  ? OBJECT_CALL_TITLE
           : sure  ? "declare it with `:=`"
           : whole ? "declare it with `:=` and write the number as a `float`"
           : sized ? "declare it with `:=` and convert the number to `" + sized_it->second.first + "`"
                   : "declare it with `:=` and let the value give the type",
           edits);
    if (undeclared) diags.back().guess = true;
    // Any other value that takes its type from the declaration (`var x:
    // Float = a`, `var o: Int? = 3`) would hold another without it: the
    // fix is offered, not applied.
    if (!sure && !whole && !sized && typed_by_context(tokens, type_from, type_to, end)) diags.back().guess = true;
}

OptStmt Parser::let_mut() {
    ast::Pos pos = here();
    add_error(rules::code(Rule::expr_bind_1), pos,
              "ZYL has no `let mut`; a changeable binding is declared with `mut name :=`",
              "write `mut name := value`; `mut` marks the binding as changeable", "write `mut name :=`");
    ast::Pos ep = tok_pos(i + 3);
    std::vector<fix::Edit> edits{fix::delete_(pos, tok_pos(i + 1))};
    if (sym_at_is(3, "=")) edits.push_back(fix::span(ep, ast::Pos{ep.line, ep.col + 1}, ":="));
    for (auto& e : line_semicolon(i + 3)) edits.push_back(e);
    attach("write `mut name :=`", edits);
    return std::nullopt;
}

bool Parser::otherwise(std::optional<ast::Else>& out) {
    out.reset();
    if (!at_kw("else")) return true;
    ast::Pos epos = bump().pos;
    if (at_newline()) {
        auto b = block("`else`", rules::code(Rule::err_else_2));
        if (!b) return false;
        out = ast::Else{ast::Else::Handler{std::nullopt, std::move(*b), epos}};
        return true;
    }
    if (tag() == TokTag::Ident && tag_of(1) == TokTag::Newline && tag_of(2) == TokTag::Indent) {
        Token n = bump();
        auto b = block("`else " + n.tok.text + "`", rules::code(Rule::err_else_3));
        if (!b) return false;
        out = ast::Else{ast::Else::Handler{ast::Ident{n.tok.text, n.pos}, std::move(*b), epos}};
        return true;
    }
    if (at_kw("return") || at_kw("break") || at_kw("continue")) {
        auto s = statement_inner();
        if (!s) return false;
        out = ast::Else{ast::Else::Leave{Box<Stmt>(std::move(*s))}};
        return true;
    }
    if (rust_error_bars()) return false;
    int64_t start = i;
    auto v = expression();
    if (!v) return false;
    // `v := a else b else` with a block below: the block would handle `b`,
    // which a fallback can't carry. Said here, not as a stray `else`.
    if (at_kw("else") && else_block_follows()) {
        add_error(rules::code(Rule::gram_syntax_1), here(), "an `else` block can't follow a fallback value",
                  "a fallback is one expression; handle it inside the first block: `v := a else`, then below it "
                  "`w := b else` with the block, and `w` as the block's last line");
        return false;
    }
    record_else_op(start, *v);
    out = ast::Else{ast::Else::Fallback{std::move(*v)}};
    return true;
}

// Assignments.

OptStmt Parser::assignment(Expr&& target) {
    std::string s = sym_at(0);
    if (!bit_compound_op(s).empty()) return bit_assignment(std::move(target), s);
    if (s == ":=") {
        ast::Pos at = here();
        add_error(rules::code(Rule::expr_bind_1), at, "only a plain name can be declared with `:=`",
                  "to take a tuple apart, write the names with no parentheses: `a, b := t`");
        attach("write the names without parentheses", {fix::unparen_fix(ast::Pos{at.line, 1})});
        return std::nullopt;
    }
    ast::Pos at = bump().pos;
    auto op = compound_op(s);
    auto v = expression();
    if (!v) return std::nullopt;
    if (at_kw("else") && else_block_follows()) {
        std::optional<ast::Else> els;
        if (!otherwise(els)) return std::nullopt;
        std::string hidden = "(else " + ast::pos_text(at) + ")";
        ast::Pos start = start_of(target);
        queued.push_back(Stmt{Stmt::Assign{std::move(target), op, Expr{Expr::Name{hidden, at}}, at}});
        return stmt_in_place<Stmt::Let>(hidden, start, false, std::move(*v), std::move(els));
    }
    return stmt_in_place<Stmt::Assign>(std::move(target), op, std::move(*v), at);
}

OptStmt Parser::bit_assignment(Expr&& target, const std::string& s) {
    ast::Pos at = bump().pos;
    std::string op = s.substr(0, s.size() - 1);
    if (!expr_name(target)) {
        add_error(rules::code(Rule::expr_bit_5), at, "`" + s + "` works on a plain name",
                  "write the place twice: `a[i] = a[i] " + op + " e` (expr.bit.5)");
        return std::nullopt;
    }
    auto v = expression();
    if (!v) return std::nullopt;
    std::vector<ast::Arg> args;
    args.push_back(ast::Arg{std::nullopt, false, false, std::move(*v), std::nullopt});
    Expr call{Expr::Method{Box<Expr>(target), bit_method(op), at, std::move(args)}};
    return stmt_in_place<Stmt::Assign>(std::move(target), std::nullopt, std::move(call), at);
}

}  // namespace zyl::syntax

namespace zyl::syntax {

// The source text of tokens [from, to) of one line, told from their columns;
// none where a token's length isn't known (a float, a string).
static std::optional<std::string> line_text(const TokenList& ts, int64_t from, int64_t to) {
    std::string out;
    int64_t col = ts[size_t(from)].pos.col;
    for (int64_t k = from; k < to; ++k) {
        const Token& t = ts[size_t(k)];
        std::string w;
        if (t.tok.tag == TokTag::Ident || t.tok.tag == TokTag::Sym || t.tok.tag == TokTag::Kw) w = t.tok.text.str();
        else if (t.tok.tag == TokTag::Int) w = std::to_string(t.tok.i());
        else return std::nullopt;
        if (t.pos.col < col) return std::nullopt;
        out += std::string(size_t(t.pos.col - col), ' ') + w;
        col = t.pos.col + int64_t(text::char_count(w));
    }
    return out;
}

// The `if` or `unless` of Ruby's `puts x if c` from the token `from` on:
// one outside brackets, with no `else` after it (Python's `a if c else b`
// is a value).
std::optional<int64_t> Parser::line_modifier(int64_t from) const {
    int64_t n = (int64_t)tokens.size(), depth = 0;
    std::optional<int64_t> found;
    for (int64_t k = from; k < n && tokens[size_t(k)].pos.line == tokens[size_t(from)].pos.line &&
                           !ends_line(tokens[size_t(k)].tok);
         ++k) {
        const Tok& t = tokens[size_t(k)].tok;
        if (t.tag == TokTag::Sym && (t.text == "(" || t.text == "[" || t.text == "{")) ++depth;
        if (t.tag == TokTag::Sym && (t.text == ")" || t.text == "]" || t.text == "}")) --depth;
        if (depth != 0 || k == from) continue;
        if (t.tag == TokTag::Kw && t.text == "else") return std::nullopt;
        if (!found && ((t.tag == TokTag::Kw && t.text == "if") || (t.tag == TokTag::Ident && t.text == "unless")))
            found = k;
    }
    return found;
}

// Where the parentheses of a call without them close: at the line's end,
// or before a condition that ends the line (`puts x if c`), which the
// next round puts above the call. A text's token doesn't know its end:
// the blank before the condition becomes the `)`.
fix::Edit Parser::close_call_edit(int64_t from, ast::Pos at) const {
    if (auto m = line_modifier(from)) {
        ast::Pos word = tokens[size_t(*m)].pos;
        return fix::replace({word.line, word.col - 1}, " ", ") ");
    }
    return fix::at_line_end(at, ")");
}

// Ruby's and Perl's `best = b if b.year < best.year`, the cursor at its
// `if` (or Ruby's `unless`, whose condition is negated): the statement
// under its condition, whose text is known from its tokens. Reported with
// the fix when it can be written.
bool Parser::postfix_if() {
    int64_t n = (int64_t)tokens.size();
    if (i >= n) return false;
    const Tok& word = tokens[size_t(i)].tok;
    bool unless = word.tag == TokTag::Ident && word.text == "unless";
    if (!unless && (word.tag != TokTag::Kw || word.text != "if")) return false;
    int64_t line = tokens[size_t(i)].pos.line;
    int64_t start = i;
    while (start > 0 && tokens[size_t(start - 1)].pos.line == line && !ends_line(tokens[size_t(start - 1)].tok)) --start;
    if (start == i) return false;
    int64_t end = i + 1;
    while (end < n && tokens[size_t(end)].pos.line == line && !ends_line(tokens[size_t(end)].tok)) {
        const Tok& t = tokens[size_t(end)].tok;
        if ((t.tag == TokTag::Kw && (t.text == "else" || t.text == "then")) || (t.tag == TokTag::Sym && t.text == ";"))
            return false;
        ++end;
    }
    if (end == i + 1) return false;
    auto cond = line_text(tokens, i + 1, end);
    auto tail = line_text(tokens, i, end);
    // A number's or a text's token doesn't know where it ends: the blank
    // before the condition goes with it.
    auto stmt_end = tok_end(i - 1);
    if (!stmt_end && tokens[size_t(i)].pos.col > 1) stmt_end = ast::Pos{line, tokens[size_t(i)].pos.col - 1};
    std::string inner = body_indent(start);
    if (!cond || !tail || !stmt_end || inner.empty()) return false;
    ast::Pos line_end{tokens[size_t(i)].pos.line, tokens[size_t(i)].pos.col + int64_t(text::char_count(*tail))};
    std::string test = !unless ? *cond : end == i + 2 ? "not " + *cond : "not (" + *cond + ")";
    error_fix(rules::code(Rule::lex_stmt_1), here(), "a condition goes before its statement, as `if c`",
              unless ? "the statement goes below `if not c`, one level in" : "the statement goes below `if c`, one level in",
              "put the statement under `if`",
              {fix::insert(tokens[size_t(start)].pos, "if " + test + "\n" + inner), fix::delete_(*stmt_end, line_end)});
    return true;
}

// Ruby's `puts -x`, `puts [a, b].max`, `puts (a + b) * 2`, `puts !ok` and
// Python 2's `print -x`: a call without parentheses whose argument starts
// with a symbol that could also join two operands. A blank before the
// symbol and none after it make it the argument's, as Ruby reads it; the
// rename of `puts` alone would leave `print -x`, a subtraction from `print`.
bool Parser::command_call() {
    int64_t n = (int64_t)tokens.size(), k = i + 1;
    if (k + 1 >= n || tokens[size_t(k)].pos.line != tokens[size_t(i)].pos.line) return false;
    const Tok& op = tokens[size_t(k)].tok;
    bool opening =
        op.tag == TokTag::Sym && (op.text == "-" || op.text == "[" || op.text == "(" || op.text == "!");
    if (!opening || touches(k) || !touches(k + 1)) return false;
    // `print (x)` alone is a call already.
    if (op.text == "(") {
        auto close = matching(k);
        if (!close || *close + 1 >= n || ends_line(tokens[size_t(*close + 1)].tok)) return false;
    }
    // A program's own `puts` is a value like any other.
    const Tok& name = tokens[size_t(i)].tok;
    for (int64_t j = 0; j + 1 < n; ++j) {
        const Tok& t = tokens[size_t(j)].tok;
        if (t.tag != TokTag::Ident || t.text != name.text) continue;
        const Tok& next = tokens[size_t(j + 1)].tok;
        const Tok* before = j > 0 ? &tokens[size_t(j - 1)].tok : nullptr;
        if ((next.tag == TokTag::Sym && (next.text == ":=" || next.text == "=")) ||
            (before && before->tag == TokTag::Kw && (before->text == "fn" || before->text == "mut")))
            return false;
    }
    auto name_end = tok_end(i);
    if (!name_end) return false;
    ast::Pos at = tokens[size_t(k)].pos;
    error_fix(rules::code(Rule::gram_foreign_1), tokens[size_t(i)].pos,
              "ZYL calls `" + name.text.str() + "` with its arguments in parentheses",
              "a call without parentheses reads `" + name.text.str() + " " + op.text.str() +
                  "x` as an operator on the function: write `print(x)`",
              "put the arguments in parentheses", {fix::span(*name_end, at, "("), close_call_edit(k, at)});
    skip_statement();
    return true;
}

// The `{` of a guard's `else {` on its line, looked for from token `from`
// on, with a token after it; -1 when there is none.
int64_t Parser::guard_else(int64_t from) const {
    int64_t n = (int64_t)tokens.size(), line = tokens[size_t(i)].pos.line;
    for (int64_t k = from; k < n && tokens[size_t(k)].pos.line == line; ++k)
        if (tokens[size_t(k)].tok.tag == TokTag::Sym && tokens[size_t(k)].tok.text == "{") {
            const Tok& before = tokens[size_t(k - 1)].tok;
            return k + 1 < n && before.tag == TokTag::Kw && before.text == "else" ? k : -1;
        }
    return -1;
}

// Swift's `guard let x = e else {` over a line that leaves (`return d`,
// `break`, `continue`) and a `}` alone, the cursor on `guard`: the binding
// with its fallback, `x := e else return d`, which leaves where `e` has no
// value as the guard does. The block on one line reads the same; one of
// several lines becomes the handler block under `x := e else`.
bool Parser::guard_let() {
    int64_t n = (int64_t)tokens.size();
    auto sym = [&](int64_t k, const char* s) {
        return k >= 0 && k < n && tokens[size_t(k)].tok.tag == TokTag::Sym && tokens[size_t(k)].tok.text == s;
    };
    if (i + 4 >= n || tag_of(1) != TokTag::Ident || (peek_at(1).text != "let" && peek_at(1).text != "var") ||
        tag_of(2) != TokTag::Ident || !sym(i + 3, "="))
        return false;
    int64_t line = tokens[size_t(i)].pos.line, open = guard_else(i + 4);
    if (open < 0) return false;
    const Tok& leave = tokens[size_t(open + 1)].tok;
    bool leaves = leave.tag == TokTag::Kw && (leave.text == "return" || leave.text == "break" || leave.text == "continue");
    auto close = matching(open);
    if (!close || *close == open + 1) return false;
    int64_t body = tokens[size_t(open + 1)].pos.line, end_line = tokens[size_t(*close)].pos.line;
    if (*close + 1 < n && tokens[size_t(*close + 1)].pos.line == end_line && !ends_line(tokens[size_t(*close + 1)].tok))
        return false;
    auto eq_end = tok_end(i + 3);
    if (!eq_end) return false;
    std::string name = peek_at(2).text.str();
    ast::Pos brace = tokens[size_t(open)].pos;
    Edits edits{fix::span(here(), *eq_end, name + " :=")};
    if (body == line && end_line == line) {
        // `guard let x = e else { return d }`: one leaving statement on the line.
        if (!leaves) return false;
        ast::Pos shut = tokens[size_t(*close)].pos;
        auto last = tok_end(*close - 1);
        if (!last && tokens[size_t(*close - 1)].tok.tag == TokTag::Int) {
            ast::Pos p = tokens[size_t(*close - 1)].pos;
            last = ast::Pos{p.line, p.col + int64_t(std::to_string(tokens[size_t(*close - 1)].tok.i()).size())};
        }
        if (!last || last->line != line || last->col > shut.col) return false;
        edits.push_back(fix::span(brace, tokens[size_t(open + 1)].pos, ""));
        edits.push_back(fix::span(*last, ast::Pos{line, shut.col + 1}, ""));
    } else if (body == line + 1 && end_line > body) {
        // The block's lines, indented under the guard already, become the
        // handler under `else`; the `}` alone on its line goes.
        for (int64_t k = open + 1; k < *close; ++k)
            if (tokens[size_t(k)].pos.line == end_line) return false;
        if (end_line == body + 1 && leaves) {
            edits.push_back(fix::span(brace, tokens[size_t(open + 1)].pos, ""));
        } else {
            auto else_end = tok_end(open - 1);
            if (!else_end || else_end->line != line) return false;
            edits.push_back(fix::span(*else_end, ast::Pos{line, brace.col + 1}, ""));
        }
        edits.push_back(fix::line_delete(ast::Pos{end_line, 1}));
    } else {
        return false;
    }
    error_fix(rules::code(Rule::gram_foreign_1), here(), "ZYL has no `guard`",
              "bind the value with what to do without one: `" + name + " := e else return d` leaves where `e` has "
              "no value, as the guard does",
              "write `" + name + " := e else ...`", std::move(edits));
    skip_statement();
    return true;
}

// Swift's `guard c else {` over lines that leave, and a `}` alone (or all on
// one line, `guard c else { return }`), the cursor on `guard`: the test
// turned round, `if not (c)` over the same lines.
bool Parser::guard_test() {
    int64_t n = (int64_t)tokens.size();
    // Where token k ends: a number keeps only its value, so its decimal
    // digits end it, as the blank after them shows.
    auto end_at = [&](int64_t k, ast::Pos next) -> std::optional<ast::Pos> {
        if (auto e = tok_end(k)) return e;
        if (tokens[size_t(k)].tok.tag != TokTag::Int) return std::nullopt;
        ast::Pos p = tokens[size_t(k)].pos;
        ast::Pos e{p.line, p.col + int64_t(std::to_string(tokens[size_t(k)].tok.i()).size())};
        if (next.line != e.line || (next.col != e.col && next.col != e.col + 1)) return std::nullopt;
        return e;
    };
    if (i + 3 >= n || (tag_of(1) == TokTag::Ident && (peek_at(1).text == "let" || peek_at(1).text == "var")))
        return false;
    int64_t line = tokens[size_t(i)].pos.line, open = guard_else(i + 2);
    if (open < 0 || open - 1 <= i + 1) return false;
    auto close = matching(open);
    if (!close || *close == open + 1) return false;
    int64_t end_line = tokens[size_t(*close)].pos.line;
    if (*close + 1 < n && tokens[size_t(*close + 1)].pos.line == end_line && !ends_line(tokens[size_t(*close + 1)].tok))
        return false;
    auto cond_end = end_at(open - 2, tokens[size_t(open - 1)].pos);
    if (!cond_end) return false;
    ast::Pos g = here(), cond = tokens[size_t(i + 1)].pos;
    Edits edits{fix::span(g, cond, "if not ("), fix::span(*cond_end, ast::Pos{tokens[size_t(open)].pos.line,
                                                                              tokens[size_t(open)].pos.col + 1}, ")")};
    if (end_line == line) {
        // One line: the body goes on the next, indented under the test.
        auto body_end = end_at(*close - 1, tokens[size_t(*close)].pos);
        if (!body_end) return false;
        edits[1] = fix::span(*cond_end, tokens[size_t(open + 1)].pos,
                             ")\n" + std::string(size_t(g.col - 1 + 4), ' '));
        edits.push_back(fix::span(*body_end, ast::Pos{end_line, tokens[size_t(*close)].pos.col + 1}, ""));
    } else {
        // The body's lines are inside the braces, indented under the test already.
        if (tokens[size_t(open + 1)].pos.line != line + 1) return false;
        for (int64_t k = open + 1; k < *close; ++k)
            if (tokens[size_t(k)].pos.line == end_line) return false;
        edits.push_back(fix::line_delete(ast::Pos{end_line, 1}));
    }
    error_fix(rules::code(Rule::gram_foreign_1), g, "ZYL has no `guard`",
              "test the other way round: `if not (c)` over what the `else` did", "write `if not (...)`", edits);
    skip_statement();
    return true;
}

bool Parser::cout_line() {
    int64_t n = (int64_t)tokens.size();
    int64_t line = tokens[size_t(i)].pos.line;
    auto sym = [&](int64_t k, const char* w) {
        return tokens[size_t(k)].tok.tag == TokTag::Sym && tokens[size_t(k)].tok.text == w;
    };
    // The statement ends at the line's end or at a `;`.
    int64_t end = i;
    while (end < n && tokens[size_t(end)].pos.line == line && !ends_line(tokens[size_t(end)].tok) && !sym(end, ";")) ++end;
    std::string out;
    bool ended = false;
    for (int64_t k = i + 2, start = k, depth = 0; k <= end; ++k) {
        if (k < end) {
            if (sym(k, "(") || sym(k, "[")) ++depth;
            if (sym(k, ")") || sym(k, "]")) --depth;
            if (!(depth == 0 && sym(k, "<<"))) continue;
        }
        if (k <= start || ended) return false;
        const Token& first = tokens[size_t(start)];
        bool single = k == start + 1;
        if (single && first.tok.tag == TokTag::Ident && first.tok.text == "endl") {
            ended = true;
        } else if (single && first.tok.tag == TokTag::Str) {
            std::string t = first.tok.text.str();
            // The last text's own line break is the one `print` writes.
            if (k == end && !t.empty() && t.back() == '\n') t.pop_back();
            for (char c : t) {
                if (c == '\n') out += "\\n";
                else if (c == '\t') out += "\\t";
                else if (c == '"' || c == '\\') out += std::string("\\") + c;
                else if (c == '{') out += "\\{";
                else out += c;
            }
        } else {
            auto code = line_text(tokens, start, k);
            if (!code) return false;
            out += "{" + *code + "}";
        }
        start = k + 1;
    }
    // The line must end as `print` ends it: `endl`, or a text whose last
    // character is a line break. A text's end is where the statement's end
    // (its `;` or the line's) begins.
    const Tok& last = tokens[size_t(end - 1)].tok;
    bool text_end = last.tag == TokTag::Str && !last.text.str().empty() && last.text.str().back() == '\n';
    if (last.tag == TokTag::Str ? !text_end : !ended) {
        add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL writes a line with `print`, not `cout <<`",
                  "`print` writes its text and a line break: gather a line's parts and print it once, "
                  "`parts.push(\"{x}\")` then `print(parts.join(\" \"))`",
                  "");
        skip_statement();
        return true;
    }
    auto stop = text_end ? std::optional<ast::Pos>(tokens[size_t(end)].pos) : tok_end(end - 1);
    if (!stop) return false;
    error_fix(rules::code(Rule::gram_foreign_1), here(), "ZYL writes a line with `print`, not `cout <<`",
              "`print(x)` writes a value and a newline; the parts go in one interpolated text, `print(\"n is {n}\")`",
              "write `print`", {fix::span(here(), *stop, "print(\"" + out + "\")")});
    skip_statement();
    return true;
}

// A C++ type of tokens [from, to) in this language's words: the scalars,
// the program's own types and the standard containers of them.
static std::string cpp_type(const TokenList& ts, int64_t from, int64_t to) {
    static const std::pair<const char*, const char*> words[] = {
        {"int", "int"},   {"long", "int"},  {"size_t", "int"}, {"double", "float"}, {"bool", "bool"},
        {"string", "str"}, {"vector", "List"}, {"set", "Set"},   {"unordered_set", "Set"}, {"map", "Map"},
        {"unordered_map", "Map"}};
    std::string out;
    int64_t depth = 0;
    for (int64_t k = from; k < to; ++k) {
        const Tok& t = ts[size_t(k)].tok;
        if (t.tag == TokTag::Ident) {
            const char* w = nullptr;
            for (auto [c, z] : words)
                if (t.text == c) w = z;
            if (!w && !upper_ident(t)) return "";
            out += w ? w : t.text.str();
        } else if (t.tag == TokTag::Sym && t.text == "<") {
            out += "[", ++depth;
        } else if (t.tag == TokTag::Sym && (t.text == ">" || t.text == ">>")) {
            depth -= int64_t(t.text.str().size());
            out += t.text == ">" ? "]" : "]]";
        } else if (t.tag == TokTag::Sym && t.text == ",") {
            out += ", ";
        } else {
            return "";
        }
    }
    return depth == 0 ? out : "";
}

// C's `int a[] = {1, 2, 3};` (or `a[3]`) and Java's and C#'s `int[] a = {1,
// 2, 3};`: the list `a := [1, 2, 3]`. Certain when each element is a literal
// of the type written; a size other than the count fills the rest with
// zeros there, so that one has no fix.
bool Parser::c_array(const std::function<bool(int64_t, const char*)>& sym) {
    int64_t n = (int64_t)tokens.size();
    int64_t line = tokens[size_t(i)].pos.line;
    auto ident = [&](int64_t k) { return k < n && tokens[size_t(k)].tok.tag == TokTag::Ident; };
    int64_t name = -1, eq = -1, size = -1;
    // C's `int a[n];` with no value: n elements the program sets before it
    // reads them (a local's are undefined until then), so n zeros serve.
    int64_t shut = i + 4;
    if (ident(i + 1) && sym(i + 2, "[") && sym(shut, "]") &&
        (tokens[size_t(i + 3)].tok.tag == TokTag::Int || ident(i + 3)) &&
        (shut + 1 >= n || ends_line(tokens[size_t(shut + 1)].tok) || sym(shut + 1, ";"))) {
        const std::string t = tokens[size_t(i)].tok.text.str();
        const char* zero = t == "int" || t == "long" || t == "short" || t == "char" ? "0"
                           : t == "double" || t == "float"                          ? "0.0"
                           : t == "bool"                                            ? "false"
                                                                                    : nullptr;
        auto end = tok_end(shut);
        if (!zero || !end) return false;
        const Tok& count_tok = tokens[size_t(i + 3)].tok;
        std::string count = count_tok.tag == TokTag::Int ? std::to_string(count_tok.i()) : count_tok.text.str();
        const std::string var = tokens[size_t(i + 1)].tok.text.str();
        std::string text = "mut " + var + " := [" + std::string(zero) + " for _ in 0.." + count + "]";
        Edits made{fix::span(here(), *end, text)};
        for (auto& e : line_semicolon(shut)) made.push_back(e);
        error_fix(rules::code(Rule::expr_bind_1), here(), "ZYL declares `" + var + "` with `:=`, the type after it or none",
                  "an array is a list: `" + text + "` holds " + count + " zeros", "write `" + text + "`", made);
        skip_statement();
        return true;
    }
    if (ident(i + 1) && sym(i + 2, "[") && sym(i + 3, "]") && sym(i + 4, "=")) {
        name = i + 1, eq = i + 4;
    } else if (ident(i + 1) && sym(i + 2, "[") && i + 3 < n && tokens[size_t(i + 3)].tok.tag == TokTag::Int &&
               sym(i + 4, "]") && sym(i + 5, "=")) {
        name = i + 1, eq = i + 5, size = tokens[size_t(i + 3)].tok.i();
    } else if (sym(i + 1, "[") && sym(i + 2, "]") && ident(i + 3) && sym(i + 4, "=")) {
        name = i + 3, eq = i + 4;
    } else {
        return false;
    }
    const std::string t = tokens[size_t(i)].tok.text.str();
    const char* elem = t == "int" || t == "long" || t == "short" ? "int"
                       : t == "double" || t == "float"            ? "float"
                       : t == "bool" || t == "boolean"            ? "bool"
                       : t == "string" || t == "String"           ? "str"
                                                                  : nullptr;
    if (!elem) return false;
    const std::string var = tokens[size_t(name)].tok.text.str();
    // Java's and C#'s `int[] a = new int[n];`: n zeros (a text's array holds
    // nulls there, so it has no fix).
    if (eq + 5 < n && tokens[size_t(eq + 1)].tok.text == "new" && tokens[size_t(eq + 2)].tok.text == t &&
        sym(eq + 3, "[") && sym(eq + 5, "]") && std::string(elem) != "str" &&
        (tokens[size_t(eq + 4)].tok.tag == TokTag::Int || ident(eq + 4)) &&
        (eq + 6 >= n || ends_line(tokens[size_t(eq + 6)].tok))) {
        const Tok& count_tok = tokens[size_t(eq + 4)].tok;
        std::string count = count_tok.tag == TokTag::Int ? std::to_string(count_tok.i()) : count_tok.text.str();
        std::string zero = std::string(elem) == "int" ? "0" : std::string(elem) == "float" ? "0.0" : "false";
        auto end = tok_end(eq + 5);
        if (!end) return false;
        std::string text = var + " := [" + zero + " for _ in 0.." + count + "]";
        Edits made{fix::span(here(), *end, text)};
        for (auto& e : line_semicolon(eq + 5)) made.push_back(e);
        error_fix(rules::code(Rule::expr_bind_1), here(), "ZYL declares `" + var + "` with `:=`, the type after it or none",
                  "an array is a list: `" + text + "` holds " + count + " zeros", "write `" + var + " := [...]`", made);
        skip_statement();
        return true;
    }
    // `int[] xs = [1, 2, 3]`: the value is a list already. A `double` array's
    // whole numbers would stay `int`s, so that one is only named.
    if (sym(eq + 1, "[")) {
        auto close = matching(eq + 1);
        if (!close || tokens[size_t(*close)].pos.line != line || !(*close + 1 >= n || ends_line(tokens[size_t(*close + 1)].tok)))
            return false;
        std::string help = "a list is bound with `:=` and takes its type from its elements: `" + var + " := [...]`";
        if (std::string(elem) == "float") {
            add_error(rules::code(Rule::expr_bind_1), here(), "ZYL declares `" + var + "` with `:=`, the type after it or none",
                      help + ", a `float` one written `[1.0, 2.5]`");
        } else {
            Edits made{fix::span(here(), tok_pos(eq + 1), var + " := ")};
            for (auto& e : line_semicolon(*close)) made.push_back(e);
            error_fix(rules::code(Rule::expr_bind_1), here(), "ZYL declares `" + var + "` with `:=`, the type after it or none",
                      help, "write `" + var + " := [...]`", made);
        }
        skip_statement();
        return true;
    }
    if (!sym(eq + 1, "{")) return false;
    auto close = matching(eq + 1);
    if (!close || tokens[size_t(*close)].pos.line != line || !(*close + 1 >= n || ends_line(tokens[size_t(*close + 1)].tok)))
        return false;
    ast::Pos open_at = tok_pos(eq + 1), close_at = tok_pos(*close);
    Edits edits{fix::span(here(), open_at, var + " := "), fix::span(open_at, ast::Pos{open_at.line, open_at.col + 1}, "["),
                fix::span(close_at, ast::Pos{close_at.line, close_at.col + 1}, "]")};
    // The elements, each one token (or `-` and a number) between commas; a
    // whole number in a `double` array is written as the float it holds
    // (its digits alone, so that `0x10` is left).
    const std::string et = elem;
    int64_t count = 0;
    bool literals = true;
    for (int64_t k = eq + 2; k < *close; ++k) {
        if (sym(k, "{") || sym(k, "}")) return false;
        if (sym(k, ",")) continue;
        ++count;
        int64_t v = sym(k, "-") && k + 1 < *close ? k + 1 : k;
        const Tok& tk = tokens[size_t(v)].tok;
        bool alone = sym(v + 1, ",") || v + 1 == *close;
        const int64_t digits = tk.tag == TokTag::Int ? int64_t(std::to_string(tk.i()).size()) : 0;
        bool whole = et == "float" && tk.tag == TokTag::Int && alone && tok_pos(v + 1).line == tok_pos(v).line &&
                     tok_pos(v + 1).col - tok_pos(v).col == digits;
        if (whole) edits.push_back(fix::insert(ast::Pos{tok_pos(v).line, tok_pos(v).col + digits}, ".0"));
        bool lit = et == "int"     ? tk.tag == TokTag::Int
                   : et == "float" ? tk.tag == TokTag::Float || whole
                   : et == "str"   ? tk.tag == TokTag::Str && v == k
                                   : (tk.text == "true" || tk.text == "false") && v == k;
        if (!lit || !alone) literals = false;
        if (lit) k = v;
        while (k + 1 < *close && !sym(k + 1, ",")) ++k;
    }
    // C's `int z[5] = {0};`: every element zero.
    if (size > 0 && *close == eq + 3 && (et == "int" || et == "float") && tokens[size_t(eq + 2)].tok.tag == TokTag::Int &&
        tokens[size_t(eq + 2)].tok.i() == 0) {
        std::string zeros = "[" + std::string(et == "int" ? "0" : "0.0") + " for _ in 0.." + std::to_string(size) + "]";
        edits = {fix::span(here(), ast::Pos{close_at.line, close_at.col + 1}, var + " := " + zeros)};
        count = size;
        literals = true;
    }
    if (count == 0 || (size >= 0 && size != count)) return false;
    for (auto& e : line_semicolon(*close)) edits.push_back(e);
    error_fix(rules::code(Rule::expr_bind_1), here(), "ZYL declares `" + var + "` with `:=`, the type after it or none",
              "an array is a list, written in brackets: `" + var + " := [...]` is a `List[" + elem + "]`",
              "write `" + var + " := [...]`", edits);
    // Elements that aren't literals of the type may make a list of another.
    if (!literals) diags.back().guess = true;
    skip_statement();
    return true;
}

bool Parser::c_declaration() {
    int64_t n = (int64_t)tokens.size();
    int64_t line = tokens[size_t(i)].pos.line;
    auto sym = [&](int64_t k, const char* w) {
        return k < n && tokens[size_t(k)].tok.tag == TokTag::Sym && tokens[size_t(k)].tok.text == w;
    };
    // C's `char *s = "text";` and `const char *s = ...`: a text bound by `:=`.
    int64_t c = tokens[size_t(i)].tok.text == "const" ? i + 1 : i;
    if (c < n && tokens[size_t(c)].tok.tag == TokTag::Ident && tokens[size_t(c)].tok.text == "char" && sym(c + 1, "*") &&
        c + 4 < n && tokens[size_t(c + 2)].tok.tag == TokTag::Ident && sym(c + 3, "=") &&
        tokens[size_t(c + 4)].tok.tag == TokTag::Str && tokens[size_t(c + 4)].pos.line == line &&
        (c + 5 >= n || ends_line(tokens[size_t(c + 5)].tok))) {
        const std::string var = tokens[size_t(c + 2)].tok.text.str();
        Edits edits{fix::span(here(), tok_pos(c + 4), var + " := ")};
        for (auto& e : line_semicolon(c + 4)) edits.push_back(e);
        error_fix(rules::code(Rule::expr_bind_1), here(), "ZYL declares `" + var + "` with `:=`, the type after it or none",
                  "write `" + var + " := \"...\"`: a text is a `str`, with no pointer", "write `" + var + " := ...`",
                  edits);
        skip_statement();
        return true;
    }
    if (c_array(sym)) return true;
    // The name: the first identifier after the type, followed by `=`, `;` or the line's end.
    int64_t name = i + 1;
    // Only C++'s own containers: Java's `List<Integer> xs = new ...` has its fix.
    static const std::vector<std::string> containers{"vector", "map", "set", "unordered_map", "unordered_set"};
    bool container = std::find(containers.begin(), containers.end(), tokens[size_t(i)].tok.text.str()) != containers.end();
    if (sym(i + 1, "<") && !container) return false;
    if (sym(i + 1, "<")) {
        int64_t depth = 0;
        for (name = i + 1; name < n && tokens[size_t(name)].pos.line == line; ++name) {
            if (sym(name, "<")) ++depth;
            if (sym(name, ">")) --depth;
            if (sym(name, ">>")) depth -= 2;
            if (depth == 0) break;
        }
        ++name;
    } else if (!upper_ident(tokens[size_t(i)].tok) || !sym(i + 2, "=") || !sym(i + 3, "{")) {
        return false;
    }
    if (name >= n || tokens[size_t(name)].tok.tag != TokTag::Ident || tokens[size_t(name)].pos.line != line) return false;
    std::string ty = cpp_type(tokens, i, name);
    auto name_end = tok_end(name);
    if (ty.empty() || !name_end) return false;
    const std::string var = tokens[size_t(name)].tok.text.str();
    Edits edits;
    std::string title;
    bool ends = name + 1 >= n || ends_line(tokens[size_t(name + 1)].tok) || sym(name + 1, ";");
    if (ends) {
        title = "write `mut " + var + " := " + ty + "()`";
        edits.push_back(fix::span(here(), *name_end, "mut " + var + " := " + ty + "()"));
    } else if (sym(name + 1, "=")) {
        title = "write `" + var + " := ...`";
        edits.push_back(fix::span(here(), tok_pos(name + 2), var + " := "));
        if (sym(name + 2, "{")) {
            auto close = matching(name + 2);
            if (!close || tokens[size_t(*close)].pos.line != line) return false;
            bool list = ty.rfind("List[", 0) == 0;
            if (!list && ty.find('[') != std::string::npos) return false;
            for (int64_t k = name + 2; k <= *close; ++k) {
                ast::Pos p = tokens[size_t(k)].pos;
                bool open = sym(k, "{"), shut = sym(k, "}");
                if (!open && !shut) continue;
                // A struct's `{1, 2}` is a call of its type; nested braces are lists.
                if (!list && k != name + 2 && k != *close) return false;
                std::string w = list ? (open ? "[" : "]") : (open ? ty + "(" : ")");
                edits.push_back(fix::span(p, ast::Pos{p.line, p.col + 1}, w));
            }
        }
    } else {
        return false;
    }
    error_fix(rules::code(Rule::expr_bind_1), here(), "ZYL declares `" + var + "` with `:=`, the type after it or none",
              "write `" + var + " := value`; the value gives the type (`mut " + var + " := value` for one that changes)",
              title, edits);
    skip_statement();
    return true;
}

}  // namespace zyl::syntax
