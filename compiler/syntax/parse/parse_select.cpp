// The `select` statement: one arm per line waiting on a channel operation.
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

namespace {

// Parses a `select` block into a list of arms, each an operation and a body. `select_stmt` checks
// the layout and loops over the lines, `select_arm` reads a head, `=>` and a body, and `select_op`
// decides which operation the head is. An empty optional means the arm or statement could not be
// read; the loop then skips that statement and goes on with the next arm.
const char* ARM_FORMS = "write one arm per line: `v := ch.recv() =>`, `ch.send(x) =>`, `after ms =>` or `closed =>`";

std::string no_such_word(const std::string& word) {
    return "ZYL's `select` has no `" + word +
           "`: an arm is `v := ch.recv() =>`, `ch.send(x) =>`, `after ms =>` or `closed =>`";
}

}  // namespace

// Gives the receiver if `e` is a call of method `name` with exactly `count` plain arguments; a
// labelled, mutable or moved argument disqualifies it. The result is a separate `Expr`, so a
// caller may move it and still read `e`.
std::optional<Expr> call_receiver(const Expr& e, const std::string& name, int64_t count) {
    auto* m = std::get_if<Expr::Method>(&e.v);
    if (!m || m->name != name || int64_t(m->args.size()) != count) return std::nullopt;
    for (const ast::Arg& a : m->args) {
        if (a.label || a.mutable_ || a.moved) return std::nullopt;
    }
    return m->recv.get();
}

// Meant for an expression that `call_receiver` has matched with a count of 1: `args[0]` is read
// without a check. Anything but a method call comes back as it is.
Expr send_value(const Expr& e) {
    if (auto* m = std::get_if<Expr::Method>(&e.v)) return m->args[0].value;
    return e;
}

OptStmt Parser::select_stmt(ast::Pos pos) {
    i++;  // select
    if (at_sym("{")) {
        add_error(rules::code(Rule::conc_select_2), here(), "ZYL's `select` has no braces and no `case`",
                  "write `select` alone on its line and one arm per line below it: Go's `case v := <-ch:` is "
                  "`v := ch.recv() =>`, `case ch <- x:` is `ch.send(x) =>`, `default:` is `after 0 =>`, and a "
                  "`select` that receives has a `closed =>` arm for when its channels are closed and empty");
        // Offered: what a closed channel's arm does is still to be written.
        attach("write the arms as a `select` block", {fix::go_select_fix(here())});
        // Must follow `attach` directly, as it marks the diagnostic that was last added.
        diags.back().guess = true;
        return std::nullopt;
    }
    if (!eat_newline()) {
        unexpected("end of line after `select`", rules::code(Rule::conc_select_2));
        return std::nullopt;
    }
    if (!eat_indent()) {
        add_error(rules::code(Rule::conc_select_2), here(), "a `select` needs an indented block of arms", ARM_FORMS);
        return std::nullopt;
    }
    std::vector<ast::SelectArm> arms;
    // Stops at Eof as well as Dedent, so an unclosed block can't loop forever. A bad arm is
    // dropped after its report, so the statement returned may hold fewer arms than the source, or
    // none.
    while (tag() != TokTag::Dedent && tag() != TokTag::Eof) {
        if (eat_newline()) continue;
        if (auto a = select_arm()) {
            arms.push_back(std::move(*a));
        } else {
            skip_statement();
        }
    }
    eat_dedent();
    return Stmt{Stmt::Select{std::move(arms), pos}};
}

std::optional<ast::SelectArm> Parser::select_arm() {
    ast::Pos pos = here();
    auto op = select_op();
    if (!op) return std::nullopt;
    if (!eat_sym("=>")) {
        unexpected("`=>` after the arm's head", rules::code(Rule::conc_select_2));
        return std::nullopt;
    }
    // A line end after `=>` means an indented block; otherwise the arm is one statement on the
    // same line, wrapped in a one-element body below.
    if (tag() == TokTag::Newline) {
        auto body = block("`=>`", rules::code(Rule::conc_select_2));
        if (!body) return std::nullopt;
        return ast::SelectArm{std::move(*op), std::move(*body), pos};
    }
    auto s = statement_inner();
    if (!s) return std::nullopt;
    // A statement for which `after_block()` holds needs no line end here; any other must be
    // followed by a Newline, which is consumed so that the next arm starts on a fresh token.
    if (!after_block()) {
        if (tag() != TokTag::Newline) {
            // `Ok(v) => println!("{}", v)`: the arm's statement is a macro call.
            if (macro_after_arm()) return std::nullopt;
            unexpected("end of line after the arm", rules::code(Rule::conc_select_2));
            return std::nullopt;
        }
        i++;
    }
    Stmts body;
    body.push_back(std::move(*s));
    return ast::SelectArm{std::move(*op), std::move(body), pos};
}

