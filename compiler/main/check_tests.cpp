/*
 * Decides which tests of a checked program need to run again, has them run, and builds the
 * executable of a single test. run_check_tests gives each case a key hashed from the runner's
 * stamp, the case's name and the text of the blocks it reaches, hands the cases with unknown keys
 * to a child `zyl test --json`, and writes the passing keys back. For one test, as_main composes
 * an entry around fixture calls, with_entry puts it into the program's texts in memory, and
 * build_test_exe compiles those texts or finds the result already built. What one run leaves for
 * the next lies in the cache directory.
 */
#include "main/check_tests.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "ast/lines.hpp"
#include "compile/build_cache.hpp"
#include "compile/compile.hpp"
#include "compile/lower_file.hpp"
#include "compile/private_dirs.hpp"
#include "compile/runtime_sources.hpp"
#include "compile/target.hpp"
#include "compile/toolchain_dirs.hpp"
#include "check/checker.hpp"
#include "checktests/checktests.hpp"
#include "doc/doctest.hpp"
#include "host/json.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/driver.hpp"
#include "main/stop.hpp"
#include "mir/lower/core/lower.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::main {

namespace {

// Bounds the old keys carried over into a rewritten key file. The keys of the current cases are
// written first and are not cut by it.
constexpr size_t KEEP_KEYS = 4096;
// Compared with the newlines counted over the program's own files; exactly this many still runs,
// one more does not.
constexpr int64_t LINE_LIMIT = 10000;
// The name the program's own `main` takes while a test stands in for it.
const char* const HELD_MAIN = "zyl_check_held_main";

using Texts = std::vector<std::string>;

// One test's result as the runner reports it.
struct Outcome {
    // Copied from the report as it stands; the tally counts whatever is neither "pass" nor "fail"
    // as skipped.
    std::string status;  // "pass", "fail" or "skip"
    std::string message;
    std::string file;  // where the failure is, when the trap head names it
    // 0 means the report gave no line, and then no place is printed at all.
    int64_t line = 0;
    // 0 when not reported; it is shown as column 1.
    int64_t col = 0;
    std::string input;
};

// Replaces the code points [col - 1, col - 1 + len) of one line.
void splice(std::string& line, int64_t col, int64_t len, const std::string& with) {
    // Columns count code points from 1 while the string is indexed in bytes, so both ends are
    // converted first. With col 4 and len 4, `fn main()` loses the code points at indexes 3 to 6,
    // which are `main`.
    size_t from = text::byte_offset(line, col - 1);
    size_t to = text::byte_offset(line, col - 1 + len);
    // A range that does not fit the line leaves the line unchanged.
    if (from > line.size() || to > line.size() || from > to) return;
    line = line.substr(0, from) + with + line.substr(to);
}

// How the entry names what a module holds: by the name the calling file
// gives the module, or by the module itself.
std::string call_prefix(const std::string& module, const std::string& call) {
    // Module `util` called as `u` gives `u.`, the same module with no call name gives `util.`, and
    // no module gives an empty prefix whatever the call name is.
    return module.empty() ? "" : (call.empty() ? module : call) + ".";
}

}  // namespace

std::optional<std::string> fixture_call(const ast::Program& prog, const ast::FnDecl& test, const std::string& module,
                                        const ast::Param& p, bool& fails, const std::string& call) {
    // Two prefixes are needed: declarations are looked up under the module's own name, while the
    // returned text is written as the calling file sees it. For module `util` called as `u`,
    // parameter `db` looks for `util.db` and answers `u.db()`.
    std::string prefix = module.empty() ? "" : module + ".";
    std::string called = call_prefix(module, call);
    // The `@needs` argument must equal the parameter's name; otherwise no function is considered,
    // even if a fixture of that name exists.
    bool listed = std::any_of(test.attrs.begin(), test.attrs.end(), [&](const ast::Attr& a) {
        return a.name == "needs" && a.arg.value_or("") == p.name;
    });
    const ast::FnDecl* fx = nullptr;
    for (const auto& f : prog.fns)
        if (listed && !f.owner && f.name == prefix + p.name && checktests::has_attr(f, "fixture")) fx = &f;
    if (!fx) return std::nullopt;
    bool fallible = fx->ret && std::holds_alternative<ast::TypeShape::Fallible>(fx->ret->shape.v);
    // The flag is only ever raised here, so a caller can pass one variable for all parameters of a
    // test and learn whether any setup can fail.
    fails = fails || fallible;
    return called + p.name + "()" + (fallible ? "?" : "");
}

