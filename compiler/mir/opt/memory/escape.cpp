// The escape summary of parameters. A parameter stays free while every
// value standing for what it holds (see reach_of) is only read, written
// through, compared, handed to runtime entries that keep nothing of it, or
// passed to parameters still free; the rounds clear flags until none
// changes. The flags only go from free to kept, so the rounds end.
#include <map>
#include <set>

#include "host/text.hpp"
#include "mir/opt/memory/escape.hpp"

namespace zyl::mir {

namespace {

// Runtime entries and the operand positions they keep nothing of: they
// read or change the collection in place and hold no pointer to it or to
// its tables once they return.
const std::map<std::string, std::set<int64_t>>& RT_KEEPS_NOTHING() {
    // The lookup in ParamEscapes::keeps is by exact name and position: rt.list_eq keeps neither of
    // operands 0 and 1, while operand 1 of rt.list_push, the value pushed, counts as kept. Leaving
    // an entry out only costs precision, but listing a position whose pointer does outlive the
    // call would let an escaping parameter pass as free.
    static const std::map<std::string, std::set<int64_t>> calls{
        {"rt.list_push", {0}},        {"rt.list_pushf", {0}},      {"rt.list_pushb", {0}},
        {"rt.list_pushw", {0}},       {"rt.list_pushd", {0}},      {"rt.list_reserve", {0}},
        {"rt.list_grow", {0}},        {"rt.list_join", {0}},       {"rt.list_join_chars", {0}},
        {"rt.out_join", {0}},         {"rt.out_join_chars", {0}},  {"rt.list_join_ints", {0}},
        {"rt.list_sort", {0}},        {"rt.list_contains", {0}},   {"rt.list_index_of", {0}},
        {"rt.list_eq", {0, 1}},       {"rt.list_cmp", {0, 1}},     {"rt.list_local_free", {0}},
        {"rt.list_frame_free", {0}},
        {"rt.map_add", {0}},          {"rt.map_at", {0}},          {"rt.map_find", {0}},
        {"rt.map_find_hashed", {0}},  {"rt.map_find_str", {0}},    {"rt.map_has", {0}},
        {"rt.map_keys", {0}},         {"rt.map_keys_n", {0}},      {"rt.map_values", {0}},
        {"rt.map_values_n", {0}},     {"rt.map_live", {0}},        {"rt.map_used", {0}},
        {"rt.map_probe_from", {0}},   {"rt.map_remove", {0}},      {"rt.map_set", {0}},
        {"rt.map_set_absent", {0}},   {"rt.map_copy", {0}},        {"rt.map_top", {0}},
        {"rt.set_union", {0, 1}},     {"rt.set_filter", {0, 1}},   {"rt.out_map", {0}},
        {"rt.out_set", {0}},          {"rt.map_local_free", {0}},  {"rt.mapkey_slice", {0}},
        {"rt.mapkey_slice_add", {0}}, {"rt.mapkey_chars", {0}},    {"rt.mapkey_bytes", {0}},
        {"rt.list_extend", {0, 1}},   {"rt.bytes_from_list", {0}}, {"rt.list_find_text", {0}},
    };
    return calls;
}

// The results of these may still point at the object or into it, so reach_of follows them instead
// of stopping. An opcode that can hand on a pointer belongs here and not in only_reads, whose
// results are dropped.
bool derives(Opcode op) {
    switch (op) {
        case Opcode::Copy: case Opcode::Add: case Opcode::Sub: case Opcode::Band: case Opcode::Bor:
        case Opcode::Bxor: case Opcode::Select:
            return true;
        default:
            return false;
    }
}

// Uses that read a word of what they are given and keep nothing.
bool only_reads(Opcode op) {
    switch (op) {
        case Opcode::Mul: case Opcode::Div: case Opcode::Rem: case Opcode::Neg: case Opcode::Shl:
        case Opcode::Shr: case Opcode::Bnot: case Opcode::Not: case Opcode::Len: case Opcode::Cap:
        case Opcode::Bounds: case Opcode::Trap: case Opcode::Utrap:
            return true;
        default:
            return is_compare(op);
    }
}

}  // namespace

// Answers true whenever nothing is known: a runtime entry absent from the table, a callee with no
// summary, or a position outside its parameters. The table must be asked before the "rt." test,
// which would otherwise report its entries as keeping everything.
bool ParamEscapes::keeps(const std::string& callee, int64_t pos) const {
    auto rt = RT_KEEPS_NOTHING().find(callee);
    if (rt != RT_KEEPS_NOTHING().end()) return !rt->second.count(pos);
    if (text::starts_with(callee, "rt.")) return true;
    auto it = escapes.find(callee);
    return it == escapes.end() || pos < 0 || pos >= int64_t(it->second.size()) || it->second[size_t(pos)];
}

// Lists the uses of each value by block, instruction and operand position, so that reach_of need
// not scan the function for every value. An instruction naming a value twice gives two entries,
// since the position decides whether the use is harmless. The entries are indices, so the index is
// stale once the function's blocks or instructions change.
UseIndex::UseIndex(const Func& f) : uses_(f.vals.size()) {
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& blk = f.blocks[b];
        for (size_t k = 0; k < blk.insts.size(); ++k)
            for (int64_t j = 0; j < blk.insts[k].argc(); ++j) {
                int64_t v = blk.insts[k].arg(j);
                if (v >= 0 && size_t(v) < uses_.size()) uses_[size_t(v)].push_back({int64_t(b), int64_t(k), j});
            }
        // A terminator gives one entry per value, marked by at = -1, however often it names it;
        // reach_of goes through the arguments of every target itself.
        std::set<int64_t> seen;
        for (int64_t v : blk.term.uses())
            if (v >= 0 && size_t(v) < uses_.size() && seen.insert(v).second) uses_[size_t(v)].push_back({int64_t(b), -1, 0});
    }
}

