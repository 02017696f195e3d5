/*
 * Brings instructions that can be emitted together next to each other, then recognises the
 * neighbours. carry_order and pair_divisions reorder within a block, looking at most REACH
 * instructions ahead or back. carry_roles, rem_then_div and addr_folds change nothing and look
 * only at adjacent instructions, so partners left apart are emitted separately. The use counts
 * decide whether an intermediate result may vanish into its reader.
 */
#include "codegen/carry.hpp"

#include <algorithm>

namespace zyl::codegen {

using mir::Inst;
using mir::Opcode;
using mir::Prim;

namespace {

// How far from each other the partners are looked for.
constexpr size_t REACH = 64;

// A site of 0 or more marks a checked instruction, which can fail and so is not taken here.
bool plain(const Inst& i, Opcode op) { return i.opcode == op && i.site < 0 && i.dst >= 0 && i.n == 2; }

bool is_prim(const Inst& i, Prim p) { return i.opcode == Opcode::Prim && i.prim == p && i.dst >= 0 && i.n == 2; }

bool same_pair(const Inst& x, const Inst& y) { return (x.a == y.a && x.b == y.b) || (x.a == y.b && x.b == y.a); }

// Whether hi is the mulhu of lo's operands.
bool wide_pair(const Inst& hi, const Inst& lo) {
    return is_prim(hi, Prim::Mulhu) && plain(lo, Opcode::Mul) && same_pair(hi, lo);
}

// Whether ltu reads the carry of s: s = x + y and ltu(s, x) or ltu(s, y),
// or the borrow of s = x - y and ltu(x, y).
bool carry_of(const Inst& s, const Inst& ltu) {
    if (!is_prim(ltu, Prim::Ltu)) return false;
    if (plain(s, Opcode::Add)) return ltu.a == s.dst && ltu.b != s.dst && (ltu.b == s.a || ltu.b == s.b);
    return plain(s, Opcode::Sub) && ltu.a == s.a && ltu.b == s.b;
}

// Whether add is h + c for the ltu c, read nowhere else.
bool adds_carry(const Inst& ltu, const Inst& add, const std::vector<int64_t>& uses) {
    if (!plain(add, Opcode::Add) || uses.at(ltu.dst) != 1) return false;
    // Exactly one side may be the carry; c + c has no separate value to add it to.
    return (add.a == ltu.dst) != (add.b == ltu.dst);
}

bool divides(const Inst& i, Opcode op) { return i.opcode == op && i.dst >= 0 && i.n == 2; }

// Moves v[from] to v[to], to <= from, the ones between one further on.
void move_back(std::vector<Inst>& v, size_t from, size_t to) {
    // With from = 3 and to = 1, a b c d becomes a d b c; the others keep their relative order.
    std::rotate(v.begin() + long(to), v.begin() + long(from), v.begin() + long(from) + 1);
}

}  // namespace

mir::Func carry_order(mir::Func g, bool wide, bool carry) {
    // Reads by block terminators count too, otherwise a carry that a branch also reads would look
    // as if only the add needed it.
    std::vector<int64_t> uses(g.vals.size(), 0);
    for (const mir::Block& b : g.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t v : i.operands()) ++uses.at(v);
        for (int64_t v : b.term.uses()) ++uses.at(v);
    }
    for (mir::Block& b : g.blocks) {
        std::vector<Inst>& v = b.insts;
        size_t n = v.size();
        if (wide)
            for (size_t k = 0; k + 1 < n; ++k)
                for (size_t m = k + 1; m < n && m <= k + REACH; ++m) {
                    if (wide_pair(v[k], v[m])) {
                        // The product reads the same operands as the mulhu before it, so they are
                        // already defined at its new place.
                        move_back(v, m, k + 1);
                    } else if (wide_pair(v[m], v[k])) {
                        // The mulhu's operands are the product's, defined before it.
                        move_back(v, m, k);
                    } else {
                        continue;
                    }
                    // Together with the loop's own step this passes over the partner, so it isn't
                    // paired a second time.
                    ++k;
                    break;
                }
        if (!carry) continue;
        for (size_t k = 1; k < n; ++k) {
            if (!is_prim(v[k], Prim::Ltu)) continue;
            size_t lo = k > REACH ? k - REACH : 0;
            size_t src = k;
            // Searches backwards for the nearest source: for k = 70 it tries 69 down to 6. src
            // stays k when none is found.
            for (size_t j = k; j-- > lo;)
                if (carry_of(v[j], v[k])) {
                    src = j;
                    break;
                }
            if (src == k) continue;
            // The source's next place is taken by another reader.
            if (src + 1 != k && carry_of(v[src], v[src + 1])) continue;
            // The comparison can move up this far because it reads only the source's result and
            // operands, or its operands alone.
            move_back(v, k, src + 1);
            size_t at = src + 1;
            for (size_t m = at + 1; m < n && m <= at + REACH; ++m) {
                if (!adds_carry(v[at], v[m], uses)) continue;
                // h is the value the carry is added to. If it is computed between the comparison
                // and the add, moving the add up would read h before its definition, so the add
                // stays.
                int64_t h = v[m].a == v[at].dst ? v[m].b : v[m].a;
                bool later = false;
                for (size_t t = at + 1; t < m; ++t) later = later || v[t].dst == h;
                if (!later) move_back(v, m, at + 1);
                // The carry has a single reader, so no later add can match.
                break;
            }
        }
    }
    return g;
}

