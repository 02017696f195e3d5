// The move checker: walks each body again in source order, carrying the
// names whose value was moved away along every path, and reports uses after
// a move, moves that a loop or comprehension would repeat, and deferred
// statements that use or move a moved name. The walk itself is in
// move_walk.cpp.
#include <algorithm>
#include <map>

#include "check/checker.hpp"
#include "check/own/mover.hpp"
#include "check/own/moves.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

namespace move_flow {

// Defines the states that the walk passes along and the points where they meet the recorded moves.
// check_moves turns the move sites into a map from position to rule code and runs one Mover over
// the function bodies, gathering the errors as it goes. use_name looks a name up first in the
// flow, to report it, and then in the map, to record a new move. block, loop_body and otherwise
// decide which paths join, and a dead flow stands for a point that control does not reach.
MoveFlow dead() { return MoveFlow{}; }
MoveFlow fresh() {
    MoveFlow f;
    f.live = true;
    return f;
}

// A dead side adds nothing, so the other is returned unchanged with its sureness. With both live,
// the result holds the names moved on either side.
MoveFlow join(const MoveFlow& a, const MoveFlow& b) {
    if (!a.live) return b;
    if (!b.live) return a;
    MoveFlow out = fresh();
    for (const auto& [n, m] : a.names) {
        Moved c = m;
        const Moved* o = b.names.find(n);
        // A move is sure when it is sure on both sides; the record kept is the one from `a`. A
        // name moved on one side alone stays in the result as unsure.
        c.sure = m.sure && o && o->sure;
        out.names.set(n, c);
    }
    for (const auto& [n, m] : b.names)
        if (!a.names.has(n)) {
            Moved c = m;
            c.sure = false;
            out.names.set(n, c);
        }
    return out;
}

void forget(MoveFlow& f, const std::string& name) {
    if (f.live) f.names.remove(name);
}

namespace {
int64_t move_key(ast::Pos p) { return int64_t(p.line) * 100000 + p.col; }
}  // namespace

// Removes the records of these names and returns them for unhide. A name listed twice is saved
// once, since its record is gone by the second lookup.
std::vector<std::pair<std::string, Moved>> Mover::hide(const std::vector<std::string>& ns) {
    std::vector<std::pair<std::string, Moved>> out;
    for (const auto& n : ns)
        if (const Moved* m = flow.names.find(n)) {
            out.emplace_back(n, *m);
            forget(flow, n);
        }
    return out;
}

// `help_tail` is a switch, not text to print: `loop` selects the loop advice and other values the
// comprehension advice. Sorting puts the errors in source order, whatever order the names were
// recorded in.
void Mover::repeat_reports(std::vector<std::pair<std::string, Moved>> again, const std::string& where,
                    const std::string& help_tail) {
    std::stable_sort(again.begin(), again.end(),
                     [](const auto& a, const auto& b) { return move_key(a.second.at) < move_key(b.second.at); });
    for (const auto& [n, m] : again)
        diags.push_back(Diag::new_(rules::code(Rule::own_move_4), m.at,
                                   "`" + n + "` is moved inside " + where)
                            .with_help(help_tail == "loop" ? "give `" + n +
                                                                 "` a new value before the loop repeats, or "
                                                                 "`break` after the move"
                                                           : "move `" + n + "` outside the comprehension"));
}

void Mover::use_name(const std::string& n, ast::Pos at) {
    if (!flow.live) return;
    if (const Moved* found = flow.names.find(n)) {
        // Copied first, because `found` points into the map that the next line changes. Removing
        // the record means one report per move: after `take(x)`, two further uses of `x` give one
        // error.
        Moved m = *found;
        flow.names.remove(n);
        std::string help = "use `" + n + "` before the move, or give it a new value with `" + n + " = ...` first";
        Diag d = in_defer ? Diag::new_(rules::code(Rule::own_defer_3), at,
                                       "the deferred statement uses `" + n + "`, which is moved before the block ends")
                                .with_note(m.at, "moved here")
                 : m.sure ? Diag::new_(m.code, at, "`" + n + "` is used after it was moved").with_note(m.at, "moved here")
                          : Diag::new_(rules::code(Rule::own_move_4), at,
                                       "`" + n + "` may have been moved on some paths to here")
                                .with_note(m.at, "moved here on some paths");
        diags.push_back(d.with_help(help));
        return;
    }
    // A position missing from the map is a plain read and changes nothing.
    auto it = moves.find(check::pos_key(at));
    if (it == moves.end()) return;
    if (in_defer) {
        diags.push_back(Diag::new_(rules::code(Rule::own_defer_3), at, "a deferred statement can't move `" + n + "`")
                            .with_help("move it in an ordinary statement at the end of the block"));
        return;
    }
    // Recorded as sure on the current path; join lowers that when another path lacks the move.
    flow.names.set(n, Moved{at, it->second, true});
}

void Mover::block(const std::vector<ast::Stmt>& body) {
    size_t mark = names_in.size();
    std::vector<const ast::Stmt*> deferred;
    for (const auto& s : body)
        if (auto* d = std::get_if<ast::Stmt::Defer>(&s.v)) deferred.push_back(&*d->stmt);
    for (const auto& s : body) stmt(s);
    // Deferred statements are checked against the state at the end of the block, so one that uses
    // `x` is reported even if the move of `x` comes later in the text. Each starts from that same
    // state, and its changes are undone.
    for (const ast::Stmt* s : deferred) {
        bool was = in_defer;
        in_defer = true;
        MoveFlow saved = flow;
        stmt(*s);
        flow = saved;
        in_defer = was;
    }
    // Runs after the deferred statements, which may still use the block's own names. Their records
    // must not outlive the scope and be taken for another variable of the same name.
    for (size_t k = mark; k < names_in.size(); ++k) forget(flow, names_in[k]);
    cut(mark);
}

// Without a target this is the innermost loop, or -1 outside loops. A target is matched by the
// loop's position, from the inside out, with -1 when none matches.
int64_t Mover::loop_index(const std::optional<ast::Pos>& target) const {
    if (!target) return int64_t(loops.size()) - 1;
    for (int64_t k = int64_t(loops.size()) - 1; k >= 0; --k)
        if (loops[size_t(k)].at == *target) return k;
    return -1;
}

void Mover::loop_body(const std::vector<ast::Stmt>& body, const std::optional<std::string>& var, ast::Pos at,
                      const std::vector<std::string>& tested) {
    MoveFlow before = flow;
    size_t mark = names_in.size();
    if (var) bind(*var);
    // `outer` is the count of names before the loop variable is added, so the entries below it
    // were declared outside the loop.
    loops.push_back(MoveLoop{dead(), dead(), mark, at});
    block(body);
    MoveLoop l = loops.back();
    loops.pop_back();
    // The next iteration is reached from the end of the body or from a `continue`. A `break` does
    // not repeat, so `take(x)` followed by `break` gives no report here.
    MoveFlow back = join(flow, l.continues);
    flow = dead();
    cut(mark);
    if (back.live) {
        std::vector<std::pair<std::string, Moved>> again;
        for (const auto& [n, m] : back.names) {
            bool outer = std::find(names_in.begin(), names_in.begin() + long(std::min(l.outer, names_in.size())),
                                   n) != names_in.begin() + long(std::min(l.outer, names_in.size()));
            bool retested = std::find(tested.begin(), tested.end(), n) != tested.end();
            // Names declared inside the loop are new each time round and are skipped. A name
            // already moved before the loop is no repeat either, unless the `while` condition
            // moves it again.
            if (outer && (retested || !(before.live && before.names.has(n)))) again.emplace_back(n, m);
        }
        repeat_reports(again, "a loop, so the next iteration would use it after the move", "loop");
    }
    // Covers zero iterations, leaving by `break` and finishing a pass, so a move made just in a
    // `for` body is unsure afterwards.
    flow = join(join(before, l.breaks), back);
    if (var) forget(flow, *var);
}

void Mover::otherwise(const ast::Else& e) {
    MoveFlow before = flow;
    if (auto* f = std::get_if<ast::Else::Fallback>(&e.v)) expr(f->value);
    if (auto* l = std::get_if<ast::Else::Leave>(&e.v)) stmt(*l->stmt);
    if (auto* h = std::get_if<ast::Else::Handler>(&e.v)) {
        size_t mark = names_in.size();
        if (h->err) bind(h->err->name);
        block(h->body);
        cut(mark);
    }
    // The else part runs on one of two paths, so a move in a fallback becomes unsure. If it
    // leaves, its flow is dead and the state before it stands.
    flow = join(before, flow);
}

}  // namespace move_flow

// Every recorded move: an argument handed to a `move` parameter, a unique
// value stored or handed on, a `move self` receiver.
std::vector<Diag> check_moves(Checker& c) {
    // With no move sites, use_name could record nothing, so the walk is skipped.
    if (c.move_sites.empty()) return {};
    move_flow::Mover m;
    for (const auto& s : c.move_sites) m.moves[check::pos_key(s.pos)] = rules::code(s.code);
    for (const auto& f : c.prog.fns) {
        if (!f.body) continue;
        m.flow = move_flow::fresh();
        m.names_in.clear();
        // Parameters count as declared outside the loops of the body, so moving one inside a loop
        // is reported as a repeat.
        for (const auto& p : f.params) m.names_in.push_back(p.name);
        m.loops.clear();
        m.block(*f.body);
    }
    return m.diags;
}

}  // namespace zyl::check