// Follows the seed with a worklist through copies, address arithmetic, block parameters and table
// words, noting for each value reached whether it stands for the object, a place inside it or one
// of its tables. The walk stops at the first use that may keep the value, so vals and depth are
// complete only when escaped is false.
Reach reach_of(const Func& f, const UseIndex& uses, int64_t seed, const ParamEscapes& pe) {
    Reach r;
    r.depth.assign(f.vals.size(), -1);
    Ids work;
    auto add = [&](int64_t v, int d) {
        // A value reached again is queued only if its depth gets lower, so loops through block
        // parameters come to an end, and the uses are looked at again under the new depth. It
        // enters vals just once.
        if (v < 0 || size_t(v) >= r.depth.size() || (r.depth[size_t(v)] >= 0 && r.depth[size_t(v)] <= d)) return;
        if (r.depth[size_t(v)] < 0) r.vals.push_back(v);
        r.depth[size_t(v)] = int8_t(d);
        work.push_back(v);
    };
    // A word read from the object may be one of its tables, followed one
    // level down; below word 2 of the object itself lie counts (a list's
    // length and room, a map's count and used), which hold nothing.
    auto read_word = [&](const Inst& i, int d) {
        // With a second operand the offset is not in imm, so the word cannot be told from a count
        // and is followed as a table. A plain Load from the object at imm 8 is dropped, while one
        // at imm 24 is followed; words read from a table are not followed further.
        bool indexed = i.opcode == Opcode::Prim && i.argc() > 1;
        if (d == INSIDE || (d == OBJECT && (i.opcode == Opcode::Data || indexed || i.imm >= 16))) add(i.dst, TABLE);
    };
    add(seed, OBJECT);
    while (!work.empty() && !r.escaped) {
        int64_t v = work.back();
        work.pop_back();
        int d = r.depth[size_t(v)];
        for (const UseIndex::Use& u : uses.of(v)) {
            const Block& blk = f.blocks[size_t(u.block)];
            if (u.at < 0) {
                const Term& t = blk.term;
                if (t.kind == TermKind::Return) {
                    r.escaped = true;
                    break;
                }
                // A value passed along a jump lives on as the target's parameter at the same
                // depth. A use that only decides the branch matches no argument, adds nothing and
                // is harmless.
                for (size_t k = 0; k < t.targets.size() && k < t.args.size(); ++k) {
                    const Ids& params = f.blocks[size_t(t.targets[k])].params;
                    for (size_t j = 0; j < t.args[k].size() && j < params.size(); ++j)
                        if (t.args[k][j] == v) add(params[j], d);
                }
                continue;
            }
            const Inst& i = blk.insts[size_t(u.at)];
            bool fine = false;
            if (derives(i.opcode)) {
                fine = true;
                // Arithmetic on the object gives INSIDE because the offset is no longer known:
                // after adding 8 to the parameter, a Load at imm 8 reads the word at 16, which the
                // test on imm alone would take for a count. A Copy keeps its depth, and a table
                // pointer stays a table pointer.
                add(i.dst, i.opcode == Opcode::Copy || d == TABLE ? d : INSIDE);
            } else if (only_reads(i.opcode)) {
                fine = true;
            } else {
                switch (i.opcode) {
                    case Opcode::Load: case Opcode::Data: case Opcode::Get: case Opcode::Ldx: case Opcode::Vldx:
                        // Only the address operand is harmless here. Elements read by Get, Ldx or
                        // Vldx are not followed; just Data and Load can yield a table.
                        fine = u.pos == 0;
                        if (fine && (i.opcode == Opcode::Data || i.opcode == Opcode::Load)) read_word(i, d);
                        break;
                    case Opcode::Store:
                        fine = u.pos == 0;
                        break;
                    case Opcode::Set: case Opcode::Stx: case Opcode::Vstx:
                        // Operands 0 and 1 say where to write. Operand 2 is the value written, and
                        // storing a followed value anywhere counts as an escape, even into the
                        // object itself.
                        fine = u.pos < 2;
                        break;
                    case Opcode::Prim:
                        switch (i.prim) {
                            case Prim::Load64: case Prim::Load8: case Prim::Loadf: case Prim::Loadf32:
                                fine = u.pos == 0;
                                if (fine) read_word(i, d);
                                break;
                            case Prim::Store64: case Prim::Store8: case Prim::Storef: case Prim::Storef32:
                                fine = u.pos != 1;
                                break;
                            case Prim::ListAddr: case Prim::ListAt: case Prim::StrAddr: case Prim::StrAt:
                                fine = true;
                                add(i.dst, d);
                                break;
                            default:
                                break;
                        }
                        break;
                    case Opcode::Call:
                        // The answer for the program's own functions rests on flags that may still
                        // be cleared to kept in a later round, so a result of "free" is final only
                        // when param_escapes has settled.
                        fine = !pe.keeps(i.name, u.pos);
                        // A word a runtime entry finds in the object (an
                        // entry's address) is read as one of its tables.
                        if (fine && d != TABLE && i.dst >= 0 && text::starts_with(i.name, "rt.") &&
                            f.vals[size_t(i.dst)].tag == TyTag::Int)
                            add(i.dst, TABLE);
                        break;
                    default:
                        break;
                }
            }
            // An opcode, primitive or operand position not handled above leaves fine false, so a
            // new one counts as an escape until it is given a case.
            if (!fine) {
                r.escaped = true;
                break;
            }
        }
    }
    return r;
}

