// Function literals, the `lambda` habit, local functions and the `for`
// clauses of comprehensions.
#include "fix/fix.hpp"
#include "host/text.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

OptExpr Parser::closure() {
    ast::Pos pos = here();
    int64_t opened = i;
    std::vector<ast::ClosureParam> params;
    if (!eat_sym("||")) {
        i++;  // |
        while (!at_sym("|")) {
            // Rust's `|&x|` and `|&&x|` take a reference apart: a parameter
            // here is the value itself.
            if ((at_sym("&") || at_sym("&&")) && tag_of(1) == TokTag::Ident && touches(i + 1)) {
                ast::Pos amp = here();
                int64_t width = int64_t(tok_text(peek()).size());
                add_error(rules::code(Rule::type_fn_4), amp, "a function literal's parameter is a name, with no `&`",
                          "the literal gets the element itself: write `|x| ...`", "remove the `&`");
                attach("remove the `&`", {fix::delete_(amp, ast::Pos{amp.line, amp.col + width})});
                i++;
                continue;
            }
            if (at_sym("(")) {
                add_error(rules::code(Rule::type_fn_4), here(),
                          "a function literal's parameter is a name: it can't take a tuple apart",
                          "take the elements apart in a comprehension: `[k + v for k, v in pairs]`, or over a map's "
                          "entries `[(k, v) for k, v in m]`; or name the tuple, `|p| p.0 + p.1`");
                return std::nullopt;
            }
            if (tag() != TokTag::Ident) {
                add_error(rules::code(Rule::type_fn_4), here(),
                          "expected a parameter name or `|` in a function literal, found " + found_text(peek()),
                          "a `|` before an operand opens a function literal `|x| x + 1`; bit-or goes between two "
                          "operands, `a | b`");
                return std::nullopt;
            }
            auto name = take_name("a parameter name", rules::code(Rule::type_fn_4));
            if (!name) return std::nullopt;
            std::optional<ast::TypeRef> ty;
            // Rust's and TypeScript's `|a: i32|`: the type follows the name.
            if (at_sym(":")) {
                error_fix(rules::code(Rule::gram_fn_2), here(), "a parameter's type follows its name, without a colon",
                          "write `|a int| ...`", "remove the `:`", {drop_separator()});
                i++;
            }
            if (!at_sym(",") && !at_sym("|")) {
                ty = type_ref("the parameter's type", rules::code(Rule::type_fn_4));
                if (!ty) return std::nullopt;
            }
            params.push_back(ast::ClosureParam{name->name, name->pos, std::move(ty)});
            if (!eat_sym(",")) break;
        }
        if (!expect_sym("|", "`|` after the function literal's parameters", rules::code(Rule::type_fn_4)))
            return std::nullopt;
    }
    if (tag() == TokTag::Newline || tag() == TokTag::Eof) {
        add_error(rules::code(Rule::type_fn_4), here(), "a function literal's body is one expression on the same line",
                  "write `|x| x + 1`; for a longer body, declare a function and call it from the literal");
        return std::nullopt;
    }
    std::vector<LoopLabel> saved = std::move(loops);
    loops.clear();
    auto body = expression();
    loops = std::move(saved);
    if (!body) return std::nullopt;
    // `|x| total += x`: an assignment is a statement, and the locals that a
    // literal reads are its own copies.
    if (tag() == TokTag::Sym) {
        std::string op = tok_text(peek());
        if (op == "=" || compound_op(op) || !bit_compound_op(op).empty()) {
            // `xs.forEach(|x| total += x)`: the loop it stands for.
            if (opened >= 3 && tok_text(tokens[opened - 1].tok) == "(" && tokens[opened - 3].tok.tag == TokTag::Sym &&
                tok_text(tokens[opened - 3].tok) == "." && tokens[opened - 2].tok.tag == TokTag::Ident) {
                const std::string& m = tokens[opened - 2].tok.text;
                if ((m == "forEach" || m == "for_each" || m == "each") && params.size() == 1 && !params[0].ty) {
                    add_error(rules::code(Rule::type_fn_4), here(),
                              "a function literal's body is one expression, so it can't assign with `" + op + "`",
                              "there is no `" + m + "`: loop over the elements, `for " + params[0].name +
                                  " in xs`, with the body on the lines below",
                              "write a `for` loop");
                    attach("write a `for` loop", {fix::each_loop_fix(tokens[opened - 2].pos)});
                    return std::nullopt;
                }
            }
            add_error(rules::code(Rule::type_fn_4), here(),
                      "a function literal's body is one expression, so it can't assign with `" + op + "`",
                      "an assignment is a statement: declare a function that makes the change and pass its name; "
                      "the locals that a literal or a local function reads are copies, so to change one from "
                      "there share a `ref` cell (`c := ref Counter(n: 0)`) and change that");
            return std::nullopt;
        }
    }
    return Expr{Expr::Closure{std::move(params), Box<Expr>(std::move(*body)), pos}};
}

