// A joined list that only goes between two texts ("[{xs.join(",")}]") is
// joined into the whole text at once: the joined text, as large as the
// whole, is never made to be copied once more and dropped.
#include "host/text.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool call_of(const Inst& i, const char* name, int64_t argc) {
    return i.opcode == Opcode::Call && i.dst >= 0 && i.argc() == argc && i.name == name;
}

void wrap_in(Func& f) {
    Ids uses = use_counts(f);
    for (Block& b : f.blocks) {
        for (size_t at = 0; at < b.insts.size(); ++at) {
            const Inst& cat = b.insts[at];
            if (!call_of(cat, "rt.str_cat3", 3) || uses[size_t(cat.arg(1))] != 1) continue;
            // The join just before, with only texts made between: nothing
            // can change the list in between.
            size_t d = at;
            while (d > 0 && (b.insts[d - 1].opcode == Opcode::Str || b.insts[d - 1].opcode == Opcode::Const) &&
                   b.insts[d - 1].dst != cat.arg(1))
                --d;
            if (d == 0 || !call_of(b.insts[d - 1], "rt.list_join", 2) || b.insts[d - 1].dst != cat.arg(1)) continue;
            const Inst& join = b.insts[d - 1];
            Inst whole = packed(cat.dst, Opcode::Call, {cat.arg(0), join.arg(0), join.arg(1), cat.arg(2)}, 0, 0.0,
                                "rt.list_join_in", cat.site);
            b.insts[at] = whole;
            b.insts.erase(b.insts.begin() + int64_t(d - 1));
            --at;
        }
    }
}

}  // namespace

void wrap_joins(Module& m, const OptSwitches& sw) {
    if (!sw.off("joinwrap")) each_program_func(m, "rt.list_join_in", wrap_in);
}

}  // namespace zyl::mir
