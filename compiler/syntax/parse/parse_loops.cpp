// Loops, loop labels, `break` and `continue`.
#include "fix/fix.hpp"
#include "host/text.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

// Expects `i` at the label. The label stays on `loops` only while its loop is parsed, which is
// what lets `leave_stmt` find it from inside the body and lets two loops in a row share a label.
OptStmt Parser::labeled_loop(const std::string& label) {
    for (const auto& l : loops) {
        if (l.label == label) {
            add_error(rules::code(Rule::expr_loop_9), here(),
                      "the loop label `" + label + "` is already used by an enclosing loop",
                      "give this loop a different label, for example `" + label + "2`");
            return std::nullopt;
        }
    }
    // Past the label and its colon, so `here()` below is the loop itself. That position is what a
    // `break` or `continue` with this label stores as its target.
    i += 2;
    loops.push_back(LoopLabel{label, here(), false});
    // The result is checked by the caller, not here, so that the label is popped even when the
    // loop fails to parse.
    auto s = statement_core();
    loops.pop_back();
    return s;
}

// Handles a plain condition and the binding form `while name := e`. The binding form gets no tree
// node of its own: it becomes `while true` whose body first binds the name or breaks.
OptStmt Parser::while_loop(ast::Pos pos) {
    i++;  // while
    if (tag() == TokTag::Ident) {
        // For `while let x = e` one edit deletes from `let` to the start of `x`, blank included,
        // and the other turns `=` into `:=`. The cursor hasn't moved, so offsets 0, 1 and 2 are
        // `let`, the name and `=`.
        if (peek().text == "let" && tag_of(1) == TokTag::Ident && sym_at_is(2, "=")) {
            ast::Pos lp = here();
            ast::Pos ep = tok_pos(i + 2);
            error_fix(rules::code(Rule::expr_loop_8), lp, "ZYL has no `while let`; write `while name := e`",
                      "`while name := e` loops while `e` has a value, binding `name` each time",
                      "write `while name := e`",
                      {fix::delete_(lp, tok_pos(i + 1)), fix::span(ep, ast::Pos{ep.line, ep.col + 1}, ":=")});
            return std::nullopt;
        }
        if (sym_at_is(1, ":=")) {
            Token name = bump();
            i++;
            auto v = range();
            if (!v) return std::nullopt;
            auto b = block("the `while` condition", rules::code(Rule::expr_loop_8));
            if (!b) return std::nullopt;
            // The binding must be the first statement of the body: there it is evaluated anew on
            // each pass, and the statements after it can read the name. The break carries no
            // target, so it leaves this loop, the innermost one.
            Stmts body;
            body.reserve(b->size() + 1);
            ast::Else leave{ast::Else::Leave{Box<Stmt>(Stmt{Stmt::Break{pos, std::nullopt}})}};
            body.push_back(Stmt{Stmt::Let{name.tok.text, name.pos, false, std::move(*v), std::move(leave)}});
            for (auto& s : *b) body.push_back(std::move(s));
            return Stmt{Stmt::While{Expr{Expr::Bool{true, pos}}, std::move(body), pos}};
        }
    }
    auto cond = range();
    if (!cond) return std::nullopt;
    auto b = block("the `while` condition", rules::code(Rule::expr_loop_1));
    if (!b) return std::nullopt;
    return stmt_in_place<Stmt::While>(std::move(*cond), std::move(*b), pos);
}

// `for_loop` expects the cursor at `for`, so only `par` is skipped here; `pos` stays the one given
// by the caller.
OptStmt Parser::par_for(ast::Pos pos) {
    i++;  // par
    if (at_kw("for")) return for_loop(true, pos);
    unexpected("`for` after `par`", rules::code(Rule::conc_par_5));
    return std::nullopt;
}

