// Module constant lists: `CX := [0, 1, 0, -1]` is made once by
// "init.consts" and stored in its global word, which nothing else writes, so
// its length is known at build time and its elements are too where they
// were pushed as constants. Outside what "init.consts" may call (a function
// it calls could read a word not yet stored), a read of the word is the
// same list everywhere: its length becomes the constant, a read at a
// constant index the element, and a loop's reads of the word and of its
// data pointer move to the loop's preheader, so the bounds passes see a
// list that holds still with a length they can compare.
#include <map>
#include <optional>
#include <set>

#include "mir/ir/loops.hpp"
#include "mir/opt/bounds/bce.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

inline constexpr const char* CONST_INIT = "init.consts";

bool push_name(const std::string& n) {
    return n == "rt.list_push" || n == "rt.list_pushf" || n == "rt.list_pushb" || n == "rt.list_pushw" ||
           n == "rt.list_pushd";
}

// A constant pushed, with the tag of its type.
struct Elem {
    Inst i;
    TyTag tag;
};

// What a read of the word knows of its list: the length, and per element
// the constant pushed (an int's, a float's or a bool's), if any.
struct ConstTable {
    int64_t n = 0;
    bool plain = false;  // elements of one word or less, read by "ldx"

    std::vector<std::optional<Elem>> elems;
};

// The slot a value addresses: a "global" of a constant of the same function.
std::optional<int64_t> slot_of(const Func& f, const std::vector<Def>& defs, int64_t v) {
    auto d = inst_of(f, defs, v);
    if (!d || d->opcode != Opcode::Prim || d->prim != Prim::Global || d->argc() != 1) return std::nullopt;
    return const_of(f, defs, d->a);
}

// A load of a global word.
bool word_read(const Func& f, const std::vector<Def>& defs, int64_t v) {
    auto d = inst_of(f, defs, v);
    return d && d->opcode == Opcode::Load && d->imm == 0 && slot_of(f, defs, d->a).has_value();
}

bool plain_elem(const Ty& t) { return t.tag == TyTag::Int || t.tag == TyTag::Float || t.tag == TyTag::Bool; }

// The lists "init.consts" makes and stores straight: made empty, pushed to
// in the block that makes them, stored once into a slot and used no other
// way but by reads.
std::map<int64_t, ConstTable> made_tables(const Func& init) {
    std::map<int64_t, ConstTable> out;
    std::vector<Def> defs = defs_of(init);
    std::map<int64_t, int64_t> stores;  // slot -> stores of it
    for (const Block& b : init.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Store)
                if (auto s = slot_of(init, defs, i.a)) stores[*s] += 1;
    for (const Block& b : init.blocks)
        for (size_t k = 0; k < b.insts.size(); ++k) {
            const Inst& st = b.insts[k];
            if (st.opcode != Opcode::Store || st.imm != 0) continue;
            auto s = slot_of(init, defs, st.a);
            if (!s || stores[*s] != 1) continue;
            int64_t v = st.b;
            if (v < 0 || !is_list(init.vals.at(v))) continue;
            Def dv = defs.at(v);
            if (dv.block < 0 || &init.blocks.at(dv.block) != &b || dv.at < 0 || size_t(dv.at) >= k) continue;
            const Inst& mk = b.insts[size_t(dv.at)];
            if (mk.opcode != Opcode::Call || !is_list_new(mk.name)) continue;
            ConstTable t;
            t.plain = plain_elem(init.vals.at(v).e());
            bool ok = true;
            // Every use: a push between the making and the store, the store,
            // or a read that changes nothing.
            for (const Block& c : init.blocks) {
                for (size_t j = 0; j < c.insts.size() && ok; ++j) {
                    const Inst& u = c.insts[j];
                    for (int64_t a = 0; a < u.argc() && ok; ++a) {
                        if (u.arg(a) != v || &u == &st) continue;
                        bool here = &c == &b && j > size_t(dv.at) && j < k;
                        if (a == 0 && u.opcode == Opcode::Call && push_name(u.name) && here && u.argc() == 2) {
                            auto e = inst_of(init, defs, u.b);
                            bool known =
                                e && ((e->opcode == Opcode::Const &&
                                       (u.name == "rt.list_push" || u.name == "rt.list_pushb")) ||
                                      (e->opcode == Opcode::Fconst && u.name == "rt.list_pushf"));
                            t.elems.push_back(known ? std::optional<Elem>(Elem{*e, init.vals.at(u.b).tag}) : std::nullopt);
                            t.n += 1;
                        } else if (!(a == 0 && (u.opcode == Opcode::Len || u.opcode == Opcode::Get))) {
                            ok = false;
                        }
                    }
                }
                for (int64_t x : c.term.uses())
                    if (x == v) ok = false;
                if (!ok) break;
            }
            if (ok) out[*s] = std::move(t);
        }
    return out;
}

