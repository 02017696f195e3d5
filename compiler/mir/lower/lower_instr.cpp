// Per-statement instrumentation: statement counters of the "lines",
// "counts" and "steps" modes. A plain build emits nothing here.
#include "host/text.hpp"
#include "mir/lower/consts.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// Runtime code, the copies without contract checks, generated sources and
// the standard library are never instrumented.
bool Lower::instrumentable() const {
    if (this->in_rt || text::ends_with(this->fn_name, ".nc")) return false;
    if (text::starts_with(this->path, "<") || text::starts_with(this->path, "gen:") || text::starts_with(this->path, "std/"))
        return false;
    return !text::contains(this->path, "/std/");
}

void Lower::stmt_hooks_before(const ast::Stmt& s) {
    ct_step(*this, stmt_pos(s));
    if (!(this->instr.on || this->instr.steps) || !this->instrumentable()) return;
    ast::Pos pos = stmt_pos(s);
    if (this->instr.steps) {
        int64_t f = this->str_value(this->path);
        int64_t line = this->konst(pos.line, Ty::Int());
        int64_t col = this->konst(pos.col, Ty::Int());
        this->call("rt.instr_step", {f, line, col}, Ty::Unit());
    }
    if (this->instr.on) {
        std::string key = this->path + ":" + std::to_string(pos.line);
        int64_t index = this->instr.site_of.get_or(key, (int64_t)this->instr.site_rows.size());
        bool new_fn = !this->instr.site_fns.has(this->fn_name);
        auto row = [&](bool first) {
            return std::to_string(index) + "\t" + this->path + "\t" + std::to_string(pos.line) + "\t" + this->fn_name + "\t" +
                   (first ? "1" : "0");
        };
        if (index == (int64_t)this->instr.site_rows.size()) {
            this->instr.site_of.set(key, index);
            this->instr.site_rows.push_back(row(new_fn));
        } else if (new_fn) {
            this->instr.site_rows.push_back(row(true));
        }
        this->instr.site_fns.add(this->fn_name);
        int64_t k = this->konst(index, Ty::Int());
        this->call(this->instr.counts ? "rt.instr_count" : "rt.instr_hit", {k}, Ty::Unit());
    }
}

// The watch record of `watch=` needs the value tracing of the
// instrumentation modes; without a watched name there is nothing to record.
void Lower::stmt_hook_after(const ast::Stmt& s) { (void)s; }

}  // namespace zyl::mir
