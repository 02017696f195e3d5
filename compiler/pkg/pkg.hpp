#pragma once
// Package manifests (`zyl.pkg`): so far the word splitter and the language
// version line, which is all the toolchain doctor reads of them.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast/pos.hpp"
#include "syntax/diag.hpp"

namespace zyl::pkg {

struct Word {
    std::string text;
    int64_t line = 0;
    int64_t col = 0;  // 1-based, in characters; a quoted word's opening quote
};

// The language version this compiler implements.
std::string lang_version();
bool is_space(char32_t c);
// The words of one manifest line: blanks separate them, `#` at a word's
// start ends the line, a double quote opens a word that runs to the next
// one. An unclosed quote ends the line with the words found so far.
std::vector<Word> words(const std::string& line, int64_t line_no);
// The same, appending mod.pkg.2 for an unclosed quote to diags.
std::vector<Word> words(const std::string& line, int64_t line_no, std::vector<syntax::Diag>& diags);
// The major and minor number of a version text such as "0.2", or none.
std::optional<std::pair<int64_t, int64_t>> version_parts(const std::string& text);
// The version of a manifest's first valid `zyl` line, as written, or none.
std::optional<std::string> version_of(const std::string& manifest);
// The language version that DIR/zyl.pkg asks for; this compiler's own when
// the file can't be read or has no valid version line.
std::string manifest_version(const std::string& dir);
// The 1-based line of a manifest's accepted `zyl` line, or 0.
int64_t version_line(const std::string& manifest);
// `zyl fix --migrate [DIR]`: rewrites DIR/zyl.pkg's version line to this
// compiler's language version; the exit status.
int migrate_command(const std::string& dir);

// One manifest as read.
struct Source {
    std::string url;
    std::string kind;  // "rev" or "tag"
    std::string pin;
    bool operator==(const Source&) const = default;
};

struct Dep {
    std::string name;
    ast::Pos pos;
    std::optional<std::string> path;
    std::optional<Source> source;
    std::vector<std::string> caps;
    std::vector<std::string> entries;
    bool allow_unsafe = false;
    bool allow_driver = false;
};

struct Manifest {
    std::optional<std::string> package;
    ast::Pos pos;
    std::optional<std::vector<std::string>> caps;
    std::vector<std::string> entries;
    bool allow_unsafe = false;
    bool allow_driver = false;
    std::vector<Dep> deps;
    std::optional<std::string> version;
    ast::Pos version_pos;
};

const std::vector<std::string>& CAPS();
const std::vector<std::string>& SCOPED();
syntax::Diag diag(const std::string& rule, ast::Pos pos, const std::string& message, const std::string& help);
bool is_name(const std::string& s);
std::vector<std::string> caps(const std::string& value, ast::Pos pos, std::vector<syntax::Diag>& diags);
std::vector<std::string> cap_entries(const std::string& value);
// Never fails: every problem is a diagnostic and reading goes on.
std::pair<Manifest, std::vector<syntax::Diag>> parse(const std::string& text);

}  // namespace zyl::pkg
