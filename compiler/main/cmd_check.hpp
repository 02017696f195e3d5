#pragma once
// The check command, the JSON-program check, the certain-fix rounds and the
// fix command with its repair. The command loads the program, then hands it
// to the checker: the checker itself never loads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ast/source_file.hpp"
#include "fixrun/fixrun.hpp"
#include "host/omap.hpp"
#include "load/load.hpp"
#include "report/diag.hpp"

namespace zyl::main {

// `zyl check` (summary form: "--summary" in front) and `zyl check-program`.
int check_cmd(const std::vector<std::string>& args);
// `zyl check PROGRAM.json`: the checker's diagnostics as JSON lines.
void check_dump(const std::string& path, bool stats);

// Certain-fix rounds. One engine serves `check`, `check --fix` and `fix`:
// it diagnoses the program with the texts of the files it changed held in
// memory, so every command takes the same certain fixes of the same
// diagnostics, and a round that adds errors is taken back.
bool has_sure_fix(const std::vector<report::Diag>& diags);
int64_t file_base_at(const std::vector<ast::SourceFile>& files, ast::Pos p);

// What a check of the program may be told besides its sources.
struct CheckScope {
    std::vector<std::string> deny;
    bool driver = false;
};
// The diagnostics of a load and check, as the check command reports them.
struct Found {
    std::optional<load::Loaded> loaded;  // none: `error` says why it did not load
    std::string error;
    std::vector<report::Diag> diags;
    int64_t syntax_errors = 0;  // errors of the loader's own
    int64_t errors = 0;         // all errors, the loader's and the checker's
};
// Loads `path` with `texts` (by the loader's file path) in place of what is
// on disk, runs the derive generators when only they are missing, and checks.
Found find_diags(const std::string& path, const std::string& std_dir, const load::TextMap& texts,
                 const CheckScope& scope);
// The program a source file without `main` is checked as part of, and the
// file's module in it: a package root above it, the file of a folder above
// whose `use` reaches it, or the folder program beside it. None: the file is
// a program of its own. `texts` (by absolute path) stand in for the disk;
// the program's path is relative to the working folder when `relative`.
struct ModuleHome {
    std::string program;
    std::string module;
    std::string file;  // the file's path as the program's loader has it
};
std::optional<ModuleHome> module_home(const std::string& file, const std::string& std_dir,
                                      const load::TextMap& texts, bool relative);
// The certain fixes of `diags` whose edits all lie in `file`, in file lines;
// each at its first edit, or with `own_pos` at the diagnostic's position.
std::vector<fixrun::Diag> certain_picks(const std::vector<ast::SourceFile>& files,
                                        const std::vector<report::Diag>& diags, const ast::SourceFile& file,
                                        bool own_pos = false);

struct Certain {
    OrderedMap<std::string, fixrun::Run> runs;  // by the loader's path: every file a fix was applied to
    std::vector<std::string> left_out;          // one note per certain fix taken back
    std::vector<std::string> left_out_marks;    // the rule and title of each, a line break between
    int64_t rounds = 0;
};
struct CertainOptions {
    int64_t max_rounds = 20;  // a program in another language's shapes takes many
    fixrun::Run* root = nullptr;  // the fix command's own run of the root file, stepped in place
    bool only_root = false;       // fix no other file (a dry run writes nothing else)
    std::vector<std::string> only_files;  // when not empty: fix only these (by the loader's path)
    bool json = false;            // the notes as JSON lines
};
// The JSON line noting a fix left out: where it was, its title, and the
// errors before and (when the program still loads) after it, under the
// two keys given.
std::string left_out_json(const fixrun::Diag& d, const std::string& path, const char* before_key, int64_t before,
                          const char* after_key, std::optional<int64_t> after);
// The certain-fix rounds in memory, starting from `first` (the diagnostics
// of the sources as they are on disk). Nothing is written.
Certain certain_fixes(const std::string& path, const std::string& std_dir, const CheckScope& scope, Found first,
                      const CertainOptions& opts);
// Writes the runs (but the one at `skip`) and prints their lines and the
// note that names the rewritten files; answers the number of fixes written.
int64_t write_certain(Certain& c, const std::string& skip);
// The fix command and repair.
struct Repaired {
    std::vector<std::string> rules;
    int64_t code = 0;
};
struct Diagnosed {
    fixrun::Diagnosis diagnosis;
    bool loaded = true;  // false: the text does not load, and `report` says why
    int64_t syntax_errors = 0;  // the loader's own errors, of every file
    int64_t errors = 0;         // all errors of the program
    int64_t bare_errors = 0;    // those with no fix offered
};
int fix_command(const std::vector<std::string>& args, const std::string& std_dir);
// The formatter and the differ the fix runs write through.
fixrun::Tools fix_tools();
// The diagnostics of `file`, a file of the program at `program`, whose text
// is `text`: loaded from memory, never from a file beside the source.
Diagnosed diagnose(const std::string& program, const std::string& file, const std::string& text, bool json,
                   const std::string& std_dir);
// Repairs a file, or every source file of a directory program.
Repaired repair(const std::string& path, const std::string& std_dir);
std::string fix_summary(const std::vector<std::string>& rules);

}  // namespace zyl::main
