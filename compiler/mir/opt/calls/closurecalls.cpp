// Calls of a closure the function made itself: `fits := |i, k| ...` then
// `fits(i, c)` loads the function from the closure's first word and calls
// it through the address, which nothing inlines. The closure's function is
// the one stored there when it was made (a closure's words never change
// after), so the call names it, and the inlining that follows sees a plain
// call with the closure as its first argument. Once inlined, a closure
// that is only read at the words it was given goes, each read replaced by
// the value stored there.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

// Each value that is a closure made here (or a copy of one): its maker.
std::map<int64_t, int64_t> closures_made(const Func& f) {
    std::map<int64_t, int64_t> made;
    for (size_t grew = 1; grew;) {
        grew = 0;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                if (i.dst < 0 || made.count(i.dst)) continue;
                if (i.opcode == Opcode::Call && i.name == "rt.fnlit_new") made[i.dst] = i.dst, ++grew;
                if (i.opcode == Opcode::Copy && made.count(i.a)) made[i.dst] = made[i.a], ++grew;
            }
    }
    return made;
}

// A word of a closure: its offset when i stores (`store c, v +k`) or reads
// (`load c +k`, `prim load64(c) +k`) one through operand 0, else -1.
int64_t word_at(const Inst& i, bool& stores) {
    stores = i.opcode == Opcode::Store || (i.opcode == Opcode::Prim && i.prim == Prim::Store64 && i.n == 2);
    bool reads = i.opcode == Opcode::Load || (i.opcode == Opcode::Prim && i.prim == Prim::Load64 && i.n == 1);
    return (stores || reads) && i.imm >= 0 ? i.imm : -1;
}

}  // namespace

void drop_made_closures(Func& f) {
    std::map<int64_t, int64_t> made = closures_made(f);
    if (made.empty()) return;
    // Per maker: its words' values, and whether any use is other than a
    // copy, a store of a word in the maker's block before any read, or a read.
    std::vector<Def> defs = defs_of(f);
    std::map<int64_t, std::map<int64_t, int64_t>> words;
    std::set<int64_t> kept;
    for (auto& [v, m] : made) words[m];
    for (size_t bi = 0; bi < f.blocks.size(); ++bi) {
        const Block& b = f.blocks[bi];
        std::set<int64_t> read_here;
        for (const Inst& i : b.insts) {
            bool stores = false;
            int64_t k = word_at(i, stores);
            Ids ops = i.operands();
            for (size_t o = 0; o < ops.size(); ++o) {
                auto it = made.find(ops[o]);
                if (it == made.end()) continue;
                int64_t m = it->second;
                if (i.opcode == Opcode::Copy) continue;
                bool in_maker = defs[size_t(m)].block == int64_t(bi);
                if (o != 0 || k < 0 || (stores && (!in_maker || read_here.count(m) || words[m].count(k)))) {
                    kept.insert(m);
                    continue;
                }
                if (stores) {
                    words[m][k] = i.b;
                } else {
                    read_here.insert(m);
                }
            }
        }
        for (int64_t v : b.term.uses())
            if (made.count(v)) kept.insert(made.at(v));
    }
    std::map<int64_t, int64_t> repl;
    std::set<int64_t> gone;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            bool stores = false;
            int64_t k = word_at(i, stores);
            if (stores || k < 0 || i.dst < 0 || !made.count(i.a)) continue;
            int64_t m = made.at(i.a);
            // A word never given reads as the zero the maker filled it with:
            // rare enough to keep the closure for.
            if (!words[m].count(k)) kept.insert(m);
        }
    for (auto& [v, m] : made)
        if (!kept.count(m)) gone.insert(m);
    if (gone.empty()) return;
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        for (Inst& i : b.insts) {
            bool stores = false;
            int64_t k = word_at(i, stores);
            int64_t base = i.opcode == Opcode::Copy || k >= 0 ? i.a : -1;
            int64_t m = i.dst >= 0 && made.count(i.dst) ? made.at(i.dst) : base >= 0 && made.count(base) ? made.at(base) : -1;
            if (m < 0 || !gone.count(m)) {
                out.push_back(i);
                continue;
            }
            if (!stores && k >= 0) repl[i.dst] = words[m].at(k);
        }
        b.insts = std::move(out);
    }
    // A value read may itself be one replaced (a search of a search's result).
    for (auto& [from, to] : repl)
        while (repl.count(to)) to = repl.at(to);
    rename(f, repl);
    remove_dead(f);
}

void direct_closure_calls(Func& f) {
    std::vector<Def> defs = defs_of(f);
    std::map<int64_t, int64_t> made = closures_made(f);
    if (made.empty()) return;
    // The function each closure's first word was given, once only.
    std::map<int64_t, std::string> fn;
    std::set<int64_t> stored_twice;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            bool first_word = (i.opcode == Opcode::Store && i.imm == 0) ||
                              (i.opcode == Opcode::Prim && i.prim == Prim::Store64 && i.n == 2 && i.imm == 0);
            if (!first_word) continue;
            auto m = made.find(i.a);
            if (m == made.end()) continue;
            auto at = inst_of(f, defs, i.b);
            if (fn.count(m->second) || !at || at->opcode != Opcode::Fnaddr || at->n != 0) {
                stored_twice.insert(m->second);
                continue;
            }
            fn[m->second] = at->name;
        }
    for (Block& b : f.blocks)
        for (Inst& i : b.insts) {
            // Not a C function's call ("c", "cv..."): a closure's has no name.
            if (i.opcode != Opcode::Icall || i.n < 2 || !i.name.empty()) continue;
            auto m = made.find(i.arg(1));
            if (m == made.end() || stored_twice.count(m->second) || !fn.count(m->second)) continue;
            // The address called is the same closure's first word.
            auto x = inst_of(f, defs, i.arg(0));
            if (!x || x->opcode != Opcode::Prim || x->prim != Prim::Load64 || x->n != 1 || x->imm != 0) continue;
            auto xm = made.find(x->a);
            if (xm == made.end() || xm->second != m->second) continue;
            Ids args = i.operands();
            args.erase(args.begin());
            // The same source position and stack check as the call through the address.
            i = packed(i.dst, Opcode::Call, args, i.imm, 0.0, fn[m->second], i.site);
        }
    remove_dead(f);
}

}  // namespace zyl::mir
