// An element of a list field that is copied, changed and stored back
// (`mut c := s.xs[i]` ... `s.xs[i] = c`) may be changed in place when
// nothing between the copy and the store can see the list's element: the
// copy reads and writes only itself and the other fields of the same
// record, and calls nothing but the poll and pushes onto those fields. A
// trap there would show the half-changed element to a deferred statement
// or to another task, so a program with either keeps its copies.
#include <set>
#include <utility>
#include <vector>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

int64_t value_uses(const Func& f, int64_t v) {
    int64_t n = 0;
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t k = 0; k < i.argc(); ++k) n += i.arg(k) == v;
        for (int64_t u : b.term.uses()) n += u == v;
        for (const Ids& as : b.term.args)
            for (int64_t u : as) n += u == v;
    }
    return n;
}

namespace {

// Calls from the program that let code run after a trap and see the heap.
// The loops run in parallel share no state that they change, and a trap in
// one of them ends the program as it does in order.
bool traps_observed(const Module& m) {
    static const char* const seen[] = {"rt.unwind_push", "rt.task_", "rt.group_", "rt.mutex_", "rt.chan_"};
    for (const Func& f : m.funcs) {
        if (text::starts_with(f.name, "rt.")) continue;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Call)
                    for (const char* s : seen)
                        if (text::starts_with(i.name, s)) return true;
    }
    return false;
}

// A place in the function: a block and an instruction's index in it.
using Where = Def;

// What a value reaches, for one candidate copy.
enum class ElemReach : uint8_t { Copy, Field, Other, Bad };

struct Candidate {
    const Func& f;
    const std::vector<Where>& def;
    int64_t copy;   // the copy's value
    int64_t base;   // the record whose field holds the list
    int64_t off;    // the field's offset
    int64_t index;  // the element's index

    const Inst* def_of(int64_t v) const {
        if (v < 0 || size_t(v) >= def.size() || def[size_t(v)].at < 0) return nullptr;
        return &f.blocks[size_t(def[size_t(v)].block)].insts[size_t(def[size_t(v)].at)];
    }
    // Copy: the copy or an address into it; Field: the list field itself;
    // Other: storage reached from another field of the record.
    ElemReach reach(int64_t v, int depth = 0) const {
        if (v == copy) return ElemReach::Copy;
        const Inst* d = def_of(v);
        if (!d || depth > 8) return ElemReach::Bad;
        switch (d->opcode) {
            case Opcode::Load:
                if (d->a == base) return d->imm == off ? ElemReach::Field : ElemReach::Other;
                return reach(d->a, depth + 1) == ElemReach::Other ? ElemReach::Other : ElemReach::Bad;
            case Opcode::Get:
                return reach(d->a, depth + 1) == ElemReach::Other ? ElemReach::Other : ElemReach::Bad;
            case Opcode::Data:
            case Opcode::Copy: {
                ElemReach r = reach(d->a, depth + 1);
                return r == ElemReach::Copy || r == ElemReach::Other ? r : ElemReach::Bad;
            }
            case Opcode::Prim:
                if (d->prim != Prim::ListAddr) return ElemReach::Bad;
                return reach(d->a, depth + 1) == ElemReach::Other ? ElemReach::Other : ElemReach::Bad;
            default: return ElemReach::Bad;
        }
    }
    // A value that would let the element's storage out.
    bool held(int64_t v) const {
        if (v < 0) return false;
        ElemReach r = reach(v);
        return r == ElemReach::Copy || r == ElemReach::Field;
    }
};

bool number_list(const Ty& t) {
    std::optional<Ty> e = t.elem();
    return t.tag == TyTag::List && e && number_ty(*e);
}


// The blocks the copy is live into.
std::vector<bool> live_in(const Func& f, int64_t v, int64_t def_block) {
    std::vector<bool> in(f.blocks.size(), false);
    for (bool moved = true; moved;) {
        moved = false;
        for (size_t b = 0; b < f.blocks.size(); ++b) {
            if (in[b] || int64_t(b) == def_block) continue;
            const Block& bl = f.blocks[b];
            bool used = false;
            for (const Inst& i : bl.insts)
                for (int64_t k = 0; k < i.argc(); ++k) used = used || i.arg(k) == v;
            for (int64_t u : bl.term.uses()) used = used || u == v;
            for (int64_t t : bl.term.targets) used = used || (t >= 0 && in[size_t(t)]);
            if (used) in[b] = moved = true;
        }
    }
    return in;
}