// Finds the function by the parameter's name and answers the teardown's name without parentheses,
// so that as_main can add the held value as its argument. A `@fixture` naming `close` in module
// `util`, called as `u`, gives `u.close`.
std::string fixture_teardown(const ast::Program& prog, const std::string& module, const ast::Param& p,
                             const std::string& call) {
    std::string prefix = module.empty() ? "" : module + ".";
    std::string called = call_prefix(module, call);
    for (const auto& f : prog.fns) {
        if (f.owner || f.name != prefix + p.name) continue;
        // A `@fixture` without an argument gives no name here, so the answer stays empty and no
        // `defer` is written for it.
        for (const auto& a : f.attrs)
            if (a.name == "fixture" && a.arg && !a.arg->empty()) return called + *a.arg;
    }
    return "";
}

// The program's texts with `entry` as the root file's `main`: the test's
// `@test` removed (the lowering leaves tests out), the program's own `main`
// renamed and the entry lines appended to the root file. Lines keep their
// numbers. Answers the changed texts by file index.
std::map<size_t, std::string> with_entry(const load::Loaded& loaded, size_t root, const ast::FnDecl* test,
                                         const Texts& entry) {
    const auto& files = loaded.program.files;
    // Files are split into lines the first time an edit looks into them, so the result holds those
    // files and the root, not the whole program.
    std::map<size_t, Texts> lines;
    auto at = [&](ast::Pos p) -> std::string* {
        for (size_t k = files.size(); k-- > 0;) {
            if (files[k].base >= p.line) continue;
            if (k >= loaded.texts.size()) return nullptr;
            if (!lines.count(k)) lines[k] = text::split(loaded.texts[k], "\n");
            int64_t l = p.line - files[k].base - 1;
            return l >= 0 && l < int64_t(lines[k].size()) ? &lines[k][size_t(l)] : nullptr;
        }
        return nullptr;
    };
    // Only a top-level `main` without an owner is a candidate; methods, nested functions and the
    // prelude keep their names.
    for (const auto& f : loaded.program.fns) {
        if (f.name != "main" || f.owner || f.within.kind() != ast::Within::Kind::TopLevel) continue;
        if (ast::in_prelude(f.pos) || !files.size()) continue;
        // The entry may go to a file other than the one with `main`.
        std::string* l = at(f.pos);
        // The appended entry declares a `main` of its own, so one in a file without a module name
        // has to give up the name. One that belongs to a module keeps it.
        bool own = false;
        for (size_t k = files.size(); k-- > 0;)
            if (files[k].base < f.pos.line) {
                own = files[k].module.empty();
                break;
            }
        if (l && own) splice(*l, f.pos.col, 4, HELD_MAIN);
    }
    // The `@test` goes with the blanks after it: blanked in place, it
    // would leave a `fn` on its line indented, inside no block.
    if (test)
        for (const auto& a : test->attrs)
            if (a.name == "test")
                if (auto* l = at(a.pos)) {
                    // 5 is the length of `@test`. The attribute's column is that of the name after
                    // the `@`, so the cut starts one column earlier. For `@test fn a()` at the
                    // start of a line the column is 2; index 5 is a blank, the length grows to 6,
                    // and the line becomes `fn a()`.
                    int64_t len = 5;
                    std::vector<char32_t> cs = text::chars(*l);
                    while (a.pos.col - 2 + len < int64_t(cs.size()) &&
                           (cs[size_t(a.pos.col - 2 + len)] == U' ' || cs[size_t(a.pos.col - 2 + len)] == U'\t'))
                        ++len;
                    splice(*l, a.pos.col - 1, len, "");
                }
    // The root may not have been touched by the edits above, but it always takes the entry, so its
    // lines are loaded here at the latest.
    if (!lines.count(root)) lines[root] = text::split(loaded.texts[root], "\n");
    Texts& r = lines[root];
    r.push_back("");
    for (const std::string& l : entry) r.push_back(l);
    std::map<size_t, std::string> out;
    for (auto& [k, ls] : lines) out[k] = text::join(ls, "\n") + "\n";
    return out;
}

