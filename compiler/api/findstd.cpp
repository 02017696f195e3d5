// The standard library index: rules of the catalogue, the built-in method
// table and the public functions of the std sources, with one-sentence
// descriptions. Rebuilt on every run; a missing file gives nothing.
#include <algorithm>
#include <map>

#include "api/find.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::api {

// Builds search entries from three sources: rule paragraphs in Markdown, a table of method rows,
// and documented functions in `.zyl` files. find_rules must run first, because find_index and
// find_methods take its id and text pairs as their argument. String helpers cut signatures, names
// and descriptions out of a text, and find_desc chains them. find_index enters the rules before it
// reads the sources, so that add_source can complete an entry a rule already made instead of
// adding another. Directory listings are sorted, which keeps the order stable.
const std::vector<std::string>& FIND_STOP() {
    static const std::vector<std::string> w{"a",  "an", "the", "of", "to", "by", "in", "from", "and", "or",
                                            "for", "with", "as", "is", "it", "how", "do", "i", "std"};
    return w;
}

const std::vector<std::string>& FIND_COMMON() {
    static const std::vector<std::string> w{"list", "map",  "set", "str",  "string", "int",  "float", "char", "bytes",
                                            "key",  "value", "get", "file", "text",   "data", "new",   "make", "use"};
    return w;
}

std::string std_root() { return env::toolchain_root().value_or("."); }

static std::string under_root(const std::string& rel) { return std_root() + "/" + rel; }

