// Lists a parallel loop builds: each chunk pushes onto a fresh list of its
// own, leaves it in its job record, and the holding function appends the
// chunks' lists in chunk order, so the list comes out as the in-order loop
// builds it.
#include <algorithm>

#include "ast/loop_scan.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/conc/par.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"
#include "host/text.hpp"

namespace zyl::mir {

namespace {

// Build k sits in argument word BUILD_WORD + k of the chunk's record: record
// words 33 to 36, after the runtime's words that end with the claim.
constexpr int64_t BUILD_WORD = 23;
constexpr int64_t BUILD_BYTES = 80 + 8 * BUILD_WORD;

bool plain_elem_par_build(const Ty& t) {
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Float:
        case TyTag::Bool:
        case TyTag::U8:
        case TyTag::Char:
        case TyTag::F32:
        case TyTag::Sized:
        case TyTag::Unknown: return true;
        default: return false;
    }
}

// The receiver name of `n.push(x)` as a statement, or under an `if` that
// holds only it, "" for anything else.
std::string pushed_name(const ast::Stmt& st) {
    const auto* m = build_push(st, nullptr);
    if (!m || m->args[0].mutable_ || m->args[0].label) return "";
    return name_of(*m->recv);
}

// Occurrences of a name as a name expression anywhere in the body.
int64_t name_uses(const ast::LoopScan& sc, const std::string& n) { return sc.reads.get_or(n, 0); }

}  // namespace

const ast::Expr::Method* build_push(const ast::Stmt& st, std::vector<const ast::Expr*>* conds) {
    const auto* e = std::get_if<ast::Stmt::Eval>(&st.v);
    if (!e) return nullptr;
    if (const auto* i = std::get_if<ast::Expr::If>(&e->value.v)) {
        // A filtered comprehension: `if c` with one push and no other branch.
        if (i->branches.size() != 1 || i->els || i->branches[0].body.size() != 1) return nullptr;
        const auto* t = std::get_if<ast::Cond::Test>(&i->branches[0].cond.v);
        if (!t) return nullptr;
        const auto* m = build_push(i->branches[0].body[0], conds);
        if (m && conds) conds->push_back(&t->value);
        return m;
    }
    const auto* m = std::get_if<ast::Expr::Method>(&e->value.v);
    if (!m || m->name != "push" || m->args.size() != 1) return nullptr;
    return m;
}

bool skips_push(const std::vector<ast::Stmt>& body) {
    for (const auto& st : body) {
        if (st.kind() == ast::Stmt::Kind::Continue) return true;
        const auto* e = std::get_if<ast::Stmt::Eval>(&st.v);
        if (!e) continue;
        const auto* i = std::get_if<ast::Expr::If>(&e->value.v);
        if (!i) continue;
        for (const auto& br : i->branches)
            if (skips_push(br.body)) return true;
        if (i->els && skips_push(*i->els)) return true;
    }
    return false;
}

std::vector<ParBuild> par_builds(Lower& lw, const ast::LoopScan& sc, const std::vector<ast::Stmt>& body,
                                 const std::string& var) {
    std::vector<ParBuild> out;
    if (skips_push(body)) return out;
    OrderedMap<std::string, int64_t> pushes;
    for (const auto& st : body) {
        std::string n = pushed_name(st);
        if (!n.empty()) pushes.set(n, pushes.get_or(n, 0) + 1);
    }
    std::vector<std::string> names = pushes.keys();
    text::sort(names);
    for (const auto& n : names) {
        if (out.size() >= MAX_BUILDS) break;
        if (pushes.get_or(n, 0) != 1 || n == var || sc.decls.has(n) || name_uses(sc, n) != 1 || sc.sums.has(n) ||
            sc.writes.has(n))
            continue;
        auto key = lw.lookup(n);
        if (!key) continue;
        Ty t = lw.var_ty.get_or(*key, Ty::Unknown());
        auto e = t.elem();
        if (!e || (!e->is_unknown() && is_uniq(lw, *e))) continue;
        // A chunk's records of records are its own copies, so the gather's
        // word copy hands them over as it does references to text.
        if (auto s = flat_struct_of(lw, *e); s && flat_deep(lw, *s) && !lw.opts.on("pardeep")) continue;
        out.push_back(ParBuild{n, t});
    }
    return out;
}

bool is_build(const std::vector<ParBuild>& builds, const std::string& name) {
    return std::any_of(builds.begin(), builds.end(), [&](const ParBuild& b) { return b.name == name; });
}

bool plan_body_check(Lower&, const ParLoop& p) {
    if (p.builds.empty()) return false;
    if (p.work < 16) return true;
    if (p.work >= 256) return false;
    return std::any_of(p.builds.begin(), p.builds.end(), [](const ParBuild& b) { return !plain_elem_par_build(b.ty.e()); });
}

// Each iteration pushes at most once, so a chunk's list gets room for its
// whole range up front; the gather then needs no more than the final list.
void chunk_builds_begin(Lower& lw, const ParLoop& p) {
    for (const auto& b : p.builds) {
        int64_t l = -1;
        Ty e = b.ty.elem().value_or(Ty::Unknown());
        auto lo = lw.lookup("__lo"), hi = lw.lookup("__hi");
        if (lo && hi && !e.is_unknown() && !flat_struct_of(lw, e)) {
            Ids args{lw.read_var(*lo, lw.cur), lw.read_var(*hi, lw.cur), lw.konst(1, Ty::Int()),
                     lw.konst(e.elem_bytes(), Ty::Int())};
            l = lw.call("rt.list_new_for", args, b.ty);
        } else {
            l = lw.call("rt.list_new", {lw.konst(0, Ty::Int())}, b.ty);
        }
        lw.declare(b.name, b.ty, l);
    }
}

void chunk_builds_end(Lower& lw, int64_t rec, const ParLoop& p) {
    for (size_t k = 0; k < p.builds.size(); k++) {
        auto key = lw.lookup(p.builds[k].name);
        if (!key) continue;
        int64_t at = lw.op(Opcode::Add, {rec, lw.konst(BUILD_BYTES + 8 * (int64_t)k, Ty::Int())}, Ty::Int());
        prim_op(lw, Prim::Store64, {at, lw.read_var(*key, lw.cur)}, Ty::Unit());
    }
}

void gather_builds(Lower& lw, int64_t pi, int64_t handle) {
    ParLoop plan = lw.tk.pars[(size_t)pi];
    std::vector<ParBuild> fresh;
    for (size_t k = 0; k < plan.builds.size(); k++) {
        auto key = lw.lookup(plan.builds[k].name);
        if (!key) continue;
        Ty t = lw.var_ty.get_or(*key, plan.builds[k].ty);
        fresh.push_back(ParBuild{plan.builds[k].name, t});
        Ty e = t.elem().value_or(Ty::Unknown());
        std::string entry = "rt.par_gather";
        int64_t width = e.elem_bytes();
        if (auto s = flat_struct_of(lw, e)) {
            width = 8 * (int64_t)flat_slots(lw, *s).size();
            if (flat_has_refs(lw, *s)) entry = "rt.flat_gather";
        }
        int64_t word = lw.konst(BUILD_WORD + (int64_t)k, Ty::Int());
        int64_t outer = lw.read_var(*key, lw.cur);
        lw.call(entry, {handle, word, outer, lw.konst(width, Ty::Int())}, Ty::Unit());
    }
    plan.builds = fresh;
    lw.tk.pars[(size_t)pi] = plan;
}

}  // namespace zyl::mir
