// `zyl check`: options, repair, load, check, certain-fix rounds, report and
// summary; and `zyl check PROGRAM.json`, which checks a program without
// sources.
#include "main/cmd_check.hpp"

#include <algorithm>
#include <cstdlib>

#include "ast/lines.hpp"
#include "compile/program_check.hpp"
#include "compile/toolchain_dirs.hpp"
#include "check/effects/caps.hpp"
#include "explain/explain.hpp"
#include "check/checker.hpp"
#include "check/core/tables_driver.hpp"
#include "check/effects/trust.hpp"
#include "fix/fix.hpp"
#include "host/fail.hpp"
#include "host/json.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/check_tests.hpp"
#include "main/driver.hpp"
#include "main/stop.hpp"
#include "report/report.hpp"
#include "rules/rules.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::main {

// The checker's walks stop where the parser's do.
static_assert(check::EXPR_DEPTH_LIMIT == syntax::EXPR_DEPTH_LIMIT);
static_assert(check::TYPE_DEPTH_LIMIT == syntax::TYPE_DEPTH_LIMIT);
static_assert(check::BLOCK_DEPTH_LIMIT == syntax::BLOCK_DEPTH_LIMIT);
static_assert(check::CHAIN_LIMIT == syntax::CHAIN_LIMIT);

static const char* const CHECK_USAGE =
    "usage: zyl check [--json] [--summary] [--fix] [--no-fix] [--tests] [--no-tests] [--errors] [--deny CAPS] "
    "[--allow LIST] [--deterministic] [--budget [N]] FILE|DIR";

namespace {

// What the command line asked for. `denied` gathers caps from `--deny`, `--deterministic` and,
// once check_cmd has parsed it, `--allow`, so the checker gets a single list.
struct Settings {
    bool json = false;
    bool fix = false;
    bool no_fix = false;
    bool force_tests = false;
    bool no_tests = false;
    // How often `--fix-round` was given. It is taken off the five certain-fix rounds, so one
    // leaves four and five or more leave none.
    int64_t fix_rounds = 0;
    bool summary = false;
    bool driver = false;
    std::vector<std::string> denied;
    std::string policy_out;
    // Each `--allow` adds a comma and its value, so `--allow a --allow b` gives ",a,b"; check_cmd
    // parses the whole text once, after the last option.
    std::string allow_text;
    bool allow_given = false;
    std::vector<std::string> paths;
};

[[noreturn]] void usage_exit() {
    io::eprint(CHECK_USAGE);
    io::exit(2);
}

[[noreturn]] void error_exit(const std::string& text) {
    io::eprint("error: " + text);
    io::exit(2);
}

// Reads the words from left to right. An option that takes a value matches only when another word
// follows, so a `--deny` at the very end falls through to the option error and exit code 2.
Settings read_settings(const std::vector<std::string>& args) {
    Settings s;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool has_value = i + 1 < args.size();
        if (a == "--json") s.json = true;
        else if (a == "--fix") s.fix = true;
        else if (a == "--no-fix") s.no_fix = true;
        else if (a == "--no-tests") s.no_tests = true;
        else if (a == "--tests") s.force_tests = true;
        else if (a == "--fix-round") ++s.fix_rounds;
        else if (a == "--summary") s.summary = true;
        else if (a == "--unsafe" && has_value && args[i + 1] == "driver") {
            s.driver = true;
            ++i;
        } else if (a == "--deterministic") {
            // The settings below go into the environment while options are still being read,
            // before check_cmd loads a program, so every load of the run sees them.
            for (const auto& c : check::NONDETERMINISTIC()) s.denied.push_back(c);
            // Packages then come from the cache at their locked commits only.
            ::setenv("ZYL_PKG_OFFLINE", "1", 1);
            ::setenv("ZYL_PKG_FROZEN", "1", 1);
        } else if (a == "--policy-out" && has_value) {
            s.policy_out = args[++i];
        } else if (a == "--allow" && has_value) {
            s.allow_text += "," + args[++i];
            s.allow_given = true;
        } else if (a == "--deny" && has_value) {
            check::CapParse p = check::parse_deny(args[++i]);
            if (!p.error.empty()) error_exit(p.error);
            s.denied.insert(s.denied.end(), p.caps.begin(), p.caps.end());
            // A run that may not use the network fetches no package.
            if (std::find(p.caps.begin(), p.caps.end(), "net") != p.caps.end()) ::setenv("ZYL_PKG_OFFLINE", "1", 1);
        } else if (!text::starts_with(a, "--")) {
            s.paths.push_back(a);
        } else {
            io::eprint(text::option_error(a, CHECK_USAGE));
            io::exit(2);
        }
    }
    return s;
}

std::string json_text(const std::string& s) { return Json::str(s).to_text(); }