// `for i in 0..` ending its line: the `..` carries the statement on, so
// the next line (the body) became the range's end and the block is gone.
bool Parser::range_end_on_next_line(const Expr& iter, int64_t from) {
    // A range without an upper end can't have swallowed the next line, so there is nothing to
    // check.
    const auto* r = std::get_if<Expr::Range>(&iter.v);
    if (!r || !r->hi) return false;
    // The range's position is that of its operator, so the token is found by comparing positions
    // among those the range used, from `from` up to `i`.
    int64_t op = -1;
    for (int64_t k = from; k < i; ++k)
        if (tok_pos(k) == r->pos && tokens[size_t(k)].tok.tag == TokTag::Sym) op = k;
    // The mistake shows when the token after the operator lies on another line: with `for i in
    // 0..` above `total += i`, that token is `total`.
    if (op < 0 || op + 1 >= i || tok_pos(op + 1).line == r->pos.line) return false;
    // A body that follows the header after all is a range written over two lines.
    if (tag() == TokTag::Newline && tag_of(1) == TokTag::Indent) return false;
    std::string sym = r->inclusive ? "..=" : "..";
    add_error(rules::code(Rule::expr_loop_1), r->pos,
              "the range after `in` has no end on its line: `" + sym + "` carries the line on, so the next line was read as its end",
              "write the end after `" + sym + "` on the `for` line, e.g. `for i in 0" + sym + "n`; a `for` over a range needs both ends");
    return true;
}

