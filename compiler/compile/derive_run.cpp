/*
 * Turns jobs for user-written derive generators into generated text by building one native program
 * around them, running it once and cutting its output into blocks. run_user_derives sets aside the
 * jobs whose generator has effects, parses the loaded sources again and hands the rest to
 * run_generators, which writes the program's own sources, lowers and runs it, and lets job_texts
 * read the output. Inside one such program a job is known by its index alone: the number names its
 * functions, its marker line and its result's position. Failure is either an "@@err" or "@@fx"
 * text in a job's place or a Stop returned to the caller.
 */
#include "compile/derive_run.hpp"

#include <algorithm>
#include <map>

#include "compile/build_rules.hpp"
#include "compile/lower_file.hpp"
#include "compile/prelude_text.hpp"
#include "compile/private_dirs.hpp"
#include "compile/runtime_sources.hpp"
#include "compile/target.hpp"
#include "compile/toolchain_dirs.hpp"
#include "check/effects/effects.hpp"
#include "derive/derive.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "rules/rules.hpp"

namespace zyl::compile {

namespace {

const std::string& RULE_DERIVE = rules::code(Rule::ct_derive_4);

std::string k_text(size_t k) { return std::to_string(k); }

// The alias a job function is called through from the main source.
std::string alias_of(const std::string& module) {
    // The last part of the module name qualifies the call: `a.shapes` gives `shapes.`. The root
    // module gives no prefix, since its job functions are put in the main source itself.
    if (module.empty()) return "";
    size_t dot = module.rfind('.');
    return (dot == std::string::npos ? module : module.substr(dot + 1)) + ".";
}

// A text printed into a block must not end it early or open another: a
// line "@@end" or "@@job ..." anywhere, or "@@err"/"@@fx" where a reader
// looks for an error, would splice other code in.
const char* const MARKED_FN =
    "fn zyl_derive_marked(t str) bool\n"
    "    for line in t.split(\"\\n\")\n"
    "        if line == \"@@end\" or line.starts_with(\"@@job \")\n"
    "            return true\n"
    "    t.starts_with(\"@@err \") or t.starts_with(\"@@fx \")\n";

// The block is opened before the generator is called, so a generator that ends the process leaves
// a block without "@@end", which job_texts treats as missing. Each way out of the function prints
// "@@end" before it returns.
std::string runner_fn(size_t k, const std::string& module) {
    std::string n = k_text(k);
    std::string out = "fn run_job_" + n + "()\n";
    out += "    print(\"@@job " + n + "\")\n";
    out += "    t := " + alias_of(module) + "derive_job_" + n + "(derive_info_" + n + "()) else err\n";
    out += "        if zyl_derive_marked(err.message)\n";
    out += "            print(\"@@err the generator's error message holds a line that the derive protocol reads "
           "(`@@end` or `@@job `)\")\n";
    // The braces are filled in by the generator program when it runs, not here.
    out += "        else\n";
    out += "            print(\"@@err {err.message}\")\n";
    out += "        print(\"@@end\")\n";
    out += "        return\n";
    out += "    if zyl_derive_marked(t)\n";
    out += "        print(\"@@err the generated text holds a line that the derive protocol reads (`@@end` or "
           "`@@job `)\")\n";
    out += "        print(\"@@end\")\n";
    out += "        return\n";
    out += "    print(t)\n";
    out += "    print(\"@@end\")\n";
    return out;
}

std::string missing_text(size_t k) {
    return "@@err the generator program ended before it gave the text of job " + k_text(k) +
           " (did a generator end the process?)";
}

// The callers below pass status 2 for trouble with files or starting the program, and 1 for a
// generator that failed.
Stop fail(const std::string& rule, const std::string& text, int status) {
    return Stop{status, "error[" + rule + "]: " + text};
}

// A directory that stays behind is only warned about: it doesn't change the outcome of the run.
void remove_scratch(const std::string& dir) {
    if (!remove_private_dir(dir)) io::eprint("warning: can't remove " + dir);
}

}  // namespace

GeneratorTexts generator_texts(const std::vector<derive::UserJob>& jobs) {
    std::map<std::string, std::vector<std::string>> by_module;
    std::vector<std::string> calls, runners;
    for (size_t k = 0; k < jobs.size(); k++) {
        const auto& j = jobs[k];
        calls.push_back("    run_job_" + k_text(k) + "()");
        // The wrapper joins the generator's own module, so it can call it by its bare name, and is
        // `pub` so that the root module reaches it. Job 2 with generator `gen` becomes
        // `derive_job_2`, whose body is `gen(t)?`; the `?` hands the error on to `run_job_2`.
        by_module[j.generator_module].push_back("pub fn derive_job_" + k_text(k) + "(t TypeInfo) str ! DeriveError\n    " +
                                                j.generator + "(t)?\n");
        runners.push_back(runner_fn(k, j.generator_module));
        // The type information is built in the root module, where the
        // prelude's enums are named as the info text names them.
        runners.push_back("fn derive_info_" + k_text(k) + "() TypeInfo\n    " + j.info + "\n");
    }
    GeneratorTexts g;
    std::string uses;
    std::vector<std::string> pieces = runners;
    pieces.push_back(MARKED_FN);
    for (const auto& [module, texts] : by_module) {
        std::string joined = text::join(texts, "\n");
        if (module.empty()) {
            pieces.push_back(joined);
            continue;
        }
        // Jobs sharing a module were grouped by the map, so the module gets one text and one `use`
        // however many jobs it serves.
        g.modules.emplace_back(module, joined);
        uses += "use " + module + "\n";
    }
    pieces.push_back("fn main()\n" + text::join(calls, "\n") + "\n");
    g.main = uses + text::join(pieces, "\n");
    return g;
}

std::vector<std::string> job_texts(const std::string& out, size_t jobs) {
    std::vector<std::string> texts;
    std::vector<std::string> lines = text::split(out, "\n");
    size_t i = 0;
    while (texts.size() < jobs && i < lines.size()) {
        // The block must carry the number of texts read so far: after two texts only "@@job 2" is
        // accepted. Any other line ends the reading, and the loop at the end fills the remaining
        // places.
        if (lines[i] != "@@job " + k_text(texts.size())) break;
        size_t end = i + 1;
        while (end < lines.size() && lines[end] != "@@end" && !text::starts_with(lines[end], "@@job ")) end++;
        // A block that runs into the next "@@job " or the end of the output was cut short; its
        // partial text is dropped, not passed on as a whole one.
        if (end >= lines.size() || lines[end] != "@@end") break;
        std::vector<std::string> body(lines.begin() + long(i + 1), lines.begin() + long(end));
        std::string t = text::join(body, "\n");
        // An error is its message alone; a text keeps its last line end.
        bool error = !body.empty() && text::starts_with(body[0], "@@err ");
        // Joining leaves out the line end that stood before "@@end", so it is put back: the lines
        // `a` and `b` give "a\nb\n". An empty block stays empty.
        texts.push_back(body.empty() || error ? t : t + "\n");
        i = end + 1;
    }
    while (texts.size() < jobs) texts.push_back(missing_text(texts.size()));
    return texts;
}

// The generated source brings its own `main` into the root module, so the user's must give up the
// name. The source is taken by value, which leaves the caller's copy as it was.
ParsedSource user_main_renamed(ParsedSource s) {
    if (!s.module.empty()) return s;
    for (auto& f : s.prog.fns)
        if (!f.owner && f.name == "main") f.name = "user_main";
    return s;
}

Stopping<ParsedSource> derived_source(const std::string& module, const std::string& label,
                                      const std::vector<std::string>& lines, TokenFacts* facts,
                                      const std::string& std_dir) {
    // The label is the type's bare name, then the trait's name, which may
    // carry its module.
    std::string owner = label.substr(0, label.find('.'));
    std::string text;
    for (const std::string& line : lines) {
        // Only lines starting in the first column count. With the label `Point.Show`, "fn show(p)"
        // becomes "fn Point.show(p)", while a line already starting with "fn Point." is kept, so
        // the owner is never doubled.
        if (text::starts_with(line, "fn ") && !text::starts_with(line, "fn " + owner + "."))
            text += "fn " + owner + "." + line.substr(3);
        else
            text += line;
        text += "\n";
    }
    return parse_text(module, "gen:impl:" + label, text, facts, std_dir);
}

Stopping<std::vector<std::string>> run_generators(const std::vector<ParsedSource>& sources,
                                                  const std::vector<derive::UserJob>& jobs, const ast::Program& rt,
                                                  bool quiet, const mir::OptSwitches& settings) {
    if (jobs.empty()) return std::vector<std::string>{};
    GeneratorTexts g = generator_texts(jobs);
    std::vector<ParsedSource> program;
    auto main = parse_text("", "gen:derive:main", g.main);
    if (!main) return err(main.error());
    program.push_back(std::move(*main));
    for (const auto& [module, text] : g.modules) {
        auto one = parse_with(module, "gen:derive", text, {});
        if (!one) return err(one.error());
        program.push_back(std::move(*one));
    }
    // Taken before the user's sources and the prelude are appended, so it counts just the
    // generated sources at the head of the list: two generator modules give 3.
    int64_t own = int64_t(program.size());
    for (const ParsedSource& s : sources) program.push_back(user_main_renamed(s));
    // The prelude's text depends on the sources passed in, so it is made after both the generated
    // and the user's sources are in the list.
    auto prelude = parse_text("", "<prelude>", prelude_text_for(load::PRELUDE(), program));
    if (!prelude) return err(prelude.error());
    program.push_back(std::move(*prelude));
    auto lowered = mir::lower_package(program, rt, own, settings);
    if (!lowered) {
        std::vector<std::string> lines = refusal_lines(lowered.error(), program);
        if (!quiet) return err(Stop{1, text::join(lines, "\n")});
        std::string first = lowered.error().items.empty() ? "" : ": " + lowered.error().items[0].message;
        // The whole program failed, so every job gets the same text, with the first problem's
        // message if there is one.
        return std::vector<std::string>(jobs.size(), "@@err the generator program doesn't build" + first);
    }
    // Built for the host, whatever target the user's build has, because it runs here.
    std::string target = host_target();
    auto bytes = executable_bytes(*lowered, "derive", target, settings);
    if (!bytes) return err(bytes.error());
    auto dir = make_private_temp_dir("zyl-derive-");
    if (!dir) return err(fail(RULE_BUILD_IO, "can't run the generators: " + dir.error().to_str(), 2));
    std::string exe = path::join(*dir, "derive" + exe_suffix(target));
    if (auto w = write_new_file(exe, *bytes, 0755); !w) {
        remove_scratch(*dir);
        return err(fail(RULE_BUILD_IO, "can't write " + exe + ": " + w.error().to_str(), 2));
    }
    auto ran = proc::run(exe, {});
    // Removed before the result is looked at, so the failing returns below leave no directory
    // behind either.
    remove_scratch(*dir);
    if (!ran) return err(fail(RULE_BUILD_IO, "can't run the generators: " + ran.error().to_str(), 2));
    // A failing status discards even the blocks that were complete. A program that ends early with
    // status 0 gets past this, and job_texts marks the jobs it didn't finish.
    if (ran->status != 0)
        return err(fail(RULE_DERIVE, "a derive generator stopped unexpectedly: " + text::trim(ran->err), 1));
    return job_texts(ran->out, jobs.size());
}

Stopping<std::vector<std::string>> run_user_derives(const ast::Program& loaded, const std::vector<std::string>& texts,
                                                    const std::string& path, const std::vector<derive::UserJob>& jobs,
                                                    bool quiet, const mir::OptSwitches& settings) {
    // One empty text per job to begin with; a job that nothing below fills in keeps it.
    std::vector<std::string> out(jobs.size());
    if (jobs.empty()) return out;
    std::vector<ParsedSource> sources;
    for (size_t k = 0; k < loaded.files.size() && k < texts.size(); k++) {
        const auto& f = loaded.files[k];
        // The prelude's path, "<prelude>", doesn't pass this test, which matters because
        // run_generators adds a prelude of its own.
        if (!text::ends_with(f.path, ".zyl") || texts[k].empty()) continue;
        auto one = parse_text(f.module, f.path, texts[k]);
        if (!one) return err(one.error());
        sources.push_back(std::move(*one));
    }
    if (sources.empty()) return out;
    std::vector<std::string> names;
    for (const auto& j : jobs)
        names.push_back(j.generator_module.empty() ? j.generator : j.generator_module + "." + j.generator);
    std::vector<std::string> effects = check::generator_effects(loaded, names, settings.check_gaps);
    std::vector<derive::UserJob> pure;
    std::vector<size_t> at;
    for (size_t k = 0; k < jobs.size(); k++) {
        // `at` remembers where each runnable job came from. If job 1 of three has effects, `at` is
        // {0, 2}, and the second text of the run goes to out[2].
        if (k < effects.size() && !effects[k].empty()) {
            out[k] = "@@fx " + effects[k];
            continue;
        }
        pure.push_back(jobs[k]);
        at.push_back(k);
    }
    if (pure.empty()) return out;
    auto dir = compiler_dir();
    if (!dir) return err(dir.error());
    // The zeros are the default time and memory limits: none for generators.
    auto rt = runtime_with(path::join(*dir, "rt/native"), path, "0", "0", settings);
    if (!rt && rt.error().stop) return err(*rt.error().stop);
    if (!rt) {
        if (!quiet) return err(fail(RULE_BUILD_IO, "can't read the runtime: " + rt.error().to_str(), 2));
        for (size_t k : at) out[k] = "@@err the generator program can't be built: the runtime can't be read";
        return out;
    }
    auto got = run_generators(sources, pure, *rt, quiet, settings);
    if (!got) return err(got.error());
    for (size_t n = 0; n < got->size() && n < at.size(); n++) out[at[n]] = (*got)[n];
    return out;
}

void install_generator_runner(const mir::OptSwitches& settings) {
    // The settings are captured by copy because the runner is called after this function has
    // returned.
    derive::set_generator_runner([settings](const ast::Program& loaded, const std::vector<std::string>& texts,
                                            const std::string& path, const std::vector<derive::UserJob>& jobs) {
        return run_user_derives(loaded, texts, path, jobs, true, settings);
    });
}

}  // namespace zyl::compile
