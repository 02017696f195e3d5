// The repair of `check --fix` and the fix command: the certain fixes of
// the shared engine first, then the first fix of every diagnostic in
// rounds over a file's text held in memory.
#include <algorithm>
#include <map>
#include <set>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "fmt/cli.hpp"
#include "fmt/fmt.hpp"
#include "fix/fix.hpp"
#include "host/json.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "compile/program_check.hpp"
#include "pkg/pkg.hpp"
#include "main/cmd_check.hpp"
#include "report/report.hpp"
#include "rules/rules.hpp"

namespace zyl::main {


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
    for (size_t k = 0; k < found.diags.size(); ++k) {
        const auto& d = found.diags[k];
        // Diagnostics of other files are reported and counted, never fixed here.
        if (!in_file(d.pos)) {
            other_errors += d.warning ? 0 : 1;
            continue;
        }
        std::vector<fix::Fix> fs;
        for (const auto& f : d.edits) fs.push_back(report::local_fix(f, base));
        // The loader's diagnostics come first.
        diags.push_back(fixrun::Diag{d.rule, ast::Pos{d.pos.line - base, d.pos.col}, d.warning,
                                     fix::settle_fixes(fs, lines), int64_t(k) < found.syntax_errors});
    }
    std::stable_sort(diags.begin(), diags.end(), [](const fixrun::Diag& a, const fixrun::Diag& b) {
        return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.col < b.pos.col;
    });
    std::string report =
        found.diags.empty() ? "" : report::report(files, found.loaded->texts, found.diags, json);
    int64_t bare = 0;
    for (const auto& d : found.diags) bare += !d.warning && d.edits.empty() ? 1 : 0;
    return Diagnosed{fixrun::Diagnosis{diags, report, other_errors}, true, found.syntax_errors, found.errors, bare};
}

// The fixes a diagnosis still offers, by rule and title: a note of one
// left out goes when the end offers it no more.
static std::set<std::string> offered_fixes(const Diagnosed& d) {
    std::set<std::string> out;
    for (const auto& x : d.diagnosis.diags)
        if (!x.fixes.empty()) out.insert(x.rule + "\n" + x.fixes[0].title);
    return out;
}

// Whether a fix left the program worse than before: it no longer loads,
// or (judged only once the loader has nothing left to say, since mending a
// broken line lets the parser reach the next) it has more errors that no
// fix mends. A fix that makes a call no longer check, or a name stand for
// something else that then fails, is left out so; one whose new errors
// come with fixes of their own (a failure passed on to the callers) is a
// step on the way. Strict, as when such steps led nowhere, any error more
// counts; so does a loader error more when the text had some.
static bool worse(const Diagnosed& after, const Diagnosed& before, bool strict) {
    if (!after.loaded) return true;
    if (strict) return after.syntax_errors != before.syntax_errors ? after.syntax_errors > before.syntax_errors
                                                                   : after.errors > before.errors;
    if (before.syntax_errors > 0) return false;
    return after.syntax_errors > 0 || after.bare_errors > before.bare_errors;
}

// Whether a round of n fixes may hold one that made things worse: each fix
// of a checker round is to mend its own error, so fewer mended errors than
// fixes (an error a fix brings, or one it lets show) has them judged one at
// a time. Strict, a round of the loader's fixes is judged so too once it
// mends no loader error.
static bool doubtful(const Diagnosed& after, const Diagnosed& before, int64_t n, bool strict) {
    if (!after.loaded) return true;
    if (strict && after.syntax_errors != before.syntax_errors) return after.syntax_errors > before.syntax_errors;
    if (!strict && before.syntax_errors > 0) return false;
    return after.syntax_errors > 0 || after.errors > before.errors - n;
}

// The rounds of one file's run, in memory; stops when a round changes
// nothing or the text no longer loads. A doubtful round is taken back and
// its fixes tried one at a time; a fix that adds errors is left out, its
// diagnostic stays with the fix offered, and a note says so.
// A program written in another language's shapes takes many rounds: one
// fix often only uncovers the next line's.
constexpr int FIX_ROUNDS = 20;

