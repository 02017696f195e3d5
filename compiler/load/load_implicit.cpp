// Standard modules a file names without a `use` (csv.read and the like):
// which are mentioned, the implicit uses made for them, and which remain.
#include <algorithm>
#include <cctype>

#include "host/sys.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "load/tables.hpp"

namespace zyl::load {

using syntax::TokTag;

static bool is_sym(const syntax::Tok& t, const char* s) { return t.tag == TokTag::Sym && t.text == s; }

// The words as token texts, which compare by number: every name of a file
// is looked up.
static bool is_std_text(const syntax::TokText& text) {
    // Built on the first call and kept, since the words don't change and this runs for every
    // identifier of a file.
    static const std::vector<syntax::TokText> words = [] {
        std::vector<syntax::TokText> out;
        for (auto& r : IMPLICIT_STD()) out.emplace_back(r.word);
        return out;
    }();
    return std::find(words.begin(), words.end(), text) != words.end();
}

// Adds to the map, under each standard word, the members read from it: `csv.read(p)` files `read`
// under `csv`. A member used twice is listed twice. A word with no `.name` after it adds nothing,
// so a plain variable called `csv` is no mention by itself.
void mention_names(const std::vector<syntax::Token>& tokens, MemberMap& map) {
    for (size_t i = 0; i < tokens.size(); ++i) {
        const syntax::Tok& t = tokens[i].tok;
        if (t.tag == TokTag::Ident && is_std_text(t.text)) {
            // In `row.csv.size` the word is itself a member of something else, so it can't stand
            // for the module.
            if (i > 0 && is_sym(tokens[i - 1].tok, ".")) continue;
            if (i + 2 < tokens.size() && is_sym(tokens[i + 1].tok, ".") && tokens[i + 2].tok.tag == TokTag::Ident)
                map[t.text].push_back(tokens[i + 2].tok.text);
        } else if (t.tag == TokTag::Interp) {
            // The code inside an interpolated string has token lists of its own, which the outer
            // loop would pass over.
            for (auto& p : t.parts())
                if (p.tag != syntax::Part::Lit) mention_names(p.tokens, map);
        }
    }
}

// Which of the words the tokens bind as a name of their own, all in one
// pass over the file.
static std::vector<bool> binds_names(const std::vector<syntax::Token>& tokens,
                                     const std::vector<syntax::TokText>& words) {
    // Runs parallel to `words`. `left` counts the words not yet found bound, and the scan ends
    // early once it reaches zero.
    std::vector<bool> out(words.size(), false);
    size_t left = words.size();
    for (size_t i = 0; i < tokens.size() && left > 0; ++i) {
        const syntax::Tok& t = tokens[i].tok;
        if (t.tag != TokTag::Ident) continue;
        // Token texts compare by number.
        size_t k = size_t(std::find(words.begin(), words.end(), t.text) - words.begin());
        if (k == words.size() || out[k]) continue;
        bool binds = false;
        if (i + 1 < tokens.size()) {
            const syntax::Tok& n = tokens[i + 1].tok;
            // Two identifiers in a row, as in a parameter and its type, bind the first one just as
            // `:=` does.
            if (is_sym(n, ":=") || n.tag == TokTag::Ident) binds = true;
        }
        if (i > 0) {
            const syntax::Tok& b = tokens[i - 1].tok;
            if (b.tag == TokTag::Kw && (b.text == "for" || b.text == "mut")) binds = true;
            // This also matches a word that merely follows a `|` in an expression. That costs
            // little: a word counted as bound is not dropped, std_mentions only looks more closely
            // at its members.
            if (is_sym(b, "|")) binds = true;
        }
        if (binds) {
            out[k] = true;
            --left;
        }
    }
    return out;
}

// Cuts a declared name off at the first character that is no letter, digit or underscore:
// `read(path` gives `read`. A name with a dot straight after it, as in `Table.len(`, gives the
// empty string, because it belongs to a type and not to the module itself.
std::string decl_name(const std::string& word) {
    size_t i = 0;
    while (i < word.size()) {
        // isalnum is undefined for negative values, which a plain char holds for bytes above 127
        // where char is signed.
        unsigned char c = (unsigned char)word[i];
        if (!(std::isalnum(c) || c == '_')) break;
        ++i;
    }
    if (i < word.size() && word[i] == '.') return "";
    return word.substr(0, i);
}

// Reads a module's public names line by line without parsing it. Only lines that begin with `pub `
// in the first column count. The words listed in PUB_KINDS are skipped and the first other word is
// taken as the name. A file that can't be read gives an empty set.
std::set<std::string> pub_names(const std::string& path) {
    std::set<std::string> out;
    auto src = fs::read_text(path);
    if (!src) return out;
    const auto& kinds = PUB_KINDS();
    for (auto& line : text::lines(*src)) {
        if (!text::starts_with(line, "pub ")) continue;
        for (auto& w : text::split(line.substr(4), " ")) {
            if (std::find(kinds.begin(), kinds.end(), w) != kinds.end()) continue;
            std::string n = decl_name(w);
            if (!n.empty()) out.insert(n);
            break;
        }
    }
    return out;
}

// Returns the rows of IMPLICIT_STD whose word the tokens use as a module, in table order. The row
// numbers are what implicit_uses takes.
std::vector<int64_t> std_mentions(const std::vector<syntax::Token>& tokens, const std::string& std_dir) {
    std::vector<int64_t> out;
    if (std_dir.empty()) return out;
    MemberMap map;
    mention_names(tokens, map);
    const auto& rows = IMPLICIT_STD();
    std::vector<size_t> asked;
    std::vector<syntax::TokText> words;
    for (size_t r = 0; r < rows.size(); ++r)
        if (map.find(rows[r].word)) {
            asked.push_back(r);
            words.emplace_back(rows[r].word);
        }
    std::vector<bool> bound = binds_names(tokens, words);
    for (size_t a = 0; a < asked.size(); ++a) {
        size_t r = asked[a];
        const auto* members = map.find(rows[r].word);
        bool mentioned = true;
        // When the file has a `csv` of its own, `csv.size` may be a field of that variable. The
        // word then counts only if one of the members used on it is public in the standard module.
        // Just these doubtful words cost a file read.
        if (bound[a]) {
            auto names = pub_names(path::join(std_dir, rows[r].path));
            mentioned = false;
            for (auto& m : *members)
                if (names.count(m)) mentioned = true;
        }
        if (mentioned) out.push_back(int64_t(r));
    }
    return out;
}

// Makes one use per row, at column 0. That column is the mark by which is_implicit_use and
// keep_implicit tell these from written ones, so it must survive later steps.
std::vector<ast::Use> implicit_uses(const std::vector<int64_t>& rows, int64_t line) {
    std::vector<ast::Use> out;
    for (int64_t r : rows) {
        ast::Use u;
        u.pos = ast::Pos{line, 0};
        for (auto& seg : text::split(IMPLICIT_STD()[size_t(r)].module, "."))
            u.path.push_back(ast::Ident{seg, ast::Pos{line, 0}});
        out.push_back(u);
    }
    return out;
}

std::vector<ast::Use> keep_implicit(const std::vector<ast::Use>& implicit, const std::vector<ast::Use>& uses,
                                    int64_t lines) {
    std::vector<ast::Use> out;
    for (auto& u : implicit) {
        int64_t b = u.pos.line - 1;
        const std::string& n = u.path.back().name;
        bool dropped = false;
        for (auto& w : uses) {
            if (w.path.empty() || w.pos.col == 0) continue;
            if (!(b < w.pos.line && w.pos.line <= b + lines)) continue;
            // An alias replaces the last segment as the bound name, so a written `my.csv` under
            // another alias leaves the implicit `csv` in place.
            const std::string& bound = w.alias ? w.alias->name : w.path.back().name;
            if (bound == n) dropped = true;
        }
        if (!dropped) out.push_back(u);
    }
    return out;
}

// A quick test on raw text. True is only a maybe, since the match can lie in a comment, a string
// or the tail of a longer name.
bool may_name_std(const std::string& text) {
    for (auto& r : IMPLICIT_STD())
        if (text::contains(text, r.word + ".")) return true;
    return false;
}

bool is_implicit_use(const ast::Use& u) { return u.pos.col == 0; }

bool has_sources(const std::string& dir) {
    auto names = fs::list_dir(dir);
    if (!names) return false;
    for (auto& n : *names)
        if (text::ends_with(n, ".zyl")) return true;
    return false;
}

// Drops leading segments one at a time and returns the longest tail that leads to a directory with
// sources: for `a.b.c` it tries `b.c`, then `c`. The full path isn't tried, and a path of one
// segment has no tail.
std::optional<std::vector<std::string>> rooted_rest(const Packages& k, const std::string& module,
                                                    const std::vector<std::string>& parts) {
    if (parts.size() < 2) return std::nullopt;
    for (size_t i = 1; i < parts.size(); ++i) {
        std::vector<std::string> tail(parts.begin() + long(i), parts.end());
        if (has_sources(target(k, module, tail).dir)) return tail;
    }
    return std::nullopt;
}

}  // namespace zyl::load
