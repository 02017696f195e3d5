// The line scanner every edit shares: declaration heads and their line
// spans, ids, re-indenting and splicing of whole lines.
#include <algorithm>

#include "edit/edit.hpp"
#include "host/text.hpp"

namespace zyl::edit {

std::vector<std::string> split_lines(const std::string& s) { return text::split(s, "\n"); }

bool ident_char(char32_t c) { return text::is_alpha(c) || text::is_ascii_digit(c) || c == '_'; }

bool is_ident(const std::string& s) {
    auto cs = text::chars(s);
    if (cs.empty() || text::is_ascii_digit(cs[0])) return false;
    for (auto c : cs)
        if (!ident_char(c)) return false;
    return true;
}

bool text_at(const std::vector<char32_t>& cs, int64_t i, const std::vector<char32_t>& s) {
    if (i < 0 || i + int64_t(s.size()) > int64_t(cs.size())) return false;
    for (size_t k = 0; k < s.size(); ++k)
        if (cs[size_t(i) + k] != s[k]) return false;
    return true;
}

// Steps by whole characters while counting bytes, so the cut never falls inside a multi-byte
// character. Gives an empty string when the first character isn't an identifier character, but
// unlike `is_ident` accepts a leading digit.
std::string word(const std::string& s) {
    size_t i = 0, end = 0;
    while (i < s.size()) {
        size_t j = i;
        if (!ident_char(text::decode(s, j))) break;
        i = end = j;
    }
    return s.substr(0, end);
}

// Counts spaces only; a tab ends the indent.
int64_t indent_of(const std::string& l) {
    int64_t n = 0;
    while (size_t(n) < l.size() && l[size_t(n)] == ' ') ++n;
    return n;
}

// Leaves `s` untouched when the prefix is absent, so `declares` can call it for optional words and
// ignore the result.
static bool strip(std::string& s, const char* p) {
    if (!text::starts_with(s, p)) return false;
    s = s.substr(std::string(p).size());
    return true;
}

// Gives the id and the bare name, or two empty strings when the line declares nothing. `pub fn
// Vec.push(self)` becomes `method:Vec.push` and `push`; `MAX := 10` becomes `const:MAX` and `MAX`.
// The optional words are tried in a fixed order, so `unsafe pub fn` isn't recognised.
std::pair<std::string, std::string> declares(const std::string& line) {
    std::string rest = line;
    while (text::starts_with(rest, "@")) {
        rest = rest.substr(1);
        auto sp = rest.find(' ');
        if (sp == std::string::npos) return {"", ""};
        rest = text::trim_start(rest.substr(sp + 1));
    }
    strip(rest, "pub ");
    strip(rest, "unsafe ");
    if (strip(rest, "fn ")) {
        std::string w = word(rest);
        std::string after = rest.substr(w.size());
        if (text::starts_with(after, ".")) {
            std::string m = word(after.substr(1));
            return {"method:" + w + "." + m, m};
        }
        return {"fn:" + w, w};
    }
    strip(rest, "error ");
    strip(rest, "unique ");
    for (const char* k : {"struct ", "enum ", "trait "}) {
        if (strip(rest, k)) {
            std::string w = word(rest);
            return {std::string(k) == "trait " ? "trait:" + w : "type:" + w, w};
        }
    }
    std::string w = word(rest);
    if (!w.empty() && text::starts_with(text::trim_start(rest.substr(w.size())), ":=")) return {"const:" + w, w};
    return {"", ""};
}

// Finds the line on which the brackets opened since line `i` are balanced again. `fn f(a int,`
// ends at depth 1 and a following `b int)` at 0, so the second line is returned. If they never
// balance, the result is `i` itself.
int64_t signature_end(const std::vector<std::string>& lines, int64_t i) {
    int64_t depth = 0;
    for (int64_t j = i; j < int64_t(lines.size()); ++j) {
        bool in_str = false;
        char prev = ' ';
        for (char c : lines[size_t(j)]) {
            if (c == '"' && prev != '\\') in_str = !in_str;
            else if (!in_str) {
                if (c == '#') break;
                if (c == '(' || c == '[' || c == '{') ++depth;
                if (c == ')' || c == ']' || c == '}') --depth;
            }
            prev = c;
        }
        if (depth <= 0) return j;
    }
    return i;
}

// A comment that starts with a space counts as body text and is kept; one at the margin is cut
// from the end of a declaration.
static bool trailing_blank(const std::string& l) {
    std::string t = text::trim(l);
    return t.empty() || (text::starts_with(t, "#") && !text::starts_with(l, " "));
}

std::vector<Decl> decls(const std::string& src) {
    auto lines = split_lines(src);
    std::vector<Decl> out;
    for (int64_t i = 0; i < int64_t(lines.size()); ++i) {
        const auto& l = lines[size_t(i)];
        if (l.empty() || l[0] == ' ' || l[0] == '#' || l[0] == '\t' || text::trim(l).empty()) continue;
        auto [id, name] = declares(l);
        if (id.empty()) continue;
        int64_t start = i;
        // Doc comments and attribute lines directly above belong to the declaration, so replacing
        // or moving it takes them along. A blank line breaks the link.
        while (start > 0 && (text::starts_with(lines[size_t(start - 1)], "##") ||
                             text::starts_with(lines[size_t(start - 1)], "@")))
            --start;
        int64_t sig = signature_end(lines, i);
        out.push_back(Decl{id, name, start, i, sig, i + 1});
    }
    for (auto& d : out) {
        int64_t j = d.sig_end + 1;
        while (j < int64_t(lines.size())) {
            const auto& l = lines[size_t(j)];
            bool body = text::starts_with(l, " ") || text::starts_with(l, "\t") || text::trim(l).empty() ||
                        (text::starts_with(l, "#") && !text::starts_with(l, "##"));
            if (!body) break;
            ++j;
        }
        while (j > d.sig_end + 1 && trailing_blank(lines[size_t(j - 1)])) --j;
        d.end = j;
    }
    return out;
}

// Removes the indent shared by all non-blank lines and adds `by` spaces, so relative indents
// survive. With indents 2 and 4 and `by` 4 the result has 4 and 6. Blank lines become empty and
// don't count towards the shared indent. `by` must not be negative.
std::vector<std::string> reindent(const std::string& text, int64_t by) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    auto lines = split_lines(t);
    int64_t common = -1;
    for (auto& l : lines)
        if (!text::trim(l).empty() && (common < 0 || indent_of(l) < common)) common = indent_of(l);
    if (common < 0) common = 0;
    std::vector<std::string> out;
    for (auto& l : lines) {
        if (text::trim(l).empty()) out.push_back("");
        else out.push_back(std::string(size_t(by), ' ') + l.substr(size_t(std::min<int64_t>(common, int64_t(l.size())))));
    }
    return out;
}

