// The manifest's words and its language version line.
#include <limits>

#include "host/sys.hpp"
#include "host/text.hpp"
#include "pkg/pkg.hpp"

namespace zyl::pkg {

std::string lang_version() { return "0.2"; }

bool is_space(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == 11 || c == 12; }

std::vector<Word> words(const std::string& line, int64_t line_no) {
    std::vector<char32_t> cs = text::chars(line);
    std::vector<Word> out;
    size_t i = 0;
    while (i < cs.size()) {
        if (is_space(cs[i])) {
            ++i;
            continue;
        }
        Word w{"", line_no, static_cast<int64_t>(i) + 1};
        if (cs[i] == '#') break;
        if (cs[i] == '"') {
            size_t j = i + 1;
            while (j < cs.size() && cs[j] != '"') ++j;
            if (j == cs.size()) break;
            w.text = text::from_chars(cs, i + 1, j);
            i = j + 1;
        } else {
            size_t j = i;
            while (j < cs.size() && !is_space(cs[j])) ++j;
            w.text = text::from_chars(cs, i, j);
            i = j;
        }
        out.push_back(w);
    }
    return out;
}

static std::optional<int64_t> number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        if (v > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::optional<std::pair<int64_t, int64_t>> version_parts(const std::string& t) {
    std::vector<std::string> parts = text::split(t, ".");
    if (parts.size() != 2) return std::nullopt;
    auto major = number(parts[0]), minor = number(parts[1]);
    if (!major || !minor) return std::nullopt;
    return std::make_pair(*major, *minor);
}

std::optional<std::string> version_of(const std::string& manifest) {
    std::vector<std::string> ls = text::lines(manifest);
    for (size_t k = 0; k < ls.size(); ++k) {
        std::vector<Word> ws = words(ls[k], static_cast<int64_t>(k) + 1);
        // A `zyl` line of another form records nothing, so a later one counts.
        if (ws.size() == 2 && ws[0].text == "zyl" && version_parts(ws[1].text)) return ws[1].text;
    }
    return std::nullopt;
}

std::string manifest_version(const std::string& dir) {
    auto t = fs::read_text(path::join(dir, "zyl.pkg"));
    if (!t) return lang_version();
    return version_of(*t).value_or(lang_version());
}

}  // namespace zyl::pkg
