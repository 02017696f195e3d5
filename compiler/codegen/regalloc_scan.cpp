#include <algorithm>

#include "codegen/dead_slots.hpp"
#include "codegen/regalloc.hpp"

namespace zyl::codegen {

namespace {

bool has_reg(const std::vector<int64_t>& xs, int64_t x) { return std::find(xs.begin(), xs.end(), x) != xs.end(); }

}  // namespace

bool Scan::allowed(int64_t r, int64_t v) const { return !has_reg(div_regs, r) || !live_across(ranges.at(v), divs); }

bool Scan::free(int64_t r, int64_t v) const {
    if (!allowed(r, v)) return false;
    for (int64_t a : active)
        if (loc[a] == r && overlaps(ranges[a], ranges[v])) return false;
    return true;
}

bool Scan::same_bits(int64_t a, int64_t v) const {
    if (copy_of.empty()) return false;
    auto live_at = [&](int64_t c, int64_t p) { return p >= 0 && spans(full.at(c), p, p); };
    // Each member of the chain from v up to a must stay dead across the
    // definitions of all its sources up to a: a loop that defines a source
    // anew would leave the copy holding the old bits.
    for (int64_t c = v; c != a; c = copy_of.at(c)) {
        int64_t d = copy_of.at(c);
        if (d < 0) return false;
        for (int64_t e = d;; e = copy_of.at(e)) {
            if (live_at(c, def_pos.at(e))) return false;
            if (e == a) break;
            if (copy_of.at(e) < 0) return false;
        }
    }
    return true;
}

bool Scan::free_for_copy(int64_t r, int64_t v) const {
    if (!allowed(r, v)) return false;
    for (int64_t a : active)
        if (loc[a] == r && overlaps(ranges[a], ranges[v]) && !same_bits(a, v)) return false;
    return true;
}

bool Scan::crosses(int64_t v) const { return live_across(ranges.at(v), calls); }

bool Scan::partner_crosses(int64_t v) const {
    for (int64_t h : hints.at(v))
        if (loc.at(h) == NOWHERE && start.at(h) > end.at(v) && live_across(ranges.at(h), calls)) return true;
    return false;
}

bool Scan::shares(int64_t r, const mir::Ids& xs) const {
    for (int64_t x : xs)
        if (loc.at(x) == r) return true;
    return false;
}

bool Scan::sole(int64_t a, int64_t v) const {
    for (int64_t b : active)
        if (b != a && loc[b] == loc[a] && overlaps(ranges[b], ranges[v])) return false;
    return true;
}

int64_t Scan::new_slot() {
    slots += 1;
    return SLOT_BASE + slots - 1;
}

int64_t Scan::slot_for(int64_t v) {
    // A copy of a value in a stack slot reads the same slot. Not for values
    // that may point into the heap: the slot is cleared once the source dies.
    const mir::Ty& t0 = func.vals.at(v);
    if (!copy_of.empty() && copy_of.at(v) >= 0 && !t0.is_vec() && !holds_ref(t0)) {
        int64_t h = copy_of[v];
        if (loc.at(h) >= SLOT_BASE && same_bits(h, v)) return loc[h];
    }
    int64_t s = new_slot();
    const mir::Ty& ty = func.vals.at(v);
    if (ty.is_vec()) slots += 1;
    if (ty.is_vec4()) slots += 2;
    return s;
}

void Scan::assign(int64_t v, bool fl, const Target& t) {
    std::vector<int64_t> keep;
    for (int64_t a : active)
        if (end[a] >= start[v]) keep.push_back(a);
    active = keep;
    bool own_cross = crosses(v);
    bool cross = own_cross || partner_crosses(v);
    bool spare_regs = !func.vals.at(v).is_vec() && (no_callee.empty() || !no_callee.at(v));
    std::vector<int64_t> pool;
    if (func.vals.at(v).is_vec()) {
        // A callee-saved float register is saved as one 8-byte word, so a
        // vector that lives across a call goes to its slots.
        if (cross) {
            loc[v] = slot_for(v);
            return;
        }
        pool = t.caller_floats;
    } else if (fl) {
        pool = cross ? t.callee_floats : t.caller_floats;
    } else {
        pool = cross ? t.callee_ints : t.caller_ints;
    }
    int64_t pick = -1;
    // A copy whose source keeps its bits shares the source's register: the
    // copy costs nothing and leaves a register for another value.
    if (!copy_of.empty() && copy_of.at(v) >= 0) {
        int64_t r = loc.at(copy_of[v]);
        bool callee_ok = !cross && spare_regs && has_reg(fl ? t.callee_floats : t.callee_ints, r);
        if (r >= 0 && r < SLOT_BASE && (has_reg(pool, r) || callee_ok) && free_for_copy(r, v)) pick = r;
    }
    // A hinted callee-saved register is saved already: its holder took it.
    bool hint_callee = t.hint_callee && !cross && !func.vals.at(v).is_vec();
    const std::vector<int64_t>& spare_hint = fl ? t.callee_floats : t.callee_ints;
    for (int64_t h : hints.at(v)) {
        if (pick >= 0) break;
        int64_t r = loc.at(h);
        if (r >= 0 && r < SLOT_BASE && (has_reg(pool, r) || (hint_callee && has_reg(spare_hint, r))) && free(r, v)) {
            pick = r;
            break;
        }
    }
    if (pick < 0 && arrive.at(v) >= 0 && has_reg(pool, arrive[v]) && free(arrive[v], v)) pick = arrive[v];
    if (pick < 0 && !apart.at(v).empty())
        for (int64_t r : pool)
            if (free(r, v) && !shares(r, apart[v])) {
                pick = r;
                break;
            }
    if (pick < 0)
        for (int64_t r : pool)
            if (free(r, v)) {
                pick = r;
                break;
            }
    // A free callee-saved register costs one save in the prologue, far less
    // than a stack slot that every use loads and stores.
    if (pick < 0 && !cross && spare_regs)
        for (int64_t r : fl ? t.callee_floats : t.callee_ints)
            if (free(r, v)) {
                pick = r;
                break;
            }
    // Only a hinted partner's crossing asked for a callee-saved register:
    // with none free a caller-saved one still beats a stack slot.
    if (pick < 0 && cross && !own_cross && t.partner_caller && !func.vals.at(v).is_vec())
        for (int64_t r : fl ? t.caller_floats : t.caller_ints)
            if (free(r, v)) {
                pick = r;
                break;
            }
    if (pick < 0) {
        if (!weighed) {
            weight = use_weights(func);
            weighed = true;
        }
        int64_t victim = -1;
        // A value that crosses no call may also take a callee-saved register
        // from a lighter value.
        const std::vector<int64_t>& spare = fl ? t.callee_floats : t.callee_ints;
        bool spare_ok = t.evict_callee && !cross && spare_regs;
        for (int64_t a : active) {
            if (!(has_reg(pool, loc[a]) || (spare_ok && has_reg(spare, loc[a]))) || !allowed(loc[a], v) || !overlaps(ranges[a], ranges[v]) || !sole(a, v)) continue;
            if (victim < 0 || weight[a] < weight[victim] || (weight[a] == weight[victim] && end[a] > end[victim]))
                victim = a;
        }
        if (victim >= 0 &&
            (weight[victim] < weight[v] || (weight[victim] == weight[v] && end[victim] > end[v]))) {
            pick = loc[victim];
            loc[victim] = slot_for(victim);
            active.erase(std::find(active.begin(), active.end(), victim));
        } else {
            loc[v] = slot_for(v);
            return;
        }
    }
    loc[v] = pick;
    active.push_back(v);
    if ((has_reg(t.callee_ints, pick) || has_reg(t.callee_floats, pick)) && !has_reg(used, pick)) used.push_back(pick);
}

}  // namespace zyl::codegen