// Every name a function's instructions give that is a function of the
// module: calls, addresses taken, tasks started.
std::set<std::string> reached_from(const Module& m, const std::string& root) {
    std::map<std::string, const Func*> by;
    for (const Func& f : m.funcs) by[f.name] = &f;
    std::set<std::string> seen{root};
    std::vector<const Func*> todo;
    if (by.count(root)) todo.push_back(by[root]);
    while (!todo.empty()) {
        const Func* f = todo.back();
        todo.pop_back();
        for (const Block& b : f->blocks)
            for (const Inst& i : b.insts) {
                if (i.name.empty() || seen.count(i.name)) continue;
                auto it = by.find(i.name);
                if (it == by.end()) continue;
                seen.insert(i.name);
                todo.push_back(it->second);
            }
    }
    return seen;
}

// Drops the slots some function other than "init.consts" writes, or
// addresses some way other than to load the word.
void drop_written(const Module& m, std::map<int64_t, ConstTable>& tables) {
    for (const Func& f : m.funcs) {
        bool any = false;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Prim && i.prim == Prim::Global) any = true;
        if (!any) continue;
        std::vector<Def> defs = defs_of(f);
        bool init = f.name == CONST_INIT;
        for (const Block& b : f.blocks) {
            for (const Inst& i : b.insts) {
                if (i.opcode == Opcode::Prim && i.prim == Prim::Global) {
                    auto s = i.argc() == 1 ? const_of(f, defs, i.a) : std::nullopt;
                    if (!s) {
                        tables.clear();
                        return;
                    }
                    continue;
                }
                for (int64_t a = 0; a < i.argc(); ++a) {
                    auto s = slot_of(f, defs, i.arg(a));
                    if (!s || !tables.count(*s)) continue;
                    bool read = a == 0 && i.opcode == Opcode::Load && i.imm == 0;
                    bool stored = init && a == 0 && i.opcode == Opcode::Store && i.imm == 0;
                    if (!read && !stored) tables.erase(*s);
                }
            }
            for (int64_t x : b.term.uses())
                if (auto s = slot_of(f, defs, x)) tables.erase(*s);
        }
    }
}

// The outermost loop holding block b that has a preheader.
const LoopInfo* outer_loop(const std::vector<LoopInfo>& loops, int64_t b) {
    const LoopInfo* best = nullptr;
    for (const LoopInfo& lp : loops)
        if (lp.member.at(b) && lp.pre >= 0 && (!best || lp.blocks.size() > best->blocks.size())) best = &lp;
    return best;
}

// The words' loads, data pointers and addresses nothing reads once the
// reads are folded: the data pointer first, then the load, then the address.
void drop_dead_reads(Func& f) {
    for (int round = 0; round < 3; ++round) {
        std::vector<int64_t> uses(f.vals.size(), 0);
        for (const Block& b : f.blocks) {
            for (const Inst& i : b.insts)
                for (int64_t a = 0; a < i.argc(); ++a)
                    if (i.arg(a) >= 0) uses.at(i.arg(a)) += 1;
            for (int64_t x : b.term.uses())
                if (x >= 0) uses.at(x) += 1;
        }
        std::vector<Def> defs = defs_of(f);
        std::vector<bool> dead(f.vals.size(), false);
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.dst >= 0 && uses.at(i.dst) == 0)
                    dead[i.dst] = (i.opcode == Opcode::Prim && i.prim == Prim::Global) ||
                                  (i.opcode == Opcode::Load && i.imm == 0 && slot_of(f, defs, i.a).has_value()) ||
                                  (i.opcode == Opcode::Data && word_read(f, defs, i.a));
        for (Block& b : f.blocks) std::erase_if(b.insts, [&](const Inst& i) { return i.dst >= 0 && dead[i.dst]; });
    }
}