// Replaces the half-open range `from` to `to`: equal bounds insert, and empty `new_lines` delete.
// `to` may lie past the end, but `from` is not clipped and must be within the lines. The `max`
// stops lines before `from` from being copied twice if `to` is smaller.
std::string splice(const std::string& src, int64_t from, int64_t to, const std::vector<std::string>& new_lines) {
    auto lines = split_lines(src);
    int64_t end = std::min<int64_t>(to, int64_t(lines.size()));
    std::vector<std::string> out(lines.begin(), lines.begin() + from);
    out.insert(out.end(), new_lines.begin(), new_lines.end());
    if (end < int64_t(lines.size())) out.insert(out.end(), lines.begin() + std::max(end, from), lines.end());
    return text::join(out, "\n");
}

// For root `/p` the path `/p/a/b/c` gives `a.b`, and a file directly in the root gives an empty
// name. The added slash keeps `/p` from matching `/pq/x`.
std::string module_of(const std::string& root, const std::string& path) {
    std::string r = text::ends_with(root, "/") ? root : root + "/";
    std::string rel = text::starts_with(path, r) ? path.substr(r.size()) : path;
    auto parts = text::split(rel, "/");
    if (parts.size() <= 1) return "";
    parts.pop_back();
    return text::join(parts, ".");
}

// Puts the module after the kind: `fn:run` in `a.b` becomes `fn:a.b.run`. An id without a kind
// comes back unchanged.
std::string qualified(const std::string& id, const std::string& module) {
    auto c = id.find(':');
    if (module.empty() || c == std::string::npos) return id;
    return id.substr(0, c) + ":" + module + "." + id.substr(c + 1);
}

}  // namespace zyl::edit
