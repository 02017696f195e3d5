// `zyl fmt [--check | --stdout] PATH...`.
#include "fmt/cli.hpp"

#include "fmt/fmt.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"
#include "syntax/report.hpp"

namespace zyl::fmt {

namespace {


// `named` is true for a path given on the command line and false for a file found in a folder; it
// decides whether a file with errors may be passed over.
struct Entry {
    std::string path;
    bool named = false;
};

// Works on the text alone: `src/a.zyl` gives `src`, and `src` gives `.`, which then stays `.`
// however often it is asked.
std::string parent(const std::string& p) {
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

// Empty text prints nothing. Text that lacks its final newline is reported as an internal error
// and not printed.
void emit(const std::string& t) {
    if (t.empty()) return;
    if (t.back() != '\n') {
        io::eprint("internal: output without a final newline");
        return;
    }
    io::print(t.substr(0, t.size() - 1));
}

std::vector<std::string> collect(const std::string& dir) {
    auto walked = fs::walk(dir);
    if (!walked) {
        io::eprint("error: can't read " + walked.error().path + ": " + fs::kind_text(walked.error()));
        return {};
    }
    std::string prefix = text::ends_with(dir, "/") ? dir : dir + "/";
    std::vector<std::string> out;
    for (const auto& p : *walked) {
        if (!text::ends_with(p, ".zyl")) continue;
        // Only folders below `dir` are tested for exclusion, so `zyl fmt target/gen` still formats
        // `target/gen/a.zyl`: its relative path is just `a.zyl`.
        std::string rel = text::starts_with(p, prefix) ? p.substr(prefix.size()) : p;
        std::vector<std::string> parts = text::split(rel, "/");
        bool excluded = false;
        // The last part is the file's own name and isn't tested, so `.a.zyl` is kept while
        // `.cache/a.zyl` is left out.
        for (size_t k = 0; k + 1 < parts.size() && !excluded; ++k)
            excluded = text::starts_with(parts[k], ".") || parts[k] == "target";
        // Named as the other commands name a file.
        if (!excluded) out.push_back(path::tidy(p));
    }
    return out;
}

// A negative test has an expectation beside it or in one of the three folders above. For
// `tests/neg/a.zyl` that is `tests/neg/a.err`, then `expected.err` in `tests/neg`, `tests` and
// `.`, and the same with `rules` and `trap`.
bool is_negative_test(const std::string& path) {
    std::string stem = text::ends_with(path, ".zyl") ? path.substr(0, path.size() - 4) : path;
    for (const char* end : {".err", ".rules", ".trap"})
        if (fs::exists(stem + end)) return true;
    std::string dir = path;
    for (int level = 0; level < 3; ++level) {
        dir = parent(dir);
        for (const char* end : {"err", "rules", "trap"})
            if (fs::exists(dir + "/expected." + end)) return true;
    }
    return false;
}

static const char* const FMT_USAGE = "usage: zyl fmt [--check | --stdout] PATH...";

// Returns 0 when done, 1 when `--check` found a file to rewrite, and 2 for wrong usage or a
// failure. All arguments are read before the first file is touched, so a bad option changes
// nothing.
int command(const std::vector<std::string>& args) {
    bool check = false, to_stdout = false;
    std::vector<std::string> paths;
    for (const auto& a : args) {
        if (a == "--check") {
            check = true;
        } else if (a == "--stdout") {
            to_stdout = true;
        } else if (text::starts_with(a, "-") && a.size() > 1) {
            io::eprint(text::option_error(a, FMT_USAGE));
            return 2;
        } else {
            // A lone `-` lands here too, as an option needs more than one character.
            paths.push_back(a);
        }
    }
    if (paths.empty() || (check && to_stdout)) {
        io::eprint(FMT_USAGE);
        return 2;
    }
    std::vector<Entry> files;
    for (const auto& p : paths) {
        if (fs::list_dir(p)) {
            for (auto& f : collect(p)) files.push_back(Entry{std::move(f), false});
        } else {
            // Whatever can't be listed as a folder is taken for a file, so a mistyped path is
            // reported when it is read below.
            files.push_back(Entry{p, true});
        }
    }
    int64_t skipped = 0;
    bool failed = false, changed = false;
    for (const auto& e : files) {
        auto read = fs::read_text(e.path);
        if (!read) {
            io::eprint("error: can't read " + e.path + ": " + fs::kind_text(read.error()));
            failed = true;
            continue;
        }
        const std::string& content = *read;
        Formatted f = format(content);
        if (f.outcome == Outcome::HasErrors) {
            // A named file with errors always fails the run. A found one fails it only under
            // `--check`, and not if it is a negative test, whose errors are meant to be there.
            if (e.named || (check && !is_negative_test(e.path))) {
                io::eprint("error: " + e.path + " wasn't formatted because it has errors (" +
                           rules::code(Rule::fmt_safe) + ")");
                std::string report = syntax::report_text(e.path, content, f.diags);
                if (text::ends_with(report, "\n")) report.pop_back();
                if (!report.empty()) io::eprint(report);
                failed = true;
            } else {
                ++skipped;
            }
            continue;
        }
        if (f.outcome == Outcome::Unsafe) {
            io::eprint(e.path + ": internal error in the formatter (" + rules::code(Rule::fmt_safe) + "): " + f.why +
                       "; the file is unchanged");
            failed = true;
            continue;
        }
        if (to_stdout) {
            // Printed whether or not the layout changed, so the reader of standard output gets
            // every formatted file whole.
            emit(fs::starts_with_bom(e.path) ? std::string(fs::BOM) + f.text : f.text);
            continue;
        }
        // A file already in canonical layout is neither written nor counted as changed.
        if (f.text == content) continue;
        changed = true;
        if (check) {
            auto d = diff(e.path, content, f.text);
            if (!d) {
                io::eprint("error: can't show the difference for " + e.path + ": " + d.error());
                failed = true;
                continue;
            }
            emit(*d);
        } else {
            auto w = fs::replace_text(e.path, f.text);
            if (!w) {
                io::eprint("error: can't write " + e.path + ": " + fs::kind_text(w.error()));
                failed = true;
            }
        }
    }
    if (skipped > 0)
        io::eprint("note: skipped " + std::to_string(skipped) +
                   " negative test file(s) that have lexical or syntax errors");
    // A failure outranks a difference: `--check` with one unreadable file and one to rewrite
    // returns 2, not 1.
    if (failed) return 2;
    if (check && changed) {
        io::eprint("help: run `zyl fmt` on these files to rewrite them in canonical layout");
        return 1;
    }
    return 0;
}

}  // namespace zyl::fmt