ParamEscapes param_escapes(const Module& m) {
    ParamEscapes pe;
    std::vector<const Func*> own;
    for (const Func& f : m.funcs) {
        if (text::starts_with(f.name, "rt.") || f.blocks.empty()) continue;
        // All parameters start as free, so a function that only passes its parameter on to itself
        // stays free; starting from kept, such recursion could never be cleared. Runtime functions
        // and those without blocks get no entry, and keeps answers for them.
        pe.escapes[f.name].assign(f.params.size(), false);
        own.push_back(&f);
    }
    std::vector<UseIndex> uses;
    uses.reserve(own.size());
    // uses[k] must belong to own[k]. The indexes are built once, as the rounds change flags and
    // not functions.
    for (const Func* f : own) uses.emplace_back(*f);
    // Suppose f hands its parameter to g, which returns it, and f comes first. Round one leaves f
    // free and flags g, round two flags f, and round three changes nothing and ends the loop.
    // Stopping sooner would leave f wrongly free.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t k = 0; k < own.size(); ++k) {
            const Func& f = *own[k];
            std::vector<bool>& flags = pe.escapes[f.name];
            for (size_t j = 0; j < f.params.size() && j < flags.size(); ++j) {
                if (flags[j]) continue;
                if (reach_of(f, uses[k], f.params[j], pe).escaped) {
                    flags[j] = true;
                    changed = true;
                }
            }
        }
    }
    return pe;
}

}  // namespace zyl::mir