// Tells the arms apart by the first word and the symbol after it, before any expression is parsed.
// `word` is empty when the arm doesn't start with an identifier.
std::optional<ast::SelectOp> Parser::select_op() {
    ast::Pos pos = here();
    std::string word = tag() == TokTag::Ident ? peek().text : "";
    std::string next = sym_at(1);
    // `closed` counts as the special arm only right before `=>`, so a channel of that name still
    // works in `closed.send(x) =>`.
    if (word == "closed" && next == "=>") {
        i++;
        return ast::SelectOp{ast::SelectOp::Closed{}};
    }
    // The excluded symbols keep `after` usable as a name: `after.send(x) =>` and `after :=
    // ch.recv() =>` go on to the cases below, while `after 100 =>` is a timeout.
    if (word == "after" && next != "." && next != ":=" && next != "[" && next != "=>") {
        i++;
        auto ms = expression_plain();
        if (!ms) return std::nullopt;
        return ast::SelectOp{ast::SelectOp::After{std::move(*ms)}};
    }
    if (word == "case" || word == "default") {
        add_error(rules::code(Rule::conc_select_2), pos, no_such_word(word),
                  word == "case" ? ARM_FORMS : "an arm that runs at once when nothing else is ready is `after 0 =>`");
        return std::nullopt;
    }
    // `let v = ch.recv() =>`: another language's binding, read as the
    // receive arm it means.
    bool foreign = (word == "let" || word == "var" || word == "const") && tag_of(1) == TokTag::Ident && sym_at_is(2, "=");
    if (foreign) {
        ast::Pos np = tok_pos(i + 1);
        ast::Pos ep = tok_pos(i + 2);
        std::string title = "declare it with `:=`";
        add_error(rules::code(Rule::expr_bind_1), pos, "ZYL has no `" + word + "`; a receive arm binds with `:=`",
                  "write `v := ch.recv() =>`", title);
        // Deletes from the keyword to the name and replaces the one-column `=`, so `let v =
        // ch.recv() =>` becomes `v := ch.recv() =>`.
        attach(title, {fix::delete_(pos, np), fix::span(ep, ast::Pos{ep.line, ep.col + 1}, ":=")});
        // Moves onto the name and acts as if `:=` had been read, so the receive case below parses
        // the rest and the arm is kept despite the error.
        i++;
        word = peek().text;
        next = ":=";
    }
    if (!word.empty() && next == ":=") {
        ast::Pos var_pos = bump().pos;
        // After a foreign binding this token is really `=`; it is skipped without being looked at.
        i++;  // :=
        auto v = expression_plain();
        if (!v) return std::nullopt;
        // `recv` must take no arguments, so `v := f(x) =>` is reported here.
        auto chan = call_receiver(*v, "recv", 0);
        if (!chan) {
            add_error(rules::code(Rule::conc_select_2), pos, "a receive arm is `" + word + " := ch.recv() =>`",
                      "a `select` arm waits on a channel; compute other values before the `select`");
            return std::nullopt;
        }
        return ast::SelectOp{ast::SelectOp::Recv{word, var_pos, std::move(*chan)}};
    }
    auto v = expression_plain();
    if (!v) return std::nullopt;
    // `send` needs exactly one plain argument, which is what lets `send_value` take the first one.
    if (auto chan = call_receiver(*v, "send", 1)) {
        return ast::SelectOp{ast::SelectOp::Send{std::move(*chan), send_value(*v)}};
    }
    // Checked before the general report so that a bare `ch.recv() =>` gets advice on binding.
    // `pos` is used because the cursor is already past the expression.
    if (call_receiver(*v, "recv", 0)) {
        add_error(rules::code(Rule::conc_select_2), pos, "a receive arm binds the value it takes",
                  "write `v := ch.recv() =>`, or `_ := ch.recv() =>` to drop it");
        return std::nullopt;
    }
    add_error(rules::code(Rule::conc_select_2), pos, "this is not a `select` arm", ARM_FORMS);
    return std::nullopt;
}

}  // namespace zyl::syntax