// Kotlin's `for (i in a until b step k)` and `a..b step k`: the range's
// values k apart are those whose distance from `a` k divides. Certain for
// `until` with a literal step of at least 1 and a start of one literal or
// name; a step held in a name may be below 1, which Kotlin refuses, and
// Kotlin's `a..b` takes `b` in, where `..` here leaves it out, so that
// `..` may have been meant as written here.
bool Parser::kotlin_step(int64_t iter_at, const std::string& var) {
    // Called with the cursor just after the parsed range, where a foreign `until` or `step` is
    // left over. False means nothing was reported and the caller goes on; true means the error is
    // added, with or without edits.
    bool until = tag() == TokTag::Ident && peek().text == "until";
    if (!until && !(tag() == TokTag::Ident && peek().text == "step")) return false;
    // Finds the `step` of this header on its own line. After `until` the search passes over the
    // upper bound, and the depth count skips a `step` inside brackets, as in `0 until f(step) step
    // 2`.
    int64_t n = (int64_t)tokens.size(), line = here().line, s = until ? i + 1 : i, depth = 0;
    for (; s < n && tok_pos(s).line == line; ++s) {
        const Tok& t = tokens[size_t(s)].tok;
        if (t.tag == TokTag::Newline || t.tag == TokTag::Eof) break;
        if (t.tag == TokTag::Sym && (t.text == "(" || t.text == "[")) depth++;
        if (t.tag == TokTag::Sym && (t.text == ")" || t.text == "]")) depth--;
        if (depth == 0 && t.tag == TokTag::Ident && t.text == "step") break;
    }
    // An `until` without a `step`, or with nothing between the two, is left to the plain `until`
    // case in `for_loop`.
    if (s >= n || !text_is(tokens[size_t(s)].tok, TokTag::Ident, "step") || s + 1 >= n || (until && s == i + 1)) return false;
    const Tok& k = tokens[size_t(s + 1)].tok;
    // The step must be a single token that ends the line; `step 2 * m` is reported but gets no
    // edits.
    bool ends = s + 2 >= n || tokens[size_t(s + 2)].tok.tag == TokTag::Newline || tokens[size_t(s + 2)].tok.tag == TokTag::Eof;
    // A step named like the loop variable is refused because the comprehension binds that name
    // again, so `% i` would read the element instead of the outer value.
    bool literal = ends && k.tag == TokTag::Int && k.i() >= 1, named = ends && k.tag == TokTag::Ident && k.text != var;
    // The operator to widen is looked up only for the `a..b` form. With `..=` none is found, and
    // the report then goes without edits.
    int64_t dots = -1;
    if (!until)
        for (int64_t d = iter_at; d < s; ++d)
            if (text_is(tokens[size_t(d)].tok, TokTag::Sym, "..")) dots = d;
    // The start is written a second time inside the filter, so it must be one token directly
    // before the operator, and not the loop variable, which the comprehension would capture.
    const Tok& a = tokens[size_t(iter_at)].tok;
    bool simple = (until ? i : dots) == iter_at + 1 && (a.tag == TokTag::Int || (a.tag == TokTag::Ident && a.text != var));
    std::string bound = until ? "a until b" : "a..b";
    std::string help = std::string("a range has no `step`: its values k apart are a comprehension, `for i in [i for i in ") +
                       (until ? "a..b" : "a..=b") + " if (i - a) % k == 0]`" +
                       (until ? "" : ", as Kotlin's `a..b` takes `b` in") +
                       "; a step below zero counts down over the reversed list";
    ast::Pos at = tok_pos(s);
    add_error(rules::code(Rule::expr_loop_1), at, "ZYL has no `" + bound + " step k`", help);
    // The error is already added, so from here each early return is true and only gives up the
    // edits.
    if (!(literal || named) || (!until && dots < 0)) return true;
    std::string start = a.tag == TokTag::Int ? std::to_string(a.i()) : a.text.str();
    std::string step = k.tag == TokTag::Int ? std::to_string(k.i()) : k.text.str();
    if (!simple) return true;
    // `for _ in ...` counts: the comprehension names its values itself.
    std::string v = var != "_" ? var : start == "v" ? "w" : "v";
    // A start of 0 needs no subtraction: `0 until n step 3` filters with `i % 3 == 0`, while a
    // start of 1 gives `(i - 1) % 3 == 0`.
    std::string lead = start == "0" ? v : "(" + v + " - " + start + ")";
    // This must stay the first edit, since the step of 1 below removes it by position. Together
    // the edits turn `for i in 1 until 9 step 2` into `for i in [i for i in 1..9 if (i - 1) % 2 ==
    // 0]`.
    Edits edits{fix::insert(tok_pos(iter_at), "[" + v + " for " + v + " in ")};
    // A number token has no end of its own: the words are matched as written.
    ast::Pos w = here();
    if (until) edits.push_back(fix::replace({w.line, w.col - 1}, " until ", ".."));
    else edits.push_back(fix::span(tok_pos(dots), tok_end(dots).value_or(tok_pos(dots)), "..="));
    // Without the erase the opening `[` would have no closing one, which only the other branch
    // writes.
    if (step == "1") {
        // Every value: the range alone.
        edits.erase(edits.begin());
        edits.push_back(fix::replace({at.line, at.col - 1}, " step 1", ""));
    } else {
        edits.push_back(fix::replace({at.line, at.col - 1}, " step " + step, " if " + lead + " % " + step + " == 0]"));
    }
    // The plain title is for `until` with a literal step; the two suffixes mark rewrites whose
    // meaning may differ from what was written.
    std::string title = fix::STEP_FILTER;
    if (!until) title += fix::STEP_END_UNSURE;
    else if (!literal) title += fix::STEP_NAMED_UNSURE;
    attach(title, edits);
    return true;
}

