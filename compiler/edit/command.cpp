// `zyl edit PATH [options] < EDITS`: read the edits, apply them in memory,
// format the changed files, load and check the result, then write.
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "api/ask.hpp"
#include "edit/edit.hpp"
#include "fmt/cli.hpp"
#include "fmt/fmt.hpp"
#include "host/json.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "report/diag.hpp"
#include "report/report.hpp"
#include "rules/rules.hpp"

namespace zyl::edit {

namespace {

// Whether `after` holds a top-level line (a declaration's head: not a
// comment, not a `use` line) that `before` lacks.
bool gains_declaration(const std::string& before, const std::string& after) {
    auto heads = [](const std::string& t) {
        std::vector<std::string> out;
        for (const std::string& l : text::split(t, "\n"))
            if (!l.empty() && l[0] != ' ' && l[0] != '\t' && l[0] != '#' && !text::starts_with(l, "use "))
                out.push_back(l);
        // Sorted because the lookup below is a binary search.
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::string> had = heads(before);
    // Whole lines are compared, so a changed signature counts as a gain in one direction and, with
    // the texts swapped, in the other too.
    for (const std::string& l : heads(after))
        if (!std::binary_search(had.begin(), had.end(), l)) return true;
    return false;
}

}  // namespace

// Each item is one printed line. Where a literal is followed by another without a comma, the
// compiler joins the two into a single item.
const std::vector<std::string> USAGE{
    "usage: zyl edit PATH [--dry-run] [--diff] [--if-clean] [--test] [--json] < EDITS",
    "EDITS are hunks: an id line, then lines starting with `-` (remove), `+` (add) or a space (keep):",
    "average                                 one `-` and one `+` line: a whole line, or else a unique part of one",
    "-total / xs.len()                       `+` lines are indented like the line they replace",
    "+if xs.len() == 0 { 0 } else { total / xs.len() }",
    "rename OLD NEW                          the declaration and every reference",
    "or a JSON list; each item has an \"op\":",
    "{\"op\":\"replace_body\",\"id\":\"fn:f\",\"body\":\"x + 1\"}       the lines after the signature (contracts stay)",
    "{\"op\":\"replace\",\"id\":\"type:P\",\"text\":\"struct P\\n    x int\"} the whole declaration, doc comment included",
    "{\"op\":\"insert\",\"text\":\"fn g() int\\n    1\",\"after\":\"fn:f\"}  or \"before\":ID; neither: the end of the file",
    "{\"op\":\"delete\",\"id\":\"fn:old\"}",
    "{\"op\":\"rename\",\"id\":\"fn:f\",\"to\":\"g\"}                  the declaration and every reference",
    "{\"op\":\"import\",\"module\":\"std.fs\"}                    adds `use std.fs` if missing",
    "{\"op\":\"change_sig\",\"id\":\"fn:f\",\"params\":[\"b\",\"a\",\"n int\"],\"args\":{\"n\":\"0\"}}  reorder, retype, drop or "
    "add parameters; every call follows",
    "{\"op\":\"extract\",\"id\":\"fn:f\",\"from\":LINE,\"to\":LINE,\"name\":\"g\"}   body lines into a new fn g, called in their "
    "place",
    "{\"op\":\"move\",\"id\":\"fn:f\",\"to\":\"geo\"}                  to module geo; qualifiers and `use` lines follow",
    "{\"op\":\"span\",\"line\":L,\"col\":C,\"end_line\":L,\"end_col\":C,\"expect\":OLD,\"text\":NEW}  a check --json edit; fails "
    "if the span no longer holds OLD",
    "In a package, ids may carry the module (fn:geo.origin) and \"file\" picks the file for insert and import.",
    "A bare name (average, P.m) stands for the one declaration with that name. --test runs `zyl test PATH` after a "
    "clean edit. --impact adds the tests and effects the edit touches.",
};

// Only 1 takes the singular: "0 errors", "1 error", "2 errors".
std::string counted(int64_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Being listable is the test, so a path that can't be listed is handled as a single file.
static bool is_directory(const std::string& path) { return bool(fs::list_dir(path)); }

// A single file is returned as given, without looking whether it exists; the read in command
// reports that. A walk that fails gives an empty list.
std::vector<std::string> files_of(const std::string& path) {
    if (!is_directory(path)) return {path};
    auto walked = fs::walk(path);
    if (!walked) return {};
    std::string prefix = text::ends_with(path, "/") ? path : path + "/";
    std::vector<std::string> out;
    for (auto& p : *walked) {
        if (!text::ends_with(p, ".zyl")) continue;
        // Only the part below the given path is tested, so a project that itself lies under a
        // dotted directory keeps its files.
        std::string rel = text::starts_with(p, prefix) ? p.substr(prefix.size()) : p;
        auto parts = text::split(rel, "/");
        bool keep = true;
        // The loop stops before the last part, so the rule covers directories only: ".x/a.zyl" is
        // skipped while ".a.zyl" is kept.
        for (size_t k = 0; k + 1 < parts.size(); ++k)
            if (text::starts_with(parts[k], ".") || parts[k] == "target") keep = false;
        // Named as the loader names them.
        if (keep) out.push_back(path::tidy(p));
    }
    return out;
}

// Picks main.zyl, else the first listed file lying directly in the directory, else the directory
// itself.
std::string test_target(const std::string& dir) {
    std::string d = text::ends_with(dir, "/") ? dir : dir + "/";
    if (fs::exists(d + "main.zyl")) return d + "main.zyl";
    for (auto& p : files_of(dir))
        if (text::starts_with(p, d) && p.substr(d.size()).find('/') == std::string::npos) return p;
    return dir;
}

static int usage() {
    io::eprint(text::join(USAGE, "\n"));
    return 2;
}

// Returns 2 so that a caller can report and leave in one statement.
static int stop(const std::string& msg) {
    io::eprint(msg);
    return 2;
}

static std::string read_stdin() {
    std::string raw;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) break;
        raw.append(buf, size_t(n));
    }
    // Input that isn't valid UTF-8 is decoded and encoded again before the parsers see it.
    return text::valid_utf8(raw) ? raw : text::from_chars(text::chars(raw));
}

// Takes off one newline at most: "a\n\n" becomes "a\n".
static std::string drop_last(std::string s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

struct Reviewed {
    load::Loaded loaded;
    check::Analysis analysis;
    std::vector<report::Diag> kept;
    bool syntax = false;
};

// The program loaded from the texts given (or the disk) and checked, with
// the diagnostics that count.
static Result<Reviewed, std::string> review(const std::string& path, const std::string& std_dir,
                                            const load::TextMap& over, bool is_dir, bool show_gaps) {
    auto loaded = load::load_texts(path, std_dir, over);
    if (!loaded) return Err(loaded.error().message);
    Reviewed r{std::move(*loaded), {}, {}, false};
    for (const auto& d : r.loaded.diags) r.kept.push_back(report::from_syntax_diag(d));
    // Set from the syntax diagnostics alone, so it has to be read before the checker's are added
    // to the same list.
    r.syntax = !r.kept.empty();
    r.analysis = check::analyze(r.loaded.program, true, show_gaps);
    // The analysis is filled in either way, but after a syntax diagnostic the checker's own
    // diagnostics aren't counted.
    if (!r.syntax)
        for (const auto& d : r.analysis.checked.diags) r.kept.push_back(report::from_check_diag(d));
    // This one rule is dropped when a single file is edited; for a directory it counts like the
    // others.
    if (!is_dir) {
        std::vector<report::Diag> left;
        for (auto& d : r.kept)
            if (d.rule != rules::code(Rule::mod_main_1)) left.push_back(std::move(d));
        r.kept = std::move(left);
    }
    return r;
}

// Works in memory until the result has been checked, and only then writes. Edits come from the
// pointer when there is one, else from standard input. Returns 0 for a clean result, 2 for a
// refusal or for a program that still has errors, and the tests' own status when --test ran them.
int command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps, const std::string* edits) {
    const auto zyl_exe = env::get("ZYL");
    bool dry = false, diff = false, if_clean = false, test = false, impact_on = false, json = false;
    std::vector<std::string> paths;
    for (auto& a : args) {
        if (a == "--dry-run") dry = true;
        else if (a == "--diff") diff = true;
        else if (a == "--if-clean") if_clean = true;
        else if (a == "--test") test = true;
        else if (a == "--impact") impact_on = true;
        else if (a == "--json") json = true;
        else if (text::starts_with(a, "--")) {
            io::eprint("error: unknown option `" + a + "`");
            return usage();
        } else paths.push_back(a);
    }
    if (paths.size() != 1) return usage();
    // A directory typed with a trailing "/" is the same directory; its files
    // and the "file" members are named from the bare form.
    std::string path = paths[0];
    while (path.size() > 1 && path.back() == '/') path.pop_back();

    std::string input = edits ? *edits : read_stdin();
    std::string lead = text::trim_start(input);
    char first = lead.empty() ? ' ' : lead[0];
    std::vector<J> ops;
    // The first character that isn't space picks the format. Anything that starts like a JSON
    // value is parsed as JSON, so an input of 42 parses and is then refused for not being a list.
    // Empty input goes to the compact parser.
    if (first == '{' || first == '[' || first == '"' || first == '-' || (first >= '0' && first <= '9')) {
        auto parsed = parse_json(input);
        if (!parsed.err.empty()) return stop("error: the edits aren't JSON: " + parsed.err + " (edit.in.1)");
        if (parsed.value.kind == J::Kind::Arr) ops = parsed.value.items;
        else if (parsed.value.kind == J::Kind::Obj) ops.push_back(parsed.value);
        else return stop("error: the edits are a JSON list of objects (edit.in.1)");
    } else {
        auto compact = parse_compact(input);
        if (!compact.err.empty()) return stop("error: " + compact.err);
        ops = std::move(compact.ops);
    }

    Work work;
    work.root = path;
    work.is_dir = is_directory(path);
    work.std = std_dir;
    work.show_gaps = show_gaps;
    // paths and texts run in parallel, and the copy made below shares their indexes. Later steps
    // compare texts[i] with original[i], so the edits must leave existing entries in their places.
    for (auto& p : files_of(path)) {
        auto t = fs::read_text(p);
        if (!t) return stop("error: can't read " + p + ": " + fs::kind_text(t.error()));
        work.paths.push_back(p);
        work.texts.push_back(*t);
    }
    const auto original = work.texts;

    // Edits apply in order, each to the texts the earlier ones left. The first that fails ends the
    // command while everything is still in memory.
    for (size_t k = 0; k < ops.size(); ++k) {
        apply(work, ops[k]);
        if (!work.err.empty())
            return stop("error: edit " + std::to_string(k + 1) + " of " + std::to_string(ops.size()) + ": " + work.err +
                        "; nothing was written");
    }

    std::vector<size_t> changed;
    for (size_t i = 0; i < work.texts.size(); ++i) {
        // Files the edits didn't touch are skipped before formatting, so they keep their bytes
        // even if they aren't in the formatter's style.
        if (work.texts[i] == original[i]) continue;
        if (!text::ends_with(work.texts[i], "\n")) work.texts[i] += "\n";
        auto f = fmt::format(work.texts[i]);
        // Text the formatter doesn't accept stays as edited and goes on to the check below.
        if (f.outcome == fmt::Outcome::Ok) work.texts[i] = f.text;
        // Compared again because formatting can bring a text back to what it was, and then there
        // is nothing to write.
        if (work.texts[i] != original[i]) changed.push_back(i);
    }

    load::TextMap over;
    // All the files go in, not just the changed ones, so the check sees the same texts the edits
    // worked on.
    for (size_t i = 0; i < work.paths.size(); ++i) over.set(work.paths[i], work.texts[i]);
    auto after = review(path, std_dir, over, work.is_dir, show_gaps);
    if (!after) return stop("error: " + after.error());
    int64_t errors = 0, warnings = 0;
    for (auto& d : after->kept) (d.warning ? warnings : errors) += 1;
    std::string report;
    if (!after->kept.empty()) report = report::report(after->loaded.program.files, after->loaded.texts, after->kept, json);

    // The program on disk, loaded only when it is needed: for the impact,
    // or to tell whether the edit made the program worse.
    std::optional<Reviewed> before;
    // Loads at most once and returns the error text, or nothing on success. The empty map makes
    // the loader read the disk, so both uses have to come before the first write.
    auto load_before = [&]() -> std::optional<std::string> {
        if (before) return std::nullopt;
        auto b = review(path, std_dir, {}, work.is_dir, show_gaps);
        if (!b) return b.error();
        before = std::move(*b);
        return std::nullopt;
    };
    std::string impact;
    // Errors from the checker still allow an impact, marked partial below; errors next to a syntax
    // diagnostic don't.
    if (impact_on && (errors == 0 || !after->syntax)) {
        if (auto e = load_before()) return stop("error: " + *e);
        auto im = api::impact_between(before->loaded, before->analysis, after->loaded, after->analysis);
        im.partial = errors > 0;
        impact = json ? ",\"impact\":" + api::impact_json(im) : api::impact_text(im);
    }
    // An edit never leaves the program with more errors than it had.
    int64_t errors_before = 0;
    bool worse = false;
    // A dry run, or --if-clean with errors, won't write anyway, so the program on disk isn't
    // loaded for the comparison.
    if (errors > 0 && !changed.empty() && !dry && !if_clean) {
        if (auto e = load_before()) return stop("error: " + *e);
        for (auto& d : before->kept) errors_before += d.warning ? 0 : 1;
        // Only the counts are compared. From 3 errors to 3 the edit is written; from 3 to 4 it is
        // held back.
        worse = errors > errors_before;
    }

    bool written = !dry && !(if_clean && errors > 0) && !worse;
    std::string write_err;
    // The files that gain a declaration go first and the ones that lose one
    // last, so that a kill between two writes leaves a moved declaration in
    // both files, never in neither. A file's size doesn't tell: the one a
    // small function leaves gains a `use` line and a qualifier at each call.
    std::vector<size_t> order = changed;
    // Gains are tested first, so a file that both gains and loses a declaration ranks with the
    // gaining ones. When a function moves from a to geo, geo ranks 0 and a ranks 2.
    auto rank = [&](size_t i) {
        if (gains_declaration(original[i], work.texts[i])) return 0;
        return gains_declaration(work.texts[i], original[i]) ? 2 : 1;
    };
    // The stable sort keeps files of equal rank in their listed order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });
    if (written)
        for (size_t k = 0; k < order.size() && write_err.empty(); ++k) {
            size_t i = order[k];
            auto w = fs::replace_text(work.paths[i], work.texts[i]);
            // The number counts writes from 1, in write order and not in the order the files were
            // listed.
            fs::kill_point("edit.wrote." + std::to_string(k + 1));
            if (w) continue;
            write_err = "error: can't write " + work.paths[i] + ": " + fs::kind_text(w.error());
            // All or nothing: the files written before this one get their old text back.
            for (size_t b = 0; b < k; ++b) {
                size_t j = order[b];
                if (!fs::replace_text(work.paths[j], original[j]))
                    write_err += "; and can't restore " + work.paths[j];
            }
        }
    if (!write_err.empty()) {
        // Clearing this gives the summary the right status and keeps --test from running.
        written = false;
        io::eprint(write_err + "; nothing was written");
    }
    // A dry run shows the diff without being asked. An edit that was held back can show one too,
    // since the changed texts are still in memory.
    if (diff || dry) {
        std::string all;
        for (auto i : changed) {
            auto d = fmt::diff(work.paths[i], original[i], work.texts[i]);
            if (!d) continue;
            std::string t = *d;
            auto at = t.find(" (formatted)\n");
            // 13 is the length of " (formatted)\n", counting the leading space and the newline.
            // Only the first match is replaced.
            if (at != std::string::npos) t.replace(at, 13, " (edited)\n");
            all += t;
        }
        if (!all.empty()) io::print(all.substr(0, all.size() - 1));
    }
    // Diagnostics go to standard error and the summary to standard output, so the JSON summary
    // isn't mixed with them.
    if (!report.empty()) io::eprint(drop_last(report));
    if (json) {
        std::string s = "{\"summary\":true,\"edits\":" + std::to_string(ops.size()) +
                        ",\"written\":" + (written ? "true" : "false") + ",\"files\":[";
        // Lists the files whose text changed, even when nothing was written; "written" tells the
        // two cases apart.
        for (size_t k = 0; k < changed.size(); ++k) s += (k ? "," : "") + json_quote(work.paths[changed[k]]);
        // The impact text is either empty or starts with its own comma, so it can be appended as
        // it is.
        s += "],\"errors\":" + std::to_string(errors) + ",\"warnings\":" + std::to_string(warnings) + impact + "}";
        io::print(s);
    } else {
        // The order matters, since each case assumes the earlier ones were ruled out. What is left
        // at the end can only be --if-clean with errors.
        std::string status = written ? "edited"
                             : dry   ? "would edit"
                             : worse ? "undone (" + counted(errors_before, "error") + " before)"
                             : !write_err.empty() ? "not written"
                                                  : "not written (--if-clean)";
        std::string line = status + " " + counted(int64_t(changed.size()), "file") + "; " + counted(errors, "error");
        if (warnings > 0) line += ", " + counted(warnings, "warning");
        io::print(line);
        if (!impact.empty()) io::print(drop_last(impact));
    }
    if (worse)
        io::eprint("error: the edit leaves the program with " + counted(errors, "error") + " where it had " +
                   std::to_string(errors_before) + "; nothing was written");
    // Remaining errors give 2 even when the edit was written: going from 3 errors to 2 is saved
    // and still returns 2. The tests below therefore run only on a program without errors.
    if (errors > 0 || !write_err.empty()) return 2;
    if (test && written) {
        // The tests run in a separate process started from the path in ZYL. By now the files are
        // on disk, so the messages from here on say that the edit stands.
        if (!zyl_exe) return stop("error: can't run the tests: ZYL names no `zyl` to run; the edit is written");
        std::vector<std::string> targs{"test", work.is_dir ? test_target(path) : path};
        if (json) targs.push_back("--json");
        auto r = proc::run(*zyl_exe, targs);
        if (!r) return stop("error: can't run the tests: " + r.error().to_str() + "; the edit is written");
        if (!r->out.empty()) io::print(drop_last(r->out));
        if (!r->err.empty()) io::eprint(drop_last(r->err));
        // A failing run says nothing of the edit, which stands written.
        if (r->status != 0)
            io::eprint("note: the edit is written; the tests ended with status " + std::to_string(r->status));
        return r->status;
    }
    return 0;
}

}  // namespace zyl::edit