// Keeps the diagnostics of the files a module check reports on (their
// loader's paths go to `own`): the module's files, or the file alone when it
// belongs to the root module of a folder program.
void keep_home(Found& f, const ModuleHome& home, std::vector<std::string>& own) {
    // Positions are looked up in the whole program's file list, which stays as it is; only the
    // diagnostics and the error count shrink.
    const auto& files = f.loaded->program.files;
    own.clear();
    for (const auto& file : files)
        if (load::is_user_file(file.path) && (home.module.empty() ? file.path == home.file : file.module == home.module))
            own.push_back(file.path);
    std::vector<report::Diag> kept;
    // Counted again from zero over the diagnostics kept, so that `errors` agrees with the
    // shortened list. Warnings are kept but add nothing.
    f.errors = 0;
    for (auto& d : f.diags) {
        if (!std::count(own.begin(), own.end(), report::locate(files, d.pos).first)) continue;
        f.errors += d.warning ? 0 : 1;
        kept.push_back(std::move(d));
    }
    f.diags = std::move(kept);
}

}  // namespace

// Returns 0 for a clean run. Errors in usage, loading or checking end the process with 2, failing
// tests with 1, and a failed repair with the code it gave.
int check_cmd(const std::vector<std::string>& args) {
    Settings s = read_settings(args);
    if (s.paths.size() != 1) usage_exit();
    if (s.allow_given) {
        // The caps parse_allow answers are added to the denied ones, so an allow list takes effect
        // as a denial through the same scope.
        check::CapParse p = check::parse_allow(s.allow_text);
        if (!p.error.empty()) error_exit(p.error);
        s.denied.insert(s.denied.end(), p.caps.begin(), p.caps.end());
    }
    const std::string& path = s.paths[0];
    const std::string std = or_stop(compile::std_dir());
    if (s.fix) {
        // Repair comes before the module lookup and the first check, so both work on the sources
        // it leaves behind. A nonzero code ends the command with nothing checked.
        Repaired r = repair(path, std);
        if (r.code != 0) io::exit(r.code);
        if (!r.rules.empty()) {
            std::string line = fix_summary(r.rules);
            if (s.json)
                io::print("{\"api\":1,\"fixed\":" + std::to_string(r.rules.size()) + ",\"line\":" + json_text(line) +
                          "}");
            else
                io::print(line);
        }
    }
    // Copies the denied list, so every option that adds to it must have been handled by now.
    CheckScope scope{s.denied, s.driver};
    // A file of a module is checked as part of the program that uses it,
    // and only its module's diagnostics are reported.
    std::optional<ModuleHome> home = module_home(path, std, {}, true);
    const std::string program = home ? home->program : path;
    std::vector<std::string> own;
    // Passes no replacement texts, so each call reads the sources from disk again. It ends the
    // process when the program doesn't load, which is why `loaded` is used below without a test.
    auto find = [&] {
        Found f = find_diags(program, std, {}, scope);
        if (!f.loaded) error_exit(f.error);
        return f;
    };
    // The module's part of the program's diagnostics; `all` keeps the
    // whole program's for the fix rounds. The tests run only when the whole
    // program is clean.
    int64_t program_errors = 0;
    std::vector<report::Diag> all;
    // Must follow every find(). The full diagnostics are copied before keep_home cuts them. If a
    // program has 3 errors and only 1 in the module, program_errors is 3 and f.errors becomes 1;
    // with none in the module the check passes, but the tests still don't run.
    auto mine = [&](Found& f) {
        program_errors = f.errors;
        if (!home) return;
        all = f.diags;
        keep_home(f, *home, own);
    };
    Found checked = find();
    mine(checked);
    // `--fix` alone is enough here, whatever `--no-fix` says; that one only bears on the ZYL_FIX
    // setting, which isn't consulted for JSON output. For a module file, has_sure_fix sees the
    // module's diagnostics only.
    bool fixing = s.fix || (!s.json && explain::fix_env(s.no_fix, env::get("ZYL_FIX")));
    if (fixing && s.fix_rounds < 5 && has_sure_fix(checked.diags)) {
        CertainOptions opts;
        opts.max_rounds = 5 - s.fix_rounds;
        opts.json = s.json;
        opts.only_files = own;
        // The rounds check the whole program, so they start from its full diagnostics and error
        // count, not the module's share; `only_files` still keeps the edits to the module.
        if (home) {
            checked.diags = std::move(all);
            checked.errors = program_errors;
        }
        // This moves `checked` away, so it can't be read until find() fills it again. The fixes
        // exist only in memory until write_certain, which therefore has to come before that
        // find().
        Certain c = certain_fixes(program, std, scope, std::move(checked), opts);
        for (const auto& note : c.left_out) io::eprint(note);
        write_certain(c, "");
        // What is reported is what the files now hold.
        checked = find();
        mine(checked);
    }
    const std::optional<load::Loaded>& loaded = checked.loaded;
    const std::vector<report::Diag>& found = checked.diags;
    std::vector<report::Diag> shown;
    int64_t hidden = 0;
    for (const auto& d : found) {
        // Only the plain text report leaves these out; they stay in `found`. With 1 error and 2
        // such warnings, one diagnostic is shown and 2 are hidden, yet `warnings` below still
        // comes to 2.
        if (!s.summary && !s.json && d.warning && d.rule == rules::code(Rule::expr_match_3)) {
            ++hidden;
            continue;
        }
        shown.push_back(d);
    }
    if (!shown.empty())
        io::eprint(chop(report::report_next(loaded->program.files, loaded->texts, shown, s.json)));
    if (hidden > 0)
        io::eprint("note: " + std::to_string(hidden) + " style warning(s) [" + rules::code(Rule::expr_match_3) +
                   "] not shown; `zyl check " + path + "` lists them");
    int64_t warnings = 0, errors = 0, fixable = 0;
    for (const auto& d : found) {
        if (d.warning) ++warnings;
        else ++errors;
        // Counts errors and warnings alike, so it overlaps the other two: one error with edits and
        // one warning without give 1 error, 1 warning, 1 fixable.
        if (!d.edits.empty()) ++fixable;
    }
    // The counts are printed before the exit code is settled, so a caller reading JSON gets them
    // for a failing program too.
    if (s.summary && s.json) {
        io::print("{\"api\":1,\"summary\":true,\"errors\":" + std::to_string(errors) +
                  ",\"warnings\":" + std::to_string(warnings) + ",\"fixable\":" + std::to_string(fixable) + "}");
        if (errors > 0) io::exit(2);
        if (!s.no_tests && program_errors == 0 && run_check_tests(*loaded, program, s.force_tests, true) != 0) io::exit(1);
    }
    if (s.summary && !s.json && errors == 0) {
        int64_t fns = 0;
        // Prelude functions are left out, and for a module file also those of the program's other
        // files, so the number matches the diagnostics reported.
        for (const auto& f : loaded->program.fns)
            if (!ast::in_prelude(f.pos) &&
                (!home || std::count(own.begin(), own.end(), report::locate(loaded->program.files, f.pos).first)))
                ++fns;
        io::print("ok " + path + ": " + std::to_string(fns) + " functions, " + std::to_string(warnings) + " warnings");
        if (!s.no_tests && program_errors == 0 && run_check_tests(*loaded, program, s.force_tests) != 0) io::exit(1);
    }
    if (errors > 0) io::exit(2);
    // Reached only without reported errors and with no failed tests, so a failing run leaves an
    // existing policy file as it was.
    if (!s.policy_out.empty()) {
        auto w = fs::replace_file(s.policy_out, check::grant_abs(loaded->program, env::cwd()), std::nullopt);
        if (!w)
            error_exit("can't write " + s.policy_out + ": " + fs::kind_text(w.error()));
    }
    return 0;
}

