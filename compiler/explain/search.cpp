// Finding rules by family, topic and word, and the two listings.
#include <algorithm>

#include "explain/explain.hpp"
#include "host/text.hpp"

namespace zyl::explain {

// Answers a query that is no exact rule id. query_of normalises the argument, briefs flattens the
// rules to one line of text each, and discover first takes the query as a family and then as a
// word, optionally within a family. matches does the word search and prefers names in code spans
// to words in prose. The results go through rules_text or sections_text, which build plain text or
// JSON, and discover prints them. Names are plain ASCII here, and the query and the scanned text
// are tested with the same character classes.
static bool is_name_char(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Without the dot, has_word sees `list.push` as the two words `list` and `push`.
static bool is_word_char(char32_t c) { return c != '.' && is_name_char(c); }

std::vector<Brief> briefs(const std::vector<Chapter>& chapters) {
    std::vector<Brief> out;
    for (auto& c : chapters) {
        std::vector<std::string> ls = text::lines(c.text);
        for (size_t i = 0; i < ls.size(); ++i) {
            auto id = rule_at(ls[i]);
            if (!id) continue;
            std::vector<std::string> parts{first_sentence(ls[i])};
            for (size_t j = i + 1; j < ls.size(); ++j) {
                // The paragraph ends where explanation_with ends it, so the search sees the text
                // that the full explanation shows.
                if (rule_at(ls[j]) || text::starts_with(ls[j], "#") || is_fence(ls[j])) break;
                std::string t = text::trim(ls[j]);
                // Blank lines are dropped and the rest joined by spaces, because a summary has to
                // fit on one output line.
                if (!t.empty()) parts.push_back(t);
            }
            out.push_back(Brief{*id, c.name, static_cast<int64_t>(i) + 1, strip_links(text::join(parts, " "))});
        }
    }
    return out;
}

// "Expr.Bind." becomes "expr.bind". An empty result means the argument can't be searched for: it
// had nothing but dots, began with a dot, or held a character outside names, such as a blank.
std::string query_of(const std::string& arg) {
    std::string q = text::to_lower(arg);
    while (!q.empty() && q.back() == '.') q.pop_back();
    if (q.empty() || q[0] == '.') return "";
    for (char32_t c : text::chars(q))
        if (!is_name_char(c)) return "";
    return q;
}

std::vector<std::string> span_names(const std::string& t) {
    std::vector<std::string> names;
    std::vector<std::string> pieces = text::split(t, "`");
    // Splitting at backticks leaves the code spans at the odd indexes: "use `a.b(x)` or `c`" gives
    // `a.b(x)` at 1 and `c` at 3.
    for (size_t i = 1; i < pieces.size(); i += 2) {
        std::string n;
        for (char c : pieces[i]) {
            // Keeps the leading run of name characters, so `a.b(x)` yields `a.b`, and a span that
            // starts with a bracket yields nothing.
            if (!is_name_char(static_cast<unsigned char>(c))) break;
            n += c;
        }
        if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    return names;
}

// Matches whole words, so `bind` isn't found in "binds". The text is lowered here but the word is
// not, so it must arrive in lower case, as query_of delivers it.
bool has_word(const std::string& t, const std::string& word) {
    std::string cur;
    for (char32_t c : text::chars(text::to_lower(t))) {
        // The range test comes before the cast, so a larger code point can't be narrowed into an
        // ASCII letter. It ends the word instead.
        if (c < 128 && is_word_char(c)) {
            cur += static_cast<char>(c);
            continue;
        }
        if (cur == word) return true;
        cur.clear();
    }
    // A word at the very end has no separator after it and is compared here.
    return cur == word;
}

static bool in_family(const Brief& b, const std::string& prefix) { return text::starts_with(b.rule, prefix + "."); }

std::vector<Brief> matches(const std::vector<Brief>& all, const std::string& prefix, const std::string& word) {
    std::vector<Brief> cands;
    for (auto& b : all)
        if (prefix.empty() || in_family(b, prefix)) cands.push_back(b);
    std::vector<Brief> hits;
    for (auto& b : cands)
        for (auto& n : span_names(b.text))
            if (n == word || text::ends_with(n, "." + word)) {
                hits.push_back(b);
                break;
            }
    // Prose is searched only if no code span matched, so a common word doesn't bury the rules that
    // name it as code.
    if (!hits.empty()) return hits;
    for (auto& b : cands)
        if (has_word(b.text, word)) hits.push_back(b);
    return hits;
}

// Takes the first sentence, and if that exceeds SUMMARY_CHARS, cuts it back to the last blank
// within the limit so that no word is split.
std::string summary(const std::string& t) {
    std::string s = t;
    size_t k = s.find(". ");
    if (k != std::string::npos) s = s.substr(0, k + 1);
    if (text::char_count(s) <= SUMMARY_CHARS) return s;
    std::string head = text::slice(s, 0, SUMMARY_CHARS);
    size_t sp = head.rfind(' ');
    if (sp != std::string::npos) head = head.substr(0, sp);
    return head + " ...";
}

// Turns a name from a code span into a label for its topic, or "" if it would say little.
std::string family_name(const std::string& name) {
    std::string n = name;
    std::vector<std::string> parts = text::split(n, ".");
    // A first part of one or two characters is dropped: `xs.map` becomes `map`. Longer first parts
    // stay.
    if (parts.size() > 1 && text::char_count(parts[0]) <= 2) n = n.substr(parts[0].size() + 1);
    const auto& noise = COMMON_WORDS();
    // The length test stands first and also guards n[0] further on, since an empty name has left
    // the condition by then.
    if (text::char_count(n) < 2 || text::starts_with(n, "std.") || text::starts_with(n, ".") ||
        std::find(noise.begin(), noise.end(), n) != noise.end() || is_rule_id(n) || (n[0] >= '0' && n[0] <= '9'))
        return "";
    return n;
}

// Measured in characters, not bytes, to serve as the width for pad_right.
static size_t widest(const std::vector<std::string>& v) {
    int64_t w = 0;
    for (auto& s : v) w = std::max(w, text::char_count(s));
    return static_cast<size_t>(w);
}

// The limit applies to the rows only. The count is that of all hits, so in JSON it can be larger
// than the rules array.
std::string rules_text(const std::string& query, const std::vector<Brief>& hits, size_t limit, bool json) {
    size_t shown = std::min(limit, hits.size());
    if (json) {
        std::string out = "{\"api\":1,\"query\":" + json_str(query) + ",\"count\":" + std::to_string(hits.size()) +
                          ",\"rules\":[";
        for (size_t i = 0; i < shown; ++i) {
            const Brief& b = hits[i];
            if (i) out += ",";
            out += "{\"rule\":" + json_str(b.rule) + ",\"file\":" + json_str("docs/spec/" + b.file) +
                   ",\"line\":" + std::to_string(b.line) + ",\"summary\":" + json_str(summary(b.text)) + "}";
        }
        return out + "]}";
    }
    std::vector<std::string> ids;
    for (size_t i = 0; i < shown; ++i) ids.push_back(hits[i].rule);
    auto w = static_cast<int64_t>(widest(ids));
    std::string out = std::to_string(hits.size()) + " rules for `" + query + "`:\n";
    for (size_t i = 0; i < shown; ++i) out += "  " + text::pad_right(hits[i].rule, w) + "  " + summary(hits[i].text) + "\n";
    if (hits.size() > shown)
        out += "  ... " + std::to_string(hits.size() - shown) +
               " more; narrow it to a family: `zyl explain FAMILY.WORD`\n";
    return out + "`zyl explain RULE` prints one rule in full. `zyl ask std WORDS` finds a std function.\n";
}

static std::string topic_of(const std::string& rule) { return rule.substr(0, rule.rfind('.')); }

std::string sections_text(const std::string& query, const std::vector<Brief>& family, bool json) {
    struct Topic {
        std::string name;
        size_t count = 0;
        std::vector<std::string> names;
    };
    std::vector<Topic> topics;
    for (auto& b : family) {
        std::string t = topic_of(b.rule);
        auto it = std::find_if(topics.begin(), topics.end(), [&](const Topic& x) { return x.name == t; });
        if (it == topics.end()) {
            topics.push_back(Topic{t, 0, {}});
            // push_back may move the elements and invalidate the iterator, so it is taken afresh.
            it = topics.end() - 1;
        }
        ++it->count;
        // Each rule offers at most one name, its first usable one, even if the topic already has
        // it. That spreads the names over the topic's rules.
        for (auto& n : span_names(b.text)) {
            std::string f = family_name(n);
            if (f.empty()) continue;
            if (std::find(it->names.begin(), it->names.end(), f) == it->names.end()) it->names.push_back(f);
            break;
        }
    }
    auto first8 = [](const std::vector<std::string>& v) {
        return std::vector<std::string>(v.begin(), v.begin() + std::min<size_t>(8, v.size()));
    };
    if (json) {
        std::string out = "{\"api\":1,\"query\":" + json_str(query) + ",\"count\":" + std::to_string(family.size()) +
                          ",\"sections\":[";
        for (size_t i = 0; i < topics.size(); ++i) {
            if (i) out += ",";
            out += "{\"section\":" + json_str(topics[i].name) + ",\"count\":" + std::to_string(topics[i].count) +
                   ",\"names\":[";
            std::vector<std::string> ns = first8(topics[i].names);
            for (size_t k = 0; k < ns.size(); ++k) out += (k ? "," : "") + json_str(ns[k]);
            out += "]}";
        }
        return out + "]}";
    }
    std::vector<std::string> names;
    for (auto& t : topics) names.push_back(t.name);
    auto w = static_cast<int64_t>(widest(names));
    std::string out = std::to_string(family.size()) + " rules for `" + query + "` in " + std::to_string(topics.size()) +
                      " families:\n";
    for (auto& t : topics) {
        out += "  " + text::pad_right(t.name, w) + "  " + std::to_string(t.count);
        // The dots after the eighth name tell the reader that the list is cut; the JSON form stops
        // at eight without a mark.
        if (!t.names.empty()) out += ": " + text::join(first8(t.names), ", ") + (t.names.size() > 8 ? ", ..." : "");
        out += "\n";
    }
    // Needs at least one topic, so the family passed in must not be empty.
    return out + "`zyl explain FAMILY` lists one family, e.g. `zyl explain " + topics[0].name + "`.\n";
}

bool discover(const std::vector<Chapter>& chapters, const std::string& query, bool json) {
    std::vector<Brief> all = briefs(chapters);
    std::vector<Brief> family;
    for (auto& b : all)
        if (in_family(b, query)) family.push_back(b);
    bool dotted = query.find('.') != std::string::npos;
    if (!family.empty()) {
        // More than 40 rules under an undotted name give an overview by topic. A dotted query is
        // already narrow and is listed in full, however long.
        if (family.size() > 40 && !dotted) emit(sections_text(query, family, json));
        else emit(rules_text(query, family, family.size(), json));
        return true;
    }
    std::string prefix, word = query;
    if (dotted) {
        size_t k = query.rfind('.');
        // `expr.bind` as a word search means `bind` within the family `expr`. query_of has removed
        // trailing dots and refused leading ones, so neither half is empty.
        prefix = query.substr(0, k);
        word = query.substr(k + 1);
        // An unknown family ends the search here, and run then suggests ids instead.
        if (std::none_of(all.begin(), all.end(), [&](const Brief& b) { return in_family(b, prefix); })) return false;
    }
    std::vector<Brief> hits = matches(all, prefix, word);
    if (hits.empty()) return false;
    // Word hits stop at 20 rows, whereas the family listing above passes its own size as the
    // limit.
    emit(rules_text(query, hits, 20, json));
    return true;
}

}  // namespace zyl::explain
