// Calls of a closure the function made itself: `fits := |i, k| ...` then
// `fits(i, c)` loads the function from the closure's first word and calls
// it through the address, which nothing inlines. The closure's function is
// the one stored there when it was made (a closure's words never change
// after), so the call names it, and the inlining that follows sees a plain
// call with the closure as its first argument.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

void direct_closure_calls(Func& f) {
    std::vector<Def> defs = defs_of(f);
    // Each value that is a closure made here (or a copy of one): its maker.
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
