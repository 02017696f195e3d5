// Per-statement instrumentation: statement counters of the "lines",
// "counts" and "steps" modes. A plain build emits nothing here.
#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// Runtime code, the copies without contract checks, generated sources and
// the standard library are never instrumented.
bool Lower::instrumentable() const {
    if (in_rt || text::ends_with(fn_name, ".nc")) return false;
    if (text::starts_with(path, "<") || text::starts_with(path, "gen:") || text::starts_with(path, "std/"))
        return false;
    return !text::contains(path, "/std/");
}

void Lower::stmt_hooks_before(const ast::Stmt& s) {
    ct_step(stmt_pos(s));
    if (!(instr.on || instr.steps) || !instrumentable()) return;
    ast::Pos pos = stmt_pos(s);
    if (instr.steps) {
        int64_t f = str_value(path);
        int64_t line = konst(pos.line, Ty::Int());
        int64_t col = konst(pos.col, Ty::Int());
        call("rt.instr_step", {f, line, col}, Ty::Unit());
    }
    if (instr.on) {
        std::string key = path + ":" + std::to_string(pos.line);
        int64_t index = instr.site_of.get_or(key, (int64_t)instr.site_rows.size());
        bool new_fn = !instr.site_fns.has(fn_name);
        auto row = [&](bool first) {
            return std::to_string(index) + "\t" + path + "\t" + std::to_string(pos.line) + "\t" + fn_name + "\t" +
                   (first ? "1" : "0");
        };
        if (index == (int64_t)instr.site_rows.size()) {
            instr.site_of.set(key, index);
            instr.site_rows.push_back(row(new_fn));
        } else if (new_fn) {
            instr.site_rows.push_back(row(true));
        }
        instr.site_fns.add(fn_name);
        int64_t k = konst(index, Ty::Int());
        call(instr.counts ? "rt.instr_count" : "rt.instr_hit", {k}, Ty::Unit());
    }
}

// The watch record of `watch=` needs the value tracing of the
// instrumentation modes; without a watched name there is nothing to record.
void Lower::stmt_hook_after(const ast::Stmt& s) { (void)s; }

}  // namespace zyl::mir
