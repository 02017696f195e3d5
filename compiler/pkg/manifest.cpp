// The manifest's words and its language version line.
#include <limits>

#include "host/sys.hpp"
#include "host/text.hpp"
#include "pkg/pkg.hpp"

namespace zyl::pkg {

// Splits manifest lines into positioned words and finds, compares or rewrites the language version
// line. `words` serves both `parse` and the version lookup, where `accepted_version` picks the
// line that `version_of` and `version_line` report on. `migrate_command` replaces that one line
// with the version returned here. Changing this version also means changing the comparisons with 0
// and 2 in `migrate_command` and `parse`, which don't derive from it.
std::string lang_version() { return "0.2"; }

bool is_space(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == 11 || c == 12; }

// Columns count characters from 1, not bytes. `dep a path "x y" # z` gives four words, the last
// being `x y`, placed at its opening quote. Quotes have no escapes.
std::vector<Word> words(const std::string& line, int64_t line_no, std::vector<syntax::Diag>& diags) {
    std::vector<char32_t> cs = text::chars(line);
    std::vector<Word> out;
    size_t i = 0;
    while (i < cs.size()) {
        if (is_space(cs[i])) {
            ++i;
            continue;
        }
        Word w{"", line_no, static_cast<int64_t>(i) + 1};
        // A `#` starts a comment just at the start of a word; `a#b` stays one word.
        if (cs[i] == '#') break;
        if (cs[i] == '"') {
            size_t j = i + 1;
            while (j < cs.size() && cs[j] != '"') ++j;
            if (j == cs.size()) {
                diags.push_back(diag(rules::code(Rule::mod_pkg_2), ast::Pos{w.line, w.col},
                                     "this quoted word has no closing `\"`", ""));
                // The rest of the line is dropped, but the words before the open quote are kept.
                break;
            }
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

std::vector<Word> words(const std::string& line, int64_t line_no) {
    std::vector<syntax::Diag> dropped;
    return words(line, line_no, dropped);
}

static std::optional<int64_t> number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        // Checked before multiplying, since signed overflow is undefined. At 922337203685477580 a
        // next digit 7 still fits, while 8 is refused.
        if (v > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Takes exactly two runs of digits: `0.2.1` and `0.x` fail, while `0.02` passes as 0 and 2.
std::optional<std::pair<int64_t, int64_t>> version_parts(const std::string& t) {
    std::vector<std::string> parts = text::split(t, ".");
    if (parts.size() != 2) return std::nullopt;
    auto major = number(parts[0]), minor = number(parts[1]);
    if (!major || !minor) return std::nullopt;
    return std::make_pair(*major, *minor);
}

namespace {

// The first `zyl` line with one valid version: its line and version.
std::optional<std::pair<int64_t, std::string>> accepted_version(const std::string& manifest) {
    std::vector<std::string> ls = text::lines(manifest);
    for (size_t k = 0; k < ls.size(); ++k) {
        std::vector<Word> ws = words(ls[k], static_cast<int64_t>(k) + 1);
        // A `zyl` line of another form records nothing, so a later one counts.
        if (ws.size() == 2 && ws[0].text == "zyl" && version_parts(ws[1].text))
            return std::make_pair(int64_t(k) + 1, ws[1].text);
    }
    return std::nullopt;
}

int io_failure(const fs::IoError& e, const char* verb) {
    io::eprint(std::string("error: can't ") + verb + " " + e.path + ": " + fs::kind_text(e));
    return 1;
}

}  // namespace

std::optional<std::string> version_of(const std::string& manifest) {
    auto v = accepted_version(manifest);
    if (!v) return std::nullopt;
    return v->second;
}

// Lines count from 1, so 0 means that no line was accepted.
int64_t version_line(const std::string& manifest) {
    auto v = accepted_version(manifest);
    return v ? v->first : 0;
}

// Returns an exit status: 0 when migrated or nothing to do, 1 when reading or writing fails, 2
// when the directory or version is refused.
int migrate_command(const std::string& dir) {
    // A mistyped folder would otherwise read as one without a manifest.
    if (!fs::is_dir(dir)) {
        io::eprint("error: " + dir + " is not a directory; usage: zyl fix --migrate [DIR]");
        return 2;
    }
    // A missing manifest or version line yields the current version, so such a directory ends at
    // "nothing to migrate".
    std::string version = manifest_version(dir);
    auto parts = text::split(version, ".");
    int64_t major = parts.size() > 0 ? number(parts[0]).value_or(0) : 0;
    int64_t minor = parts.size() > 1 ? number(parts[1]).value_or(0) : 0;
    if (major > 0 || (major == 0 && minor > 2)) {
        io::eprint("error[mod.pkg.11]: " + dir + "/zyl.pkg needs language version " + version +
                   ", and this compiler implements " + lang_version() + "; update the toolchain");
        return 2;
    }
    // Compared as text, so `0.02` isn't equal to `0.2` and is rewritten in the usual form.
    if (version == lang_version()) {
        io::print("nothing to migrate from " + version);
        return 0;
    }
    std::string file = path::join(dir, "zyl.pkg");
    auto text = fs::read_text(file);
    if (!text) return io_failure(text.error(), "read");
    std::vector<std::string> ls = text::lines(*text);
    int64_t at = version_line(*text);
    // The file was read anew, so the line is looked up again and its range checked. The whole line
    // is replaced, a trailing comment included.
    if (at >= 1 && size_t(at) <= ls.size()) ls[size_t(at - 1)] = "zyl " + lang_version();
    auto w = fs::replace_text(file, text::join(ls, "\n") + "\n");
    if (!w) return io_failure(w.error(), "write");
    io::print("migrated " + version + " to " + lang_version());
    return 0;
}

std::string manifest_version(const std::string& dir) {
    auto t = fs::read_text(path::join(dir, "zyl.pkg"));
    if (!t) return lang_version();
    return version_of(*t).value_or(lang_version());
}

}  // namespace zyl::pkg