static std::vector<std::string> rounds(fixrun::Run& run, const std::string& program, bool json,
                                       const std::string& std_dir, bool strict) {
    std::vector<std::string> notes;
    // By rule, title and the text of the diagnostic's line, to the text of
    // the program it was refused in: once other fixes changed the program,
    // it is tried again (a map's empty literal settles only once the loop
    // that fills it is converted).
    std::map<std::string, size_t> refused;
    // The lines of the text a round starts from, split once a round: a key
    // per fix must not split the whole text again.
    std::vector<std::string> lines;
    auto key = [&](const fixrun::Diag& d) {
        int64_t l = d.pos.line;
        return d.rule + "\n" + d.fixes[0].title + "\n" +
               (l >= 1 && l <= int64_t(lines.size()) ? lines[size_t(l - 1)] : "");
    };
    std::set<std::string> told;  // one note per left-out fix, though later rounds try it again
    // A fix left out in one round can be applied in a later one, once its
    // line has changed: its note goes when no diagnostic at the end still
    // offers it. By note: its rule and title.
    std::vector<std::string> marks;
    auto leave_out = [&](const fixrun::Diag& d, const Diagnosed& before, const Diagnosed& after) {
        refused[key(d)] = std::hash<std::string>{}(run.text);
        std::string at = std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col);
        if (!told.insert(d.rule + "\n" + d.fixes[0].title + "\n" + at).second) return;
        marks.push_back(d.rule + "\n" + d.fixes[0].title);
        if (json) {
            notes.push_back(strict ? left_out_json(d, run.path, "errors_before", before.errors, "errors_after",
                                                   after.loaded ? std::optional<int64_t>(after.errors) : std::nullopt)
                                   : left_out_json(d, run.path, "unfixed_before", before.bare_errors, "unfixed_after",
                                                   after.loaded ? std::optional<int64_t>(after.bare_errors)
                                                                : std::nullopt));
        } else {
            std::string at = run.path + ":" + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col);
            std::string why = !after.loaded ? "the program would not load"
                              : after.syntax_errors > 0
                                  ? "the program would no longer parse"
                              : strict ? "it would leave " + std::to_string(after.errors) + " error(s) where there are " +
                                             std::to_string(before.errors)
                                       : "it would leave " + std::to_string(after.bare_errors) +
                                             " error(s) that no fix mends where there are " +
                                             std::to_string(before.bare_errors);
            notes.push_back("note: " + at + ": left out the fix `" + d.fixes[0].title + "` [" + d.rule + "]: " + why);
        }
    };
    Diagnosed current = diagnose(program, run.path, run.text, json, std_dir);
    for (int k = 0; k < FIX_ROUNDS && current.loaded; ++k) {
        lines = text::split(run.text, "\n");
        size_t text_hash = std::hash<std::string>{}(run.text);
        auto may_try = [&](const fixrun::Diag& d) {
            auto it = refused.find(key(d));
            return it == refused.end() || it->second != text_hash;
        };
        fixrun::Diagnosis picks = current.diagnosis;
        picks.diags.clear();
        for (const auto& d : current.diagnosis.diags)
            if (d.fixes.empty() || refused.empty() || may_try(d)) picks.diags.push_back(d);
        // While a syntax error has a fix, a round takes the loader's fixes
        // alone: the checker's were placed against code the parser may not
        // have read whole, and no count judges them beside it.
        if (std::any_of(picks.diags.begin(), picks.diags.end(), [](const fixrun::Diag& d) { return d.loader && !d.fixes.empty(); }))
            picks.diags.erase(std::remove_if(picks.diags.begin(), picks.diags.end(),
                                             [](const fixrun::Diag& d) { return !d.loader; }),
                              picks.diags.end());
        fixrun::Run before = run;
        if (!fixrun::step(run, picks)) break;
        Diagnosed after = diagnose(program, run.path, run.text, json, std_dir);
        if (!doubtful(after, current, run.applied - before.applied, strict)) {
            current = std::move(after);
            continue;
        }
        // A round whose fixes did not each mend an error: every fix is tried
        // alone against the text the round started from, one that leaves
        // more errors is left out, and the others are applied together.
        run = before;
        fixrun::Diagnosis good = picks;
        good.diags.clear();
        for (const auto& d : picks.diags) {
            if (d.fixes.empty() || d.rule == rules::code(Rule::expr_bind_14)) continue;
            fixrun::Run one = run;
            fixrun::Diagnosis single = picks;
            single.diags = {d};
            if (!fixrun::step(one, single)) continue;
            Diagnosed trial = diagnose(program, one.path, one.text, json, std_dir);
            if (worse(trial, current, strict))
                leave_out(d, current, trial);
            else
                good.diags.push_back(d);
        }
        if (!fixrun::step(run, good)) break;
        current = diagnose(program, run.path, run.text, json, std_dir);
    }
    std::set<std::string> offered = offered_fixes(current);
    std::vector<std::string> kept;
    for (size_t k = 0; k < notes.size(); ++k)
        if (!current.loaded || offered.count(marks[k])) kept.push_back(notes[k]);
    return kept;
}

