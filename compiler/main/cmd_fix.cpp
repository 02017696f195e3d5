// The repair of `check --fix` and the fix command: the certain fixes of
// the shared engine first, then the first fix of every diagnostic in
// rounds over a file's text held in memory.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "fmt/cli.hpp"
#include "fmt/fmt.hpp"
#include "fix/fix.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "compile/program_check.hpp"
#include "pkg/pkg.hpp"
#include "main/cmd_check.hpp"
#include "report/report.hpp"

namespace zyl::main {

static std::string kind_text(fs::IoKind k) { return std::string("fs.IoKind.") + fs::kind_name(k); }

fixrun::Tools fix_tools() {
    fixrun::Tools t;
    t.format = [](const std::string& source) {
        fmt::Formatted f = fmt::format(source);
        return f.outcome == fmt::Outcome::Ok ? fixrun::Formatted{0, std::move(f.text)} : fixrun::Formatted{};
    };
    t.diff = [](const std::string& path, const std::string& old_text, const std::string& new_text) {
        auto d = fmt::diff(path, old_text, new_text);
        if (d) return *d;
        io::eprint("error: can't show the difference for " + path + ": " + d.error());
        return std::string();
    };
    return t;
}

std::string fix_summary(const std::vector<std::string>& rules) {
    std::vector<std::string> distinct;
    for (const auto& r : rules)
        if (!std::count(distinct.begin(), distinct.end(), r)) distinct.push_back(r);
    std::vector<std::string> entries;
    for (const auto& r : distinct) {
        auto n = std::count(rules.begin(), rules.end(), r);
        entries.push_back(n == 1 ? r : r + " x" + std::to_string(n));
    }
    return "fixed " + std::to_string(rules.size()) + ": " + text::join(entries, ", ");
}

Diagnosed diagnose(const std::string& program, const std::string& file, const std::string& text, bool json,
                   const std::string& std_dir) {
    load::TextMap texts;
    texts.set(file, text);
    // The same diagnostics as the check command finds, so that the rounds
    // see what `zyl check` reports.
    Found found = find_diags(program, std_dir, texts, {});
    if (!found.loaded) return Diagnosed{fixrun::Diagnosis{{}, "error: " + found.error}, false};
    const auto& files = found.loaded->program.files;
    int64_t base = 0;
    for (const auto& f : files)
        if (f.path == file) base = f.base;
    auto in_file = [&](ast::Pos p) { return p.line > base && p.line <= base + ast::FILE_LINES; };
    std::vector<fixrun::Diag> diags;
    fix::Lines lines = fix::split_lines(text);
    int64_t other_errors = 0;
    for (const auto& d : found.diags) {
        // Diagnostics of other files are reported and counted, never fixed here.
        if (!in_file(d.pos)) {
            other_errors += d.warning ? 0 : 1;
            continue;
        }
        std::vector<fix::Fix> fs;
        for (const auto& f : d.edits) fs.push_back(report::local_fix(f, base));
        diags.push_back(fixrun::Diag{d.rule, ast::Pos{d.pos.line - base, d.pos.col}, d.warning,
                                     fix::settle_fixes(fs, lines)});
    }
    std::stable_sort(diags.begin(), diags.end(), [](const fixrun::Diag& a, const fixrun::Diag& b) {
        return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.col < b.pos.col;
    });
    std::string report =
        found.diags.empty() ? "" : report::report(files, found.loaded->texts, found.diags, json);
    return Diagnosed{fixrun::Diagnosis{diags, report, other_errors}, true};
}

// The rounds of one file's run, in memory; stops when a round changes
// nothing or the text no longer loads.
static void rounds(fixrun::Run& run, const std::string& program, bool json, const std::string& std_dir) {
    for (int k = 0; k < 5; ++k) {
        Diagnosed d = diagnose(program, run.path, run.text, json, std_dir);
        if (!d.loaded || !fixrun::step(run, d.diagnosis)) break;
    }
    fixrun::reformat(run);
}

static void print_notes(const Certain& c) {
    for (const auto& note : c.left_out) io::eprint(note);
}

Repaired repair(const std::string& path, const std::string& std_dir) {
    std::vector<std::string> files{path};
    if (!text::ends_with(path, ".zyl") && fs::is_dir(path)) files = load::source_files(path);
    Repaired out;
    // The certain fixes first, through the engine the check command uses.
    Found first = find_diags(path, std_dir, {}, {});
    if (first.loaded && has_sure_fix(first.diags)) {
        Certain c = certain_fixes(path, std_dir, {}, std::move(first), CertainOptions{});
        print_notes(c);
        for (auto& [file, run] : c.runs) {
            fixrun::reformat(run);
            auto w = fs::replace_text(run.path, run.text);
            if (!w) {
                io::eprint("error: can't write " + run.path + ": " + kind_text(w.error().kind));
                return Repaired{{}, 2};
            }
            out.rules.insert(out.rules.end(), run.rules.begin(), run.rules.end());
        }
    }
    for (const auto& file : files) {
        fixrun::Run run = fixrun::begin({file}, fix_tools());
        if (run.code >= 0) return Repaired{{}, run.code};
        rounds(run, path, false, std_dir);
        if (run.rules.empty()) continue;
        auto w = fs::replace_text(file, run.text);
        if (!w) {
            io::eprint("error: can't write " + file + ": " + kind_text(w.error().kind));
            return Repaired{{}, 2};
        }
        out.rules.insert(out.rules.end(), run.rules.begin(), run.rules.end());
    }
    return out;
}

int fix_command(const std::vector<std::string>& args, const std::string& std_dir) {
    if (std::count(args.begin(), args.end(), "--migrate")) {
        size_t dirs = 0;
        for (const auto& a : args) dirs += text::starts_with(a, "--") ? 0 : 1;
        if (dirs > 1 || args.size() > dirs + 1) {
            io::eprint("usage: zyl fix --migrate [DIR]");
            return 2;
        }
        std::string dir = ".";
        for (const auto& a : args)
            if (!text::starts_with(a, "--")) dir = a;
        return pkg::migrate_command(dir);
    }
    fixrun::Run run = fixrun::begin(args, fix_tools());
    if (run.code >= 0) return int(run.code);
    bool dry = std::count(args.begin(), args.end(), "--dry-run") > 0;
    bool json = std::count(args.begin(), args.end(), "--json") > 0;
    // The certain fixes first, as `zyl check` takes them: this file's go
    // into the run, the other files' are written (a dry run fixes only this
    // file, and only in memory).
    Found first = find_diags(run.path, std_dir, {}, {});
    if (first.loaded && has_sure_fix(first.diags)) {
        CertainOptions opts;
        opts.root = &run;
        opts.only_root = dry;
        opts.json = json;
        Certain c = certain_fixes(run.path, std_dir, {}, std::move(first), opts);
        print_notes(c);
        if (!dry) write_certain(c, "");
    }
    rounds(run, run.path, json, std_dir);
    Diagnosed last = diagnose(run.path, run.path, run.text, json, std_dir);
    if (!last.loaded) {
        // Nothing was checked, so nothing may be reported as fixed.
        fixrun::emit(last.diagnosis.report, true);
        return 2;
    }
    return int(fixrun::finish(run, last.diagnosis));
}

}  // namespace zyl::main
