// `zyl try FILE --set A.edit [--set B.edit] [--apply]`: each set of edits
// (in `zyl edit`'s form) applied to a scratch copy of the program, which is
// then checked and its tests run; a line per set says how it went. With
// `--apply` the first set that applies, checks clean and passes its tests
// is applied to the program itself.
#include "main/cmd_try.hpp"

#include "compile/private_dirs.hpp"
#include "edit/edit.hpp"
#include "host/json.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/cmd_check.hpp"
#include "main/driver.hpp"
#include "main/test_kit.hpp"
#include "rules/rules.hpp"

namespace zyl::main {

namespace {

// How long each step of a set may take.
constexpr int64_t STEP_LIMIT_MS = 300000;

struct Verdict {
    bool applied = false, clean = false, passed = false;
    std::string line;  // what the set's line says after its name
};

std::string first_line(const std::string& s) {
    auto ls = text::lines(s);
    for (const auto& l : ls)
        if (!text::trim(l).empty()) return text::trim(l);
    return "";
}

proc::Output step(const std::vector<std::string>& args, const std::string& cwd,
                  const std::optional<std::string>& input = std::nullopt) {
    proc::Options o;
    o.cwd = cwd;
    o.input = input;
    o.timeout_ms = STEP_LIMIT_MS;
    auto r = proc::run("/proc/self/exe", args, o);
    if (!r) return proc::Output{2, "", "can't run zyl " + args[0] + ": " + r.error().to_str()};
    return *r;
}

// The summary line of a JSON-lines output: the one object that says
// "summary".
std::optional<Json> summary_of(const std::string& out) {
    for (const auto& j : parse_json_lines(out))
        if (j.tag == Json::Obj && j.bool_of("summary").value_or(false)) return j;
    return std::nullopt;
}

// The first error of a JSON check report, as " (first: FILE:LINE:COL:
// MESSAGE [RULE])", so that a set whose check fails says why.
std::string first_error(const std::string& err) {
    for (const auto& j : parse_json_lines(err)) {
        if (j.tag != Json::Obj || j.str_of("severity").value_or("") != "error") continue;
        std::string at = j.str_of("file").value_or("");
        if (auto l = j.int_of("line")) at += ":" + std::to_string(*l) + ":" + std::to_string(j.int_of("col").value_or(1));
        return " (first: " + (at.empty() ? "" : at + ": ") + j.str_of("message").value_or("") + " [" +
               j.str_of("rule").value_or("") + "])";
    }
    return "";
}

Verdict try_set(const std::string& root, const std::string& target, const std::vector<std::string>& files,
                const std::string& edits) {
    Verdict v;
    auto dir = compile::make_private_temp_dir("zyl-try.");
    if (!dir) {
        v.line = "can't make a scratch copy: " + dir.error().to_str();
        return v;
    }
    std::string prefix = root == "." ? "" : root + "/";
    for (const auto& f : files) {
        std::string rel = text::starts_with(f, prefix) ? f.substr(prefix.size()) : f;
        std::string to = path::join(*dir, rel);
        auto text = fs::read_text(f);
        if (!text || !compile::make_private_dirs(path::dir(to)) || !fs::write_text(to, *text)) {
            v.line = "can't copy " + f;
            compile::remove_private_dir(*dir);
            return v;
        }
    }
    auto e = step({"edit", target}, *dir, edits);
    if (e.status != 0) {
        std::string why = first_line(e.err);
        v.line = "the edits don't apply: " + (why.empty() ? first_line(e.out) : why);
    } else {
        v.applied = true;
        auto c = step({"check", "--json", "--no-tests", target}, *dir);
        auto cs = summary_of(c.out);
        int64_t errors = cs ? cs->int_of("errors").value_or(0) : 1;
        int64_t warnings = cs ? cs->int_of("warnings").value_or(0) : 0;
        v.clean = cs && errors == 0;
        v.line = "applied; check: " + edit::counted(errors, "error") + ", " + edit::counted(warnings, "warning");
        if (cs && errors > 0) v.line += first_error(c.err);
        if (!cs) v.line = "applied; check failed: " + first_line(c.err + c.out);
        if (v.clean) {
            auto t = step({"test", "--json", target}, *dir);
            auto ts = summary_of(t.out);
            int64_t run = ts ? ts->int_of("run").value_or(0) : 0;
            int64_t fail = ts ? ts->int_of("fail").value_or(0) : 0;
            v.passed = ts && fail == 0 && t.status != 2;
            v.line += ts ? "; tests: " + std::to_string(run) + " run, " + std::to_string(fail) + " failed"
                         : "; tests didn't run: " + first_line(t.err + t.out);
        }
    }
    compile::remove_private_dir(*dir);
    return v;
}

// Whether the file is a program of its own: no program above or beside it
// takes it in, and its tests are its own, not its folder's.
bool alone(const std::string& file, const std::string& std_dir) {
    return !module_home(file, std_dir, {}, true) && program_of(file) == file;
}

// Of the folder's files, what a program of one file may reach: the file and
// the modules, which are folders (an edit may come to use one that the
// program doesn't use yet). The other files beside it are other programs.
std::vector<std::string> own_files(const std::string& file, const std::string& root,
                                   const std::vector<std::string>& files) {
    std::string prefix = root == "." ? "" : root + "/";
    std::string own = path::tidy(file);
    std::vector<std::string> out;
    for (const auto& f : files) {
        std::string rel = text::starts_with(f, prefix) ? f.substr(prefix.size()) : f;
        if (f == own || rel.find('/') != std::string::npos) out.push_back(f);
    }
    return out;
}

}  // namespace

int try_command(const std::vector<std::string>& args, const std::string& std_dir) {
    auto usage = [] {
        io::eprint("usage: zyl try FILE --set A.edit [--set B.edit] [--apply] (" + rules::code(Rule::try_in_1) + ")");
        return 2;
    };
    std::string file;
    std::vector<std::string> sets;
    bool apply = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--set") {
            if (i + 1 >= args.size()) return usage();
            sets.push_back(args[++i]);
        } else if (a == "--apply") {
            apply = true;
        } else if (text::starts_with(a, "-")) {
            io::eprint("error: unknown option `" + a + "`");
            return usage();
        } else if (file.empty()) {
            file = a;
        } else {
            return usage();
        }
    }
    if (file.empty() || sets.empty()) return usage();
    std::vector<std::string> texts;
    for (const auto& s : sets) {
        auto t = fs::read_text(s);
        if (!t) {
            io::eprint("error: can't read " + s + ": " + t.error().to_str());
            return 2;
        }
        texts.push_back(*t);
    }
    // The copy holds the program's folder: its modules, and its package files.
    bool dir_program = fs::is_dir(file);
    std::string root = dir_program ? file : path::dir(file);
    if (root.empty()) root = ".";
    std::vector<std::string> files = edit::files_of(root);
    if (!dir_program && alone(file, std_dir)) files = own_files(file, root, files);
    for (const char* extra : {"zyl.pkg", "zyl.lock"})
        if (fs::exists(path::join(root, extra))) files.push_back(path::join(root, extra));
    std::string target = dir_program ? "." : path::base(file);
    int chosen = -1;
    for (size_t k = 0; k < sets.size(); ++k) {
        Verdict v = try_set(root, target, files, texts[k]);
        bool good = v.applied && v.clean && v.passed;
        io::print("try " + sets[k] + ": " + v.line + (good ? " (good)" : ""));
        if (good && chosen < 0) chosen = int(k);
    }
    if (chosen < 0) {
        io::print("try: no set applies, checks clean and passes its tests");
        return 1;
    }
    if (!apply) return 0;
    std::string edits = texts[size_t(chosen)];
    int st = edit::command({file}, std_dir, settings().check_gaps, &edits);
    if (st == 0) io::print("try: applied " + sets[size_t(chosen)] + " to " + file);
    return st;
}

}  // namespace zyl::main
