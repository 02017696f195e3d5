// Step-counted copies for constant evaluation. Every program function that
// "init.consts" reaches runs as a "#ct" copy that counts its statements, so
// a constant whose computation never ends stops with an error naming it
// instead of hanging the program's start.
#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// The test reads the name alone: a function whose own key ends in ".ct"
// passes it too.
bool Lower::in_ct_copy() const { return text::ends_with(fn_name, CT_SUFFIX); }

std::string Lower::ct_call(const std::string& key) {
    bool init = text::starts_with(fn_name, "init.consts");
    if (!init && !in_ct_copy()) return key;
    if (!fn_decl.has(key)) return key;
    if (ctsteps.steps < 0) {
        ctsteps.steps = new_global("ct.steps", Ty::Int());
        ctsteps.limit = new_global("ct.limit", Ty::Int());
        ctsteps.name = new_global("ct.name", Ty::Str());
    }
    if (init) {
        // Each call of a constant's initialiser counts from zero, under
        // that constant's name, against the limit.
        store(global_addr(ctsteps.steps), 0, konst(0, Ty::Int()));
        store(global_addr(ctsteps.limit), 0, konst(CT_STEP_LIMIT, Ty::Int()));
        store(global_addr(ctsteps.name), 0, str_value(ct_const));
    }
    if (!ctsteps.asked.has(key)) {
        ctsteps.asked.add(key);
        ctsteps.list.push_back(key);
        sigs.set(key + CT_SUFFIX, *sigs.find(key));
    }
    return key + CT_SUFFIX;
}

void Lower::ct_step(const ast::Pos& pos) {
    if (ctsteps.steps < 0 || !in_ct_copy()) return;
    int64_t steps = global_addr(ctsteps.steps);
    int64_t limit = global_addr(ctsteps.limit);
    int64_t name = load(global_addr(ctsteps.name), 0, Ty::Str());
    int64_t f = str_value(path);
    int64_t line = konst(pos.line, Ty::Int());
    int64_t col = konst(pos.col, Ty::Int());
    call("rt.ctsteps_step", {steps, limit, name, f, line, col}, Ty::Unit());
}

void Lower::gen_ct_copies() {
    if (ctsteps.made == ctsteps.list.size()) return;
    InstrModes saved = instr;
    instr = InstrModes{};
    for (; ctsteps.made < ctsteps.list.size(); ctsteps.made++) {
        std::string key = ctsteps.list[ctsteps.made];
        const ast::FnDecl* d = fn_decl.find(key);
        if (!d) continue;
        ast::FnDecl f = *d;
        switch_file(fn_file.get_or(key, 0));
        size_t mark = problems.size();
        std::string owner = f.owner ? prefix_name(f.owner->name, prefix) : "";
        lower_fn_as(f, key + CT_SUFFIX, key, owner);
        // The ordinary lowering of the function reports its problems.
        problems.resize(mark);
        if (problem_files.size() > mark) problem_files.resize(mark);
    }
    instr = saved;
    switch_file(0);
}

}  // namespace zyl::mir