// Starts at `for` and reads an optional `mut`, the names, `in`, the range and the block. Forms
// known from other languages are recognised along the way and end in a report and no statement,
// except where `for_foreign` sets `range_on`.
OptStmt Parser::for_loop(bool is_par, ast::Pos pos) {
    // Kept because the helpers for foreign headers read the header again from its `for`, after the
    // cursor has moved on.
    int64_t start = i;
    i++;  // for
    bool mutable_ = eat_kw("mut");
    // A parenthesis here is an error in each case. The edit builders are tried in turn, and the
    // first that recognises the header chooses the message; what none of them knows is reported as
    // a C-style loop.
    if (at_sym("(")) {
        ast::Pos pp = here();
        if (auto edits = tuple_for_edits()) {
            // The cursor is at `(`, so in `(a, b) in xs` offset 2 is the comma; `(x in xs)` has
            // `in` there.
            if (sym_at_is(2, ","))
                add_error(rules::code(Rule::expr_loop_1), pp,
                          "the names of a `for` that takes its elements apart have no parentheses",
                          "write `for a, b in xs`: each element (a tuple) is taken apart into the names",
                          "remove the parentheses");
            else
                add_error(rules::code(Rule::expr_loop_1), pp, "a `for` header has no parentheses",
                          "write `for x in xs`: the variable, `in`, then the collection or range", "remove the parentheses");
            attach("remove the parentheses", std::move(*edits));
        } else if (auto edits = paren_tuple_for_edits()) {
            add_error(rules::code(Rule::expr_loop_1), pp, "a `for` header has no parentheses",
                      "write `for a, b in xs`: each element (a tuple) is taken apart into the names",
                      "remove the parentheses");
            attach("remove the parentheses", std::move(*edits));
        } else if (auto edits = js_for_edits()) {
            add_error(rules::code(Rule::expr_loop_1), pp, "a `for` header has no parentheses and no `of`",
                      "write `for x in xs`: the variable, `in`, then the collection or range", "write `for x in xs`");
            attach("write `for x in xs`", std::move(*edits));
        } else {
            // The range loop is offered only if the body keeps its meaning under it; otherwise the
            // report carries its own help and no edits.
            if (three_clause_body_changes(start)) {
                add_error(rules::code(Rule::expr_loop_1), pp, "ZYL has no C-style `for`", kChangedLoopHelp);
                return std::nullopt;
            }
            add_error(rules::code(Rule::expr_loop_1), pp, "ZYL has no C-style `for`",
                      "loop over a range: `for i in 0..n` (excludes `n`) or `for i in 1..=n` (includes it); use "
                      "`while` for other conditions",
                      "write the range loop");
            // A header that opens a block with a brace loses the brace
            // and the block's closing line with it.
            Edits range_edits{fix::c_for_fix(pp)};
            // Looks for a brace that ends the header's line. If the block's braces can't be
            // removed, the header edit is dropped too, because changing the header alone would
            // leave a loop with a stray brace.
            for (int64_t k = i; k < (int64_t)tokens.size() && tok_pos(k).line == pp.line; ++k)
                if (sym_at_is(k - i, "{") && line_ends_at(k)) {
                    Edits braces = brace_edits(k);
                    if (braces.empty()) range_edits.clear();
                    range_edits.insert(range_edits.end(), braces.begin(), braces.end());
                    break;
                }
            if (!range_edits.empty()) attach("write the range loop", range_edits);
        }
        return std::nullopt;
    }
    auto first = take_name("a loop variable after `for`", rules::code(Rule::expr_loop_1));
    if (!first) return std::nullopt;
    std::vector<ast::Binder> unpack;
    std::string var = first->name;
    if (at_sym(",")) {
        if (mutable_) {
            add_error(rules::code(Rule::type_tuple_5), here(), "`for mut` has one variable",
                      "loop with `for a, b in xs` and assign through an index to change the list");
            return std::nullopt;
        }
        // With several names the loop gets one variable, named by `tuple_var_name`, to hold each
        // element; the names are bound from it at the top of the body.
        auto bs = more_binders(ast::Binder{first->name, first->pos, false}, rules::code(Rule::type_tuple_5));
        if (!bs) return std::nullopt;
        unpack = std::move(*bs);
        var = tuple_var_name(unpack);
    }
    ast::Pos range_at, range_end;
    bool range_on = false;
    const bool in = eat_kw("in");
    if (!in && tag() == TokTag::Ident && peek().text == "of") {
        // JavaScript's `for (const x of xs)`: `in` reads the values of a list
        // as `of` does.
        ast::Pos of = here();
        error_fix(rules::code(Rule::expr_loop_1), of, "ZYL loops with `in`, not `of`",
                  "write `for x in xs`; a map's entries are `for k, v in m`", "write `in`",
                  Edits{fix::replace(of, "of", "in")});
        return std::nullopt;
    }
    if (!in) {
        // A true result with `range_on` unset ends the statement below without a further report.
        if (!for_foreign(start, unpack, range_on)) {
            unexpected("`in` after the loop variable", rules::code(Rule::expr_loop_1));
            if (auto help = three_clause_help(start)) {
                diags.back().help = *help;
                // The wording of the help decides whether the edit is offered. Changing this
                // phrase in `three_clause_help` without changing it here would silently drop the
                // fix.
                if (text::contains(*help, "write the range loop")) {
                    // Go's brace after the header goes with its closing line.
                    Edits edits{fix::go_for_fix(tok_pos(start))};
                    int64_t line = tok_pos(start).line;
                    for (int64_t k = i; k < (int64_t)tokens.size() && tok_pos(k).line == line; ++k)
                        if (sym_at_is(k - i, "{") && line_ends_at(k)) {
                            Edits braces = brace_edits(k);
                            if (braces.empty()) edits.clear();
                            edits.insert(edits.end(), braces.begin(), braces.end());
                            break;
                        }
                    if (!edits.empty()) attach("write the range loop", edits);
                }
                // Step over the clauses, so that the statement skipped is the
                // whole header with its block, not the text after a `;`.
                int64_t line = tok_pos(start).line, n = (int64_t)tokens.size();
                // A Newline token doesn't stop the walk, since more clauses may follow it on the
                // same line. The cursor ends on the last token before the one that ends the line,
                // not past it.
                for (int64_t k = i; k < n && tok_pos(k).line == line; ++k) {
                    const Tok& t = tokens[k].tok;
                    if (t.tag == TokTag::Newline) continue;
                    if (ends_line(t)) break;
                    i = k;
                }
            }
        }
        if (!range_on) return std::nullopt;
        // The two tokens skipped here lie between `range_at` and `range_end`, and both positions
        // go into the For node. In a loop written with `in` they keep their default values.
        range_at = tok_pos(i);
        i += 2;
        range_end = tok_pos(i);
    }
    int64_t iter_at = i;
    auto iter = range();
    if (!iter) return std::nullopt;
    if (range_end_on_next_line(*iter, iter_at)) return std::nullopt;
    // Must come before the plain `until` case: that one would rewrite `0 until n step 2` to `0..n
    // step 2` and leave the `step` behind.
    if (kotlin_step(iter_at, var)) return std::nullopt;
    // Kotlin's `for (i in 0 until n)`: the range that leaves `n` out.
    if (tag() == TokTag::Ident && peek().text == "until" && tok_pos(i + 1).line == here().line) {
        // The replaced text starts one column before the word, so the blanks on both sides go with
        // it: `0 until n` becomes `0..n`.
        ast::Pos w = here();
        error_fix(rules::code(Rule::expr_loop_1), w, "ZYL writes Kotlin's `a until b` as `a..b`",
                  "`a..b` leaves `b` out, as `until` does; `a..=b` takes it in", "write `a..b`",
                  {fix::replace({w.line, w.col - 1}, " until ", "..")});
        return std::nullopt;
    }
    if (tag() == TokTag::Ident && peek().text == "downTo") {
        add_error(rules::code(Rule::expr_loop_1), here(), "ZYL has no `downTo`",
                  "count down over a reversed list: `for i in [k for k in b..=a].reversed()` for Kotlin's `a downTo b`");
        return std::nullopt;
    }
    iter = else_expr(std::move(*iter));
    if (!iter) return std::nullopt;
    auto b = block("the `for` header", rules::code(Rule::expr_loop_1));
    if (!b) return std::nullopt;
    Stmts body;
    // For `for a, b in xs` the body gains a first statement that takes the loop variable apart
    // into `a` and `b`. It has to precede the written statements, which use those names.
    if (unpack.empty()) {
        body = std::move(*b);
    } else {
        body.reserve(b->size() + 1);
        body.push_back(Stmt{Stmt::LetTuple{unpack, Expr{Expr::Name{var, first->pos}}, first->pos}});
        for (auto& s : *b) body.push_back(std::move(s));
    }
    return stmt_in_place<Stmt::For>(is_par, var, first->pos, mutable_, std::move(*iter), std::move(body), pos, range_at,
                                    range_end);
}

