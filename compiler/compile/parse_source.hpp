#pragma once
// Parsing one source text for the build road: the right generic names, the
// syntax report that stops the run, and the implicit uses of std.regex and
// std.ui that a text makes without a `use` line.
#include <set>
#include <string>
#include <vector>

#include "compile/unbuilt.hpp"
#include "host/result.hpp"
#include "host/sys.hpp"
#include "mir/lower/core/lower.hpp"

namespace zyl::compile {

// One parsed text: module ("" for the root), path, the text, its program.
using ParsedSource = mir::Source;

// Stops with the syntax report and status 1 when the text has any lexer or
// parser diagnostic.
Stopping<ParsedSource> parse_with(const std::string& module, const std::string& path, const std::string& text,
                                  const std::set<std::string>& names);
Stopping<ParsedSource> parse_text(const std::string& module, const std::string& path, const std::string& text);
// Every file of one module is parsed with the generic names of all of them
// (and, for the root module, those of the prelude).
// A file's text given in memory instead of read from its path.
struct FileText {
    std::string path;
    std::string text;
};
using FileTexts = std::vector<FileText>;
Result<std::vector<ParsedSource>, Unbuilt> parse_module(const std::string& module,
                                                        const std::vector<std::string>& paths,
                                                        const FileTexts& over = {});
Result<ParsedSource, Unbuilt> parse_source(const std::string& module, const std::string& path);

// The prelude functions whose names open type arguments, not an index.
const std::vector<std::string>& PRELUDE_GENERIC_FNS();
// The generic names declared in the prelude's module sections.
const std::set<std::string>& prelude_generics();
bool uses_regex(const ast::Program& prog);
bool uses_ui(const ast::Program& prog);
// "ui." not preceded by a letter, a digit, "_" or ".".
bool mentions_ui(const std::string& text);

}  // namespace zyl::compile
