#include "main/cmd_perf.hpp"

#include <algorithm>

#include "compile/lower_file.hpp"
#include "compile/program_check.hpp"
#include "compile/runtime_sources.hpp"
#include "compile/toolchain_dirs.hpp"
#include "check/parallel/parallel.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/driver.hpp"
#include "main/stop.hpp"
#include "load/load.hpp"

namespace zyl::main {

namespace {

const char* const PERF_USAGE = "usage: zyl perf FILE [ARGS...] | zyl perf --explain FN FILE";

struct PerfLine {
    std::string path;
    int64_t line = 0;
    std::string kind;
    std::string text;
    int64_t loop = -1;  // the remark's loop: the "loop" line before it
};

// `kept`: why the lowering keeps an independent loop in order, or empty.
std::string verdict_text(const check::LoopRow& r, const std::string& kept) {
    if (r.verdict != "sequential") {
        if (r.par) return "yes, written `par for` (" + r.rule + ")";
        if (!kept.empty()) return "no, the iterations are independent, but " + kept + "; it runs in order (" + r.rule + ")";
        return "yes, the iterations are independent; the loop goes to the pool when it is big enough (" + r.rule +
               ", conc.par.8)";
    }
    return "no, " + r.reason + " (" + r.rule + ")";
}

// The nesting depth a "loop" remark names.
int64_t depth_of(const PerfLine& l) {
    size_t at = l.text.rfind("nesting depth ");
    if (at == std::string::npos) return 0;
    return num::parse_int(l.text.substr(at + 14)).value_or(0);
}

std::vector<std::string> tabs(const std::string& s) {
    std::vector<std::string> out(1);
    for (char ch : s) {
        if (ch == '\t') out.emplace_back();
        else out.back() += ch;
    }
    return out;
}

}  // namespace

int perf_command(const std::vector<std::string>& args) {
    if (args.size() != 3 || args[0] != "--explain" || text::starts_with(args[1], "-") ||
        text::starts_with(args[2], "-")) {
        const std::string* opt = nullptr;
        for (const auto& a : args)
            if (text::starts_with(a, "-") && a != "--explain" && !opt) opt = &a;
        // `perf FILE [ARGS...]` is the launcher's own run: this executable
        // reached alone (ZYL_EXE) would otherwise answer with the very usage
        // that names the form.
        if (!opt && !args.empty() && args[0] != "--explain") {
            io::eprint("error[tool.perf.1]: `zyl perf FILE [ARGS...]` runs the program through the launcher "
                       "(the checkout's `zyl` script); this executable serves `zyl perf --explain FN FILE`");
            return 2;
        }
        io::eprint(opt ? text::option_error(*opt, PERF_USAGE) : PERF_USAGE);
        return 2;
    }
    const std::string& fn = args[1];
    const std::string& file = args[2];
    if (env::get("ZYL_PERF_EXPLAIN").value_or("") != fn) {
        io::eprint("error[tool.perf.1]: start it as `zyl perf --explain FN FILE`");
        return 2;
    }
    // The program is read first: one refused for its length is refused
    // before the runtime is read and the whole is lowered.
    std::string std_dir = or_stop(compile::std_dir());
    // Checked as a build checks it: a program the build refuses is told
    // by the check's diagnostics, not by what the lowering makes of them.
    auto checked = compile::check_for_build(file, std_dir, settings());
    if (!checked) {
        // A fault of the program ends as the lowering's report would, with
        // status 1; a program that can't be read or loaded keeps its 2.
        Stop s = checked.error();
        if (!text::starts_with(s.text, "error: ")) s.status = 1;
        stop(s);
    }
    auto loaded = load::load(file, std_dir);
    if (!loaded) {
        io::eprint("error: " + loaded.error().message);
        return 2;
    }
    std::string dir = or_stop(compile::compiler_dir());
    auto rt = compile::runtime_with(path::join(dir, "rt/native"), file, "0", "0", settings());
    if (!rt) {
        io::eprint("error[native.build.3]: can't read the runtime: " + unread_or_stop(rt.error()).to_str());
        return 2;
    }
    // Lowered as the build lowers what its check loaded.
    const load::Loaded* seen = checked->loaded ? &*checked->loaded : nullptr;
    auto m = compile::lower_file_mode(file, *rt, std_dir, "", "", settings(), seen);
    if (!m) {
        io::eprint("error[native.build.3]: " + unread_or_stop(m.error()).to_str());
        return 1;
    }
    std::vector<std::string> names;
    // The program's own functions: not the runtime's, nor the chunks of its
    // parallel loops or the steps of its generators.
    for (const auto& f : m->funcs)
        if (!text::starts_with(f.name, "rt.") && !text::starts_with(f.name, "task.") && !text::starts_with(f.name, "gen."))
            names.push_back(f.name);
    bool found = false;
    for (const std::string& n : names) found = found || n == fn || text::ends_with(n, "." + fn);
    if (!found) {
        std::sort(names.begin(), names.end());
        io::eprint("error[tool.perf.1]: no function `" + fn + "` in " + file + "; functions: " + text::join(names, ", "));
        return 2;
    }
    std::vector<PerfLine> lines;
    for (const std::string& r : m->remarks) {
        std::vector<std::string> p = tabs(r);
        if (p.size() != 5 || p[0] != "perf") continue;
        int64_t loop = p[3] == "loop" ? int64_t(lines.size()) : lines.empty() ? -1 : lines.back().loop;
        lines.push_back(PerfLine{p[1], num::parse_int(p[2]).value_or(0), p[3], p[4], loop});
    }
    std::vector<check::LoopRow> rows;
    for (const auto& r : check::parallel_report_rows(loaded->program, settings().check_gaps))
        if (r.fn == "fn:" + fn || r.fn == "method:" + fn) rows.push_back(r);
    io::print("perf " + fn + " (" + file + ")");
    for (const PerfLine& l : lines)
        if (l.kind == "func") io::print("  " + l.text);
    std::vector<PerfLine> loops;
    for (const PerfLine& l : lines)
        if (l.kind == "loop") loops.push_back(l);
    std::stable_sort(loops.begin(), loops.end(), [](const PerfLine& a, const PerfLine& b) { return a.line < b.line; });
    if (loops.empty()) {
        io::print("  no loops");
        return 0;
    }
    // A loop's line is that of its first checked operation, which is often
    // below its `for`: each verdict goes to the first loop not yet given one
    // whose line is not above the verdict's, outer loops first.
    std::vector<size_t> order;
    for (size_t k = 0; k < loops.size(); ++k)
        if (loops[k].line >= 0) order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (loops[a].line != loops[b].line) return loops[a].line < loops[b].line;
        return depth_of(loops[a]) < depth_of(loops[b]);
    });
    std::vector<const check::LoopRow*> by_line;
    for (const check::LoopRow& r : rows) by_line.push_back(&r);
    std::stable_sort(by_line.begin(), by_line.end(),
                     [](const check::LoopRow* a, const check::LoopRow* b) { return a->at.line < b->at.line; });
    std::vector<std::vector<const check::LoopRow*>> row_of(loops.size());
    for (const check::LoopRow* r : by_line) {
        int64_t pick = -1, spare = -1;
        for (size_t k : order) {
            if (loops[k].line < r->at.line) continue;
            if (spare < 0) spare = int64_t(k);
            if (row_of[k].empty()) {
                pick = int64_t(k);
                break;
            }
        }
        if (pick < 0) pick = spare;
        if (pick >= 0) row_of[size_t(pick)].push_back(r);
    }
    // A loop with no checked operation has no line, so the verdict of its
    // `for` ran on to the next loop that has one; that loop keeps the last
    // verdict that reached it, the earlier ones go to the loops without a
    // line, in order.
    for (size_t k : order) {
        for (size_t u = 0; u < loops.size() && row_of[k].size() > 1; ++u) {
            if (loops[u].line >= 0 || !row_of[u].empty()) continue;
            row_of[u].push_back(row_of[k].front());
            row_of[k].erase(row_of[k].begin());
        }
    }
    // In the order of the lines shown: a loop paired with its `for` at that line.
    auto after_of = [&](const PerfLine& lp) {
        for (const PerfLine& l : lines)
            if (l.kind == "after" && l.path == lp.path && l.line == lp.line) return l.text;
        return std::string();
    };
    auto shown_line = [&](size_t k) -> int64_t {
        if (!row_of[k].empty() && row_of[k][0]->at.line > 0) return row_of[k][0]->at.line;
        std::string after = loops[k].line < 0 ? after_of(loops[k]) : "";
        return after.empty() ? loops[k].line : std::stoll(after);
    };
    std::vector<size_t> shown(loops.size());
    for (size_t k = 0; k < loops.size(); ++k) shown[k] = k;
    std::stable_sort(shown.begin(), shown.end(), [&](size_t a, size_t b) { return shown_line(a) < shown_line(b); });
    for (size_t li : shown) {
        const PerfLine& lp = loops[li];
        // A `for` paired with the loop is shown at its own line, not at
        // that of the first checked operation in its body.
        if (!row_of[li].empty() && row_of[li][0]->at.line > 0) {
            io::print(lp.path + ":" + std::to_string(row_of[li][0]->at.line) + " loop (" + lp.text + ")");
        } else if (lp.line < 0) {
            // Lines come from operations that can fail; a loop without one
            // is placed by the last line before it.
            std::string after = after_of(lp);
            io::print(lp.path + " loop with no line of its own" +
                      (after.empty() ? "" : ", at or after line " + after) +
                      ": nothing in it can fail (a plain counting loop, or one made for a text compare, a join "
                      "or a map's keys) (" + lp.text + ")");
        } else {
            io::print(lp.path + ":" + std::to_string(lp.line) + " loop (" + lp.text + ")");
        }
        // A loop shows its own remarks: an outer loop placed on the line of
        // an inner one would show the inner loop's verdicts as its own.
        auto same = [&](const PerfLine& l) { return l.loop == lp.loop; };
        for (const PerfLine& l : lines) {
            if (!same(l)) continue;
            if (l.kind == "bce") io::print("  bounds checks: " + l.text);
            else if (l.kind == "fix") io::print("    fix: " + l.text);
            else if (l.kind == "hoist") io::print("  list headers: " + l.text);
        }
        for (const PerfLine& l : lines)
            if (same(l) && l.kind == "vec") io::print("  vectorised: " + l.text);
        for (const check::LoopRow* r : row_of[li]) {
            std::string kept;
            for (const PerfLine& l : lines)
                if (l.kind == "inorder" && l.path == lp.path && l.line == r->at.line) kept = l.text;
            io::print("  parallel: " + verdict_text(*r, kept));
        }
        for (const PerfLine& l : lines)
            if (same(l) && l.kind == "inline") io::print("  calls: " + l.text);
    }
    return 0;
}

}  // namespace zyl::main