// Builds the entry as source text. For a test `t` with one fallible fixture `db` whose teardown is
// `close`, it consists of `fn main() !`, a note, `zyt_f0 := db()?`, `defer close(zyt_f0)`, the
// ready note, `t(zyt_f0)` and the closing note. The arguments must be in the order of the test's
// parameters, since teardowns are looked up by index.
std::map<size_t, std::string> as_main(const load::Loaded& loaded, size_t root, const ast::FnDecl& test,
                                      const std::string& module, const Texts& args, bool fails, const std::string& call) {
    // A test with a declared return type is called with `?`, which passes its error out of the
    // entry, so the entry must be declared with `!` as well. The incoming flag covers the
    // fixtures.
    fails = fails || test.ret.has_value();
    std::string callee = call_prefix(module, call) + checktests::last_part(test.name);
    Texts entry{std::string("fn main()") + (fails ? " !" : "")}, locals;
    // Each fixture's value is held and its teardown deferred, so the
    // teardown gets it after the test, also when the test returns an error
    // (whose trace keeps the test's own line) or a later setup fails. The
    // notes tell the runner which setup failed.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string local = "zyt_f" + std::to_string(i);
        // The name is the argument's text before its first parenthesis, so `u.db()?` is announced
        // as `u.db`. The note goes before the setup call: when that call fails, the last note
        // printed names it.
        entry.push_back("    io.eprint(\"zyltest: fixture " + args[i].substr(0, args[i].find('(')) + "\")");
        entry.push_back("    " + local + " := " + args[i]);
        std::string t = i < test.params.size() ? fixture_teardown(loaded.program, module, test.params[i], call) : "";
        // Written right after the value is held: a setup that fails leaves no teardown for itself,
        // while the ones before it are already deferred.
        if (!t.empty()) entry.push_back("    defer " + t + "(" + local + ")");
        locals.push_back(local);
    }
    // Marks the end of the setups, so a failure after this note belongs to the test and not to the
    // last fixture announced. Without arguments there is no setup to mark off.
    if (!args.empty()) entry.push_back("    io.eprint(\"zyltest: fixtures ready\")");
    entry.push_back("    " + callee + "(" + text::join(locals, ", ") + ")" + (test.ret ? "?" : ""));
    entry.push_back(RETURNED);
    return with_entry(loaded, root, &test, entry);
}

// The executable of one test: taken from the build cache when an
// earlier check built it, else built and stored there.
std::optional<std::string> build_test_exe(const load::Loaded& loaded, const std::string& given, int64_t root_index,
                                      const std::map<size_t, std::string>& texts, std::string& why) {
    std::string target = compile::host_target();
    std::string root = checktests::test_file(given);
    std::string std = or_stop(compile::std_dir());
    // A given `.zyl` file stands for itself. Otherwise the program is named by its root test file,
    // or by the given path when there is none.
    std::string program_path = text::ends_with(given, ".zyl") || root.empty() ? given : root;
    compile::Build b;
    b.file = program_path;
    b.target = target;
    b.settings = settings();
    // The key adds to the ordinary build key a marker, the path as given, and the index and hash
    // of each changed text. Two tests of one program differ in their entry lines and so get
    // separate executables. The map is ordered by index, which keeps the key the same from run to
    // run.
    std::string key_text = or_stop(compile::cache_key_text(b)) + "\ncheck test\n" + given;
    for (const auto& [k, t] : texts) key_text += "\n" + std::to_string(k) + " " + hash::sha256(t);
    std::string key = hash::sha256(key_text);
    std::string entry = path::join(compile::cache_dir(), key + compile::exe_suffix(target));
    // Looking in the cache comes before the program is gathered and lowered, so a hit costs none
    // of that work.
    if (or_stop(compile::cache_valid(entry, target))) {
        (void)compile::cache_touch(entry);
        return entry;
    }
    // When a file was given, the root's changed text travels on its own as the replacement and the
    // other texts are matched by path. When a directory was given, the root goes by path like the
    // rest.
    std::string replacement;
    compile::FileTexts over;
    for (const auto& [k, t] : texts) {
        if (k == size_t(root_index) && text::ends_with(given, ".zyl")) replacement = t;
        else over.push_back(compile::FileText{compile::fwd(loaded.program.files[k].path), t});
    }
    auto g = compile::gather_program_over(given, std, replacement, "", over, nullptr, b.settings.auto_parallel,
                                          b.settings.check_gaps);
    if (!g) {
        why = unread_or_stop(g.error()).to_str();
        return std::nullopt;
    }
    auto rt = compile::runtime_with(path::join(or_stop(compile::compiler_dir()), "rt/native"), b.file, "0", "0", b.settings,
                                    nullptr, true);
    if (!rt) {
        why = "can't read the runtime: " + unread_or_stop(rt.error()).to_str();
        return std::nullopt;
    }
    auto m = mir::lower_package_par(g->sources, *rt, g->program_count, g->verdicts, compile::with_target(b.settings, target));
    if (!m) {
        // Only the first line of a refusal is passed on, with a fixed reason when there is none.
        auto lines = compile::refusal_lines(m.error(), g->sources);
        why = lines.empty() ? "the native build refuses it" : lines[0];
        return std::nullopt;
    }
    // The directory is made before the store, as the cache may not exist yet on a first build.
    or_stop(compile::make_cache_dir(compile::cache_dir()));
    auto w = compile::cache_put(entry, or_stop(compile::executable_bytes(*m, b.file, target, b.settings)), target);
    // Another run may have stored the same entry meanwhile.
    if (!w && !or_stop(compile::cache_valid(entry, target))) {
        why = "can't store " + entry + ": " + fs::kind_text(w.error());
        return std::nullopt;
    }
    compile::cache_trim(compile::cache_dir());
    return entry;
}