// The rounds, kept only if they leave the program no worse than they found
// it: fixes whose new errors each came with a fix of their own can end in
// errors no fix mends. Then the rounds go again judging every fix by all
// the errors it leaves, and if even those leave more errors, none of the
// offered fixes is applied.
static std::vector<std::string> guarded_rounds(fixrun::Run& run, const std::string& program, bool json,
                                               const std::string& std_dir) {
    const fixrun::Run start = run;
    Diagnosed first = diagnose(program, run.path, run.text, json, std_dir);
    std::vector<std::string> notes = rounds(run, program, json, std_dir, false);
    auto worse_end = [&]() {
        if (run.text == start.text) return false;
        return worse(diagnose(program, run.path, run.text, json, std_dir), first, true);
    };
    if (first.loaded && worse_end()) {
        run = start;
        notes = rounds(run, program, json, std_dir, true);
        if (worse_end()) {
            run = start;
            if (json) {
                Json inner = Json::obj();
                inner.add("path", Json::str(run.path));
                inner.add("offered", Json::boolean(true));
                Json j = Json::obj();
                j.add("api", Json::num(1));
                j.add("left_out", inner);
                notes.push_back(j.to_text());
            } else {
                notes.push_back("note: " + run.path + ": left out the offered fixes: together they leave more errors");
            }
        }
    }
    fixrun::reformat(run);
    return notes;
}

// What another language's `/` and `%` of two whole numbers do where they
// differ from here: Python's and JavaScript's `/` gives a float, Ruby's
// rounds down; Python's and Ruby's `%` takes the divisor's sign.
struct DivisionHabits {
    std::string lang;
    std::string division;   // the note at an `int / int`, empty for none
    std::string remainder;  // the note at an `int % int`, empty for none
};

// The habits of the language a file was written in before its fix (a
// Python `def f(x):`, a JavaScript `function` or `console.log`, a Ruby
// `def f(x)` closed by `end`); none for any other.
static std::optional<DivisionHabits> division_habits(const std::string& before) {
    bool ruby_def = false, ruby_end = false;
    std::string lang;
    for (const auto& line : text::split(before, "\n")) {
        std::string l = text::trim(line);
        if (text::starts_with(l, "def ") && text::ends_with(l, ":")) lang = "Python";
        else if (text::starts_with(l, "function ") || l.find("console.log(") != std::string::npos) lang = "JavaScript";
        ruby_def = ruby_def || (text::starts_with(l, "def ") && !text::ends_with(l, ":"));
        ruby_end = ruby_end || l == "end";
        if (!lang.empty()) break;
    }
    if (lang.empty() && ruby_def && ruby_end) lang = "Ruby";
    if (lang.empty()) return std::nullopt;
    std::string to_float = "`int / int` drops the remainder (`7 / 2` is 3) where " + lang +
                           "'s `/` gives a float: divide `a.to_float() / b.to_float()` for the float quotient";
    std::string sign = "`a % b` takes the sign of `a` (`-1 % 5` is -1) where " + lang +
                       "'s takes the sign of `b` (4): write `((a % b) + b) % b` where `a` may be negative";
    if (lang == "Python") return DivisionHabits{lang, to_float, sign};
    if (lang == "JavaScript") return DivisionHabits{lang, to_float, ""};
    return DivisionHabits{lang,
                          "`int / int` rounds toward zero (`-7 / 2` is -3) where Ruby's rounds down (-4): the two "
                          "differ where one operand is negative",
                          sign};
}

// A note at each `int / int` and `int % int` of a file its fix rewrote from
// a language whose operators differ there. Only a note: the operands may
// never be negative, or be meant as whole numbers.
static std::vector<std::string> division_notes(const fixrun::Run& run, const std::string& before,
                                               const std::string& program, bool json, const std::string& std_dir) {
    auto habits = division_habits(before);
    if (!habits || run.text == before) return {};
    load::TextMap texts;
    texts.set(run.path, run.text);
    auto loaded = load::load_texts(program, std_dir, texts);
    if (!loaded || !loaded->diags.empty()) return {};
    int64_t base = -1;
    for (const auto& f : loaded->program.files)
        if (f.path == run.path) base = f.base;
    if (base < 0) return {};
    auto checked = check::analyze(loaded->program, false, false).checked;
    std::vector<std::pair<ast::Pos, const std::string*>> places;
    if (!habits->division.empty())
        for (ast::Pos p : checked.int_divisions) places.emplace_back(p, &habits->division);
    if (!habits->remainder.empty())
        for (ast::Pos p : checked.int_remainders) places.emplace_back(p, &habits->remainder);
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.line, a.first.col) < std::pair(b.first.line, b.first.col);
    });
    std::vector<std::string> notes;
    for (const auto& [p, why] : places) {
        if (p.line <= base || p.line > base + ast::FILE_LINES) continue;
        ast::Pos at{p.line - base, p.col};
        if (json) {
            Json inner = Json::obj();
            inner.add("path", Json::str(run.path));
            inner.add("line", Json::num(double(at.line)));
            inner.add("col", Json::num(double(at.col)));
            inner.add("text", Json::str(*why));
            Json j = Json::obj();
            j.add("api", Json::num(1));
            j.add("note", inner);
            notes.push_back(j.to_text());
        } else {
            notes.push_back("note: " + ast::place_text(run.path, at) + ": " + *why);
        }
    }
    return notes;
}