// Whether the copy made at `at` may be the element itself; `backs` gets the
// copies of it that are stored back.
bool shareable(const Candidate& c, Where at, std::vector<Where>& backs) {
    const Func& f = c.f;
    std::vector<bool> live = live_in(f, c.copy, at.block);
    // (block, after a store back) pairs already walked from their start.
    std::set<std::pair<int64_t, bool>> seen;
    std::vector<std::pair<Where, bool>> work{{{at.block, at.at + 1}, false}};
    std::set<int64_t> stored;  // copies of the copy, stored back
    while (!work.empty()) {
        auto [w, after] = work.back();
        work.pop_back();
        const Block& b = f.blocks[size_t(w.block)];
        for (size_t k = size_t(w.at); k < b.insts.size(); ++k) {
            const Inst& i = b.insts[k];
            if (i.dst == c.copy) {
                if (!after) return false;
                goto next;
            }
            auto is_copy = [&](int64_t v) { return v == c.copy; };
            switch (i.opcode) {
                case Opcode::Call:
                    if (i.name == POLL_CALL && i.argc() == 0) break;
                    if (i.name == "rt.list_copy" && i.argc() == 2 && is_copy(i.a) && !after) {
                        if (value_uses(f, i.dst) != 1) return false;
                        stored.insert(i.dst);
                        backs.push_back({w.block, int64_t(k)});
                        after = true;
                        break;
                    }
                    if (is_push(i.name) && i.argc() >= 1 && c.reach(i.a) == ElemReach::Other) {
                        for (int64_t a = 1; a < i.argc(); ++a)
                            if (c.held(i.arg(a))) return false;
                        break;
                    }
                    return false;
                case Opcode::Get:
                case Opcode::Len:
                case Opcode::Data: {
                    ElemReach r = c.reach(i.a);
                    if (r == ElemReach::Bad || (r == ElemReach::Field && i.opcode != Opcode::Len)) return false;
                    break;
                }
                case Opcode::Set: {
                    ElemReach r = c.reach(i.a);
                    if (r == ElemReach::Field) {
                        // A store back of the copy or of a copy of it.
                        if (i.b != c.index || !(is_copy(i.c) || stored.count(i.c))) return false;
                        after = true;
                        break;
                    }
                    if (c.held(i.b) || c.held(i.c)) return false;
                    if (r == ElemReach::Bad || (r == ElemReach::Copy && after)) return false;
                    break;
                }
                case Opcode::Ldx:
                case Opcode::Stx: {
                    ElemReach r = c.reach(i.a);
                    if (r == ElemReach::Bad || r == ElemReach::Field) return false;
                    if (i.opcode == Opcode::Stx && r == ElemReach::Copy && after) return false;
                    for (int64_t a = 1; a < i.argc(); ++a)
                        if (c.held(i.arg(a))) return false;
                    break;
                }
                case Opcode::Load:
                    if (i.a != c.base && c.reach(i.a) != ElemReach::Other) return false;
                    break;
                case Opcode::Store:
                    if (i.a == c.base ? i.imm == c.off : c.reach(i.a) != ElemReach::Other) return false;
                    if (c.held(i.b)) return false;
                    break;
                case Opcode::Bounds: break;
                case Opcode::Copy:
                    // A second name for the copy or the field is not followed.
                    if (c.held(i.a)) return false;
                    break;
                case Opcode::Prim:
                    if (i.prim == Prim::ListAddr) {
                        if (c.reach(i.a) != ElemReach::Other) return false;
                        break;
                    }
                    if (i.prim == Prim::Load64 || i.prim == Prim::Store64) {
                        if (c.reach(i.a) != ElemReach::Other) return false;
                        if (i.prim == Prim::Store64 && c.held(i.b)) return false;
                        break;
                    }
                    return false;
                default:
                    if (op_info(i.opcode).pure == Pure::No) return false;
                    for (int64_t a = 0; a < i.argc(); ++a)
                        if (is_copy(i.arg(a))) return false;
                    break;
            }
        }
        // The copy goes nowhere through a jump or a return.
        for (int64_t u : b.term.uses())
            if (u == c.copy) return false;
        for (const Ids& as : b.term.args)
            for (int64_t u : as)
                if (u == c.copy) return false;
        if (b.term.kind == TermKind::Return && !after) return false;
        for (int64_t t : b.term.targets) {
            if (after && !live[size_t(t)]) continue;
            if (seen.insert({t, after}).second) work.push_back({{t, 0}, after});
        }
    next:;
    }
    return true;
}

void share_in(Func& f) {
    const std::vector<Def> def = defs_of(f);
    std::vector<std::pair<Where, std::vector<Where>>> found;
    for (size_t b = 0; b < f.blocks.size(); ++b)
        for (size_t k = 0; k < f.blocks[b].insts.size(); ++k) {
            const Inst& i = f.blocks[b].insts[k];
            if (i.opcode != Opcode::Call || i.name != "rt.list_copy" || i.argc() != 2 || i.dst < 0) continue;
            if (!number_list(f.vals[size_t(i.dst)])) continue;
            Candidate probe{f, def, i.dst, -1, 0, -1};
            const Inst* get = probe.def_of(i.a);
            if (!get || get->opcode != Opcode::Get || value_uses(f, i.a) != 1) continue;
            const Inst* load = probe.def_of(get->a);
            if (!load || load->opcode != Opcode::Load) continue;
            Candidate c{f, def, i.dst, load->a, load->imm, get->b};
            std::vector<Where> backs;
            if (shareable(c, {int64_t(b), int64_t(k)}, backs)) found.push_back({{int64_t(b), int64_t(k)}, backs});
        }
    for (auto& [at, backs] : found) {
        Inst& i = f.blocks[size_t(at.block)].insts[size_t(at.at)];
        i = packed(i.dst, Opcode::Copy, {i.a}, 0, 0.0, "", -1);
        for (Where w : backs) {
            Inst& s = f.blocks[size_t(w.block)].insts[size_t(w.at)];
            s = packed(s.dst, Opcode::Copy, {s.a}, 0, 0.0, "", -1);
        }
    }
}

}  // namespace

void share_elements(Module& m, const OptSwitches& sw) {
    if (sw.off("elemshare") || traps_observed(m)) return;
    for (Func& f : m.funcs)
        if (!text::starts_with(f.name, "rt.")) share_in(f);
}

}  // namespace zyl::mir
