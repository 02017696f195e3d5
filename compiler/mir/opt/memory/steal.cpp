// A copy of a `mut` parameter's list whose header the next instructions
// overwrite whole (a swap through a third name, `t := a; a = b; b = t`, as
// merge sorts and radix sorts swap their buffer each round) takes the
// storage over instead: nothing reads the old words again, so
// rt.list_steal gives a new header over the same storage and no element is
// copied. The storage of such a parameter is its own (own_params). A copy
// of a list just made that nothing else reads is that list (freshcopy), and
// a list compared with a reversed copy is read from its end (eqreversed).
#include <algorithm>
#include <set>
#include <string>

#include "host/text.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// Whether the instructions after `at` store the three header words of x
// (length, capacity, storage) before anything else reads or writes x:
// only constants, loads and stores of other values' words and copies of
// other lists (the source of the assignment) come between.
bool overwritten_next(const Block& b, size_t at, int64_t x, int64_t t) {
    bool seen[3] = {false, false, false};
    auto other = [&](int64_t v) { return v != x && v != t; };
    for (size_t k = at + 1; k < b.insts.size(); ++k) {
        const Inst& i = b.insts[k];
        if (i.opcode == Opcode::Const) continue;
        // The copy's own words may go on to another header: the lowering
        // hands a list's words over only where it is read no more.
        if (i.opcode == Opcode::Load && i.argc() == 1 && i.elem_off() == 0 && i.arg(0) != x) continue;
        if (i.opcode == Opcode::Call && i.name == "rt.list_copy" && i.argc() == 2 && other(i.arg(0)) &&
            other(i.arg(1)))
            continue;
        if (i.opcode != Opcode::Store || i.argc() != 2 || i.elem_off() != 0 || i.arg(1) == x) return false;
        if (other(i.arg(0))) {
            if (i.arg(1) == t) return false;
            continue;
        }
        if (i.arg(0) != x || (i.imm != 0 && i.imm != 8 && i.imm != 16)) return false;
        seen[i.imm / 8] = true;
        if (seen[0] && seen[1] && seen[2]) return true;
    }
    return false;
}

void steal_in(Func& f) {
    if (f.own_params.empty()) return;
    Ids sole;
    for (int64_t p : f.params)
        if (p >= 0 && p < int64_t(f.names.size()) &&
            std::find(f.own_params.begin(), f.own_params.end(), f.names[size_t(p)]) != f.own_params.end())
            sole.push_back(p);
    if (sole.empty()) return;
    for (Block& b : f.blocks)
        for (size_t k = 0; k < b.insts.size(); ++k) {
            Inst& i = b.insts[k];
            if (i.opcode != Opcode::Call || i.name != "rt.list_copy" || i.argc() != 2 || i.dst < 0) continue;
            int64_t x = i.arg(0);
            if (std::find(sole.begin(), sole.end(), x) == sole.end()) continue;
            if (overwritten_next(b, k, x, i.dst)) i.name = "rt.list_steal";
        }
}

// Makers of a list no one else holds, which a copy read by nothing else
// may take as it is (`m.keys().sorted()`, `w.chars().sorted()`).
bool fresh_list_call(const Inst& i) {
    static const std::set<std::string> names{"rt.map_keys", "rt.map_keys_n",   "rt.map_values",
                                             "rt.map_values_n", "rt.str_chars", "rt.list_copy"};
    return i.opcode == Opcode::Call && i.dst >= 0 && (names.count(i.name) > 0 || is_list_new(i.name));
}

void fresh_copies_in(Func& f) {
    std::vector<const Inst*> def(f.vals.size(), nullptr);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.dst >= 0) def[size_t(i.dst)] = &i;
    Ids uses = use_counts(f);
    for (Block& b : f.blocks)
        for (Inst& i : b.insts) {
            if (i.opcode != Opcode::Call || i.name != "rt.list_copy" || i.argc() != 2 || i.dst < 0) continue;
            int64_t x = i.arg(0);
            if (x < 0 || uses[size_t(x)] != 1 || !def[size_t(x)] || !fresh_list_call(*def[size_t(x)])) continue;
            i = packed(i.dst, Opcode::Copy, {x}, 0, 0.0, "", -1);
        }
}

bool call_on(const Inst& i, const char* name, int64_t argc) {
    return i.opcode == Opcode::Call && i.name == name && i.argc() == argc;
}

// `a == b.reversed()`: a copy of b, reversed and only compared, next to each
// other in one block with nothing else that could change b between.
void eq_reversed_in(Func& f) {
    Ids uses = use_counts(f);
    for (Block& b : f.blocks)
        for (size_t k = 0; k + 2 < b.insts.size(); ++k) {
            const Inst& copy = b.insts[k];
            if (!call_on(copy, "rt.list_copy", 2) || copy.dst < 0 || uses[size_t(copy.dst)] != 2) continue;
            int64_t t = copy.dst, w = copy.arg(1);
            const Inst& rev = b.insts[k + 1];
            if (!call_on(rev, "rt.list_reverse", 2) || rev.arg(0) != t || rev.arg(1) != w) continue;
            size_t e = k + 2;
            while (e < b.insts.size() && b.insts[e].opcode == Opcode::Const) ++e;
            if (e == b.insts.size()) continue;
            Inst& eq = b.insts[e];
            if (!call_on(eq, "rt.list_eq", 4) || eq.dst < 0 || eq.arg(3) != w || (eq.arg(0) == t) == (eq.arg(1) == t))
                continue;
            int64_t other = eq.arg(0) == t ? eq.arg(1) : eq.arg(0);
            eq = packed(eq.dst, Opcode::Call, {other, copy.arg(0), eq.arg(2), w}, 0, 0.0, "rt.list_eq_reversed", eq.site);
            b.insts.erase(b.insts.begin() + int64_t(k), b.insts.begin() + int64_t(k + 2));
        }
}

}  // namespace

void compare_reversed(Module& m, const OptSwitches& sw) {
    if (!sw.off("eqreversed")) each_program_func(m, "rt.list_eq_reversed", eq_reversed_in);
}

void drop_fresh_copies(Module& m, const OptSwitches& sw) {
    if (sw.off("freshcopy")) return;
    for (Func& f : m.funcs)
        if (!text::starts_with(f.name, "rt.")) fresh_copies_in(f);
}

void steal_overwritten_copies(Module& m, const OptSwitches& sw) {
    if (!sw.off("liststeal")) each_program_func(m, "rt.list_steal", steal_in);
}

}  // namespace zyl::mir
