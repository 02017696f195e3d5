// A copy of a list held by an enum value, whose copy is only read, reads
// the enum's own list instead. An enum's fields never change once it is
// made (its value is shared, never copied), so such a list changes under
// no one: `for t in j.get("teams")?.as_arr() else []` walks the document's
// list where the accessor's return made a copy of it at every call.
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/memory/reuse.hpp"

namespace zyl::mir {

namespace {

// A list, or an optional list, which the accessors give and test.
bool listish(const Ty& t) {
    return t.tag == TyTag::List || (t.tag == TyTag::Opt && !t.ts.empty() && t.t().tag == TyTag::List);
}

// An element read out of the list that no one can change in place: the
// list's own words are all there is to it.
bool plain_elem(const Ty& t) {
    switch (t.tag) {
        case TyTag::List: case TyTag::Map: case TyTag::Set: case TyTag::Struct: case TyTag::Tuple:
        case TyTag::Any: case TyTag::Unknown: case TyTag::Ref: case TyTag::Ptr:
            return false;
        case TyTag::Opt:
            return !t.ts.empty() && plain_elem(t.t());
        default:
            return true;
    }
}

// Whether the data word `v` only addresses loads.
bool only_read_address(const Func& f, int64_t v) {
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j)
                if (i.arg(j) == v &&
                    !(j == 0 && (i.opcode == Opcode::Ldx || i.opcode == Opcode::Vldx || i.opcode == Opcode::Load)))
                    return false;
        for (int64_t u : b.term.uses())
            if (u == v) return false;
    }
    return true;
}

bool list_copy_call(const Inst& i) { return i.opcode == Opcode::Call && i.dst >= 0 && i.argc() == 2 && i.name == "rt.list_copy"; }

void views_in(Func& f) {
    size_t n = f.vals.size();
    Escape c{Ids(n), std::vector<bool>(n, false)};
    for (size_t v = 0; v < n; ++v) c.up[v] = int64_t(v);
    std::vector<bool> tracked(n, false);
    for (size_t v = 0; v < n; ++v) tracked[v] = listish(f.vals[v]);
    // A field word of an enum value: what an enum passed as its words
    // gives as an int before a copy makes it the list again.
    auto payload_load = [&](const Inst& i) {
        return i.opcode == Opcode::Load && i.imm >= 8 && i.argc() == 1 && i.arg(0) >= 0 &&
               f.vals[size_t(i.arg(0))].tag == TyTag::Enum;
    };
    std::vector<bool> word(n, false);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.dst >= 0 && payload_load(i) && !tracked[size_t(i.dst)]) word[size_t(i.dst)] = true;
    bool any = false;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) any = any || list_copy_call(i);
    if (!any) return;
    auto flow = [&](int64_t to, int64_t from) {
        if (to < 0 || from < 0) return;
        if (tracked[size_t(to)] && tracked[size_t(from)]) {
            c.join(to, from);
        } else if (word[size_t(from)]) {
            // The list of a payload's word: a source like the load itself.
        } else if (tracked[size_t(to)] || tracked[size_t(from)]) {
            if (tracked[size_t(to)]) c.mark(to);
            if (tracked[size_t(from)]) c.mark(from);
        }
    };
    each_flow(f, flow);
    // Two marks per class: `c` for a value made by anything but a payload's
    // load or none, `reads` for a value used other than by reading or made
    // by anything but those, a copy or a fresh list. A copy whose class is
    // only read may be its source when the source's class holds a payload
    // and nothing else, or is only read too: no one changes either list.
    Escape reads{c.up, c.escapes};
    auto bad_source = [&](int64_t v) { c.mark(v); };
    auto bad_read = [&](int64_t v) { reads.mark(v); };
    for (int64_t p : f.blocks[0].params)
        if (tracked[size_t(p)]) bad_source(p), bad_read(p);
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts) {
            if (i.dst >= 0 && tracked[size_t(i.dst)]) {
                bool payload = payload_load(i);
                bool through = i.opcode == Opcode::Copy || (i.opcode == Opcode::Const && i.imm == 0);
                if (!payload && !through) bad_source(i.dst);
                bool made = payload || through || list_copy_call(i) || (i.opcode == Opcode::Call && is_list_new(i.name));
                if (!made) bad_read(i.dst);
            }
            for (int64_t j = 0; j < i.argc(); ++j) {
                int64_t v = i.arg(j);
                if (v < 0 || !tracked[size_t(v)]) continue;
                bool fine = false;
                switch (i.opcode) {
                    case Opcode::Copy: case Opcode::Len: case Opcode::Cap: case Opcode::Eq: case Opcode::Ne:
                        fine = true;
                        break;
                    case Opcode::Load:
                        fine = i.imm == 0 || i.imm == 8;
                        break;
                    case Opcode::Data:
                        fine = only_read_address(f, i.dst);
                        break;
                    case Opcode::Get: case Opcode::Bounds:
                        fine = j == 0 && (i.opcode == Opcode::Bounds || plain_elem(f.vals[size_t(i.dst)]));
                        break;
                    case Opcode::Call:
                        // The copy reads its source; a fresh list is only made.
                        fine = list_copy_call(i) && j == 0;
                        break;
                    default:
                        break;
                }
                if (!fine) bad_read(v);
            }
        }
        if (b.term.value >= 0 && tracked[size_t(b.term.value)]) bad_read(b.term.value);
        if (b.term.cond >= 0 && tracked[size_t(b.term.cond)]) bad_read(b.term.cond);
        for (int64_t u : return_words(b.term))
            if (u >= 0 && tracked[size_t(u)]) bad_read(u);
    }
    // The classes that hold a payload: copies of other lists are left to
    // the passes that share them.
    std::vector<bool> held(n, false);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.dst >= 0 && tracked[size_t(i.dst)] &&
                (payload_load(i) || (i.opcode == Opcode::Copy && i.argc() == 1 && i.arg(0) >= 0 && word[size_t(i.arg(0))])))
                held[size_t(c.root(i.dst))] = true;
    auto only_read = [&](int64_t v) { return !reads.escapes[size_t(reads.root(v))]; };
    auto payloads = [&](int64_t v) { return held[size_t(c.root(v))] && (!c.escapes[size_t(c.root(v))] || only_read(v)); };
    for (Block& b : f.blocks)
        for (Inst& i : b.insts)
            if (list_copy_call(i) && tracked[size_t(i.arg(0))] && only_read(i.dst) && payloads(i.arg(0)) &&
                f.vals[size_t(i.arg(0))].tag == f.vals[size_t(i.dst)].tag)
                i = inst(i.dst, Opcode::Copy, {i.arg(0)});
}

}  // namespace

void payload_views(Func& f) {
    if (!f.blocks.empty()) views_in(f);
}

}  // namespace zyl::mir
