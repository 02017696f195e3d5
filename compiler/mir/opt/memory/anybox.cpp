// A record made only to go into an `any` box is made inside the box's own
// object: one allocation where there were two, and a dispatch that reads
// the box's tag finds the record's pointer and its fields in the same
// cache line. The box keeps its two words (tag, pointer), so every reader
// of a box is unchanged; after them sits a copy of the heap header the
// record would have had, then the record. The collector maps the record's
// pointer, which points inside the block, to the whole block, and records
// are never freed one by one, so the record lives as long as the box or
// any pointer to it.
#include <map>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t BOX_BYTES = 16;
constexpr int64_t REC_KIND = 4;
// The largest record so joined: the block stays in the quick classes.
constexpr int64_t MAX_REC = 128;

bool is_new(const Inst& i) { return i.opcode == Opcode::Call && i.name == "rt.obj_new" && i.dst >= 0 && i.argc() == 2; }

int64_t const_of(const std::map<int64_t, int64_t>& consts, int64_t v) {
    auto it = consts.find(v);
    return it == consts.end() ? -1 : it->second;
}

// A record's copy function filling the fresh record it is given (its
// second operand) and returning it: a write through the record.
bool fills(const Func& f, const Inst& i) {
    if (i.opcode != Opcode::Call || i.dst < 0 || i.argc() != 2 || i.arg(1) < 0) return false;
    const Ty& t = f.vals[size_t(i.dst)];
    return t.tag == TyTag::Struct && i.name == "copy." + t.n && f.vals[size_t(i.arg(1))].name() == t.name();
}

}  // namespace

void any_box_records(Func& f) {
    std::map<int64_t, int64_t> consts;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Const && i.dst >= 0) consts[i.dst] = i.imm;
    size_t n = f.vals.size();
    // The root allocation each copy names, and how each value is used.
    std::vector<int64_t> root(n, -1);
    std::vector<int64_t> rec_bytes(n, 0);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            if (is_new(i) && const_of(consts, i.arg(1)) == REC_KIND) {
                int64_t s = const_of(consts, i.arg(0));
                if (f.vals[size_t(i.dst)].tag == TyTag::Struct && s >= 8 && s <= MAX_REC && s % 8 == 0) {
                    root[size_t(i.dst)] = i.dst;
                    rec_bytes[size_t(i.dst)] = s;
                }
            }
            if (i.opcode == Opcode::Copy && i.dst >= 0 && i.a >= 0 && root[size_t(i.a)] >= 0)
                root[size_t(i.dst)] = root[size_t(i.a)];
            if (fills(f, i) && root[size_t(i.arg(1))] >= 0) root[size_t(i.dst)] = root[size_t(i.arg(1))];
        }
    // A record qualifies when every use of it or its copies is a read or a
    // write through it, or the one store of its pointer into a fresh box's
    // word 1 in the record's own block.
    std::vector<bool> bad(n, false);
    std::vector<int64_t> box_of(n, -1);
    std::vector<int64_t> box_new(n, 0);  // 1 for a value that is a box's allocation
    std::vector<int64_t> blk(n, -1);
    for (size_t bi = 0; bi < f.blocks.size(); ++bi)
        for (const Inst& i : f.blocks[bi].insts)
            if (i.dst >= 0) {
                blk[size_t(i.dst)] = int64_t(bi);
                if (is_new(i) && f.vals[size_t(i.dst)].tag == TyTag::Any && const_of(consts, i.arg(0)) == BOX_BYTES &&
                    const_of(consts, i.arg(1)) == REC_KIND)
                    box_new[size_t(i.dst)] = 1;
            }
    auto member = [&](int64_t v) { return v >= 0 && size_t(v) < n && root[size_t(v)] >= 0; };
    for (size_t bi = 0; bi < f.blocks.size(); ++bi) {
        const Block& b = f.blocks[bi];
        for (const Inst& i : b.insts) {
            for (int64_t j = 0; j < i.argc(); ++j) {
                int64_t v = i.arg(j);
                if (!member(v)) continue;
                int64_t r = root[size_t(v)];
                bool through = j == 0 && i.imm >= 0 && (i.opcode == Opcode::Load || i.opcode == Opcode::Store);
                bool copy = i.opcode == Opcode::Copy || (j == 1 && fills(f, i));
                bool boxed = i.opcode == Opcode::Store && j == 1 && i.imm == 8 && box_new[size_t(i.a)] &&
                             blk[size_t(i.a)] == int64_t(bi) && blk[size_t(r)] == int64_t(bi);
                if (boxed && box_of[size_t(r)] < 0 && i.a != v)
                    box_of[size_t(r)] = i.a;
                else if (!through && !copy)
                    bad[size_t(r)] = true;
            }
        }
        for (int64_t v : b.term.uses())
            if (member(v)) bad[size_t(root[size_t(v)])] = true;
    }
    // A box takes one record, made before the box in the same block.
    std::vector<int64_t> rec_of(n, -1);
    for (size_t v = 0; v < n; ++v)
        if (root[v] == int64_t(v) && !bad[v] && box_of[v] >= 0) {
            int64_t bx = box_of[v];
            if (rec_of[size_t(bx)] >= 0)
                bad[size_t(rec_of[size_t(bx)])] = true, bad[v] = true;
            else
                rec_of[size_t(bx)] = int64_t(v);
        }
    for (Block& b : f.blocks) {
        std::vector<bool> seen_rec(n, false);
        std::vector<bool> moved(n, false);
        for (const Inst& i : b.insts) {
            if (i.dst < 0) continue;
            if (root[size_t(i.dst)] == i.dst && !bad[size_t(i.dst)] && box_of[size_t(i.dst)] >= 0)
                seen_rec[size_t(i.dst)] = true;
            if (box_new[size_t(i.dst)] && rec_of[size_t(i.dst)] >= 0 && seen_rec[size_t(rec_of[size_t(i.dst)])])
                moved[size_t(i.dst)] = true;
        }
        std::vector<Inst> out;
        for (const Inst& i : b.insts) {
            if (i.dst >= 0 && moved[size_t(i.dst)]) continue;
            bool take = i.dst >= 0 && root[size_t(i.dst)] == i.dst && box_of[size_t(i.dst)] >= 0 &&
                        moved[size_t(box_of[size_t(i.dst)])];
            if (!take) {
                out.push_back(i);
                continue;
            }
            int64_t r = i.dst, bx = box_of[size_t(r)], s = rec_bytes[size_t(r)];
            int64_t size = new_val(f, Ty::Int());
            out.push_back(packed(size, Opcode::Const, {}, BOX_BYTES + 8 + s, 0.0, "", -1));
            out.push_back(packed(bx, Opcode::Call, {size, i.arg(1)}, 0, 0.0, "rt.obj_new", i.site));
            int64_t hd = new_val(f, Ty::Int());
            out.push_back(packed(hd, Opcode::Const, {}, s * 65536 + REC_KIND, 0.0, "", -1));
            out.push_back(packed(-1, Opcode::Store, {bx, hd}, BOX_BYTES, 0.0, "", -1));
            int64_t word = new_val(f, Ty::Int());
            out.push_back(packed(word, Opcode::Copy, {bx}, 0, 0.0, "", -1));
            int64_t off = new_val(f, Ty::Int());
            out.push_back(packed(off, Opcode::Const, {}, BOX_BYTES + 8, 0.0, "", -1));
            out.push_back(packed(r, Opcode::Add, {word, off}, 0, 0.0, "", -1));
        }
        b.insts = std::move(out);
    }
}

}  // namespace zyl::mir
