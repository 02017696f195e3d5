// Move elision: a copy of a variable's value whose source is not read again
// on any path after the copy hands over the source value instead. Only the
// copies of bindings from owned locals are noted (never of parameters, loop
// or pattern variables, or captured variables, which share storage with
// someone else), so the source was a value of its own.
#include "mir/lower/control.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/types.hpp"
#include "mir/lower/unique.hpp"

namespace zyl::mir {

namespace {

bool is_move_source(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Name:
        case K::ListLit:
        case K::Call:
        case K::Member:
        case K::Index:
        case K::MapLit: return true;
        default: return false;
    }
}

// x, and every value made from it by a plain "copy": the same object.
std::vector<bool> aliases_of(const Func& f, int64_t x) {
    std::vector<bool> same(f.vals.size(), false);
    same[(size_t)x] = true;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& b : f.blocks)
            for (const auto& i : b.insts)
                if (i.dst >= 0 && i.opcode == Opcode::Copy && i.argc() == 1 && same[(size_t)i.arg(0)] && !same[(size_t)i.dst]) {
                    same[(size_t)i.dst] = true;
                    grew = true;
                }
    }
    return same;
}

bool reads(const Inst& i, const std::vector<bool>& same) {
    for (int64_t v : i.operands())
        if (v >= 0 && same[(size_t)v]) return true;
    return false;
}

bool term_reads(const Term& t, const std::vector<bool>& same) {
    for (int64_t v : t.uses())
        if (v >= 0 && same[(size_t)v]) return true;
    return false;
}

}  // namespace

int64_t moved(const Ids& repl, int64_t x) {
    while (x >= 0 && repl[(size_t)x] != x)
        x = repl[(size_t)x];
    return x;
}

bool read_later(const Func& f, const std::vector<bool>& readers, int64_t def, const std::vector<bool>& same, int64_t b,
                size_t at) {
    const Block& blk = f.blocks[(size_t)b];
    for (size_t k = at + 1; k < blk.insts.size(); k++)
        if (reads(blk.insts[k], same)) return true;
    if (term_reads(blk.term, same)) return true;
    std::vector<bool> seen(f.blocks.size(), false);
    Ids stack(blk.term.targets.rbegin(), blk.term.targets.rend());
    while (!stack.empty()) {
        int64_t s = stack.back();
        stack.pop_back();
        if (s == def || seen[(size_t)s]) continue;
        seen[(size_t)s] = true;
        if (readers[(size_t)s]) return true;
        for (auto it = f.blocks[(size_t)s].term.targets.rbegin(); it != f.blocks[(size_t)s].term.targets.rend(); ++it)
            stack.push_back(*it);
    }
    return false;
}

Func elide_moves(const Func& f, const Ids& moves) {
    if (moves.empty()) return f;
    std::vector<bool> noted(f.vals.size(), false);
    for (int64_t v : moves)
        if (v >= 0 && v < (int64_t)noted.size()) noted[(size_t)v] = true;
    std::vector<int64_t> def(f.vals.size(), 0);
    for (size_t b = 0; b < f.blocks.size(); b++) {
        for (int64_t p : f.blocks[b].params)
            def[(size_t)p] = (int64_t)b;
        for (const auto& i : f.blocks[b].insts)
            if (i.dst >= 0) def[(size_t)i.dst] = (int64_t)b;
    }
    Ids repl(f.vals.size());
    for (size_t v = 0; v < repl.size(); v++)
        repl[v] = (int64_t)v;
    std::vector<std::vector<bool>> gone(f.blocks.size());
    bool any = false;
    for (size_t b = 0; b < f.blocks.size(); b++) {
        const auto& insts = f.blocks[b].insts;
        gone[b].assign(insts.size(), false);
        for (size_t at = 0; at < insts.size(); at++) {
            const Inst& i = insts[at];
            if (i.dst < 0 || !noted[(size_t)i.dst] || i.opcode != Opcode::Call || i.argc() < 1) continue;
            int64_t x = i.arg(0);
            if (x < 0 || !(f.vals[(size_t)x] == f.vals[(size_t)i.dst])) continue;
            auto same = aliases_of(f, x);
            std::vector<bool> readers(f.blocks.size(), false);
            for (size_t r = 0; r < f.blocks.size(); r++) {
                for (const auto& ri : f.blocks[r].insts)
                    if (reads(ri, same)) readers[r] = true;
                if (term_reads(f.blocks[r].term, same)) readers[r] = true;
            }
            if (read_later(f, readers, def[(size_t)x], same, (int64_t)b, at)) continue;
            repl[(size_t)i.dst] = x;
            gone[b][at] = true;
            any = true;
        }
    }
    if (!any) return f;
    Func g = f;
    for (size_t b = 0; b < g.blocks.size(); b++) {
        std::vector<Inst> kept;
        for (size_t at = 0; at < f.blocks[b].insts.size(); at++) {
            if (gone[b][at]) continue;
            Ids ops = f.blocks[b].insts[at].operands();
            for (auto& o : ops)
                if (o >= 0) o = moved(repl, o);
            kept.push_back(f.blocks[b].insts[at].with_args(ops));
        }
        g.blocks[b].insts = std::move(kept);
        Term& t = g.blocks[b].term;
        if (t.cond >= 0) t.cond = moved(repl, t.cond);
        if (t.value >= 0) t.value = moved(repl, t.value);
        for (auto& edge : t.args)
            for (auto& a : edge)
                if (a >= 0) a = moved(repl, a);
    }
    return g;
}

