#pragma once
// Package manifests (`zyl.pkg`): so far the word splitter and the language
// version line, which is all the toolchain doctor reads of them.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
// The major and minor number of a version text such as "0.2", or none.
std::optional<std::pair<int64_t, int64_t>> version_parts(const std::string& text);
// The version of a manifest's first valid `zyl` line, as written, or none.
std::optional<std::string> version_of(const std::string& manifest);
// The language version that DIR/zyl.pkg asks for; this compiler's own when
// the file can't be read or has no valid version line.
std::string manifest_version(const std::string& dir);

}  // namespace zyl::pkg
