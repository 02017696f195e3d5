// The move checker: walks each body again in source order, carrying the
// names whose value was moved away along every path, and reports uses after
// a move, moves that a loop or comprehension would repeat, and deferred
// statements that use or move a moved name.
#include <algorithm>
#include <map>

#include "ast/walk.hpp"
#include "check/checker.hpp"
#include "check/own/moves.hpp"
#include "host/omap.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

namespace {

struct Moved {
    ast::Pos at;
    std::string code;
    bool sure = true;
};

struct MoveFlow {
    bool live = false;
    OrderedMap<std::string, Moved> names;
};

MoveFlow dead() { return MoveFlow{}; }
MoveFlow fresh() {
    MoveFlow f;
    f.live = true;
    return f;
}

MoveFlow join(const MoveFlow& a, const MoveFlow& b) {
    if (!a.live) return b;
    if (!b.live) return a;
    MoveFlow out = fresh();
    for (const auto& [n, m] : a.names) {
        Moved c = m;
        const Moved* o = b.names.find(n);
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

struct MoveLoop {
    MoveFlow breaks;
    MoveFlow continues;
    size_t outer = 0;
    ast::Pos at;
};

int64_t move_key(ast::Pos p) { return int64_t(p.line) * 100000 + p.col; }

struct Mover {
    std::map<int64_t, std::string> moves;
    MoveFlow flow;
    std::vector<std::string> names_in;
    std::vector<MoveLoop> loops;
    bool in_defer = false;
    std::vector<Diag> diags;
    int64_t depth = 0;

    void bind(const std::string& n) {
        names_in.push_back(n);
        forget(flow, n);
    }
    std::vector<std::pair<std::string, Moved>> hide(const std::vector<std::string>& ns) {
        std::vector<std::pair<std::string, Moved>> out;
        for (const auto& n : ns)
            if (const Moved* m = flow.names.find(n)) {
                out.emplace_back(n, *m);
                forget(flow, n);
            }
        return out;
    }
    void unhide(const std::vector<std::pair<std::string, Moved>>& saved) {
        for (const auto& [n, m] : saved)
            if (flow.live) flow.names.set(n, m);
    }
    void cut(size_t mark) { names_in.resize(std::min(mark, names_in.size())); }

    void repeat_reports(std::vector<std::pair<std::string, Moved>> again, const std::string& where,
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

    void use_name(const std::string& n, ast::Pos at) {
        if (!flow.live) return;
        if (const Moved* found = flow.names.find(n)) {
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
        auto it = moves.find(check::pos_key(at));
        if (it == moves.end()) return;
        if (in_defer) {
            diags.push_back(Diag::new_(rules::code(Rule::own_defer_3), at, "a deferred statement can't move `" + n + "`")
                                .with_help("move it in an ordinary statement at the end of the block"));
            return;
        }
        flow.names.set(n, Moved{at, it->second, true});
    }

    void block(const std::vector<ast::Stmt>& body) {
        size_t mark = names_in.size();
        std::vector<const ast::Stmt*> deferred;
        for (const auto& s : body)
            if (auto* d = std::get_if<ast::Stmt::Defer>(&s.v)) deferred.push_back(&*d->stmt);
        for (const auto& s : body) stmt(s);
        for (const ast::Stmt* s : deferred) {
            bool was = in_defer;
            in_defer = true;
            MoveFlow saved = flow;
            stmt(*s);
            flow = saved;
            in_defer = was;
        }
        for (size_t k = mark; k < names_in.size(); ++k) forget(flow, names_in[k]);
        cut(mark);
    }

    int64_t loop_index(const std::optional<ast::Pos>& target) const {
        if (!target) return int64_t(loops.size()) - 1;
        for (int64_t k = int64_t(loops.size()) - 1; k >= 0; --k)
            if (loops[size_t(k)].at == *target) return k;
        return -1;
    }

    void loop_body(const std::vector<ast::Stmt>& body, const std::optional<std::string>& var, ast::Pos at) {
        MoveFlow before = flow;
        size_t mark = names_in.size();
        if (var) bind(*var);
        loops.push_back(MoveLoop{dead(), dead(), mark, at});
        block(body);
        MoveLoop l = loops.back();
        loops.pop_back();
        MoveFlow back = join(flow, l.continues);
        flow = dead();
        cut(mark);
        if (back.live) {
            std::vector<std::pair<std::string, Moved>> again;
            for (const auto& [n, m] : back.names) {
                bool outer = std::find(names_in.begin(), names_in.begin() + long(std::min(l.outer, names_in.size())),
                                       n) != names_in.begin() + long(std::min(l.outer, names_in.size()));
                if (outer && !(before.live && before.names.has(n))) again.emplace_back(n, m);
            }
            repeat_reports(again, "a loop, so the next iteration would use it after the move", "loop");
        }
        flow = join(join(before, l.breaks), back);
        if (var) forget(flow, *var);
    }

    void otherwise(const ast::Else& e) {
        MoveFlow before = flow;
        if (auto* f = std::get_if<ast::Else::Fallback>(&e.v)) expr(f->value);
        if (auto* l = std::get_if<ast::Else::Leave>(&e.v)) stmt(*l->stmt);
        if (auto* h = std::get_if<ast::Else::Handler>(&e.v)) {
            size_t mark = names_in.size();
            if (h->err) bind(h->err->name);
            block(h->body);
            cut(mark);
        }
        flow = join(before, flow);
    }

    // Nesting beyond the walkers' bound is left unchecked.
    bool too_deep() const { return depth >= ast::WALK_DEPTH_LIMIT; }

    void stmt(const ast::Stmt& s) {
        if (too_deep()) return;
        ++depth;
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, ast::Stmt::Let>) {
                    expr(x.value);
                    if (x.otherwise) otherwise(*x.otherwise);
                    bind(x.name);
                } else if constexpr (std::is_same_v<T, ast::Stmt::Assign>) {
                    expr(x.value);
                    if (auto* n = std::get_if<ast::Expr::Name>(&x.target->v)) {
                        if (x.op) expr(*x.target);
                        forget(flow, n->name);
                    } else {
                        expr(*x.target);
                    }
                } else if constexpr (std::is_same_v<T, ast::Stmt::While>) {
                    expr(x.cond);
                    loop_body(x.body, std::nullopt, x.pos);
                } else if constexpr (std::is_same_v<T, ast::Stmt::For>) {
                    expr(*x.iter);
                    loop_body(x.body, x.var, x.pos);
                } else if constexpr (std::is_same_v<T, ast::Stmt::Break> || std::is_same_v<T, ast::Stmt::Continue>) {
                    MoveFlow copy = flow;
                    flow = dead();
                    int64_t k = loop_index(x.target);
                    if (k >= 0) {
                        MoveFlow& into = std::is_same_v<T, ast::Stmt::Break> ? loops[size_t(k)].breaks
                                                                              : loops[size_t(k)].continues;
                        into = join(into, copy);
                    }
                } else if constexpr (std::is_same_v<T, ast::Stmt::Return>) {
                    if (x.value) expr(*x.value);
                    flow = dead();
                } else if constexpr (std::is_same_v<T, ast::Stmt::Eval>) {
                    expr(x.value);
                } else if constexpr (std::is_same_v<T, ast::Stmt::Handle>) {
                    expr(x.value);
                    otherwise(*x.otherwise);
                } else if constexpr (std::is_same_v<T, ast::Stmt::With>) {
                    expr(*x.mutex);
                    block(x.body);
                } else if constexpr (std::is_same_v<T, ast::Stmt::Unsafe>) {
                    block(x.body);
                } else if constexpr (std::is_same_v<T, ast::Stmt::LetTuple>) {
                    expr(x.value);
                    for (const auto& b : x.names) bind(b.name);
                } else if constexpr (std::is_same_v<T, ast::Stmt::LocalFn>) {
                    bind(x.decl->name);
                    MoveFlow saved = flow;
                    auto saved_loops = loops;
                    size_t mark = names_in.size();
                    flow = fresh();
                    loops.clear();
                    for (const auto& p : x.decl->params) names_in.push_back(p.name);
                    if (x.decl->body) block(*x.decl->body);
                    cut(mark);
                    flow = saved;
                    loops = saved_loops;
                } else if constexpr (std::is_same_v<T, ast::Stmt::Select>) {
                    for (const auto& h : ast::select_heads(x.arms)) expr(h);
                    MoveFlow before = flow;
                    bool timed = std::any_of(x.arms.begin(), x.arms.end(), [](const ast::SelectArm& a) {
                        return a.op.kind() == ast::SelectOp::Kind::After || a.op.kind() == ast::SelectOp::Kind::Closed;
                    });
                    MoveFlow result = timed ? dead() : before;
                    for (const auto& arm : x.arms) {
                        flow = before;
                        size_t mark = names_in.size();
                        if (auto* r = std::get_if<ast::SelectOp::Recv>(&arm.op.v)) bind(r->var);
                        block(arm.body);
                        cut(mark);
                        result = join(result, flow);
                    }
                    flow = result;
                }
            },
            s.v);
        --depth;
    }

    void pattern(const ast::Pattern& p) {
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, ast::Pattern::BindName>) {
                    bind(x.name);
                } else if constexpr (std::is_same_v<T, ast::Pattern::Variant>) {
                    if (x.bindings)
                        for (const auto& b : *x.bindings) bind(b.name);
                } else if constexpr (std::is_same_v<T, ast::Pattern::Alt>) {
                    for (const auto& a : x.alts) pattern(a);
                } else if constexpr (std::is_same_v<T, ast::Pattern::TuplePat>) {
                    for (const auto& a : x.elems) pattern(a);
                } else if constexpr (std::is_same_v<T, ast::Pattern::Nested> ||
                                     std::is_same_v<T, ast::Pattern::StructPat>) {
                    for (const auto& a : x.fields) pattern(a);
                }
            },
            p.v);
    }

    void if_flow(const std::vector<ast::Branch>& branches, const ast::OptBox<std::vector<ast::Stmt>>& els) {
        MoveFlow result = dead();
        for (const auto& b : branches) {
            size_t mark = names_in.size();
            const auto* bound = std::get_if<ast::Cond::Bind>(&b.cond.v);
            if (bound) expr(bound->value);
            else expr(std::get<ast::Cond::Test>(b.cond.v).value);
            MoveFlow after = flow;
            if (bound) bind(bound->name);
            block(b.body);
            cut(mark);
            result = join(result, flow);
            flow = after;
        }
        if (els) block(*els);
        flow = join(result, flow);
    }

    void comp(const ast::Expr::Comp& c) {
        size_t mark = names_in.size();
        std::vector<std::string> vars;
        for (const auto& cl : c.clauses) vars.push_back(cl.var);
        for (const auto& cl : c.clauses)
            for (const auto& b : cl.unpack) vars.push_back(b.name);
        auto saved = hide(vars);
        MoveFlow start = dead();
        for (size_t k = 0; k < c.clauses.size(); ++k) {
            const auto& cl = c.clauses[k];
            expr(cl.iter);
            MoveFlow candidate = k == 0 ? flow : start;
            bind(cl.var);
            for (const auto& b : cl.unpack) bind(b.name);
            if (cl.cond) expr(*cl.cond);
            start = candidate;
        }
        expr(*c.elem);
        if (c.value) expr(**c.value);
        cut(mark);
        for (const auto& cl : c.clauses) {
            forget(flow, cl.var);
            for (const auto& b : cl.unpack) forget(flow, b.name);
        }
        if (start.live && flow.live) {
            std::vector<std::pair<std::string, Moved>> again;
            for (const auto& [n, m] : flow.names)
                if (!start.names.has(n)) again.emplace_back(n, m);
            repeat_reports(again, "a comprehension, so the next element would use it after the move", "comp");
        }
        unhide(saved);
    }

    void expr(const ast::Expr& e) {
        if (too_deep()) return;
        ++depth;
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, ast::Expr::Name>) {
                    use_name(x.name, x.pos);
                } else if constexpr (std::is_same_v<T, ast::Expr::Call>) {
                    if (!std::get_if<ast::Expr::Name>(&x.callee->v)) expr(*x.callee);
                    for (const auto& a : x.args) expr(a.value);
                } else if constexpr (std::is_same_v<T, ast::Expr::Binary>) {
                    expr(*x.lhs);
                    if (x.op == ast::BinOp::And || x.op == ast::BinOp::Or) {
                        MoveFlow copy = flow;
                        expr(*x.rhs);
                        flow = join(copy, flow);
                    } else {
                        expr(*x.rhs);
                    }
                } else if constexpr (std::is_same_v<T, ast::Expr::If>) {
                    if_flow(x.branches, x.els);
                } else if constexpr (std::is_same_v<T, ast::Expr::Match>) {
                    expr(*x.scrutinee);
                    MoveFlow before = flow;
                    MoveFlow result = dead();
                    for (const auto& arm : x.arms) {
                        flow = before;
                        size_t mark = names_in.size();
                        pattern(arm.pat);
                        if (arm.guard) expr(*arm.guard);
                        block(arm.body);
                        cut(mark);
                        result = join(result, flow);
                    }
                    flow = x.arms.empty() ? before : result;
                } else if constexpr (std::is_same_v<T, ast::Expr::Try>) {
                    expr(*x.expr);
                    if (x.context) {
                        MoveFlow saved = flow;
                        expr(**x.context);
                        flow = saved;
                    }
                } else if constexpr (std::is_same_v<T, ast::Expr::Comp>) {
                    comp(x);
                } else if constexpr (std::is_same_v<T, ast::Expr::OrElse>) {
                    expr(*x.value);
                    otherwise(*x.otherwise);
                } else if constexpr (std::is_same_v<T, ast::Expr::Closure>) {
                    std::vector<std::string> ps;
                    for (const auto& p : x.params) ps.push_back(p.name);
                    auto saved = hide(ps);
                    expr(*x.body);
                    unhide(saved);
                } else {
                    ast::for_each_child(
                        e, [&](const ast::Expr& c) { expr(c); }, [&](const ast::Stmt& c) { stmt(c); });
                }
            },
            e.v);
        --depth;
    }
};

}  // namespace

// Every recorded move: an argument handed to a `move` parameter, a unique
// value stored or handed on, a `move self` receiver.
std::vector<Diag> check_moves(Checker& c) {
    if (c.move_sites.empty()) return {};
    Mover m;
    for (const auto& s : c.move_sites) m.moves[check::pos_key(s.pos)] = rules::code(s.code);
    for (const auto& f : c.prog.fns) {
        if (!f.body) continue;
        m.flow = fresh();
        m.names_in.clear();
        for (const auto& p : f.params) m.names_in.push_back(p.name);
        m.loops.clear();
        m.block(*f.body);
    }
    return m.diags;
}

}  // namespace zyl::check
