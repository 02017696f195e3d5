// A small list of numbers made zeroed that its function keeps to itself
// (localfree frees it as the function returns) lives in the function's
// frame: a "salloc" area laid out as the runtime lays out such a list in
// its own block, so every entry that reads or grows it reads the same
// words. A scoring function called millions of times paid an allocation,
// the clearing of the block and its free per call for a table of 26
// counts. Only a list that no block parameter carries and that one maker
// makes qualifies: the maker running again (a loop's next turn) finds the
// last list dead, so the one area per activation serves each turn. Storage
// a push moved out of the frame is heap storage whose address the area
// holds, and the collector scans frames word by word, so it stays seen;
// rt.list_frame_free gives it back where localfree freed the whole list.
// A function that may call itself keeps its lists on the heap: frames of a
// deep recursion stay small.
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/bounds/bce.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/memory/reuse.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t FRAME_LIST_ROOM = 256;   // bytes of one list's elements
constexpr int64_t FRAME_LISTS_ROOM = 512;  // of all a function's framed lists
constexpr int64_t LIST_KIND = 2, LEAF_KIND = 11;

struct Shape {
    int64_t cap = 0, room = 0;
};

// The shape list_new_for_zero gives its constant operands when its room
// sits in the list's own block after a header word of its own.
std::optional<Shape> zeroed_shape(const Inst& i, const std::map<int64_t, int64_t>& consts) {
    if (i.opcode != Opcode::Call || i.name != "rt.list_new_for_zero" || i.dst < 0 || i.argc() != 4) return std::nullopt;
    int64_t k[4];
    for (int64_t j = 0; j < 4; ++j) {
        auto it = consts.find(i.arg(j));
        if (it == consts.end()) return std::nullopt;
        k[j] = it->second;
    }
    int64_t n = k[1] - k[0], per = k[2] & 0xFFFFFFFF, w = k[3];
    if (n < 1 || n > 2048 || per < 1 || per > 2048 || w < 1 || w > 8) return std::nullopt;
    int64_t cap = n * per;
    if (cap * w > FRAME_LIST_ROOM) return std::nullopt;
    return Shape{cap, (cap * w + 7) / 8 * 8};
}

// Whether f may reach a call of itself through the program's functions
// (an indirect call may be one).
bool recursive(const std::map<std::string, const Func*>& by_name, const Func& f) {
    std::set<std::string> seen;
    std::vector<const Func*> work{&f};
    while (!work.empty()) {
        const Func* g = work.back();
        work.pop_back();
        for (const Block& b : g->blocks)
            for (const Inst& i : b.insts) {
                if (i.opcode == Opcode::Icall) return true;
                // A function whose address is taken may be called back from the runtime.
                bool callee = i.opcode == Opcode::Call || i.opcode == Opcode::Fnaddr;
                if (!callee || text::starts_with(i.name, "rt.")) continue;
                if (i.name == f.name) return true;
                auto it = by_name.find(i.name);
                if (it != by_name.end() && seen.insert(i.name).second) work.push_back(it->second);
            }
    }
    return false;
}

void lay_out(Func& f, std::vector<Inst>& out, int64_t s, const Shape& sh) {
    auto konst = [&](int64_t v) {
        int64_t c = new_val(f, Ty::Int());
        out.push_back(packed(c, Opcode::Const, {}, v, 0.0, "", -1));
        return c;
    };
    int64_t head = 32 + sh.room;
    int64_t kind = konst(head * 65536 + LIST_KIND), zero = konst(0), cap = konst(sh.cap), off = konst(32);
    int64_t room = konst(sh.room * 65536 + LEAF_KIND);
    out.push_back(packed(s, Opcode::Salloc, {}, head, 0.0, "", -1));
    int64_t at = new_val(f, Ty::Int()), data = new_val(f, Ty::Int());
    Inst addr = prim_inst(Prim::ListAddr, {s});
    addr.dst = at;
    out.push_back(addr);
    out.push_back(packed(data, Opcode::Add, {at, off}, 0, 0.0, "", -1));
    out.push_back(packed(-1, Opcode::Store, {s, kind}, -8, 0.0, "", -1));
    out.push_back(packed(-1, Opcode::Store, {s, zero}, 0, 0.0, "", -1));
    out.push_back(packed(-1, Opcode::Store, {s, cap}, 8, 0.0, "", -1));
    out.push_back(packed(-1, Opcode::Store, {s, data}, 16, 0.0, "", -1));
    out.push_back(packed(-1, Opcode::Store, {s, room}, 24, 0.0, "", -1));
    for (int64_t at = 0; at < sh.room; at += 8) out.push_back(packed(-1, Opcode::Store, {s, zero}, 32 + at, 0.0, "", -1));
}