namespace {

// The launcher that runs `zyl test`: ZYL, else the checkout's own; "" when
// there is none to start here.
std::string compiler_path() {
    // ZYL is taken as it stands, without looking whether it exists; a wrong one shows up when the
    // child does not start. The checkout's `zyl` is offered only when the file is there, and not
    // on Windows.
    std::string z = env::get("ZYL").value_or("");
    if (!z.empty()) return z;
    std::string root = env::get("ZYL_ROOT").value_or("");
    if (root.empty() || env::get("OS").value_or("") == "Windows_NT") return "";
    std::string l = path::join(root, "zyl");
    return fs::exists(l) ? l : "";
}

// The root file's doc examples, each a case that begins in the block that
// holds its opening fence.
void add_doc_cases(const std::string& text, const std::vector<int64_t>& owners, std::vector<checktests::FnCase>& cases) {
    // A plain text search comes first, so a file without examples is not lexed and parsed a second
    // time.
    if (!text::contains(text, "```zyl")) return;
    syntax::Parsed parsed = syntax::parse_tokens(syntax::lex(text).tokens);
    // Cases added in earlier turns count as taken names too: two examples collected as `add`
    // become `add` and `add_doc`, and a third `add_doc_doc`.
    for (const auto& ex : doc::collect(text, parsed.prog)) {
        int64_t at = ex.fence - 1;
        // Fences count lines from 1 and owners is indexed from 0. A fence on a line that belongs
        // to no block has nothing to hash, so it makes no case.
        if (at < 0 || at >= int64_t(owners.size()) || owners[size_t(at)] < 0) continue;
        // A test of the example's name leaves the example its name with
        // "_doc" added, as `zyl test` names it.
        std::string name = ex.name;
        while (std::any_of(cases.begin(), cases.end(), [&](const auto& c) { return c.c.name == name; })) name += "_doc";
        cases.push_back(checktests::FnCase{checktests::Case{name, owners[size_t(at)], false, true}, -1});
    }
}

std::string case_key(const std::string& runner, const std::string& name, const std::string& loose_digest,
                     Texts digests) {
    // Sorting makes the key independent of the order in which the reached blocks were found. The
    // digests come by value, so the caller's list is untouched.
    std::sort(digests.begin(), digests.end());
    // The leading text is part of the hash: changing it makes every stored key unknown and all
    // cases run again.
    return hash::sha256("zyl check tests 1\n" + runner + "\n" + name + "\n" + loose_digest + "\n" +
                        text::join(digests, "\n"));
}

// Storing is best effort and reports nothing: if the keys can't be written, the check's answer
// stands and the tests run again next time. Mode 0600 leaves the file readable and writable by its
// owner alone.
void store_cache(const std::string& dir, const std::string& file, const std::string& text) {
    if (!fs::exists(dir) && !compile::make_private_dirs(dir)) return;
    (void)fs::replace_file(file, text, 0600, fs::Durable::Unsynced);
}

// What the run says, as text lines or, for `check --json`, as JSON lines on
// the same streams.
struct Say {
    bool json = false;
    // The root test file, used in the suggested commands and as the path of a failure that names
    // no file.
    std::string root;