static void print_notes(const Certain& c) {
    for (const auto& note : c.left_out) io::eprint(note);
}

Repaired repair(const std::string& given, const std::string& std_dir) {
    std::vector<std::string> files{given};
    if (!text::ends_with(given, ".zyl") && fs::is_dir(given)) files = load::source_files(given);
    // A module's file is mended as part of the program that uses it.
    std::string path = given;
    std::optional<ModuleHome> home = module_home(given, std_dir, {}, true);
    if (home) {
        path = home->program;
        files = {home->file};
    }
    Repaired out;
    // The texts as they were, before the certain fixes: what language they
    // were written in.
    std::map<std::string, std::string> read;
    for (const auto& file : files)
        if (auto t = fs::read_text(file)) read[file] = *t;
    // The certain fixes first, through the engine the check command uses.
    Found first = find_diags(path, std_dir, {}, {});
    if (first.loaded && has_sure_fix(first.diags)) {
        CertainOptions opts;
        if (home) opts.only_files = files;
        Certain c = certain_fixes(path, std_dir, {}, std::move(first), opts);
        print_notes(c);
        for (auto& [file, run] : c.runs) {
            fixrun::reformat(run);
            auto w = fs::replace_text(run.path, run.text);
            if (!w) {
                io::eprint("error: can't write " + run.path + ": " + fs::kind_text(w.error()));
                return Repaired{{}, 2};
            }
            out.rules.insert(out.rules.end(), run.rules.begin(), run.rules.end());
        }
    }
    for (const auto& file : files) {
        fixrun::Run run = fixrun::begin({file}, fix_tools());
        if (run.code >= 0) return Repaired{{}, run.code};
        for (const auto& note : guarded_rounds(run, path, false, std_dir)) io::eprint(note);
        for (const auto& note : division_notes(run, read[file], path, false, std_dir)) io::eprint(note);
        if (run.rules.empty()) continue;
        auto w = fs::replace_text(file, run.text);
        if (!w) {
            io::eprint("error: can't write " + file + ": " + fs::kind_text(w.error()));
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
    // A module's file is fixed as part of the program that uses it, under
    // the path that program's loader gives it.
    std::string program = run.path;
    if (auto home = module_home(run.path, std_dir, {}, true)) {
        program = home->program;
        run.path = home->file;
    }
    // The certain fixes first, as `zyl check` takes them: this file's go
    // into the run, the other files' are written (a dry run fixes only this
    // file, and only in memory).
    Found first = find_diags(program, std_dir, {}, {});
    Certain c;
    if (first.loaded && has_sure_fix(first.diags)) {
        CertainOptions opts;
        opts.root = &run;
        opts.only_root = dry;
        opts.json = json;
        c = certain_fixes(program, std_dir, {}, std::move(first), opts);
        if (!dry) write_certain(c, "");
    }
    std::vector<std::string> notes = guarded_rounds(run, program, json, std_dir);
    for (auto& note : division_notes(run, run.before, program, json, std_dir)) notes.push_back(std::move(note));
    Diagnosed last = diagnose(program, run.path, run.text, json, std_dir);
    // A certain fix taken back can be applied by a later round, once its
    // line changed: its note goes when the end offers it no more.
    std::set<std::string> offered = offered_fixes(last);
    for (size_t k = 0; k < c.left_out.size(); ++k)
        if (!last.loaded || k >= c.left_out_marks.size() || offered.count(c.left_out_marks[k])) io::eprint(c.left_out[k]);
    for (const auto& note : notes) io::eprint(note);
    if (!last.loaded) {
        // Nothing was checked, so nothing may be reported as fixed.
        fixrun::emit(last.diagnosis.report, true);
        return 2;
    }
    return int(fixrun::finish(run, last.diagnosis));
}

}  // namespace zyl::main