void frame_in(Func& f, const std::map<std::string, const Func*>& by_name) {
    size_t n = f.vals.size();
    std::map<int64_t, int64_t> consts;
    bool any = false;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            if (i.opcode == Opcode::Const && i.dst >= 0) consts[i.dst] = i.imm;
            any = any || (i.opcode == Opcode::Call && i.name == "rt.list_new_for_zero");
        }
    if (!any || recursive(by_name, f)) return;
    Ids up(n);
    for (size_t v = 0; v < n; ++v) up[v] = int64_t(v);
    std::function<int64_t(int64_t)> root = [&](int64_t x) { return up[size_t(x)] == x ? x : up[size_t(x)] = root(up[size_t(x)]); };
    std::vector<bool> list(n, false);
    for (size_t v = 0; v < n; ++v) list[v] = is_list(f.vals[v]);
    each_flow(f, [&](int64_t to, int64_t from) {
        if (to >= 0 && from >= 0 && list[size_t(to)] && list[size_t(from)]) up[size_t(root(to))] = root(from);
    });
    // Per class: its defining instructions other than copies, whether a
    // block parameter is in it, whether localfree freed it and nothing took
    // its storage.
    std::vector<int64_t> makes(n, 0);
    std::vector<bool> carried(n, false), freed(n, false), taken(n, false);
    for (const Block& b : f.blocks) {
        for (int64_t p : b.params)
            if (list[size_t(p)]) carried[size_t(root(p))] = true;
        for (const Inst& i : b.insts) {
            if (i.dst >= 0 && list[size_t(i.dst)] && i.opcode != Opcode::Copy) ++makes[size_t(root(i.dst))];
            if (i.opcode != Opcode::Call || i.argc() != 1 || i.arg(0) < 0 || !list[size_t(i.arg(0))]) continue;
            if (i.name == "rt.list_local_free") freed[size_t(root(i.arg(0)))] = true;
            if (i.name == "rt.bytes_take_list") taken[size_t(root(i.arg(0)))] = true;
        }
    }
    int64_t used = 0;
    std::set<int64_t> framed;
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        for (const Inst& i : b.insts) {
            std::optional<Shape> sh = zeroed_shape(i, consts);
            int64_t r = sh ? root(i.dst) : -1;
            if (!sh || makes[size_t(r)] != 1 || carried[size_t(r)] || !freed[size_t(r)] || taken[size_t(r)] ||
                used + sh->room > FRAME_LISTS_ROOM) {
                out.push_back(i);
                continue;
            }
            used += sh->room;
            framed.insert(r);
            lay_out(f, out, i.dst, *sh);
        }
        b.insts = std::move(out);
    }
    for (Block& b : f.blocks)
        for (Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.name == "rt.list_local_free" && i.argc() == 1 && framed.count(root(i.arg(0))))
                i.name = "rt.list_frame_free";
}

// Each rt.list_frame_free tests the list's data word first: storage still
// in the frame area gives nothing back, so the call is made only for a list
// a push moved out of it (frameskip).
void guard_frees(Func& f) {
    std::set<size_t> made;  // the blocks that hold a guarded call
    for (size_t bi = 0; bi < f.blocks.size(); ++bi) {
        if (made.count(bi)) continue;
        std::vector<Inst>& insts = f.blocks[bi].insts;
        size_t k = 0;
        while (k < insts.size() &&
               !(insts[k].opcode == Opcode::Call && insts[k].name == "rt.list_frame_free" && insts[k].argc() == 1))
            ++k;
        if (k == insts.size()) continue;
        Inst call = insts[k];
        int64_t l = call.arg(0);
        std::vector<Inst> rest(insts.begin() + (ptrdiff_t)k + 1, insts.end());
        insts.resize(k);
        int64_t data = new_val(f, Ty::Int()), at = new_val(f, Ty::Int()), off = new_val(f, Ty::Int());
        int64_t own = new_val(f, Ty::Int()), same = new_val(f, Ty::Bool());
        f.blocks[bi].insts.push_back(packed(data, Opcode::Load, {l}, 16, 0.0, "", -1));
        Inst addr = prim_inst(Prim::ListAddr, {l});
        addr.dst = at;
        f.blocks[bi].insts.push_back(addr);
        f.blocks[bi].insts.push_back(packed(off, Opcode::Const, {}, 32, 0.0, "", -1));
        f.blocks[bi].insts.push_back(packed(own, Opcode::Add, {at, off}, 0, 0.0, "", -1));
        f.blocks[bi].insts.push_back(packed(same, Opcode::Eq, {data, own}, 0, 0.0, "", -1));
        Term term = f.blocks[bi].term;
        int64_t cont = (int64_t)f.blocks.size(), back = cont + 1;
        f.blocks[bi].term = branch_on(same, cont, back);
        f.blocks.emplace_back(Ids{}, std::move(rest), term);
        f.blocks.emplace_back(Ids{}, std::vector<Inst>{call}, jump_to(cont, {}));
        made.insert((size_t)back);
    }
}

}  // namespace

void frame_local_lists(Module& m, const OptSwitches& sw) {
    std::map<std::string, const Func*> by_name;
    for (const Func& f : m.funcs)
        if (!text::starts_with(f.name, "rt.")) by_name[f.name] = &f;
    each_program_func(m, "rt.list_frame_free", [&](Func& f) { frame_in(f, by_name); });
    if (sw.off("frameskip")) return;
    for (Func& f : m.funcs)
        if (!text::starts_with(f.name, "rt.")) guard_frees(f);
}

}  // namespace zyl::mir