mir::Func pair_divisions(mir::Func g) {
    for (mir::Block& b : g.blocks) {
        std::vector<Inst>& v = b.insts;
        for (size_t k = 0; k + 1 < v.size(); ++k) {
            if (!divides(v[k], Opcode::Rem)) continue;
            for (size_t m = k + 1; m < v.size() && m <= k + REACH; ++m) {
                const Inst& q = v[m];
                // Division isn't commutative, so unlike a product the operands must match in
                // order.
                if (!divides(q, Opcode::Div) || q.a != v[k].a || q.b != v[k].b) continue;
                bool quiet = true;
                // An unchecked quotient skips this loop and always moves. A checked one may fail,
                // so passing an impure or checked instruction could change which effect or failure
                // comes first.
                for (size_t t = k + 1; t < m && q.site >= 0; ++t) quiet = quiet && mir::is_pure_inst(v[t]) && v[t].site < 0;
                if (quiet) move_back(v, m, k + 1);
                break;
            }
        }
    }
    return g;
}

bool rem_then_div(const mir::Block& blk, size_t k, const std::vector<int64_t>& uses) {
    if (k + 1 >= blk.insts.size()) return false;
    const Inst& r = blk.insts[k];
    const Inst& q = blk.insts[k + 1];
    // A remainder read later is live across the division, so never in the
    // register the division writes besides the quotient's.
    return divides(r, Opcode::Rem) && divides(q, Opcode::Div) && q.a == r.a && q.b == r.b && uses.at(r.dst) > 0;
}

std::vector<Fuse> carry_roles(const mir::Block& blk, const std::vector<int64_t>& uses, const std::vector<bool>& free,
                              bool wide, bool carry) {
    const std::vector<Inst>& v = blk.insts;
    size_t n = v.size();
    std::vector<Fuse> role(n, Fuse::None);
    // Taken by the back end or already given a role means not open, so no instruction ends up in
    // two shapes. The bound test lets k + 2 be asked for at the block's end.
    auto open = [&](size_t k) { return k < n && free[k] && role[k] == Fuse::None; };
    for (size_t k = 0; k + 1 < n; ++k) {
        if (!open(k) || !open(k + 1)) continue;
        if (wide && wide_pair(v[k], v[k + 1])) {
            role[k] = Fuse::High;
            role[k + 1] = Fuse::Low;
        } else if (carry && carry_of(v[k], v[k + 1])) {
            role[k] = Fuse::Source;
            role[k + 1] = Fuse::Read;
            // Add, ltu, add become Source, Drop, AddCarry when the second add is the comparison's
            // only reader; otherwise the comparison keeps Read and its result is still produced.
            if (open(k + 2) && adds_carry(v[k + 1], v[k + 2], uses)) {
                role[k + 1] = Fuse::Drop;
                role[k + 2] = Fuse::AddCarry;
            }
        }
    }
    return role;
}

bool addr_folds(const mir::Block& blk, size_t k, const std::vector<int64_t>& uses) {
    if (k + 1 >= blk.insts.size()) return false;
    const mir::Inst& m = blk.insts[k];
    const mir::Inst& u = blk.insts[k + 1];
    if (m.opcode != mir::Opcode::Prim || (m.prim != mir::Prim::ListAddr && m.prim != mir::Prim::StrAddr)) return false;
    if (m.dst < 0 || uses.at(size_t(m.dst)) != 1 || u.opcode != mir::Opcode::Prim) return false;
    if (u.prim != mir::Prim::Load64 && u.prim != mir::Prim::Store64 && u.prim != mir::Prim::Load8 &&
        u.prim != mir::Prim::Store8)
        return false;
    // Argument 0 is the address. A store that also writes the address as its value needs it in a
    // register, so it doesn't fold.
    if (u.n < 1 || u.arg(0) != m.dst) return false;
    for (int64_t j = 1; j < u.n; ++j)
        if (u.arg(j) == m.dst) return false;
    return true;
}

}  // namespace zyl::codegen