int64_t Parser::lambda_colon() const {
    if (!at_text(TokTag::Ident, "lambda")) return 0;
    int64_t k = 1;
    while (tag_of(k) == TokTag::Ident) {
        k++;
        if (!sym_at_is(k, ",")) break;
        k++;
    }
    return sym_at_is(k, ":") ? k : 0;
}

OptExpr Parser::python_lambda() {
    ast::Pos start = here();
    bool bound = sym_at_is(-1, ":=");
    int64_t colon = i + lambda_colon();
    i++;  // lambda
    std::vector<ast::ClosureParam> params;
    std::vector<std::string> names;
    while (i < colon) {
        const Token& t = tokens[i];
        if (t.tok.tag == TokTag::Ident) {
            params.push_back(ast::ClosureParam{t.tok.text, t.pos, std::nullopt});
            names.push_back(t.tok.text);
        }
        i++;
    }
    std::optional<ast::Pos> end = tok_end(i);
    i++;  // :
    std::string bars = "|" + text::join(names, ", ") + "|";
    std::string title = "write `" + bars + "`";
    std::string help = "the parameters go between bars and the body follows on the same line, `|x| x + 1`";
    // A literal bound with `:=` has no type to give its parameters theirs,
    // so the bars alone leave it an error: offered, not written.
    if (!names.empty() && bound) {
        title += std::string(fix::LAMBDA_UNTYPED);
        help += "; bound to a name, a literal's parameters take no type from anywhere: write them, `|" + names[0] +
                " int| ...`";
    }
    add_error(rules::code(Rule::gram_foreign_1), start,
              "ZYL has no `lambda`; a function literal is written `" + bars + " ...`", help, title);
    attach(title, {fix::span(start, *end, bars)});
    auto body = expression();
    if (!body) return std::nullopt;
    return Expr{Expr::Closure{std::move(params), Box<Expr>(std::move(*body)), start}};
}

OptStmt Parser::local_fn() {
    auto f = function_inner(ast::Within{ast::Within::TopLevel{}});
    if (!f) return std::nullopt;
    if (!f->generics.empty() || f->owner || !f->contracts.empty()) {
        add_error(rules::code(Rule::type_fn_9), f->pos,
                  "a local function is a plain `fn name(params) Result` with a body",
                  "declare a generic function, a method or one with contracts at the top level");
        return std::nullopt;
    }
    return Stmt{Stmt::LocalFn{Box<ast::FnDecl>(std::move(*f))}};
}

bool Parser::at_comp_for() const { return at_kw("for") || (at_kw("par") && kw_at_is(1, "for")); }

std::optional<std::vector<ast::CompFor>> Parser::comp_clauses() {
    std::vector<ast::CompFor> clauses;
    while (true) {
        bool is_par = false;
        if (at_comp_for() && at_kw("par")) {
            i++;
            is_par = true;
        }
        if (!eat_kw("for")) return clauses;
        if (at_kw("mut")) {
            add_error(rules::code(Rule::expr_comp_2), here(), "a comprehension's variable can't be `mut`",
                      "use a `for mut` loop to change elements in place");
            return std::nullopt;
        }
        auto first = take_name("a variable after `for`", rules::code(Rule::expr_comp_2));
        if (!first) return std::nullopt;
        std::string var = first->name;
        std::vector<ast::Binder> unpack;
        if (at_sym(",")) {
            auto more = more_binders(ast::Binder{first->name, first->pos, false}, rules::code(Rule::type_tuple_5));
            if (!more) return std::nullopt;
            unpack = std::move(*more);
            var = tuple_var_name(unpack);
        }
        if (!eat_kw("in")) {
            unexpected("`in` after the comprehension's variable", rules::code(Rule::expr_comp_2));
            return std::nullopt;
        }
        auto iter = range();
        if (!iter) return std::nullopt;
        // `for x in xs else []` is a loop's form; in a comprehension the
        // fallback would read as the end of the clause.
        if (at_kw("else")) {
            add_error(rules::code(Rule::expr_comp_1), here(),
                      "a comprehension's source takes its fallback in parentheses",
                      "put the source and its fallback in parentheses, as in `for " + var +
                          " in (xs else [])`; a `for` loop reads `else` after its source, a comprehension's clause "
                          "ends there");
            return std::nullopt;
        }
        std::optional<Expr> cond;
        if (eat_kw("if")) {
            cond = expression();
            if (!cond) return std::nullopt;
        }
        clauses.push_back(ast::CompFor{is_par, var, first->pos, std::move(*iter), std::move(cond), std::move(unpack)});
    }
}

}  // namespace zyl::syntax