    // Wraps one object under its key beside the api number, as in {"api":1,"tests":{...}}, so that
    // a reader can tell tallies from single tests by the key.
    static Json line(const std::string& key, Json inner) {
        Json j = Json::obj();
        j.add("api", Json::num(1));
        j.add(key, std::move(inner));
        return j;
    }
    void not_run(const std::string& why) const {
        if (!json) {
            io::print("tests: not run (" + why + "); `zyl test " + root + "` runs them");
            return;
        }
        Json t = Json::obj();
        t.add("ran", Json::boolean(false));
        t.add("why", Json::str(why));
        io::print(line("tests", t).to_text());
    }
    // The count appears only in the text form; the JSON form carries the reason alone.
    void not_run_n(size_t n, const std::string& why) const {
        if (!json) {
            io::print("tests: " + std::to_string(n) + " not run (" + why + "); `zyl test " + root + "` runs them");
            return;
        }
        not_run(why);
    }
    void not_here(size_t n) const {
        if (!json) {
            io::print("tests: " + std::to_string(n) + " not run here; `zyl test " + root + "` runs them");
            return;
        }
        not_run("no launcher here");
    }
    // Meant for tests that did not pass: in the text form whatever is not "fail" is labelled SKIP.
    void outcome(const std::string& name, const Outcome& o) const {
        if (json) {
            Json t = Json::obj();
            t.add("name", Json::str(name));
            t.add("status", Json::str(o.status));
            t.add("message", Json::str(o.message));
            // The place is written only when a line is known; an empty file then means the root,
            // and a column below 1 becomes 1.
            if (o.line > 0) {
                t.add("path", Json::str(o.file.empty() ? root : o.file));
                t.add("line", Json::num(double(o.line)));
                t.add("col", Json::num(double(o.col > 0 ? o.col : 1)));
            }
            if (!o.input.empty()) t.add("input", Json::str(o.input));
            io::eprint(line("test", t).to_text());
            return;
        }
        io::eprint((o.status == "fail" ? "FAIL " : "SKIP ") + name + ": " + o.message);
        if (o.line > 0)
            io::eprint("  --> " + ast::place_text(o.file.empty() ? root : o.file, ast::Pos{o.line, o.col > 0 ? o.col : 1}));
        if (!o.input.empty()) io::eprint("  input: " + o.input);
    }
    // `run` counts the reported results, skipped ones included, and cached cases stand apart. With
    // 3 run, 2 passed, 1 failed and 4 cached the text is `tests: 3 run, 2 pass, 1 fail (4
    // cached)`. Zero failures or skips are left out of the text, while the JSON form writes each
    // number.
    void tally(int64_t run, int64_t passed, int64_t failed, int64_t skipped, int64_t cached) const {
        if (json) {
            Json t = Json::obj();
            t.add("ran", Json::boolean(true));
            t.add("run", Json::num(double(run)));
            t.add("pass", Json::num(double(passed)));
            t.add("fail", Json::num(double(failed)));
            t.add("skip", Json::num(double(skipped)));
            t.add("cached", Json::num(double(cached)));
            io::print(line("tests", t).to_text());
            return;
        }
        if (run == 0) {
            io::print("tests: 0 run (" + std::to_string(cached) + " cached)");
            return;
        }
        Texts parts{std::to_string(run) + " run", std::to_string(passed) + " pass"};
        if (failed > 0) parts.push_back(std::to_string(failed) + " fail");
        if (skipped > 0) parts.push_back(std::to_string(skipped) + " skip");
        io::print("tests: " + text::join(parts, ", ") + " (" + std::to_string(cached) + " cached)");
    }
    void next(const std::string& first_fail) const {
        if (!json) io::eprint("next: zyl test " + root + " --filter " + first_fail);
    }
};

}  // namespace

// Built from metadata, without reading the file, so stamping a large executable stays cheap.
std::string file_stamp(const std::string& p) {
    auto md = fs::metadata(p);
    if (!md || md->is_dir) return "";
    return p + " " + std::to_string(md->size) + " " + std::to_string(md->modified_ms);
}

// Skips blank lines and trims the one it finds; run_check_tests uses it to turn the child's error
// output into a one-line reason.
std::string first_line(const std::string& t) {
    for (const auto& l : text::split(t, "\n"))
        if (!text::trim(l).empty()) return text::trim(l);
    return "";
}

