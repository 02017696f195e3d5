#include "compile/program_check.hpp"

#include <algorithm>

#include "compile/derive_run.hpp"
#include "compile/parallel_verdicts.hpp"
#include "check/parallel/parallel.hpp"
#include "ast/narrow.hpp"
#include "check/checker.hpp"
#include "check/types/traitcall.hpp"
#include "derive/derive.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "report/one_pass.hpp"
#include "report/report.hpp"
#include "rules/rules.hpp"

namespace zyl::compile {

Stopping<Unit> with_user_derives(load::Loaded& loaded, const std::string& path, const std::string& std_dir,
                                 const mir::OptSwitches& settings) {
    for (const auto& d : loaded.diags)
        if (!text::starts_with(d.rule, "ct.")) return Unit{};
    std::vector<derive::UserJob> jobs = derive::user_derive_jobs(loaded.program);
    if (jobs.empty()) return Unit{};
    auto ran = run_user_derives(loaded.program, loaded.texts, path, jobs, false, settings);
    if (!ran) return err(ran.error());
    const std::vector<std::string>& got = *ran;
    load::TextMap texts;
    for (size_t k = 0; k < jobs.size() && k < got.size(); k++) {
        const derive::UserJob& j = jobs[k];
        if (text::starts_with(got[k], "@@err ")) {
            // The build stops at the first failed generator, as a built-in
            // derive with a problem does.
            auto at = report::file_at_line(loaded.program.files, j.pos);
            std::string file = at ? loaded.program.files[size_t(*at)].path : path;
            ast::Pos pos = j.pos;
            if (at) pos.line -= int32_t(loaded.program.files[size_t(*at)].base);
            return err(Stop{1, ast::place_text(file, pos) + ": error[" + rules::code(Rule::ct_derive_4) +
                                   "]: " + derive::derive_failure(j.label) + ": " + got[k].substr(6)});
        }
        texts.set(j.label, got[k]);
    }
    if (auto again = load::load_derived(path, std_dir, texts)) loaded = std::move(*again);
    return Unit{};
}

std::vector<report::Diag> found_diags(const load::Loaded& loaded, const std::vector<std::string>& deny,
                                      bool driver, bool show_gaps, check::ParSites* sites,
                                      check::Checked* picks) {
    std::vector<report::Diag> broken;
    for (const auto& d : loaded.diags) broken.push_back(report::from_syntax_diag(d));
    std::vector<report::Diag> checks;
    // A copy only where the driver is allowed: a big program's tree costs
    // time to copy and to free.
    std::optional<ast::Program> with_driver;
    if (broken.empty() && driver) {
        with_driver = loaded.program;
        with_driver->driver_allowed.push_back("");
    }
    const ast::Program& program = with_driver ? *with_driver : loaded.program;
    check::Checked found = check::analyze_denying(program, false, deny, show_gaps, sites).checked;
    for (const auto& d : found.diags) checks.push_back(report::from_check_diag(d));
    if (picks) {
        picks->trait_picks = std::move(found.trait_picks);
        picks->text_raises = std::move(found.text_raises);
        picks->field_owners = std::move(found.field_owners);
    }
    if (broken.empty()) return checks;
    // A syntax error whose fix only the types can tell (Go's `range` over a
    // list or a map) is reported again by the checker, with the fix or
    // none: that takes the place of the parser's guess.
    for (auto& b : broken) {
        if (!b.edits.empty() && b.edits[0].sure) continue;
        auto same = std::find_if(checks.begin(), checks.end(), [&](const report::Diag& d) {
            return d.rule == b.rule && d.pos == b.pos && d.message == b.message;
        });
        if (same == checks.end()) continue;
        b.fix_titles = same->fix_titles;
        b.edits = same->edits;
        checks.erase(same);
    }
    std::vector<report::Diag> out = broken;
    for (auto& d : report::one_pass(loaded.program, loaded.texts, loaded.syntax_count, checks, broken))
        out.push_back(std::move(d));
    return out;
}

// Where a file first stops being UTF-8: its line and column (characters,
// from 1) and the byte there; empty when it can't be read or is UTF-8.
static std::string first_bad_byte(const std::string& file) {
    auto b = fs::read_bytes(file);
    if (!b) return "";
    std::string_view t = *b;
    int64_t line = 1, col = 1;
    for (size_t i = 0; i < t.size();) {
        auto c = static_cast<unsigned char>(t[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > t.size() || !text::valid_utf8(t.substr(i, n))) {
            static const char* HEX = "0123456789ABCDEF";
            return " (line " + std::to_string(line) + ", column " + std::to_string(col) + ": the byte 0x" +
                   HEX[c >> 4] + HEX[c & 15] + ")";
        }
        if (c == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
        i += n;
    }
    return "";
}

std::string read_failure(const fs::IoError& e) {
    if (e.kind == fs::IoKind::InvalidUtf8 && !e.path.empty()) return "it isn't UTF-8 text" + first_bad_byte(e.path);
    if (!e.why.empty()) return e.why;
    switch (e.kind) {
        case fs::IoKind::NotFound: return "no such file";
        case fs::IoKind::Permission: return "permission denied";
        case fs::IoKind::IsDir: return "it is a directory";
        case fs::IoKind::NotDir: return "a folder on its path is a file";
        case fs::IoKind::InvalidUtf8: return "it isn't UTF-8 text";
        default: return "the system refused it";
    }
}

void keep_trait_picks(load::Loaded& loaded, const check::Checked& picks) {
    const auto& files = loaded.program.files;
    for (const ast::Pos& at : picks.text_raises) {
        if (ast::in_prelude(at)) continue;
        auto [path, local] = report::locate(files, at);
        loaded.text_raises[path].insert(ast::narrow_key(local));
    }
    for (const auto& [at, owner] : picks.field_owners) {
        if (ast::in_prelude(at)) continue;
        auto [path, local] = report::locate(files, at);
        loaded.field_owners[path][ast::narrow_key(local)] = owner;
    }
    for (const auto& [at, tr] : picks.trait_picks) {
        // The build lowers a part of the prelude only, at other lines.
        if (tr < 0 || size_t(tr) >= loaded.program.traits.size() || ast::in_prelude(at)) continue;
        const ast::TraitDecl& t = loaded.program.traits[size_t(tr)];
        auto fi = report::file_at_line(files, t.pos);
        std::string module = fi ? files[size_t(*fi)].module : "";
        auto [path, local] = report::locate(files, at);
        bool bare = module.empty() || text::starts_with(t.name, module + ".");
        loaded.trait_picks[path][ast::narrow_key(local)] = bare ? t.name : module + "." + t.name;
    }
}

Stopping<BuildCheck> check_for_build(const std::string& file, const std::string& std_dir,
                                     const mir::OptSwitches& settings) {
    if (!settings.build_check) {
        // Unchecked, the build still takes the impls that derives write
        // from the loaded program; one that can't load is left to the build.
        auto loaded = load::load_for_build(file, std_dir);
        if (!loaded) return BuildCheck{};
        if (auto derived = with_user_derives(*loaded, file, std_dir, settings); !derived) return err(derived.error());
        // Which of two methods of one name a call runs is the check's to
        // tell; its reports are left out.
        if (loaded->diags.empty() && !check::shared_method_names(loaded->program).empty())
            keep_trait_picks(*loaded, check::analyze(loaded->program, false, false).checked);
        return BuildCheck{std::move(*loaded), ""};
    }
    auto fail = [](const std::string& text) { return Stop{2, "error: " + text}; };
    // The loader's own message names no reason, and takes any path not
    // ending in .zyl for a folder.
    if (!fs::is_dir(file)) {
        if (auto t = fs::read_text(file); !t) return err(fail("can't read `" + file + "`: " + read_failure(t.error())));
        if (!text::ends_with(file, ".zyl"))
            return err(fail("`" + file + "` is not a .zyl file: a program is one .zyl file or a folder of them"));
    }
    auto loaded = load::load_for_build(file, std_dir);
    if (!loaded) return err(fail(loaded.error().message));
    if (auto derived = with_user_derives(*loaded, file, std_dir, settings); !derived) return err(derived.error());
    // The loop verdicts come from this same checking.
    check::ParSites sites;
    bool par = settings.auto_parallel && loaded->diags.empty();
    check::Checked picks;
    std::vector<report::Diag> found =
        found_diags(*loaded, {}, false, settings.check_gaps, par ? &sites : nullptr, &picks);
    if (par) loaded->loop_sites = site_keys(loaded->program, sites);
    keep_trait_picks(*loaded, picks);
    bool errors = false;
    for (const auto& d : found) errors = errors || !d.warning;
    // A program that builds is not told about its style on every run;
    // `zyl check` lists those warnings.
    std::vector<report::Diag> shown;
    for (const auto& d : found)
        if (errors || d.rule != rules::code(Rule::expr_match_3)) shown.push_back(d);
    std::string text;
    if (!shown.empty()) {
        text = report::report_next(loaded->program.files, loaded->texts, shown, false);
        if (text::ends_with(text, "\n")) text.pop_back();
    }
    if (errors) return err(Stop{2, text});
    if (!text.empty()) io::eprint(text);
    return BuildCheck{std::move(*loaded), text};
}

}  // namespace zyl::compile