// A binding `name := e`: the copy of an owned local's value is noted, and
// the new variable may give up its value when e is fresh or a copy.
void note_let_move(Lower& lw, const std::string& name, const ast::Expr& e, const std::optional<std::string>& src_key,
                          const Val& v, int64_t copied) {
    if (copied != v.id && src_key && !lw.param_keys.has(*src_key) && lw.movable.has(lw.fn_name + "|" + *src_key))
        lw.fn_moves[lw.fn_name].push_back(copied);
    auto key = lw.lookup(name);
    if (key && is_move_source(e) && !is_uniq(lw, v.ty)) lw.movable.add(lw.fn_name + "|" + *key);
}

void note_read_only(Lower& lw, const std::string& key) { lw.read_only.add(lw.fn_name + "|" + key); }

// The static type of a place, none when it is not a plain path of locals,
// fields and elements or goes through a `ref` (storage others may change).
std::optional<Ty> path_ty(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    std::optional<Ty> t;
    switch (e.kind()) {
        case K::Name: {
            auto key = lw.lookup(std::get<ast::Expr::Name>(e.v).name);
            if (key) t = lw.var_ty.get_or(*key, Ty::Unknown());
            break;
        }
        case K::Member: {
            const auto& m = std::get<ast::Expr::Member>(e.v);
            auto r = path_ty(lw, *m.recv);
            if (!r) return std::nullopt;
            if (r->tag == TyTag::Struct) {
                for (const auto& [n, ft] : lw.structs.get_or(r->n, {}))
                    if (n == m.name) t = ft;
            } else if (r->tag == TyTag::Tuple && !m.name.empty() &&
                       m.name.find_first_not_of("0123456789") == std::string::npos && m.name.size() < 6) {
                size_t k = (size_t)std::stoi(m.name);
                if (k < r->ts.size()) t = r->ts[k];
            }
            break;
        }
        case K::Index: {
            const auto& i = std::get<ast::Expr::Index>(e.v);
            if (i.index->kind() == K::Range) return std::nullopt;
            auto r = path_ty(lw, *i.recv);
            if (!r) return std::nullopt;
            if (r->tag == TyTag::List) t = r->e();
            if (r->tag == TyTag::Map) t = r->v();
            break;
        }
        default: return std::nullopt;
    }
    if (!t || t->is_unknown() || t->tag == TyTag::Ref) return std::nullopt;
    return t;
}

bool rooted_read_only(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Name: {
            auto key = lw.lookup(std::get<ast::Expr::Name>(e.v).name);
            return key && lw.read_only.has(lw.fn_name + "|" + *key) && path_ty(lw, e).has_value();
        }
        case K::Member: return rooted_read_only(lw, *std::get<ast::Expr::Member>(e.v).recv) && path_ty(lw, e).has_value();
        case K::Index: return rooted_read_only(lw, *std::get<ast::Expr::Index>(e.v).recv) && path_ty(lw, e).has_value();
        default: return false;
    }
}

// `a := p.items` where nothing can change p after its binding, nor a: the
// name shares the storage it reads. It is borrowed, so returning it copies,
// and the root's own copies are no longer moves.
bool bind_shared(Lower& lw, const ast::Stmt::Let& s, const Val& v) {
    if (s.mutable_ || !is_shared_ty(v.ty) || is_uniq(lw, v.ty) || !rooted_read_only(lw, s.value)) return false;
    std::string key = lw.declare(s.name, v.ty, v.id);
    lw.param_keys.add(key);
    note_read_only(lw, key);
    if (auto root = path_root(s.value))
        if (auto rk = lw.lookup(*root)) lw.movable.remove(lw.fn_name + "|" + *rk);
    return true;
}

void note_assigned(Lower& lw, const std::string& key, const ast::Expr& e) {
    if (!is_move_source(e)) lw.movable.remove(lw.fn_name + "|" + key);
}

}  // namespace zyl::mir
