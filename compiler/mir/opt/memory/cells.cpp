// Cells of `mut` arguments: once the callee is inlined, the one-word heap
// object the caller filled is only stored and loaded in one block. Each
// load takes the value stored last and the allocation goes, so a call in a
// loop allocates nothing.
#include <map>
#include <vector>

#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t CL_WORD = 8, CL_KIND = 4;

bool cl_is_cell(const Inst& i, const std::map<int64_t, int64_t>& consts) {
    if (i.opcode != Opcode::Call || i.name != "rt.alloc" || i.dst < 0 || i.n != 2) return false;
    auto size = consts.find(i.arg(0));
    auto kind = consts.find(i.arg(1));
    return size != consts.end() && kind != consts.end() && size->second == CL_WORD && kind->second == CL_KIND;
}

// The cell's uses allowed: the address of a one-word load or store at +0.
bool cl_through(const Inst& i, int64_t k) {
    if (k != 0 || i.imm != 0) return false;
    return (i.opcode == Opcode::Load && i.n == 1 && i.dst >= 0) || (i.opcode == Opcode::Store && i.n == 2);
}

}  // namespace

bool cells_in(Func& f) {
    std::map<int64_t, int64_t> consts;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Const && i.dst >= 0) consts[i.dst] = i.imm;
    size_t n = f.vals.size();
    Ids home(n, -1);
    bool any = false;
    for (size_t b = 0; b < f.blocks.size(); ++b)
        for (const Inst& i : f.blocks[b].insts)
            if (cl_is_cell(i, consts)) {
                home[i.dst] = int64_t(b);
                any = true;
            }
    if (!any) return false;
    std::vector<bool> bad(n, false);
    auto mark = [&](int64_t v) {
        if (v >= 0 && size_t(v) < n && home[v] >= 0) bad[v] = true;
    };
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& blk = f.blocks[b];
        for (int64_t p : blk.params) mark(p);
        for (const Inst& i : blk.insts)
            for (int64_t k = 0; k < i.n; ++k) {
                int64_t a = i.arg(k);
                if (a < 0 || size_t(a) >= n || home[a] < 0) continue;
                if (!cl_through(i, k) || home[a] != int64_t(b)) bad[a] = true;
            }
        mark(blk.term.cond);
        mark(blk.term.value);
        for (const Ids& args : blk.term.args)
            for (int64_t a : args) mark(a);
    }
    // In block order: a load before the first store, or of another type
    // than the value stored, keeps the cell.
    std::map<int64_t, int64_t> last;
    for (const Block& blk : f.blocks)
        for (const Inst& i : blk.insts) {
            if (i.n < 1) continue;
            int64_t a = i.arg(0);
            if (a < 0 || size_t(a) >= n || home[a] < 0 || bad[a]) continue;
            if (i.opcode == Opcode::Store) {
                last[a] = i.arg(1);
            } else if (i.opcode == Opcode::Load) {
                auto s = last.find(a);
                if (s == last.end() || f.vals[s->second].name() != f.vals[i.dst].name()) bad[a] = true;
            }
        }
    bool live = false;
    for (size_t v = 0; v < n; ++v) live = live || (home[v] >= 0 && !bad[v]);
    if (!live) return false;

    Ids repl(n);
    for (size_t v = 0; v < n; ++v) repl[v] = int64_t(v);
    auto keeps = [&](int64_t a) { return a < 0 || size_t(a) >= n || home[a] < 0 || bad[a]; };
    last.clear();
    for (Block& blk : f.blocks) {
        std::vector<Inst> insts;
        for (const Inst& i : blk.insts) {
            if (i.opcode == Opcode::Call && i.dst >= 0 && !keeps(i.dst) && i.name == "rt.alloc") continue;
            if ((i.opcode == Opcode::Load || i.opcode == Opcode::Store) && i.n >= 1 && !keeps(i.arg(0))) {
                if (i.opcode == Opcode::Store) last[i.arg(0)] = resolve(repl, i.arg(1));
                else repl[i.dst] = last.at(i.arg(0));
                continue;
            }
            insts.push_back(i);
        }
        blk.insts = std::move(insts);
    }
    for (size_t v = 0; v < n; ++v) repl[v] = resolve(repl, int64_t(v));
    rename(f, repl);
    return true;
}

void cells_step(Func& f, Pipe& p) {
    merge_blocks_in(f);
    if (cells_in(f)) p.at.changed = true;
}

}  // namespace zyl::mir