std::string test_runner() {
    std::string root = compile::toolchain_root().value_or("");
    // The running executable is tried first, then the one under the toolchain root; the first that
    // can be stamped is used.
    for (const std::string& exe : {env::program(), path::join(root, ".native/zyl")}) {
        std::string stamp = file_stamp(exe);
        if (stamp.empty()) continue;
        // The tests are built with the runtime and the standard library
        // beside the compiler: a change there can change any result.
        std::string sources =
            compile::tree_digest("rt", or_stop(compile::compiler_dir())) + "\n" + compile::tree_digest("std", or_stop(compile::std_dir()));
        // The stamp of the test tool may be empty without emptying the whole answer; only a
        // compiler that can't be stamped does that.
        return stamp + " " + hash::sha256(sources) + " " + file_stamp(path::join(root, "tools/zyltest/zyltest.zyl"));
    }
    return "";
}

// Each way out that ran no tests answers 0, so a missing launcher or an oversized program does not
// fail the check; only a reported failure gives 1.
int64_t run_check_tests(const load::Loaded& loaded, const std::string& given, bool force, bool json) {
    // `force` overrides the environment's switch.
    if (!force && env::get("ZYL_CHECK_TESTS").value_or("") == "0") return 0;
    std::string root = checktests::test_file(given);
    if (root.empty()) return 0;
    const ast::Program& prog = loaded.program;
    int64_t ri = checktests::root_index(prog, loaded.texts, root);
    if (ri < 0) return 0;
    // A cheap text search that spares programs without tests the analysis below. It may hit a
    // comment or a string; the list of cases settles that later. Examples count in the root file
    // only, `@test` in every file of the program's own.
    bool any = text::contains(loaded.texts[size_t(ri)], "@test") || text::contains(loaded.texts[size_t(ri)], "```zyl");
    int64_t own_lines = 0;
    for (size_t k = 0; k < prog.files.size() && k < loaded.texts.size(); ++k) {
        if (!checktests::own_file(prog.files[k])) continue;
        if (text::contains(loaded.texts[k], "@test")) any = true;
        own_lines += int64_t(std::count(loaded.texts[k].begin(), loaded.texts[k].end(), '\n'));
    }
    if (!any) return 0;
    Say say{json, root};
    // Checked before the analysis and the reach graph, so a program over the limit does not pay
    // for them.
    if (own_lines > LINE_LIMIT) {
        say.not_run("the program is over " + std::to_string(LINE_LIMIT) + " lines");
        return 0;
    }
    // The effects found by the checker feed both the reach graph and the list of cases.
    std::vector<std::vector<std::string>> effects = check::analyze(prog, true, settings().check_gaps).effects;
    checktests::Reach g = checktests::graph(prog, loaded.texts, effects, compile::dir_of(root));
    std::vector<checktests::FnCase> cases = checktests::cases(prog, loaded.texts, effects, g, ri);
    add_doc_cases(loaded.texts[size_t(ri)], g.line_block[size_t(ri)], cases);
    if (cases.empty()) return 0;
    std::string runner = test_runner();
    std::string dir = compile::cache_dir();
    // The working directory is part of the file's name, so the same relative path checked from two
    // directories keeps two separate key lists.
    std::string file = path::join(dir, "tests-" + hash::sha256(env::cwd() + "|" + checktests::plain_path(root)) + ".txt");
    Texts old;
    if (auto t = fs::read_text(file))
        for (const auto& l : text::split(*t, "\n"))
            if (!l.empty()) old.push_back(l);
    // `old` keeps the file's order for the rewrite below, and the set answers the lookups.
    std::set<std::string> known(old.begin(), old.end());
    // This text enters every key, so a change in it makes all cached cases run again, whatever
    // blocks they reach.
    std::string loose_digest = hash::sha256(g.loose);
    checktests::EdgeMemo edges;
    // Blocks reached by several cases are hashed once.
    std::map<int64_t, std::string> digests;
    Texts keys;
    std::vector<size_t> to_run;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i].c;
        bool outside = c.outside;
        Texts reached;
        for (int64_t b : checktests::closure(g, c.block, edges)) {
            // A case judged by its reach counts as outside as soon as one reached block touches
            // the outside; the others keep the mark they came with.
            if (c.by_reach && checktests::touches_outside(g.blocks[size_t(b)].fx)) outside = true;
            auto it = digests.find(b);
            if (it == digests.end()) it = digests.emplace(b, hash::sha256(g.blocks[size_t(b)].text)).first;
            reached.push_back(it->second);
        }
        // An empty key means the result can't be relied on later, because the case touches the
        // outside or the compiler has no stamp. Such a case runs each time and is never stored.
        // keys[i] has to stay in step with cases[i], as the loop after the run pairs them by
        // index.
        std::string key = outside || runner.empty() ? "" : case_key(runner, c.name, loose_digest, reached);
        keys.push_back(key);
        if (key.empty() || !known.count(key)) to_run.push_back(i);
    }
    if (to_run.empty()) {
        say.tally(0, 0, 0, 0, int64_t(cases.size()));
        return 0;
    }
    // The tests run through `zyl test`, as every other road runs them.
    std::string launcher = compiler_path();
    if (launcher.empty()) {
        say.not_here(to_run.size());
        return 0;
    }
    // Each case gets its own `--filter`, and the root file comes last.
    Texts targs{"test", "--json"};
    for (size_t i : to_run) {
        targs.push_back("--filter");
        targs.push_back(cases[i].c.name);
    }
    targs.push_back(root);
    auto ran = proc::run(launcher, targs);
    if (!ran) {
        say.not_run_n(to_run.size(), launcher + " did not start");
        return 0;
    }
    OrderedMap<std::string, Outcome> statuses;
    std::string first_fail;
    bool summary = false;
    for (const Json& j : parse_json_lines(ran->out)) {
        // The summary object is the sign that the child got to its end; it carries no test result
        // itself.
        if (j.bool_of("summary").value_or(false)) {
            summary = true;
            continue;
        }
        auto name = j.str_of("test");
        auto status = j.str_of("status");
        // Objects without both a test name and a status are passed over.
        if (!name || !status) continue;
        Outcome o{*status, j.str_of("message").value_or(""), j.str_of("file").value_or(""), 0, 0,
                  j.str_of("input").value_or("")};
        if (auto l = j.num_of("line")) o.line = int64_t(*l);
        if (auto c = j.num_of("col")) o.col = int64_t(*c);
        // Results are held by name, so a later report of the same name takes the place of the
        // earlier one.
        statuses.set(*name, o);
        if (o.status == "fail" && first_fail.empty()) first_fail = *name;
        if (o.status != "pass") say.outcome(*name, o);
    }
    // Without a summary the results may be partial, so no key is stored or dropped and the key
    // file stays as it was.
    if (!summary) {
        std::string why = first_line(ran->err);
        say.not_run_n(to_run.size(), why.empty() ? "`zyl test` gave no result" : why);
        return 0;
    }
    int64_t passed = 0, failed = 0, skipped = 0, cached = 0;
    for (const auto& [name, o] : statuses) {
        if (o.status == "pass") ++passed;
        else if (o.status == "fail") ++failed;
        else ++skipped;
    }
    Texts fresh;
    std::set<std::string> bad;
    // A case with no report and a known key was cached; one with a report goes by the report even
    // if its key was known. With 5 cases, 3 of them known, and one pass and one failure among the
    // other 2, 3 count as cached, 4 keys are fresh and 1 is bad. A case neither reported nor known
    // is left out and runs again next time.
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string& key = keys[i];
        if (key.empty()) continue;
        const Outcome* o = statuses.find(cases[i].c.name);
        bool is_known = known.count(key) > 0;
        if (!o && is_known) ++cached;
        if (o && o->status != "pass") bad.insert(key);
        if ((o && o->status == "pass") || (!o && is_known))
            if (!std::count(fresh.begin(), fresh.end(), key)) fresh.push_back(key);
    }
    // Older keys follow the current ones until the cap is reached, so undoing an edit can find its
    // earlier pass again. A key that just failed or was skipped is dropped even if the file had
    // it.
    for (const auto& key : old)
        if (fresh.size() < KEEP_KEYS && !std::count(fresh.begin(), fresh.end(), key) && !bad.count(key))
            fresh.push_back(key);
    store_cache(dir, file, text::join(fresh, "\n") + "\n");
    say.tally(int64_t(statuses.size()), passed, failed, skipped, cached);
    if (failed == 0) return 0;
    say.next(first_fail);
    return 1;
}

}  // namespace zyl::main