static bool word_char(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Splits a text into lower-case words, in order and with repeats: `Map.get_or(k)` gives map,
// get_or and k. Letters outside ASCII act as separators.
std::vector<std::string> find_words(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    size_t i = 0;
    while (i < text.size()) {
        // decode moves i past the character it reads, so the loop has no step of its own.
        char32_t c = text::lower(text::decode(text, i));
        if (word_char(c)) {
            cur += char(c);
        } else if (!cur.empty()) {
            out.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

static std::vector<std::string> file_lines(const std::string& path) {
    auto t = fs::read_text(path);
    return t ? text::lines(*t) : std::vector<std::string>{};
}

// Gives the rows untrimmed. The `#` test looks at the first column, so an indented `#` counts as a
// row.
std::vector<std::string> find_design_rows(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& l : file_lines(under_root("docs/design/" + name))) {
        std::string t = text::trim(l);
        if (!t.empty() && l[0] != '#') out.push_back(l);
    }
    return out;
}

// Gives the id of a line that opens a rule, or an empty string: `**std.map.1** Returns` gives
// `std.map.1`. Requiring a dot, no blank and a final digit keeps ordinary bold text from being
// read as a rule.
std::string find_any_rule_id(const std::string& line) {
    if (!text::starts_with(line, "**")) return "";
    size_t end = line.find("**", 2);
    if (end == std::string::npos) return "";
    std::string id = line.substr(2, end - 2);
    if (id.find('.') == std::string::npos || id.find(' ') != std::string::npos || id.empty() ||
        !(id.back() >= '0' && id.back() <= '9'))
        return "";
    return id;
}

// A rule runs from its id line to the next blank line, the next id or the end of the file; other
// text is dropped.
std::vector<RuleText> find_rules() {
    std::vector<RuleText> out;
    auto names = fs::list_dir(under_root("docs/spec"));
    if (!names) return out;
    auto sorted = *names;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& n : sorted) {
        if (!text::ends_with(n, ".md")) continue;
        auto t = fs::read_text(under_root("docs/spec/" + n));
        if (!t) continue;
        std::string id, body;
        auto close = [&] {
            if (!id.empty()) out.emplace_back(id, body);
            id.clear();
            body.clear();
        };
        for (const auto& l : text::lines(*t)) {
            std::string rid = find_any_rule_id(l);
            if (!rid.empty() || text::trim(l).empty()) {
                close();
                if (!rid.empty()) {
                    id = rid;
                    // The 4 covers the two pairs of asterisks: for `**std.map.1** Returns` the
                    // body starts at 9 + 4 = 13 and keeps the blank before the word, which later
                    // steps trim.
                    body = l.substr(rid.size() + 4);
                }
                continue;
            }
            if (!id.empty()) body += " " + l;
        }
        close();
    }
    return out;
}

std::string find_rule_text(const std::vector<RuleText>& rules, const std::string& id) {
    for (const auto& [k, v] : rules)
        if (k == id) return v;
    return "";
}

// Looks at the first code span alone and returns it if word characters and dots, at least one,
// precede its first parenthesis. `map.get(k)` passes; `get[T](k)` and `a + b` give an empty
// string.
std::string find_signature(const std::string& text) {
    size_t a = text.find('`');
    if (a == std::string::npos) return "";
    size_t b = text.find('`', a + 1);
    if (b == std::string::npos) return "";
    std::string span = text.substr(a + 1, b - a - 1);
    size_t open = span.find('(');
    if (open == std::string::npos || open == 0) return "";
    for (size_t k = 0; k < open; ++k)
        if (!word_char(char32_t(static_cast<unsigned char>(span[k]))) && span[k] != '.') return "";
    return span;
}

// Collects the calls a rule opens with: "`use std.math` provides `abs(x)`, and `max(a, b)`." gives
// abs(x) and max(a, b). The first piece that isn't such a call ends the list, so later spans in
// the prose are left alone.
std::vector<std::string> find_provided(const std::string& text) {
    std::vector<std::string> out;
    std::string t = text::trim(text);
    if (text::starts_with(t, "—")) t = text::trim(t.substr(std::string("—").size()));
    if (text::starts_with(t, "`use std.")) {
        size_t b = t.find('`', 1);
        if (b == std::string::npos) return {};
        t = text::trim(t.substr(b + 1));
        if (text::starts_with(t, "provides ")) t = t.substr(9);
    }
    while (text::starts_with(t, "`")) {
        size_t b = t.find('`', 1);
        if (b == std::string::npos) break;
        std::string span = t.substr(1, b - 1);
        if (find_signature("`" + span + "`").empty()) break;
        out.push_back(span);
        t = t.substr(b + 1);
        // The longer separator is tried first: if `, ` matched before `, and `, the rest would
        // begin with `and` and the list would end too early.
        for (const char* sep : {", and ", ", ", " and "})
            if (text::starts_with(t, sep)) {
                t = t.substr(std::string(sep).size());
                break;
            }
    }
    return out;
}

// `Map.get_or(k, d)` gives `get_or`. Without a parenthesis find returns npos and the whole string
// is the head, which add_source relies on.
std::string find_name_of(const std::string& sig) {
    std::string head = sig.substr(0, sig.find('('));
    size_t dot = head.rfind('.');
    if (dot != std::string::npos) head = head.substr(dot + 1);
    std::string out;
    for (char c : head) out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Removes the receiver parameter and reports its type: `Map.insert(mut self, k, v)` gives
// `Map.insert(k, v) [mut self]` and `Map`. A signature without a dotted head or without self comes
// back unchanged with an empty type.
std::pair<std::string, std::string> find_drop_self(const std::string& sig) {
    size_t open = sig.find('(');
    if (open == std::string::npos) return {sig, ""};
    std::string head = sig.substr(0, open);
    size_t dot = head.find('.');
    if (dot == std::string::npos) return {sig, ""};
    std::string type = head.substr(0, dot), inner = sig.substr(open + 1);
    for (const char* tried : {"mut self, ", "self, ", "mut self)", "self)"}) {
        std::string t = tried;
        if (!text::starts_with(inner, t)) continue;
        // The patterns that end in `)` also consume the closing parenthesis, so it is put back:
        // `Map.len(self) -> Int` becomes `Map.len() -> Int`.
        std::string out = sig.substr(0, open + 1) + (text::ends_with(t, ")") ? ")" : "") + inner.substr(t.size());
        if (text::starts_with(t, "mut ")) out += " [mut self]";
        return {out, type};
    }
    return {sig, ""};
}

// Cuts references and bracketed marks out of rule text, then tidies the blanks they leave. `Gives
// the length (std.map.3).` first becomes `Gives the length .` and then `Gives the length.`
std::string find_clean(const std::string& text) {
    std::string t = text::trim(text);
    if (text::starts_with(t, "—")) t = text::trim(t.substr(std::string("—").size()));
    struct Marker {
        const char* open;
        const char* close;
    };
    for (const Marker& m : {Marker{"*(", ")*"}, Marker{"(std.", ")"}, Marker{"(spec ", ")"}, Marker{"(ADR ", ")"}}) {
        size_t from = 0;
        while (true) {
            size_t a = t.find(m.open, from);
            if (a == std::string::npos) break;
            size_t b = t.find(m.close, a + std::string(m.open).size());
            if (b == std::string::npos) break;
            t.erase(a, b + std::string(m.close).size() - a);
            from = a;
        }
    }
    std::vector<std::string> pieces;
    for (const auto& p : text::split(t, " "))
        if (!p.empty()) pieces.push_back(p);
    t = text::join(pieces, " ");
    t = text::replace_all(t, " .", ".");
    return text::replace_all(t, " ,", ",");
}

// A period ends a sentence when it stands outside backticks and a blank or the end follows, so
// `3.5` stays whole. Text after the last period counts as a sentence too.
std::vector<std::string> find_sentences(const std::string& text) {
    std::vector<std::string> out;
    auto chars = text::chars(text);
    std::string cur;
    bool code = false;
    auto finish = [&] {
        std::string s = text::trim(cur);
        if (!s.empty()) out.push_back(s);
        cur.clear();
    };
    for (size_t k = 0; k < chars.size(); ++k) {
        char32_t c = chars[k];
        text::append_utf8(cur, c);
        if (c == '`') code = !code;
        else if (c == '.' && !code && (k + 1 == chars.size() || chars[k + 1] == ' ')) finish();
    }
    finish();
    return out;
}

// Requires a backtick or a dot before the name, so `get` is found in `Map.get(k)` but not in
// `budget(k)`. The comparison is case-sensitive.
bool find_mentions(const std::string& s, const std::string& name) {
    return s.find("`" + name + "(") != std::string::npos || s.find("." + name + "(") != std::string::npos ||
           s.find("`" + name + "`") != std::string::npos;
}

// Removes the code spans a sentence opens with, whatever they hold, so a description doesn't
// repeat the signature: "- `get(k)` or `at(k)` returns the value." becomes "returns the value."
std::string find_drop_sigs(const std::string& sentence) {
    std::string t = text::trim(sentence);
    if (text::starts_with(t, "- ")) t = text::trim(t.substr(2));
    while (text::starts_with(t, "`")) {
        size_t b = t.find('`', 1);
        if (b == std::string::npos) break;
        t = t.substr(b + 1);
        for (const char* sep : {", and ", ", ", " and ", " or "})
            if (text::starts_with(t, sep)) {
                t = t.substr(std::string(sep).size());
                break;
            }
        t = text::trim(t);
    }
    return t;
}

std::string find_cap(const std::string& desc) {
    auto chars = text::chars(desc);
    if (chars.size() <= 120) return desc;
    // 117 characters plus three dots make the limit of 120. The cut moves back to a blank so that
    // no word is split, but stops at 40 if it meets none.
    size_t cut = 117;
    while (cut > 40 && chars[cut] != ' ') --cut;
    return text::from_chars(chars, 0, cut) + "...";
}

// Gives the index of the sentence that names the function, or npos. A dotted head is tried over
// the whole text first, so for `Map.get(k)` a sentence on `Map.get` wins over an earlier one on
// `List.get`.
size_t find_naming(const std::vector<std::string>& sentences, const std::string& sig, const std::string& name) {
    std::string head = text::trim(sig.substr(0, sig.find('(')));
    if (head.find('.') != std::string::npos)
        for (size_t k = 0; k < sentences.size(); ++k)
            if (find_mentions(sentences[k], head)) return k;
    for (size_t k = 0; k < sentences.size(); ++k)
        if (find_mentions(sentences[k], name)) return k;
    return std::string::npos;
}

std::string find_desc(const std::string& text, const std::string& name, bool fallback, const std::string& sig) {
    auto sentences = find_sentences(find_clean(text));
    size_t k = find_naming(sentences, sig, name);
    const std::string* pick = k < sentences.size() ? &sentences[k] : nullptr;
    if (!pick && fallback && !sentences.empty()) pick = &sentences[0];
    if (!pick) return "";
    std::string d = find_drop_sigs(*pick);
    // Fewer than two words left means the sentence was little more than a signature, so no
    // description is given.
    return find_words(d).size() < 2 ? "" : find_cap(d);
}

static void find_add(std::vector<FindEntry>& out, const std::string& id, const std::string& text) {
    auto sigs = find_provided(text);
    if (sigs.empty())
        if (auto s = find_signature(text); !s.empty()) sigs.push_back(s);
    // The owner is what lies between the first and last part of the id: `std.map.3` gives `map`,
    // `std.a.b.3` gives `a.b`, and `std.3` an empty owner.
    auto parts = text::split(id, ".");
    std::string owner =
        parts.size() > 2 ? text::join(std::vector<std::string>(parts.begin() + 1, parts.end() - 1), ".") : "";
    for (const auto& s : sigs) {
        std::string name = find_name_of(s);
        out.push_back(FindEntry{owner, s, id, name, find_words(text), "", find_desc(text, name, true, s)});
    }
}

// Like find_add, but the owner is given and also becomes a search word. With ty `Json`, `j.get(k)`
// is rewritten to `Json.get(k)` and gets the receiver `Json`.
static void find_add_prelude(std::vector<FindEntry>& out, const std::string& id, const std::string& text,
                             const std::string& owner, const std::string& ty) {
    auto sigs = find_provided(text);
    if (sigs.empty())
        if (auto s = find_signature(text); !s.empty()) sigs.push_back(s);
    auto words = find_words(text);
    words.push_back(owner);
    for (auto s : sigs) {
        if (text::starts_with(s, "j.")) s = ty + "." + s.substr(2);
        std::string sig = find_drop_self(s).first;
        std::string name = find_name_of(sig);
        std::string recv = text::starts_with(s, ty + ".") ? ty : "";
        out.push_back(FindEntry{owner, sig, id, name, words, recv, find_desc(text, name, true, sig)});
    }
}

// Reads rows of the form `signature ; rule id ; search words`; a row with fewer cells is skipped.
// A head of `Map.get(k)` gives owner `Map`, signature `get(k)`, name `get` and receiver `map`.
std::vector<FindEntry> find_methods(const std::vector<RuleText>& rules) {
    std::map<std::string, std::string> by_id;
    for (const auto& [k, v] : rules) by_id[k] = v;
    std::vector<FindEntry> out;
    for (const auto& row : find_design_rows("builtin-methods.txt")) {
        auto cells = text::split(row, " ; ");
        if (cells.size() < 3) continue;
        std::string head = text::trim(cells[0]);
        size_t open = head.find('('), dot = head.find('.');
        std::string owner, sig = head;
        // A dot after the parenthesis belongs to an argument: `f(a.b)` has no owner.
        if (dot != std::string::npos && (open == std::string::npos || dot < open)) {
            owner = head.substr(0, dot);
            sig = head.substr(dot + 1);
        }
        std::string raw;
        for (char c : sig) {
            if (!word_char(char32_t(static_cast<unsigned char>(c)))) break;
            raw += c;
        }
        std::string name, recv;
        for (char c : raw) name += char(std::tolower(static_cast<unsigned char>(c)));
        for (char c : owner) recv += char(std::tolower(static_cast<unsigned char>(c)));
        std::string rule = text::trim(cells[1]);
        auto rt = by_id.find(rule);
        out.push_back(FindEntry{owner, sig, rule, name, find_words(cells[2]), recv,
                                find_desc(rt == by_id.end() ? "" : rt->second, raw, false, head)});
    }
    return out;
}

// The std sources.

std::string find_cite(const std::string& text) {
    // Finds the first rule id cited in a text. In `see std.map.get and std.map.2.` the first run
    // is passed over because it doesn't end in a digit, and the second gives `std.map.2`.
    size_t from = 0;
    while (true) {
        size_t at = text.find("std.", from);
        if (at == std::string::npos) return "";
        size_t end = at;
        while (end < text.size() && (word_char(char32_t(static_cast<unsigned char>(text[end]))) || text[end] == '.')) ++end;
        std::string run = text.substr(at, end - at);
        if (text::ends_with(run, ".")) run.pop_back();
        if (!run.empty() && run.back() >= '0' && run.back() <= '9' && text::split(run, ".").size() >= 3) return run;
        from = at + 4;
    }
}

static int64_t find_depth(const std::string& line) {
    return int64_t(std::count(line.begin(), line.end(), '(')) - int64_t(std::count(line.begin(), line.end(), ')'));
}

static std::string operator_words(const std::string& trait) {
    static const std::vector<std::pair<std::string, std::string>> rows{
        {"Add", "operator + plus sum"},       {"Sub", "operator - minus subtract difference"},
        {"Mul", "operator * times multiply product"}, {"Div", "operator / divide quotient"},
        {"Rem", "operator % remainder modulo"}, {"Neg", "operator unary - negate negative"},
        {"Ord", "operator < > compare order"}};
    for (const auto& [t, w] : rows)
        if (t == trait) return w;
    return "";
}

// Gives the trait and type of a line such as `impl Add for Vec2`, provided the trait is in the
// operator table and the same file declares the type as public. Generic and dotted types are
// refused.
static std::vector<std::string> impl_head(const std::string& line, const std::string& file) {
    if (!text::starts_with(line, "impl ")) return {};
    auto parts = text::split(text::trim(line.substr(5)), " for ");
    if (parts.size() != 2 || operator_words(text::trim(parts[0])).empty()) return {};
    std::string type = text::trim(parts[1]);
    if (type.find('[') != std::string::npos || type.find('.') != std::string::npos) return {};
    for (const char* kw : {"pub struct ", "pub enum ", "pub error struct ", "pub error enum "}) {
        // The line break at the end, and one in front when searching, make the declaration fill a
        // whole line, so `Vec` isn't found in `pub struct Vec2`.
        std::string decl = std::string(kw) + type + "\n";
        if (text::starts_with(file, decl) || file.find("\n" + decl) != std::string::npos) return {text::trim(parts[0]), type};
    }
    return {};
}

// A signature continued over the next lines while its parentheses are open.
static std::string joined_signature(std::string sig, const std::vector<std::string>& lines, size_t& k) {
    // k belongs to the caller and moves past each line taken here. `f(`, `a: Int,` and `)` join to
    // `f(a: Int, )`, which the replacements below turn into `f(a: Int)`.
    int64_t depth = find_depth(sig);
    while (depth > 0 && k < lines.size()) {
        std::string next = text::trim(lines[k++]);
        sig += text::ends_with(sig, "(") ? next : " " + next;
        depth += find_depth(next);
    }
    sig = text::replace_all(sig, ", )", ")");
    return text::replace_all(sig, ",)", ")");
}

static void add_source(std::vector<FindEntry>& out, const std::vector<RuleText>& rules, const std::string& dir,
                       const std::string& owner, const std::string& raw, const std::string& doc) {
    std::string head = raw.substr(0, raw.find('('));
    head = head.substr(0, head.find('['));
    std::string name = find_name_of(head);
    std::string doc_desc;
    if (auto s = find_sentences(find_clean(doc)); !s.empty()) doc_desc = find_cap(s[0]);
    if (find_words(doc_desc).size() < 2) doc_desc.clear();
    auto [sig, recv] = find_drop_self(raw);
    // A method named like a function of its module (`Parsed.flag` beside
    // `flag`) is an entry of its own, or the card never shows it.
    for (auto& e : out)
        if (e.owner == owner && e.name == name && (e.recv == recv || (e.recv.empty() && !recv.empty() &&
                                                                      e.sig.find(recv + ".") != std::string::npos))) {
            // The existing entry keeps its signature and rule; the source supplies a description
            // only where none was found.
            if (e.desc.empty() && !doc_desc.empty()) e.desc = doc_desc;
            return;
        }
    std::string rule = find_cite(doc);
    if (rule.empty())
        for (const auto& [id, t] : rules) {
            auto p = text::split(id, ".");
            if (p.size() == 3 && p[0] == "std" && (p[1] == owner || p[1] == dir) && find_mentions(t, name)) {
                rule = id;
                break;
            }
        }
    std::string rtext = rule.empty() ? "" : find_rule_text(rules, rule);
    std::string desc = !doc_desc.empty() ? doc_desc : !rtext.empty() ? find_desc(rtext, name, false) : "";
    // With no rule at all the id is the module path: `std.math` for `math/math.zyl`,
    // `std.math.trig` for `math/trig.zyl`.
    if (rule.empty()) rule = owner == dir ? "std." + dir : "std." + dir + "." + owner;
    // Underscores count as word characters, so they are turned into blanks first: `get_or` can
    // then be found by `get`.
    out.push_back(FindEntry{owner, sig, rule, name,
                            find_words(text::replace_all(name, "_", " ") + " " + doc + " " + rtext), recv, desc});
}

// `##` lines gather in doc and belong to the function or impl block right after them. Any other
// line, a blank one included, clears them.
static void source_file(std::vector<FindEntry>& out, const std::vector<RuleText>& rules, const std::string& dir,
                        const std::string& owner, const std::string& path) {
    auto t = fs::read_text(path);
    if (!t) return;
    auto lines = text::lines(*t);
    std::vector<std::string> doc;
    size_t k = 0;
    while (k < lines.size()) {
        const std::string& line = lines[k++];
        if (text::starts_with(line, "##")) {
            doc.push_back(text::trim(line.substr(2)));
            continue;
        }
        if (auto ih = impl_head(line, *t); !ih.empty()) {
            std::string impl_doc = text::join(doc, " ");
            doc.clear();
            std::vector<std::string> mdoc;
            while (k < lines.size()) {
                const std::string& m = lines[k];
                if (text::trim(m).empty()) {
                    ++k;
                    continue;
                }
                // The first unindented line ends the block. k still points at it, so the outer
                // loop reads it as a line of its own.
                if (m[0] != ' ' && m[0] != '\t') break;
                ++k;
                std::string tm = text::trim(m);
                if (text::starts_with(tm, "##")) {
                    mdoc.push_back(text::trim(tm.substr(2)));
                } else if (text::starts_with(tm, "fn ")) {
                    std::string sig = joined_signature(tm.substr(3), lines, k);
                    // The method's own doc comes first because add_source takes the first sentence
                    // as the description. The operator words serve the search, and become the
                    // description when there is no doc.
                    add_source(out, rules, dir, owner, ih[1] + "." + sig,
                               text::join(mdoc, " ") + " " + impl_doc + " " + operator_words(ih[0]));
                    mdoc.clear();
                } else {
                    mdoc.clear();
                }
            }
            continue;
        }
        if (text::starts_with(line, "pub fn ")) {
            std::string sig = joined_signature(text::trim(line.substr(7)), lines, k);
            add_source(out, rules, dir, owner, sig, text::join(doc, " "));
            doc.clear();
            continue;
        }
        doc.clear();
    }
}

// A source's directory under std becomes dir, and its file name without `.zyl` becomes owner.
std::vector<FindEntry> find_index(const std::vector<RuleText>& rules) {
    std::vector<FindEntry> out;
    for (const auto& [id, t] : rules) {
        if (text::starts_with(id, "std.")) find_add(out, id, t);
        else if (text::starts_with(id, "json.")) find_add_prelude(out, id, t, "json", "Json");
    }
    auto dirs = fs::list_dir(under_root("std"));
    if (!dirs) return out;
    auto sorted = *dirs;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& d : sorted) {
        auto files = fs::list_dir(under_root("std/" + d));
        if (!files) continue;
        auto fl = *files;
        std::sort(fl.begin(), fl.end());
        for (const auto& f : fl)
            if (text::ends_with(f, ".zyl"))
                source_file(out, rules, d, f.substr(0, f.size() - 4), under_root("std/" + d + "/" + f));
    }
    return out;
}

}  // namespace zyl::api
