#pragma once
// The runtime's sources for one build: the threaded or the task-free file
// set, the build's limits baked in, each file checked for syntax errors on
// its own, and all of them parsed together as one program.
#include <optional>
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "compile/unbuilt.hpp"
#include "host/result.hpp"
#include "host/sys.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::load {
struct Loaded;
}

namespace zyl::compile {

using RuntimeResult = Result<ast::Program, Unbuilt>;

// Limits are texts, "0" meaning none: milliseconds and megabytes. `loaded`,
// when given, is the program as the build's check loaded it, so that the
// loop analysis does not load it again. `test_group` builds a test's
// runtime, which leads a process group of its own and ends it at exit. The
// build's settings choose the parallel runtime and the instrumented one.
RuntimeResult runtime_with(const std::string& rt_dir, const std::string& program, const std::string& time_limit,
                           const std::string& memory_limit, const mir::OptSwitches& settings,
                           const load::Loaded* loaded = nullptr, bool test_group = false);
RuntimeResult runtime(const std::string& rt_dir, const std::string& program, const mir::OptSwitches& settings = {});

// The path of the kept runtime for a joined runtime text in the folder
// where runtime_with keeps the parsed runtime between builds (the settings'
// runtime_store), keyed by the compiler and the text; empty when nothing is
// kept (no folder, or a compiler without a build id).
// `parts`: the form read back side by side (unless ZYL_OPT_OFF names rtparts).
std::string runtime_store_entry(const std::string& joined, const std::string& dir, bool parts = true);

// The file names of the runtime, in the order they are joined.
std::vector<std::string> runtime_files(const std::vector<std::string>& listing, bool threaded);
std::string bake_limits(const std::string& text, const std::string& time_limit, const std::string& memory_limit);
// Whether a program text asks for tasks, channels, locks or the worker pool.
bool needs_threads(const std::string& text);

// A program's own text: the file, or a directory's files joined.
Result<std::string, fs::IoError> program_text(const std::string& path);
// The program text and, found by their `use` lines, the texts of the
// modules it imports, transitively; what cannot be read counts as empty.
std::string imported_text(const std::string& path, const std::string& text, const std::string& std_dir);
// std.regex lives in "regex/regex.zyl", std.time.date in "time/date.zyl".
std::string std_file(const std::string& std_dir, const std::string& module);
// The module a `use` line names ("a.b" of "use a.b as x"); none for other
// lines and for a bare "use ".
std::optional<std::string> use_line_module(const std::string& line);
// Each syntax diagnostic of a runtime file on a line of its own, to stop
// with status 1 when there is any.
Stopping<Unit> check_runtime_file(const std::string& path, const std::string& text);

// All "/"-separated pieces of a path but the last, or "." for a bare name.
std::string dir_of(const std::string& path);
// The source file names of a directory listing, ascending: names ending in
// ".zyl", except ".zyl" itself.
std::vector<std::string> source_names(const std::vector<std::string>& listing);
// The sources below a directory, each as DIR/NAME.
Result<std::vector<std::string>, fs::IoError> source_paths(const std::string& dir);

}  // namespace zyl::compile
