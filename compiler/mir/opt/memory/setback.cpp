// A list element written back unchanged: `mut c := xs[i]`, edits of c's
// own elements, then `xs[i] = c`. The write stores the word the read took
// from the same slot; nothing between the two can have changed that slot
// when no store there writes a list of xs's type (only such a list's
// storage holds xs's words), no call but a poll or a push onto a list of
// another type runs, and xs is the same list (one value, or the same field
// of one record with no store to a record between).
#include <algorithm>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

int64_t through_copies(const Func& f, const std::vector<Def>& defs, int64_t v) {
    for (int step = 0; step < 16 && v >= 0; ++step) {
        auto d = inst_of(f, defs, v);
        if (!d || d->opcode != Opcode::Copy || d->n != 1) return v;
        v = d->a;
    }
    return v;
}

bool is_push(const std::string& name) {
    return name == "rt.list_push" || name == "rt.list_pushf" || name == "rt.list_pushb" || name == "rt.list_pushw" ||
           name == "rt.list_pushd";
}

// Whether i may change the slot of a list of type t, or replace the list
// that a record's field holds (field >= 0, its offset; -1: no field).
bool may_write(const Func& f, const std::vector<Def>& defs, const Inst& i, const Ty& t, int64_t field) {
    auto same_type = [&](int64_t list) { return list < 0 || f.vals.at(list) == t; };
    switch (i.opcode) {
        case Opcode::Set: return same_type(alias_root(f, defs, i.a));
        case Opcode::Stx: return same_type(alias_list(f, defs, i.a));
        // A record may hold another inline, so any store to one may write
        // the field; a store to a record never writes a list's slots.
        case Opcode::Store:
            if (i.n < 1 || i.a < 0 || field >= 0) return true;
            {
                TyTag g = f.vals.at(i.a).tag;
                return g != TyTag::Struct && g != TyTag::Enum && g != TyTag::Tuple;
            }
        case Opcode::Prim: return !prim_pure(i.prim);
        case Opcode::Call:
            if (is_poll(i.name) || is_list_new(i.name)) return false;
            if (is_push(i.name) && i.n >= 1) return same_type(alias_root(f, defs, i.a));
            return true;
        case Opcode::Load:
        case Opcode::Ldx:
        case Opcode::Get:
        case Opcode::Len:
        case Opcode::Cap:
        case Opcode::Data:
        case Opcode::Bounds:
        case Opcode::Vldx:
        case Opcode::Salloc:
        case Opcode::Trap:
        case Opcode::Utrap: return false;
        default: return op_info(i.opcode).pure == Pure::No;
    }
}

// The blocks a road from `from` (leaving it) to `to` may pass without
// running `from` again.
std::vector<bool> between(const Func& f, int64_t from, int64_t to) {
    size_t nb = f.blocks.size();
    std::vector<Ids> preds(nb);
    for (size_t b = 0; b < nb; ++b)
        for (int64_t s : f.blocks[b].term.targets) preds.at(size_t(s)).push_back(int64_t(b));
    auto walk = [&](int64_t start, bool forward) {
        std::vector<bool> seen(nb, false);
        Ids work;
        auto step = [&](int64_t b) {
            for (int64_t n : forward ? f.blocks[size_t(b)].term.targets : preds[size_t(b)]) {
                if (n == from || seen[size_t(n)]) continue;
                seen[size_t(n)] = true;
                work.push_back(n);
            }
        };
        step(start);
        while (!work.empty()) {
            int64_t b = work.back();
            work.pop_back();
            step(b);
        }
        return seen;
    };
    std::vector<bool> ahead = walk(from, true), back = walk(to, false);
    std::vector<bool> out(nb, false);
    for (size_t b = 0; b < nb; ++b) out[b] = ahead[b] && (back[b] || int64_t(b) == to);
    return out;
}

// Elements the slot holds as one word that an edit of the value cannot
// bypass: a record read out of a list may be a copy whose edits only the
// write puts back.
bool word_elem(TyTag t) {
    return t == TyTag::Int || t == TyTag::Float || t == TyTag::Bool || t == TyTag::U8 || t == TyTag::Char ||
           t == TyTag::Str || t == TyTag::List;
}

struct Place {
    int64_t block = -1;
    int64_t at = -1;
};

}  // namespace

void drop_unchanged_writes(Func& f, const OptSwitches& sw) {
    if (sw.off("setback") || text::starts_with(f.name, "rt.") || f.blocks.empty()) return;
    std::vector<Def> defs = defs_of(f);
    std::vector<Place> drops;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const auto& is = f.blocks[b].insts;
        for (size_t at = 0; at < is.size(); ++at) {
            const Inst& s = is[at];
            if (s.opcode != Opcode::Set || s.n != 3 || s.a < 0 || f.vals.at(s.a).tag != TyTag::List) continue;
            int64_t v = through_copies(f, defs, s.c);
            auto g = v >= 0 ? inst_of(f, defs, v) : std::nullopt;
            if (!g || g->opcode != Opcode::Get || g->n != 2) continue;
            const Def& gd = defs.at(size_t(v));
            if (through_copies(f, defs, g->b) != through_copies(f, defs, s.b)) continue;
            // The same list: one value, or the same field of one record.
            int64_t la = through_copies(f, defs, g->a), lb = through_copies(f, defs, s.a);
            int64_t field = -1;
            if (la != lb) {
                auto x = inst_of(f, defs, la), y = inst_of(f, defs, lb);
                if (!x || !y || x->opcode != Opcode::Load || y->opcode != Opcode::Load || x->n != 1 || y->n != 1 ||
                    x->a != y->a || x->imm != y->imm)
                    continue;
                field = x->imm;
            }
            const Ty& t = f.vals.at(s.a);
            if (!(f.vals.at(g->a) == t) || t.ts.size() != 1 || !word_elem(t.ts[0].tag)) continue;
            // What runs from the read to the write.
            std::vector<const Inst*> run;
            if (gd.block == int64_t(b) && size_t(gd.at) < at) {
                for (size_t k = size_t(gd.at) + 1; k < at; ++k) run.push_back(&is[k]);
            } else {
                std::vector<bool> mid = between(f, gd.block, int64_t(b));
                for (const Inst& i : f.blocks.at(size_t(gd.block)).insts) run.push_back(&i);
                for (size_t m = 0; m < f.blocks.size(); ++m)
                    if (mid[m])
                        for (const Inst& i : f.blocks[m].insts)
                            if (&i != &s) run.push_back(&i);
            }
            if (std::none_of(run.begin(), run.end(), [&](const Inst* i) { return may_write(f, defs, *i, t, field); }))
                drops.push_back(Place{int64_t(b), int64_t(at)});
        }
    }
    std::sort(drops.begin(), drops.end(), [](const Place& x, const Place& y) {
        return x.block != y.block ? x.block > y.block : x.at > y.at;
    });
    for (const Place& p : drops) {
        auto& is = f.blocks[size_t(p.block)].insts;
        is.erase(is.begin() + p.at);
    }
}

}  // namespace zyl::mir
