#pragma once
// The check command, the JSON-program check, the certain-fix rounds and the
// fix command with its repair. The command loads the program, then hands it
// to the checker: the checker itself never loads.
#include <cstdint>
#include <string>
#include <vector>

#include "ast/source_file.hpp"
#include "fixrun/fixrun.hpp"
#include "load/load.hpp"
#include "report/diag.hpp"

namespace zyl::main {

// `zyl check` (summary form: "--summary" in front) and `zyl check-program`.
int check_cmd(const std::vector<std::string>& args);
// `zyl check PROGRAM.json`: the checker's diagnostics as JSON lines.
void check_dump(const std::string& path, bool stats);

// Certain-fix rounds.
bool has_sure_fix(const std::vector<report::Diag>& diags);
int64_t file_base_at(const std::vector<ast::SourceFile>& files, ast::Pos p);
int64_t auto_fix(const std::vector<ast::SourceFile>& files, const std::vector<report::Diag>& diags,
                 const std::string& std_dir, bool skip_root);
int64_t certain_rounds(const std::string& path, const std::string& std_dir);

// The fix command and repair.
struct Repaired {
    std::vector<std::string> rules;
    int64_t code = 0;
};
struct Diagnosed {
    fixrun::Diagnosis diagnosis;
    bool loaded = true;  // false: the text does not load, and `report` says why
};
int fix_command(const std::vector<std::string>& args, const std::string& std_dir);
// The diagnostics of `file`, a file of the program at `program`, whose text
// is `text`: loaded from memory, never from a file beside the source.
Diagnosed diagnose(const std::string& program, const std::string& file, const std::string& text, bool json,
                   const std::string& std_dir);
// Repairs a file, or every source file of a directory program.
Repaired repair(const std::string& path, const std::string& std_dir);
std::string fix_summary(const std::vector<std::string>& rules);

}  // namespace zyl::main
