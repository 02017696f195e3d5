// Step-counted copies for constant evaluation. Every program function that
// "init.consts" reaches runs as a "#ct" copy that counts its statements, so
// a constant whose computation never ends stops with an error naming it
// instead of hanging the program's start.
#include "host/text.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"

namespace zyl::mir {

// The test reads the name alone: a function whose own key ends in ".ct"
// passes it too.
bool in_ct_copy(const Lower& lw) { return text::ends_with(lw.fn_name, CT_SUFFIX); }

std::string ct_call(Lower& lw, const std::string& key) {
    bool init = text::starts_with(lw.fn_name, "init.consts");
    if (!init && !in_ct_copy(lw)) return key;
    if (!lw.fn_decl.has(key)) return key;
    if (lw.ctsteps.steps < 0) {
        lw.ctsteps.steps = new_global(lw, "ct.steps", Ty::Int());
        lw.ctsteps.limit = new_global(lw, "ct.limit", Ty::Int());
        lw.ctsteps.name = new_global(lw, "ct.name", Ty::Str());
    }
    if (init) {
        // Each call of a constant's initialiser counts from zero, under
        // that constant's name, against the limit.
        store(lw, global_addr(lw, lw.ctsteps.steps), 0, lw.konst(0, Ty::Int()));
        store(lw, global_addr(lw, lw.ctsteps.limit), 0, lw.konst(CT_STEP_LIMIT, Ty::Int()));
        store(lw, global_addr(lw, lw.ctsteps.name), 0, lw.str_value(lw.ct_const));
    }
    if (!lw.ctsteps.asked.has(key)) {
        lw.ctsteps.asked.add(key);
        lw.ctsteps.list.push_back(key);
        lw.sigs.set(key + CT_SUFFIX, *lw.sigs.find(key));
    }
    return key + CT_SUFFIX;
}

void ct_step(Lower& lw, const ast::Pos& pos) {
    if (lw.ctsteps.steps < 0 || !in_ct_copy(lw)) return;
    int64_t steps = global_addr(lw, lw.ctsteps.steps);
    int64_t limit = global_addr(lw, lw.ctsteps.limit);
    int64_t name = load(lw, global_addr(lw, lw.ctsteps.name), 0, Ty::Str());
    int64_t f = lw.str_value(lw.path);
    int64_t line = lw.konst(pos.line, Ty::Int());
    int64_t col = lw.konst(pos.col, Ty::Int());
    lw.call("rt.ctsteps_step", {steps, limit, name, f, line, col}, Ty::Unit());
}

void gen_ct_copies(Lower& lw) {
    if (lw.ctsteps.made == lw.ctsteps.list.size()) return;
    InstrModes saved = lw.instr;
    lw.instr = InstrModes{};
    for (; lw.ctsteps.made < lw.ctsteps.list.size(); lw.ctsteps.made++) {
        std::string key = lw.ctsteps.list[lw.ctsteps.made];
        const ast::FnDecl* d = lw.fn_decl.find(key);
        if (!d) continue;
        ast::FnDecl f = *d;
        switch_file(lw, lw.fn_file.get_or(key, 0));
        size_t mark = lw.problems.size();
        std::string owner = f.owner ? prefix_name(f.owner->name, lw.prefix) : "";
        lw.lower_fn_as(f, key + CT_SUFFIX, key, owner);
        // The ordinary lowering of the function reports its problems.
        lw.problems.resize(mark);
        if (lw.problem_files.size() > mark) lw.problem_files.resize(mark);
    }
    lw.instr = saved;
    switch_file(lw, 0);
}

}  // namespace zyl::mir
