// Step-counted copies for constant evaluation. Every program function that
// "init.consts" reaches runs as a "#ct" copy that counts its statements, so
// a constant whose computation never ends stops with an error naming it
// instead of hanging the program's start.
#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/structs.hpp"

namespace zyl::mir {

// The test reads the name alone: a function whose own key ends in ".ct"
// passes it too.
bool Lower::in_ct_copy() const { return text::ends_with(this->fn_name, CT_SUFFIX); }

std::string Lower::ct_call(const std::string& key) {
    bool init = text::starts_with(this->fn_name, "init.consts");
    if (!init && !this->in_ct_copy()) return key;
    if (!this->fn_decl.has(key)) return key;
    if (this->ctsteps.steps < 0) {
        this->ctsteps.steps = this->new_global("ct.steps", Ty::Int());
        this->ctsteps.limit = this->new_global("ct.limit", Ty::Int());
        this->ctsteps.name = this->new_global("ct.name", Ty::Str());
    }
    if (init) {
        // Each call of a constant's initialiser counts from zero, under
        // that constant's name, against the limit.
        store(*this, this->global_addr(this->ctsteps.steps), 0, this->konst(0, Ty::Int()));
        store(*this, this->global_addr(this->ctsteps.limit), 0, this->konst(CT_STEP_LIMIT, Ty::Int()));
        store(*this, this->global_addr(this->ctsteps.name), 0, this->str_value(this->ct_const));
    }
    if (!this->ctsteps.asked.has(key)) {
        this->ctsteps.asked.add(key);
        this->ctsteps.list.push_back(key);
        this->sigs.set(key + CT_SUFFIX, *this->sigs.find(key));
    }
    return key + CT_SUFFIX;
}

void Lower::ct_step(const ast::Pos& pos) {
    if (this->ctsteps.steps < 0 || !this->in_ct_copy()) return;
    int64_t steps = this->global_addr(this->ctsteps.steps);
    int64_t limit = this->global_addr(this->ctsteps.limit);
    int64_t name = load(*this, this->global_addr(this->ctsteps.name), 0, Ty::Str());
    int64_t f = this->str_value(this->path);
    int64_t line = this->konst(pos.line, Ty::Int());
    int64_t col = this->konst(pos.col, Ty::Int());
    this->call("rt.ctsteps_step", {steps, limit, name, f, line, col}, Ty::Unit());
}

void Lower::gen_ct_copies() {
    if (this->ctsteps.made == this->ctsteps.list.size()) return;
    InstrModes saved = this->instr;
    this->instr = InstrModes{};
    for (; this->ctsteps.made < this->ctsteps.list.size(); this->ctsteps.made++) {
        std::string key = this->ctsteps.list[this->ctsteps.made];
        const ast::FnDecl* d = this->fn_decl.find(key);
        if (!d) continue;
        ast::FnDecl f = *d;
        this->switch_file(this->fn_file.get_or(key, 0));
        size_t mark = this->problems.size();
        std::string owner = f.owner ? prefix_name(f.owner->name, this->prefix) : "";
        this->lower_fn_as(f, key + CT_SUFFIX, key, owner);
        // The ordinary lowering of the function reports its problems.
        this->problems.resize(mark);
        if (this->problem_files.size() > mark) this->problem_files.resize(mark);
    }
    this->instr = saved;
    this->switch_file(0);
}

}  // namespace zyl::mir