// Without a label the target stays empty and the innermost loop is meant. With one, the target is
// the position of the labeled loop as stored in `loops`.
OptStmt Parser::leave_stmt(bool is_break, ast::Pos pos) {
    std::string word = is_break ? "break" : "continue";
    i++;
    std::optional<ast::Pos> target;
    if (tag() == TokTag::Ident) {
        auto label = take_name("a loop label", rules::code(Rule::expr_loop_10));
        if (!label) return std::nullopt;
        // Walks from the innermost loop outwards. The label is compared before `par` is tested, so
        // a `par for` may be named itself, but nothing beyond it can be reached.
        for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
            if (it->label == label->name) {
                target = it->pos;
                break;
            }
            if (it->par) {
                unknown_label(word, *label, true);
                return std::nullopt;
            }
        }
        if (!target) {
            unknown_label(word, *label, false);
            return std::nullopt;
        }
    }
    if (is_break) return Stmt{Stmt::Break{pos, target}};
    return Stmt{Stmt::Continue{pos, target}};
}

// Reports a label that `leave_stmt` couldn't use. Crossing a `par for` is handled first, because
// there the label may well exist further out and calling it unknown would mislead.
void Parser::unknown_label(const std::string& word, const ast::Ident& label, bool crossed_par) {
    const std::string& name = label.name;
    if (crossed_par) {
        add_error(rules::code(Rule::conc_par_2), label.pos, "`" + word + " " + name + "` would leave a `par for`",
                  "a later iteration must not run after an earlier one leaves; keep the loop sequential (drop `par`), "
                  "or collect the results and decide after the loop");
        return;
    }
    std::vector<std::string> labels;
    for (const auto& l : loops)
        if (!l.label.empty()) labels.push_back(l.label);
    if (loops.empty()) {
        add_error(rules::code(Rule::expr_loop_5), label.pos, "`" + word + " " + name + "` is outside a loop",
                  "`" + word + "` is only allowed inside a `for` or `while` loop");
        return;
    }
    // Labels were collected from the outermost loop inwards, so the last is the nearest one, and
    // it is the one suggested. The edit replaces only the label and keeps `break` or `continue`.
    if (!labels.empty()) {
        const std::string& last = labels.back();
        std::string title = "write `" + word + " " + last + "`";
        add_error(rules::code(Rule::expr_loop_10), label.pos,
                  "`" + word + " " + name + "` names no enclosing loop; the labeled loops here are " +
                      text::join(labels, ", "),
                  "write the label of the loop to " + word + ", such as `" + word + " " + last + "`", title);
        attach(title, {fix::span(label.pos, ast::Pos{label.pos.line, label.pos.col + text::char_count(name)}, last)});
        return;
    }
    std::string title = "label the outermost loop `" + name + "`";
    add_error(rules::code(Rule::expr_loop_10), label.pos,
              "`" + word + " " + name + "` names no enclosing loop; no loop here is labeled",
              "label the outer loop with `" + name + ": for ...` (or `" + name + ": while ...`), then `" + word + " " +
                  name + "` leaves it",
              title);
    // The first entry is the outermost loop. For `break outer` inside `for i in xs` the edit gives
    // `outer: for i in xs`, and the `break` itself stays as written.
    attach(title, {fix::insert(loops.front().pos, name + ": ")});
}

}  // namespace zyl::syntax