bool fold_tables(Func& f, const std::map<int64_t, ConstTable>& tables) {
    bool any = false;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Prim && i.prim == Prim::Global) any = true;
    if (!any) return false;
    std::vector<Def> defs = defs_of(f);
    std::vector<LoopInfo> loops = find_loops(f);
    // The loads of table words, and per (slot, loop) the one before it.
    std::map<int64_t, int64_t> slot_by_val;
    std::map<std::pair<int64_t, int64_t>, std::pair<int64_t, int64_t>> hoisted;  // -> (list, data)
    std::map<int64_t, int64_t> to;
    std::map<int64_t, int64_t> data_of;  // list value -> its hoisted data pointer
    std::map<int64_t, std::vector<Inst>> at_pre;
    bool changed = false;
    std::vector<std::vector<Inst>> now(f.blocks.size());
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        std::vector<Inst>& kept = now[b];
        for (const Inst& i : f.blocks[b].insts) {
            std::optional<int64_t> s;
            if (i.opcode == Opcode::Load && i.imm == 0 && i.dst >= 0) s = slot_of(f, defs, i.a);
            if (!s || !tables.count(*s)) {
                kept.push_back(i);
                continue;
            }
            const LoopInfo* lp = outer_loop(loops, int64_t(b));
            if (!lp) {
                slot_by_val[i.dst] = *s;
                kept.push_back(i);
                continue;
            }
            auto key = std::make_pair(*s, lp->header);
            auto it = hoisted.find(key);
            if (it == hoisted.end()) {
                Ty lt = f.vals.at(i.dst);
                int64_t k = new_val(f, Ty::Int());
                int64_t addr = new_val(f, Ty::Int());
                int64_t x = new_val(f, lt);
                int64_t d = new_val(f, Ty::Int());
                std::vector<Inst>& pre = at_pre[lp->pre];
                pre.push_back(packed(k, Opcode::Const, {}, *s, 0.0, "", -1));
                Inst g = prim_inst(Prim::Global, {k});
                g.dst = addr;
                pre.push_back(g);
                pre.push_back(packed(x, Opcode::Load, {addr}, 0, 0.0, "", -1));
                pre.push_back(inst(d, Opcode::Data, {x}));
                it = hoisted.emplace(key, std::make_pair(x, d)).first;
                slot_by_val[x] = *s;
                data_of[x] = d;
            }
            to[i.dst] = it->second.first;
            changed = true;
        }
    }
    for (size_t b = 0; b < f.blocks.size(); ++b) f.blocks[b].insts = std::move(now[b]);
    for (auto& [pre, insts] : at_pre) {
        auto& dst = f.blocks.at(pre).insts;
        dst.insert(dst.end(), insts.begin(), insts.end());
    }
    if (!to.empty()) rename(f, to);
    // The reads of the lists.
    defs = defs_of(f);
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        std::vector<Inst>& out = now[b];
        out.clear();
        for (const Inst& i : f.blocks[b].insts) {
            auto sv = i.argc() >= 1 ? slot_by_val.find(i.a) : slot_by_val.end();
            if (sv == slot_by_val.end() || (i.opcode != Opcode::Len && i.opcode != Opcode::Get) || i.dst < 0) {
                out.push_back(i);
                continue;
            }
            const ConstTable& t = tables.at(sv->second);
            if (i.opcode == Opcode::Len) {
                out.push_back(packed(i.dst, Opcode::Const, {}, t.n, 0.0, "", -1));
                changed = true;
                continue;
            }
            if (i.argc() != 2) {
                out.push_back(i);
                continue;
            }
            auto c = const_of(f, defs, i.b);
            if (t.plain && c && *c >= 0 && *c < t.n && t.elems[size_t(*c)]) {
                const Elem& e = *t.elems[size_t(*c)];
                if (f.vals.at(i.dst).tag == e.tag) {
                    Inst r = e.i;
                    r.dst = i.dst;
                    r.site = -1;
                    out.push_back(r);
                    changed = true;
                    continue;
                }
            }
            auto d = data_of.find(i.a);
            if (d == data_of.end() || !t.plain) {
                out.push_back(i);
                continue;
            }
            // The hoisted data pointer, behind a check against the constant.
            if (i.site >= 0 && !(c && *c >= 0 && *c < t.n)) {
                int64_t kn = new_val(f, Ty::Int());
                out.push_back(packed(kn, Opcode::Const, {}, t.n, 0.0, "", -1));
                out.push_back(packed(-1, Opcode::Bounds, {i.b, kn}, 0, 0.0, "", i.site));
            }
            out.push_back(packed(i.dst, Opcode::Ldx, {d->second, i.b}, f.vals.at(i.dst).elem_bytes(), 0.0, "", -1));
            changed = true;
        }
    }
    for (size_t b = 0; b < f.blocks.size(); ++b) f.blocks[b].insts = std::move(now[b]);
    if (changed) drop_dead_reads(f);
    return changed;
}

}  // namespace

void const_lists(Module& m, const OptSwitches& sw) {
    if (sw.off("constlists")) return;
    const Func* init = nullptr;
    for (const Func& f : m.funcs)
        if (f.name == CONST_INIT) {
            if (init) return;
            init = &f;
        }
    if (!init) return;
    std::map<int64_t, ConstTable> tables = made_tables(*init);
    if (tables.empty()) return;
    drop_written(m, tables);
    if (tables.empty()) return;
    std::set<std::string> early = reached_from(m, CONST_INIT);
    for (Func& f : m.funcs)
        if (!early.count(f.name)) fold_tables(f, tables);
}

}  // namespace zyl::mir