// Takes the program from the first line of the file alone; anything after it is ignored.
// Unreadable text, bad JSON or a refused program ends in fail_main before any diagnostic is
// printed.
void check_dump(const std::string& path, bool stats) {
    auto text = fs::read_text(path);
    if (!text) fail_main(text.error().to_str());
    std::string first = text::split(*text, "\n")[0];
    if (text::ends_with(first, "\r")) first.pop_back();
    auto json = parse_json(first);
    if (!json) fail_main(json.error().to_str());
    auto program = ast::Program::from_json(*json);
    if (!program) fail_main(program.error().to_str());
    // A program read from JSON hasn't come through the parser, so this test has to pass before
    // analyze_dump walks it.
    if (auto problem = check::untrusted(*program)) fail_main(path + ": " + *problem);
    check::Checked checked = check::analyze_dump(*program, settings().check_gaps);
    std::vector<check::Diag> diags = checked.diags;
    // A stable sort: diagnostics at the same position keep the checker's order, and the output
    // stays the same from run to run.
    std::stable_sort(diags.begin(), diags.end(), [](const check::Diag& a, const check::Diag& b) {
        return ast::pos_key(a.pos) < ast::pos_key(b.pos);
    });
    if (stats) io::print("== " + path);
    OrderedMap<std::string, fix::Lines> lines;
    for (const auto& f : program->files) {
        if (f.base >= ast::PRELUDE_BASE) continue;
        // The sources are optional here. A file that is missing or empty just gets no entry in
        // `lines`, and its diagnostics are still printed.
        auto t = fs::read_text(f.path);
        if (t && !t->empty()) lines.set(f.path, fix::split_lines(*t));
    }
    for (const auto& d : diags) io::print(d.to_json(program->files, lines));
    if (!stats) return;
    io::print("rules " + text::join(check::COVERED_RULES(), " "));
    int64_t with_body = 0, checked_bodies = 0;
    for (size_t k = 0; k < program->fns.size(); ++k) {
        const auto& f = program->fns[k];
        if (ast::in_prelude(f.pos) || !f.body) continue;
        ++with_body;
        // Gaps are recorded by index into program->fns, hence the counting loop. With 10 bodies
        // outside the prelude, 2 of them gapped, the line reads "bodies 8 10".
        if (!std::count(checked.gapped_fns.begin(), checked.gapped_fns.end(), int64_t(k))) ++checked_bodies;
    }
    io::print("bodies " + std::to_string(checked_bodies) + " " + std::to_string(with_body));
}

}  // namespace zyl::main
