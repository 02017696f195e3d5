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
#include "load/load.hpp"
#include "mir/lower/core/lower.hpp"
#include "syntax/lex/token.hpp"

namespace zyl::compile {

// One parsed text: module ("" for the root), path, the text, its program.
using ParsedSource = mir::Source;

// What the gathering reads off a text's tokens besides its tree, taken while
// they are at hand, so that each text is lexed once.
struct TokenFacts {
    std::set<std::string> generics;  // syntax::generic_names
    load::PreludeNames mentions;     // load::prelude_names
    // load::std_mentions, for a text outside the standard library that may
    // name a standard module bare and a build that has one.
    std::vector<int64_t> std_rows;
};

// Stops with the syntax report and status 1 when the text has any lexer or
// parser diagnostic. `facts`, when given, gets what its tokens say besides;
// `std_dir` is where the standard modules it names bare are looked for.
Stopping<ParsedSource> parse_lexed(const std::string& module, const std::string& path, const std::string& text,
                                   syntax::Lexed lexed, const std::set<std::string>& names,
                                   TokenFacts* facts = nullptr, const std::string& std_dir = "");
Stopping<ParsedSource> parse_with(const std::string& module, const std::string& path, const std::string& text,
                                  const std::set<std::string>& names, TokenFacts* facts = nullptr,
                                  const std::string& std_dir = "");
// The tokens of a file's text: those the build's check kept for it when it
// read the same text, else a fresh lexing.
syntax::Lexed lexed_text(const load::Loaded* checked, const std::string& path, const std::string& text,
                         const std::string& std_dir);
Stopping<ParsedSource> parse_text(const std::string& module, const std::string& path, const std::string& text,
                                  TokenFacts* facts = nullptr, const std::string& std_dir = "");
// Every file of one module is parsed with the generic names of all of them
// (and, for the root module, those of the prelude).
// A file's text given in memory instead of read from its path.
struct FileText {
    std::string path;
    std::string text;
};
using FileTexts = std::vector<FileText>;
// `facts`, when given, gets one entry per file, in order; `checked` gives
// the tokens its check lexed.
Result<std::vector<ParsedSource>, Unbuilt> parse_module(const std::string& module,
                                                        const std::vector<std::string>& paths,
                                                        const FileTexts& over = {},
                                                        std::vector<TokenFacts>* facts = nullptr,
                                                        const std::string& std_dir = "",
                                                        const load::Loaded* checked = nullptr);
Result<ParsedSource, Unbuilt> parse_source(const std::string& module, const std::string& path,
                                           TokenFacts* facts = nullptr, const std::string& std_dir = "");

// The prelude functions whose names open type arguments, not an index.
const std::vector<std::string>& PRELUDE_GENERIC_FNS();
// The generic names declared in the prelude's module sections.
const std::set<std::string>& prelude_generics();
bool uses_regex(const ast::Program& prog);
bool uses_ui(const ast::Program& prog);
// "ui." not preceded by a letter, a digit, "_" or ".".
bool mentions_ui(const std::string& text);

}  // namespace zyl::compile
