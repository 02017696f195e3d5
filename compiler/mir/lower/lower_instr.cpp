// Per-statement instrumentation: statement counters of the "lines",
// "counts" and "steps" modes. A plain build emits nothing here.
#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/lower/consts.hpp"
#include "mir/lower/control.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/tree.hpp"

namespace zyl::mir {

// Runtime code, the copies without contract checks, generated sources and
// the standard library are never instrumented.
bool instrumentable(const Lower& lw) {
    if (lw.in_rt || text::ends_with(lw.fn_name, ".nc")) return false;
    if (text::starts_with(lw.path, "<") || text::starts_with(lw.path, "gen:") || text::starts_with(lw.path, "std/"))
        return false;
    return !text::contains(lw.path, "/std/");
}

void stmt_hooks_before(Lower& lw, const ast::Stmt& s) {
    ct_step(lw, stmt_pos(s));
    if (!(lw.instr.on || lw.instr.steps) || !instrumentable(lw)) return;
    ast::Pos pos = stmt_pos(s);
    if (lw.instr.steps) {
        int64_t f = lw.str_value(lw.path);
        int64_t line = lw.konst(pos.line, Ty::Int());
        int64_t col = lw.konst(pos.col, Ty::Int());
        lw.call("rt.instr_step", {f, line, col}, Ty::Unit());
    }
    if (lw.instr.on) {
        std::string key = lw.path + ":" + std::to_string(pos.line);
        int64_t index = lw.instr.site_of.get_or(key, (int64_t)lw.instr.site_rows.size());
        bool new_fn = !lw.instr.site_fns.has(lw.fn_name);
        auto row = [&](bool first) {
            return std::to_string(index) + "\t" + lw.path + "\t" + std::to_string(pos.line) + "\t" + lw.fn_name + "\t" +
                   (first ? "1" : "0");
        };
        if (index == (int64_t)lw.instr.site_rows.size()) {
            lw.instr.site_of.set(key, index);
            lw.instr.site_rows.push_back(row(new_fn));
        } else if (new_fn) {
            lw.instr.site_rows.push_back(row(true));
        }
        lw.instr.site_fns.add(lw.fn_name);
        int64_t k = lw.konst(index, Ty::Int());
        lw.call(lw.instr.counts ? "rt.instr_count" : "rt.instr_hit", {k}, Ty::Unit());
    }
}

// One row per site, in the order the sites were met: number, path, line,
// function, and whether the row is its function's first. The rows are the
// key to the numbers the hits file names.
void write_instr_sites(Lower& lw) {
    if (!lw.instr.on) return;
    std::string path = env::get("ZYL_INSTRUMENT_SITES").value_or("");
    if (path.empty()) return;
    if (!fs::write_text(path, text::join(lw.instr.site_rows, "\n") + "\n")) lw.problem({1, 1}, "can't write " + path);
}

// The watch record of `watch=` needs the value tracing of the
// instrumentation modes; without a watched name there is nothing to record.
void stmt_hook_after(Lower&, const ast::Stmt& s) { (void)s; }

}  // namespace zyl::mir
