// Certain-fix rounds written into the sources, the repair of `check --fix`,
// the fix command, and which checker diagnostics of a broken program stand
// clear of its broken code.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "fix/fix.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/cmd_check.hpp"
#include "report/report.hpp"

namespace zyl::main {

static std::string kind_text(fs::IoKind k) { return std::string("fs.IoKind.") + fs::kind_name(k); }

bool has_sure_fix(const std::vector<report::Diag>& diags) {
    for (const auto& d : diags)
        if (!d.warning && !d.edits.empty() && d.edits[0].sure) return true;
    return false;
}

int64_t file_base_at(const std::vector<ast::SourceFile>& files, ast::Pos p) {
    if (p.line >= ast::PRELUDE_BASE) return -1;
    int64_t base = -1;
    for (const auto& f : files)
        if (f.base < p.line) base = f.base;
    return base;
}

static std::vector<fixrun::Diag> settled(const std::vector<fixrun::Diag>& ds, const std::string& text) {
    fix::Lines lines = fix::split_lines(text);
    std::vector<fixrun::Diag> out;
    for (const auto& d : ds) out.push_back(fixrun::Diag{d.rule, d.pos, d.warning, fix::settle_fixes(d.fixes, lines)});
    return out;
}

int64_t auto_fix(const std::vector<ast::SourceFile>& files, const std::vector<report::Diag>& diags,
                 const std::string& std_dir, bool skip_root) {
    (void)std_dir;
    int64_t total = 0;
    std::string log;
    std::vector<std::string> written;
    for (const auto& file : files) {
        if (text::starts_with(file.path, "<std>/") || !load::is_user_file(file.path)) continue;
        if (std::count(written.begin(), written.end(), file.path)) continue;
        if (skip_root && file.path == files[0].path) continue;
        std::vector<fixrun::Diag> picked;
        for (const auto& d : diags) {
            if (d.warning || d.edits.empty() || !d.edits[0].sure || d.edits[0].edits.empty()) continue;
            const fix::Fix& f = d.edits[0];
            bool elsewhere = false;
            for (const auto& e : f.edits) elsewhere = elsewhere || file_base_at(files, e.pos) != file.base;
            if (elsewhere) continue;
            std::vector<fix::Edit> edits;
            for (const auto& e : f.edits) edits.push_back(check::shifted(e, file.base));
            ast::Pos at{f.edits[0].pos.line - file.base, f.edits[0].pos.col};
            picked.push_back(fixrun::Diag{d.rule, at, false, {fix::sure_fix(f.title, edits)}});
        }
        if (picked.empty()) continue;
        fixrun::Run run = fixrun::begin({file.path});
        if (run.code >= 0) continue;
        run.sure_only = true;
        if (!fixrun::step(run, fixrun::Diagnosis{settled(picked, run.text), ""})) continue;
        auto w = fs::replace_text(run.path, run.text);
        if (!w) {
            io::eprint("note: can't write the certain fixes to " + run.path + ": " + kind_text(w.error().kind));
            continue;
        }
        total += int64_t(run.rules.size());
        log += run.out;
        written.push_back(run.path);
    }
    if (total > 0)
        io::eprint(log + "note: " + std::to_string(total) + " certain fix(es) written to " + text::join(written, ", ") +
                   "; reread before editing (`--no-fix` or `ZYL_FIX=0` turns this off, fix.auto.2)");
    return total;
}

int64_t certain_rounds(const std::string& path, const std::string& std_dir) {
    int64_t total = 0;
    for (int round = 0; round < 5; ++round) {
        auto loaded = load::load(path, std_dir);
        if (!loaded) return total;
        std::vector<report::Diag> candidates = found_diags(*loaded, {}, false);
        if (!has_sure_fix(candidates)) return total;
        int64_t n = auto_fix(loaded->program.files, candidates, std_dir, true);
        if (n == 0) return total;
        total += n;
    }
    return total;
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
    auto loaded = load::load_texts(program, std_dir, texts);
    if (!loaded) return Diagnosed{fixrun::Diagnosis{{}, "error: " + loaded.error().message}, false};
    const auto& files = loaded->program.files;
    int64_t base = 0;
    for (const auto& f : files)
        if (f.path == file) base = f.base;
    auto in_file = [&](ast::Pos p) { return p.line > base && p.line <= base + ast::FILE_LINES; };
    std::vector<report::Diag> shown;
    std::vector<fixrun::Diag> diags;
    fix::Lines lines = fix::split_lines(text);
    auto local_fixes = [&](const std::vector<fix::Fix>& fs) {
        std::vector<fix::Fix> out;
        for (const auto& f : fs) out.push_back(report::local_fix(f, base));
        return fix::settle_fixes(out, lines);
    };
    if (!loaded->diags.empty()) {
        for (const auto& d : loaded->diags) {
            report::Diag r = report::from_syntax_diag(d);
            shown.push_back(r);
            if (!in_file(r.pos)) continue;
            std::vector<fix::Fix> fs;
            if (!r.edits.empty()) fs = local_fixes({r.edits[0]});
            diags.push_back(fixrun::Diag{r.rule, ast::Pos{r.pos.line - base, r.pos.col}, false, fs});
        }
    } else {
        for (const auto& d : check::analyze_dump(loaded->program).diags) {
            shown.push_back(report::from_check_diag(d));
            // Diagnostics of other files are reported but never fixed here.
            if (!in_file(d.pos)) continue;
            diags.push_back(fixrun::Diag{d.rule, ast::Pos{d.pos.line - base, d.pos.col}, d.warning, local_fixes(d.fixes)});
        }
    }
    std::stable_sort(diags.begin(), diags.end(), [](const fixrun::Diag& a, const fixrun::Diag& b) {
        return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.col < b.pos.col;
    });
    std::string report = shown.empty() ? "" : report::report(files, loaded->texts, shown, json);
    return Diagnosed{fixrun::Diagnosis{diags, report}, true};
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

Repaired repair(const std::string& path, const std::string& std_dir) {
    std::vector<std::string> files{path};
    if (!text::ends_with(path, ".zyl") && fs::is_dir(path)) files = load::source_files(path);
    Repaired out;
    for (const auto& file : files) {
        fixrun::Run run = fixrun::begin({file});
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
        io::eprint("error: `zyl fix --migrate` is not built yet");
        return 2;
    }
    fixrun::Run run = fixrun::begin(args);
    if (run.code >= 0) return int(run.code);
    bool dry = std::count(args.begin(), args.end(), "--dry-run") > 0;
    if (!dry && certain_rounds(run.path, std_dir) > 0) {
        run = fixrun::begin(args);
        if (run.code >= 0) return int(run.code);
    }
    bool json = std::count(args.begin(), args.end(), "--json") > 0;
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
