/*
 * Splits the prelude into sections at its module header lines, decides section by section which to
 * blank, and joins the result with the line count unchanged. The first pass blanks the lines
 * before the first header and the sections that load::PRELUDE_SECTIONS doesn't list. The second
 * works on that result and blanks unwanted sections, then shadowed ones, then those that depend on
 * a shadowed one. Each decision is a flag at the section's own index, so the flags fit only the
 * split they were made for.
 */
#include "compile/prelude_text.hpp"

#include <algorithm>
#include <set>

#include "host/text.hpp"
#include "load/load.hpp"

namespace zyl::compile {

namespace {

const char* const HEADER = "## @module ";

bool is_word_char(char32_t c) { return c == '_' || text::is_alpha(c) || text::is_ascii_digit(c); }

// Section 0 holds the lines before the first header; each header opens the
// next section.
std::vector<std::vector<std::string>> sections(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> out(1);
    for (const std::string& line : lines) {
        if (text::starts_with(line, HEADER)) out.emplace_back();
        out.back().push_back(line);
    }
    return out;
}

// `blank` needs one flag per section. A blanked line still gives its line end, which keeps the
// later lines at their numbers.
std::string joined(const std::vector<std::vector<std::string>>& secs, const std::vector<bool>& blank) {
    std::string out;
    for (size_t k = 0; k < secs.size(); ++k)
        for (const std::string& line : secs[k]) {
            if (!blank[k]) out += line;
            out += '\n';
        }
    return out;
}

std::set<std::string> section_uses(const std::vector<std::string>& lines) {
    std::set<std::string> out;
    for (const std::string& line : lines) {
        std::string word;
        // The added space ends a word that reaches the end of the line; without it that word would
        // be lost. Words in comments and strings count as uses too.
        for (char32_t c : text::chars(line + " ")) {
            if (is_word_char(c)) {
                text::append_utf8(word, c);
            } else if (!word.empty()) {
                out.insert(word);
                word.clear();
            }
        }
    }
    return out;
}

bool any_in(const std::vector<std::string>& words, const std::set<std::string>& names) {
    for (const std::string& w : words)
        if (names.count(w)) return true;
    return false;
}

// The place of a section among the prelude's module sections, or -1.
int64_t section_index(const std::vector<std::string>& sec) {
    if (sec.empty() || !text::starts_with(sec[0], HEADER)) return -1;
    std::string name = text::trim(sec[0].substr(std::string(HEADER).size()));
    const auto& all = load::PRELUDE_SECTIONS();
    auto it = std::find(all.begin(), all.end(), name);
    return it == all.end() ? -1 : int64_t(it - all.begin());
}

}  // namespace

std::string lazy_prelude_text(const std::string& prelude) {
    auto secs = sections(text::lines(prelude));
    std::vector<bool> blank(secs.size(), true);
    // Section 0 keeps its initial true, as it has no header to look up.
    for (size_t k = 1; k < secs.size(); ++k) blank[k] = section_index(secs[k]) < 0;
    return joined(secs, blank);
}

std::vector<std::string> section_words(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string rest = line;
        // Each lead is taken off once and in this order, so "pub error enum Bad" is read as "enum
        // Bad". An indented declaration doesn't match, since the line isn't trimmed.
        for (const char* lead : {"pub ", "error "})
            if (text::starts_with(rest, lead)) rest = rest.substr(std::string(lead).size());
        std::string declared;
        if (text::starts_with(rest, "struct ")) {
            declared = rest.substr(7);
        } else if (text::starts_with(rest, "enum ")) {
            declared = rest.substr(5);
        } else {
            continue;
        }
        std::string name;
        for (char32_t c : text::chars(declared)) {
            if (!is_word_char(c)) break;
            text::append_utf8(name, c);
        }
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

std::string prelude_text_for(const std::string& prelude, const std::vector<mir::Source>& units,
                             const std::vector<bool>& wanted) {
    std::set<std::string> own;
    for (const mir::Source& u : units) {
        std::vector<std::string> names;
        for (auto& s : u.prog.structs) names.push_back(s.name);
        for (auto& e : u.prog.enums) names.push_back(e.name);
        for (const std::string& n : names)
            if (u.module.empty() || n == "Fail") own.insert(n);
    }
    std::string lazy = lazy_prelude_text(prelude);
    if (own.empty() && wanted.empty()) return lazy;
    // The text is split anew because blanked headers are now empty lines: they no longer open a
    // section but belong to the one before.
    auto secs = sections(text::lines(lazy));
    // A section the sources don't name is left out, as the check leaves it.
    std::vector<bool> removed(secs.size(), false);
    for (size_t k = 0; k < secs.size() && !wanted.empty(); ++k) {
        int64_t i = section_index(secs[k]);
        // A section past the end of `wanted` counts as unwanted: with three flags, index 5 is
        // removed. Index -1, the leading section, stays.
        removed[k] = i >= 0 && (size_t(i) >= wanted.size() || !wanted[size_t(i)]);
    }
    std::set<std::string> gone;
    for (size_t k = 0; k < secs.size(); ++k) {
        auto words = section_words(secs[k]);
        // A section already removed as unwanted adds nothing to `gone`, so sections that mention
        // its types stay.
        if (removed[k] || !any_in(words, own)) continue;
        removed[k] = true;
        gone.insert(words.begin(), words.end());
    }
    // A section that uses a removed name goes too, and what it declares
    // joins the removed names at once.
    bool more = !gone.empty();
    // One pass isn't enough when a section uses a type declared further down: if that later
    // section goes in this pass, the earlier one goes in the next. Every repeat has removed a
    // section, so the loop ends.
    while (more) {
        more = false;
        for (size_t k = 0; k < secs.size(); ++k) {
            if (removed[k]) continue;
            auto uses = section_uses(secs[k]);
            bool hit = false;
            for (const std::string& g : gone)
                if (uses.count(g)) hit = true;
            if (!hit) continue;
            removed[k] = true;
            more = true;
            for (auto& w : section_words(secs[k])) gone.insert(w);
        }
    }
    return joined(secs, removed);
}

}  // namespace zyl::compile
