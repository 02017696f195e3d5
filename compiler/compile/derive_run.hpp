#pragma once
// User derive generators run as one native program built with the user's
// sources: its standard output holds one block per job, "@@job K", the
// generated text or "@@err MESSAGE", then "@@end".
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "compile/parse_source.hpp"
#include "derive/types.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::compile {

// The source of the generator program's own `main` and the job functions
// of each generator module (module name -> text), as the run builds them.
struct GeneratorTexts {
    std::string main;
    std::vector<std::pair<std::string, std::string>> modules;  // in ascending order of names
};
GeneratorTexts generator_texts(const std::vector<derive::UserJob>& jobs);

// The job texts read from a run's standard output, one per job in order. A
// block missing or out of order, and every one after it, becomes an "@@err"
// text that says the program ended before giving it.
std::vector<std::string> job_texts(const std::string& out, size_t jobs);

// The source as the generator program holds it: in the root module a
// function `main` without owner is called `user_main`.
ParsedSource user_main_renamed(ParsedSource s);

// A derived impl as a source of its own: every line "fn NAME" becomes
// "fn OWNER.NAME", OWNER being the label's first part (the type's name).
Stopping<ParsedSource> derived_source(const std::string& module, const std::string& label,
                                      const std::vector<std::string>& lines, TokenFacts* facts = nullptr,
                                      const std::string& std_dir = "");

// One text per job, in job order. Quiet: a generator program that doesn't
// lower gives each job an "@@err" text instead of stopping. Every other
// failure (can't write, start, or a generator that stops) stops the command.
Stopping<std::vector<std::string>> run_generators(const std::vector<ParsedSource>& sources,
                                                  const std::vector<derive::UserJob>& jobs, const ast::Program& rt,
                                                  bool quiet, const mir::OptSwitches& settings);

// The generator run of a loaded program: jobs whose generator isn't pure map
// to "@@fx " and its effects and don't run; the rest run as above. An
// unreadable runtime gives the runnable jobs no text when quiet and stops
// otherwise.
Stopping<std::vector<std::string>> run_user_derives(const ast::Program& loaded, const std::vector<std::string>& texts,
                                                    const std::string& path, const std::vector<derive::UserJob>& jobs,
                                                    bool quiet, const mir::OptSwitches& settings);

// Installs the quiet run, under the command's settings, as the derive
// module's generator runner.
void install_generator_runner(const mir::OptSwitches& settings);

}  // namespace zyl::compile
