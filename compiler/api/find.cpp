// `zyl ask std`, `zyl ask how`, the lookup of a bare `zyl ask NAME...` and
// `zyl card`: scoring by words and shapes, synonyms and hints, names asked
// in full, the how-to document and the language card.
#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include "api/find.hpp"
#include "check/checker.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::api {

// Answers command-line questions by reading documents under std_root() and printing the entries
// that fit best. lookup_command tries the how-to document first when there are several words and
// otherwise hands over to find_command, which goes from narrow to wide: the listing of a type or
// module, synonyms, names asked in full, then scoring of the whole index. Scores become plain
// ranks in which 0 means no match, and best_rank picks from them for both the std search and the
// how-to search. The functions here keep no state between calls. Exit codes are 0 for an answer, 1
// when nothing matched, and 2 for wrong usage or a source that gave no content.
static const char* const FIND_USAGE =
    "usage: zyl ask std WORDS...   e.g. zyl ask std read a file by lines\n"
    "       zyl ask std NAME...    e.g. zyl ask std pad_left str.words is_alpha (each in full)\n"
    "       zyl ask std --sig \"(str) List[str]\"";
// Counted in characters, not bytes. It limits what find_full appends; the sentence it starts with
// is kept whatever its length.
static constexpr size_t FIND_FULL_MAX = 480;

static bool in(const std::vector<std::string>& xs, const std::string& w) {
    return std::find(xs.begin(), xs.end(), w) != xs.end();
}

// Goes through the UTF-8 text one code point at a time; the loop ends because text::decode moves
// `i` forward. Owners, headings and asked words pass through here before they are compared.
static std::string lower_ascii(const std::string& s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) text::append_utf8(out, text::lower(text::decode(s, i)));
    return out;
}

// Stop words are dropped but repeats are kept, so a word given twice also scores twice. The result
// is empty when the arguments hold nothing but stop words.
std::vector<std::string> find_query(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const auto& a : args)
        for (const auto& w : find_words(a))
            if (!in(FIND_STOP(), w)) out.push_back(w);
    return out;
}

// Puts the owner in front of a signature unless the signature already starts with it, in full or
// by its last part. With owner `net.Conn`, `Conn.read()` stays as it is while `read()` becomes
// `net.Conn.read()`.
std::string find_show(const FindEntry& f) {
    if (f.owner.empty() || text::starts_with(f.rule, "json.")) return f.sig;
    std::string last = f.owner.substr(f.owner.rfind('.') == std::string::npos ? 0 : f.owner.rfind('.') + 1);
    if (text::starts_with(f.sig, f.owner + ".") || text::starts_with(f.sig, last + ".")) return f.sig;
    return f.owner + "." + f.sig;
}

// Treats a word and its form with a final `s` as the same, both ways: `line` finds `lines` and
// `lines` finds `line`.
static bool has_word(const std::vector<std::string>& words, const std::string& w) {
    return in(words, w) || in(words, w + "s") || (text::ends_with(w, "s") && in(words, w.substr(0, w.size() - 1)));
}

// Adds up points per query word and decides apart from that whether the entry counts as a match at
// all. Callers turn the score of an entry that isn't strong into 0, so a high score alone doesn't
// get it listed.
Score find_score_words(const FindEntry& f, const std::vector<std::string>& q) {
    // For a name such as `pad_left` the query `pad left` hits two pieces for 5 points each, 10 in
    // all before owner and word points.
    auto pieces = text::split(f.name, "_");
    int64_t score = 0, hit = 0;
    bool strong = false;
    for (const auto& w : q) {
        bool common = in(FIND_COMMON(), w), matched = false;
        // A prefix must have at least four characters, so that short words don't hit the start of
        // unrelated name pieces.
        bool starts = text::char_count(w) >= 4 &&
                      std::any_of(pieces.begin(), pieces.end(), [&](const std::string& p) { return text::starts_with(p, w); });
        // The whole name gives 6, a whole piece 5, the start of a piece 4. Only a hit in this
        // branch can make an entry strong by a single name word, and not when the word is a common
        // one.
        if (w == f.name || in(pieces, w) || starts) {
            score += w == f.name ? 6 : in(pieces, w) ? 5 : 4;
            if (!common) strong = true;
            matched = true;
        } else if (text::char_count(w) >= 3 && f.name.find(w) != std::string::npos) {
            score += 3;
            matched = true;
        }
        // Owners such as `Channel` and `Json` are capitalised; the query is not.
        if (w == lower_ascii(f.owner)) {
            score += 2;
            matched = true;
            // The owner's name alone is enough only when it is the whole query. Next to other
            // words it needs a second matching word, or else each function of that owner would
            // count as a match.
            if (q.size() == 1) strong = true;
        }
        // This comes on top of the name and owner points, so an entry whose words also hold the
        // query word wins over one that matches by name only.
        if (has_word(f.words, w)) {
            score += 1;
            matched = true;
        }
        // Counted once per query word, however many of the tests above it passed; `hit >= 2`
        // therefore means two words of the query, not two tests.
        if (matched) ++hit;
    }
    return Score{score, strong || hit >= 2};
}

static std::string strip_blanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// Drops a parameter's name and keeps its type without blanks, so that spacing doesn't matter in
// comparisons: `s str` gives `str`. The first token counts as a name only if it consists of
// letters, digits and `_`; in `Map[str, int]` it is `Map[str,`, so the whole text is kept as
// `Map[str,int]`.
static std::string param_type(const std::string& text) {
    std::string t = text::trim(text);
    size_t sp = t.find(' ');
    if (sp == std::string::npos) return strip_blanks(t);
    std::string name = t.substr(0, sp);
    bool word = std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    return word ? strip_blanks(t.substr(sp + 1)) : strip_blanks(t);
}

// Splits a signature or an asked shape into parameter types and result type. Text before the first
// `(` is ignored, so a function's name may stand there. `(str) List[str]` gives the parameters
// {`str`} and the result `List[str]`.
Shape find_shape(const std::string& text) {
    size_t open = text.find('(');
    // Without parentheses, `str, int -> bool` as other tools write a shape,
    // or the parameter types alone.
    if (open == std::string::npos) {
        size_t arrow = text.find("->");
        std::string head = arrow == std::string::npos ? text : text.substr(0, arrow);
        // The rebuilt text has a `(`, so this recurses once only. `str, int -> bool` becomes
        // `(str, int )  bool`, which gives {`str`, `int`} and `bool`.
        return find_shape("(" + head + ")" + (arrow == std::string::npos ? "" : " " + text.substr(arrow + 2)));
    }
    std::vector<std::string> params;
    std::string cur;
    // Counts open brackets of both kinds, so that a comma in `Map[str, int]` or in a function type
    // doesn't split a parameter and an inner `)` doesn't end the list.
    int64_t depth = 0;
    size_t k = open + 1;
    bool closed = false;
    for (; k < text.size(); ++k) {
        char c = text[k];
        if (c == '(' || c == '[') ++depth;
        else if (c == ']') --depth;
        else if (c == ')') {
            if (depth == 0) {
                closed = true;
                break;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            params.push_back(param_type(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last parameter has no comma after it and is added here. The test for blank text keeps
    // `()` at no parameters instead of one empty one.
    if (!text::trim(cur).empty()) params.push_back(param_type(cur));
    std::string result;
    // Without the closing parenthesis there is no result to read, and it stays empty, which
    // find_score_sig takes as "any result".
    if (closed) {
        result = text::trim(text.substr(k + 1));
        if (text::starts_with(result, "->")) result = result.substr(2);
        // Cuts the text from `!` on, so two signatures that differ only in that part have the same
        // shape. Without a `!`, find gives npos and the whole text stays.
        result = strip_blanks(result.substr(0, result.find('!')));
    }
    return {params, result};
}

// Makes a method comparable with a free function: the ` [mut self]` mark is removed and the
// receiver becomes the first parameter. A method on `str` without parameters thus has the
// parameter list {`str`}.
static Shape fn_shape(const FindEntry& f) {
    Shape s = find_shape(text::replace_all(f.sig, " [mut self]", ""));
    if (!f.recv.empty()) s.first.insert(s.first.begin(), f.recv);
    return s;
}

// Scores by types instead of words. Asked for `(str) List[str]`, an entry of that very shape gets
// 6 + 4 = 10, and one with `(str, str) List[str]` gets 1 + 4 = 5.
Score find_score_sig(const FindEntry& f, const std::vector<std::string>& params, const std::string& result) {
    auto [g, s] = fn_shape(f);
    bool exact = g == params;
    int64_t score = 6, hits = 0;
    if (!exact) {
        // Counts the asked types that occur somewhere in the entry's parameters, whatever their
        // position. `hits` stays 0 on an exact match, where the last line doesn't need it.
        score = hits = int64_t(std::count_if(params.begin(), params.end(), [&](const std::string& p) { return in(g, p); }));
    }
    bool matches = !result.empty() && result == s;
    if (matches) score += 4;
    // Strong when the parameters are exact and the result agrees or wasn't asked for, or when the
    // result agrees and at least one parameter type is shared. Equal parameters with a different
    // result are not a match.
    return Score{score, (exact && (result.empty() || matches)) || (matches && hits > 0)};
}

static bool query_has(const std::vector<std::string>& q, const std::string& w) { return has_word(q, w); }

// Each row has alternatives parted by `|`, then ` -> `, then targets parted by blanks. An
// alternative applies when the query holds each of its words in any order. The targets keep the
// order of the rows, which find_command turns into rank.
std::vector<std::string> find_synonyms(const std::vector<std::string>& query) {
    std::vector<std::string> out;
    for (const auto& row : find_design_rows("std-synonyms.txt")) {
        size_t arrow = row.find(" -> ");
        if (arrow == std::string::npos) continue;
        for (const auto& alt : text::split(row.substr(0, arrow), "|")) {
            std::vector<std::string> ws;
            for (const auto& w : find_words(alt))
                if (!in(FIND_STOP(), w)) ws.push_back(w);
            // The test for empty matters: all_of is true for an empty list, so an alternative made
            // up of stop words would otherwise match each query.
            if (ws.empty() || !std::all_of(ws.begin(), ws.end(), [&](const std::string& w) { return query_has(query, w); }))
                continue;
            for (const auto& t : text::split(row.substr(arrow + 4), " ")) {
                std::string tt = text::trim(t);
                if (!tt.empty() && !in(out, tt)) out.push_back(tt);
            }
            // One matching alternative is enough for a row; later rows can still add their
            // targets.
            break;
        }
    }
    return out;
}

// Splits at the last dot: `net.Conn.read` means name `read` and owner `net.Conn`. A target without
// a dot names no entry, and the comparison is case-sensitive.
static bool is_target(const FindEntry& f, const std::string& t) {
    auto parts = text::split(t, ".");
    if (parts.size() < 2) return false;
    return f.name == parts.back() && f.owner == text::join(std::vector<std::string>(parts.begin(), parts.end() - 1), ".");
}

// Unlike find_synonyms this returns the text of the first row that applies, so the order of the
// rows decides between two that fit.
std::string find_hint(const std::vector<std::string>& query) {
    for (const auto& row : find_design_rows("not-in-std.txt")) {
        size_t arrow = row.find(" -> ");
        if (arrow == std::string::npos) continue;
        for (const auto& alt : text::split(row.substr(0, arrow), "|")) {
            auto ws = find_words(alt);
            if (!ws.empty() && std::all_of(ws.begin(), ws.end(), [&](const std::string& w) { return query_has(query, w); }))
                return text::trim(row.substr(arrow + 4));
        }
    }
    return "";
}

static void find_print(const FindEntry& f) {
    io::print(find_show(f) + "   (" + f.rule + ")");
    if (!f.desc.empty()) io::print("    " + f.desc);
}

// Names asked in full.

struct FindAsk {
    std::string word;
    std::vector<size_t> hits;
    std::vector<std::string> notes;
};

// Maps type names common in other languages to the owner used here and lower-cases the rest, so
// `dict.keys` is looked up under `map`.
static std::string owner_word(const std::string& w) {
    if (w == "string" || w == "String") return "str";
    if (w == "array" || w == "vec" || w == "vector" || w == "slice") return "list";
    if (w == "dict" || w == "hashmap" || w == "dictionary" || w == "object") return "map";
    if (w == "hashset") return "set";
    return lower_ascii(w);
}

// Expects `owner` in lower case. It may be the full owner, its last part or the receiver: `conn`
// fits the owner `net.Conn` because of the `.conn` at the end, and the added dot keeps `onn` from
// fitting.
static bool owned_by(const FindEntry& f, const std::string& owner) {
    std::string o = lower_ascii(f.owner);
    return o == owner || text::ends_with(o, "." + owner) || lower_ascii(f.recv) == owner;
}

static std::vector<size_t> find_named(const std::vector<FindEntry>& index, const std::string& owner,
                                      const std::string& name) {
    std::vector<size_t> out;
    for (size_t k = 0; k < index.size(); ++k)
        if (index[k].name == name && (owner.empty() || owned_by(index[k], owner))) out.push_back(k);
    return out;
}

// Tries sources from the surest to the loosest and stops at the first that gives hits: the exact
// name, a type's name, then the checker's tables of words from elsewhere.
static FindAsk name_word(const std::vector<FindEntry>& index, const std::string& raw) {
    std::string w = text::replace_all(text::trim(raw), "`", "");
    // A call pasted from code is cut to its name: `str.words(s)` becomes `str.words`, with the
    // owner `str` and the word `words`. Without a `(` the text stays whole.
    w = w.substr(0, w.find('('));
    auto parts = text::split(w, ".");
    std::string word = parts.back();
    std::string owner =
        parts.size() > 1 ? owner_word(text::join(std::vector<std::string>(parts.begin(), parts.end() - 1), ".")) : "";
    FindAsk a{word, {}, {}};
    std::string lw = lower_ascii(word);
    // A bare common or stop word is more likely part of a sentence than a name. The empty answer
    // makes find_asked give up, so the query goes on to scoring. With an owner, as in `str.NAME`,
    // the word is looked up.
    if (owner.empty() && (in(FIND_COMMON(), lw) || in(FIND_STOP(), lw))) return a;
    a.hits = find_named(index, owner, lw);
    if (!a.hits.empty()) return a;
    // A type's name alone asks for its methods (`TaskGroup`, `Json`).
    if (owner.empty() && word != lw)
        for (size_t k = 0; k < index.size(); ++k)
            if (lower_ascii(index[k].owner) == lw) a.hits.push_back(k);
    if (!a.hits.empty()) return a;
    std::vector<std::string> mapped;
    int kinds = 0;
    // An owner limits the search to its own kind; without one each kind is asked, and one word can
    // map to different names for different kinds.
    for (const auto& kind : check::receiver_kinds()) {
        if (!owner.empty() && owner != kind) continue;
        if (auto m = check::method_words(kind, word)) {
            for (size_t h : find_named(index, kind, *m))
                if (std::find(a.hits.begin(), a.hits.end(), h) == a.hits.end()) a.hits.push_back(h);
            if (!in(mapped, *m)) mapped.push_back(*m);
            ++kinds;
        } else if (auto h = check::dotted_words(kind, word)) {
            std::string note = "`" + word + "`: " + *h;
            if (!in(a.notes, note)) a.notes.push_back(note);
        }
    }
    // Put in front, so the name to use is printed before the notes collected from dotted_words.
    for (const auto& m : mapped) a.notes.insert(a.notes.begin(), "`" + word + "` is `" + m + "` in ZYL");
    // A word known for five or more kinds would print a long list of near-equal methods, so only
    // the notes that give its name remain.
    if (kinds >= 5) a.hits.clear();
    // The last resort is for bare words only, since these tables are asked without a receiver. The
    // first of the three that knows the word gives the note.
    if (a.hits.empty() && a.notes.empty() && owner.empty()) {
        if (auto h = check::free_fn_words(word)) a.notes.push_back("`" + word + "`: " + *h);
        else if (auto t = check::type_call_words(word)) a.notes.push_back("`" + word + "`: " + *t);
        else if (auto l = check::literal_words(word)) a.notes.push_back("`" + word + "` is `" + l->word + "` in ZYL: " + l->help);
    }
    return a;
}

// All or nothing: the words count as names only if each piece that isn't a stop word is
// recognised. One unknown piece returns an empty list, even after earlier finds, and find_command
// then scores the query as a description.
static std::vector<FindAsk> find_asked(const std::vector<FindEntry>& index, const std::vector<std::string>& words) {
    std::vector<FindAsk> out;
    for (const auto& arg : words)
        for (auto piece : text::split(arg, " ")) {
            piece = text::replace_all(text::trim(piece), ",", "");
            if (piece.empty() || in(FIND_STOP(), lower_ascii(piece))) continue;
            auto a = name_word(index, piece);
            if (a.hits.empty() && a.notes.empty()) return {};
            out.push_back(std::move(a));
        }
    return out;
}

// Joins the lines of the spec's `.md` files in name order, so the examples picked from them don't
// depend on the order of the directory listing. A missing directory or an unreadable file gives
// fewer lines, not an error.
static std::vector<std::string> spec_lines() {
    std::vector<std::string> out;
    auto names = fs::list_dir(std_root() + "/docs/spec");
    if (!names) return out;
    auto sorted = *names;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& n : sorted) {
        if (!text::ends_with(n, ".md")) continue;
        if (auto t = fs::read_text(std_root() + "/docs/spec/" + n))
            for (const auto& l : text::lines(*t)) out.push_back(l);
    }
    return out;
}

// Takes the sentence that names the function and the ones after it, up to FIND_FULL_MAX. If no
// sentence names it, the text starts at the first.
static std::string find_full(const std::string& rule_text, const std::string& sig, const std::string& name) {
    auto sentences = find_sentences(find_clean(rule_text));
    if (sentences.empty()) return "";
    size_t start = find_naming(sentences, sig, name);
    if (start >= sentences.size()) start = 0;
    auto clean = [](std::string s) {
        if (text::starts_with(s, "- ")) s = s.substr(2);
        return text::trim(s);
    };
    std::string out = clean(sentences[start]);
    for (size_t k = start + 1; k < sentences.size(); ++k) {
        std::string s = clean(sentences[k]);
        // The 1 is the joining blank. After 400 characters a sentence of 79 still fits, as 480
        // isn't above the limit; one of 80 ends the text.
        if (size_t(text::char_count(out) + text::char_count(s) + 1) > FIND_FULL_MAX) break;
        // A sentence that opens with a code name other than the asked one begins the account of a
        // different function of the same rule, so the text stops there.
        if (text::starts_with(s, "`") && !find_mentions(s, name)) break;
        out += " " + s;
    }
    return out;
}

// The rule ids stand after `rules=`, parted by commas and ended by a blank. Whole ids are
// compared, so `x.1` isn't found in a fence that lists `x.12`.
static bool fence_has(const std::string& line, const std::string& rule) {
    if (!text::starts_with(line, "```zyl")) return false;
    size_t at = line.find("rules=");
    if (at == std::string::npos) return false;
    std::string list = line.substr(at + 6);
    list = list.substr(0, list.find(' '));
    for (const auto& r : text::split(list, ","))
        if (r == rule) return true;
    return false;
}

// Collects up to three different sample lines that call the function, from code blocks tagged with
// its rule.
static std::vector<std::string> find_example(const std::vector<std::string>& lines, const std::string& rule,
                                             const std::string& name) {
    std::vector<std::string> out;
    bool inside = false;
    for (const auto& l : lines) {
        if (text::starts_with(l, "```")) {
            // The same prefix opens and closes a block. Inside, it closes; outside, it opens only
            // if the block is for this rule. The end of a skipped block has no `zyl` tag and so
            // leaves `inside` false.
            inside = inside ? false : fence_has(l, rule);
            continue;
        }
        if (!inside || out.size() >= 3) continue;
        std::string t = text::trim(l);
        if (text::starts_with(t, "#")) continue;
        // The dot or blank before the name keeps a call of `resplit(` from passing as an example
        // of `split(`.
        if ((l.find("." + name + "(") != std::string::npos || l.find(" " + name + "(") != std::string::npos) &&
            !in(out, t))
            out.push_back(t);
    }
    return out;
}

static std::string find_short(const FindEntry& f) { return f.owner.empty() ? f.name : f.owner + "." + f.name; }

// `again` is set when the entry before had the same rule and name; text and examples would be
// nearly the same, so only the signature line is printed.
static void print_full(const FindEntry& f, const std::vector<RuleText>& rules, const std::vector<std::string>& lines,
                       bool again) {
    io::print(find_show(f) + "   (" + f.rule + ")");
    if (again) return;
    std::string full = find_full(find_rule_text(rules, f.rule), find_show(f), f.name);
    if (!full.empty()) io::print("    " + full);
    else if (!f.desc.empty()) io::print("    " + f.desc);
    for (const auto& e : find_example(lines, f.rule, f.name)) io::print("    e.g. " + e);
}

// Prints the answer for each asked name, notes first. `shown` spans all the names, so an entry
// that two of them reach is printed once.
static int names_command(const std::vector<FindEntry>& index, const std::vector<RuleText>& rules,
                         const std::vector<FindAsk>& asked, const std::vector<std::string>& query) {
    auto lines = spec_lines();
    std::vector<size_t> shown;
    // Points into `index`, which stays unchanged during the call.
    const FindEntry* last = nullptr;
    for (const auto& a : asked) {
        for (const auto& n : a.notes) io::print(n);
        std::vector<std::string> more;
        size_t count = 0;
        for (size_t h : a.hits) {
            if (std::find(shown.begin(), shown.end(), h) != shown.end()) continue;
            // Four entries per name are printed in full; the others are named in one line along
            // with a command that asks for the first of them.
            if (count >= 4) {
                more.push_back(find_short(index[h]));
                continue;
            }
            bool again = last && last->rule == index[h].rule && last->name == index[h].name;
            print_full(index[h], rules, lines, again);
            last = &index[h];
            shown.push_back(h);
            ++count;
        }
        if (!more.empty())
            io::print("more named `" + a.word + "`: " + text::join(more, ", ") + "   (ask for one: `zyl ask std " +
                      more[0] + "`)");
    }
    // Related names are added only when a single name was asked. They are the first six strong
    // ones in index order with at least 3 points, not the six best.
    if (asked.size() == 1) {
        std::vector<std::string> also;
        for (size_t k = 0; k < index.size() && also.size() < 6; ++k) {
            if (std::find(shown.begin(), shown.end(), k) != shown.end() ||
                std::find(asked[0].hits.begin(), asked[0].hits.end(), k) != asked[0].hits.end())
                continue;
            Score s = find_score_words(index[k], query);
            if (s.strong && s.score >= 3 && !in(also, find_short(index[k]))) also.push_back(find_short(index[k]));
        }
        if (!also.empty()) io::print("also: " + text::join(also, ", "));
    }
    return 0;
}

// The position of the highest rank above 0 not taken yet, the earliest on
// ties; the size when there is none.
static size_t best_rank(const std::vector<int64_t>& rank, const std::vector<bool>& taken) {
    int64_t best = 0;
    size_t at = rank.size();
    for (size_t k = 0; k < rank.size(); ++k)
        if (!taken[k] && rank[k] > best) {
            best = rank[k];
            at = k;
        }
    return at;
}

// Declared ahead because find_command uses it, while its definition needs the how-to functions
// further down.
static std::string how_hint(const std::vector<std::string>& q);

// With `--sig` the remaining words are joined into one shape, and the listing, synonym and name
// steps are skipped.
int find_command(const std::vector<std::string>& args) {
    bool shape = false;
    std::vector<std::string> words;
    for (const auto& a : args) {
        if (a == "--sig") shape = true;
        else if (text::starts_with(a, "--")) {
            io::eprint("error: unknown option `" + a + "`\n" + FIND_USAGE);
            return 2;
        } else words.push_back(a);
    }
    if (words.empty()) {
        io::eprint(FIND_USAGE);
        return 2;
    }
    auto rules = find_rules();
    auto index = find_index(rules);
    if (index.empty()) {
        io::eprint("error: no std rules found under " + std_root() + "/docs/spec (api.find.4)");
        return 2;
    }
    auto methods = find_methods(rules);
    // Methods go after the functions, and best_rank takes the earliest on ties, so a function
    // comes before a method of equal score.
    index.insert(index.end(), methods.begin(), methods.end());
    auto query = find_query(words);
    // A built-in type's name alone (`zyl ask str`) lists all its methods,
    // not the ten that rank first.
    if (!shape && words.size() == 1) {
        std::string w = lower_ascii(words[0]);
        // `net.Conn` as the type's own name, `Conn`.
        std::string type = w.substr(w.find('.') == std::string::npos ? 0 : w.rfind('.') + 1);
        int64_t listed = 0;
        for (const auto& f : methods)
            if (f.recv == w || f.recv == type) {
                find_print(f);
                ++listed;
            }
        if (listed > 0) return 0;
        // So does a std module's (`zyl ask fs`): the eleventh function is
        // as much the module's as the first.
        for (const auto& f : index)
            if (f.recv.empty() && f.owner == w) {
                find_print(f);
                ++listed;
            }
        if (listed > 0) return 0;
    }
    std::vector<std::string> synonyms;
    if (!shape) {
        // Synonyms are looked up before names: when a row applies, the query goes to scoring even
        // if its words are also names.
        synonyms = find_synonyms(query);
        if (synonyms.empty()) {
            auto asked = find_asked(index, words);
            if (!asked.empty()) return names_command(index, rules, asked, query);
        }
    }
    std::vector<int64_t> rank(index.size(), 0);
    Shape want;
    if (shape) want = find_shape(text::join(words, " "));
    for (size_t k = 0; k < index.size(); ++k) {
        Score s = shape ? find_score_sig(index[k], want.first, want.second) : find_score_words(index[k], query);
        // An entry that isn't strong gets rank 0, which best_rank never picks.
        rank[k] = s.strong ? s.score : 0;
    }
    for (size_t j = 0; j < synonyms.size(); ++j)
        for (size_t k = 0; k < index.size(); ++k)
            if (is_target(index[k], synonyms[j])) rank[k] += 1000 - int64_t(j);
    std::vector<bool> picked(index.size(), false);
    int printed = 0;
    for (int pick = 0; pick < 10; ++pick) {
        size_t at = best_rank(rank, picked);
        if (at == index.size()) break;
        picked[at] = true;
        find_print(index[at]);
        ++printed;
    }
    if (printed > 0) return 0;
    std::string joined = text::join(words, " ");
    if (shape) {
        io::print("nothing in std has the shape " + joined);
        return 1;
    }
    // A common word can't make an entry strong by its name alone, so a function may bear exactly
    // this name and still not be ranked. Its owners are listed instead, and that counts as an
    // answer.
    if (query.size() == 1) {
        std::vector<std::string> owners;
        for (const auto& f : index)
            if (f.name == query[0] && !f.owner.empty() && !in(owners, f.owner + "." + f.name))
                owners.push_back(f.owner + "." + f.name);
        if (!owners.empty()) {
            io::print("`" + query[0] + "` is on several types: " + text::join(owners, ", ") + ". Ask for one: `zyl ask std " +
                      owners[0] + "`");
            return 0;
        }
    }
    io::print("nothing in std matches " + joined);
    // The hints are a help after a failed search; the exit code stays 1 with or without them.
    if (auto h = find_hint(query); !h.empty()) io::print(h);
    // A built-in type's usage (`Mutex`, `with`) is a how-to, not a function.
    if (auto h = how_hint(query); !h.empty()) io::print(h);
    return 1;
}

// The how-to document.

struct HowEntry {
    std::string title;
    std::vector<std::string> words;
    std::vector<std::string> title_words;
    std::vector<std::string> lines;
};

// Text before the first titled `## ` heading is ignored, and a heading without a title ends the
// entry before it without starting a new one.
static std::vector<HowEntry> how_entries() {
    std::vector<HowEntry> out;
    auto t = fs::read_text(std_root() + "/docs/how-to.md");
    if (!t) return out;
    bool open = false;
    HowEntry cur;
    for (const auto& l : text::lines(*t)) {
        if (text::starts_with(l, "## ")) {
            // An entry is stored when the next heading begins, so the last one needs the same step
            // after the loop.
            if (open && !cur.title.empty()) out.push_back(cur);
            cur = HowEntry{text::trim(l.substr(3)), {}, {}, {}};
            cur.words = cur.title_words = find_words(cur.title);
            open = !cur.title.empty();
            continue;
        }
        if (!open) continue;
        if (text::starts_with(l, "Words:")) {
            for (const auto& w : find_words(l.substr(6))) cur.words.push_back(w);
            continue;
        }
        cur.lines.push_back(l);
    }
    if (open && !cur.title.empty()) out.push_back(cur);
    return out;
}

// Returns up to three entries, best first, as positions in `entries`. An empty query gives none,
// as nothing can then be a hit.
static std::vector<size_t> how_order(const std::vector<HowEntry>& entries, const std::vector<std::string>& q) {
    std::vector<int64_t> rank;
    for (const auto& e : entries) {
        int64_t score = 0, hit = 0;
        bool strong = false;
        for (const auto& w : q) {
            // Title words give 3 points and must match exactly; a common title word falls to the
            // branch below, where it gives 1, since `words` holds the title too.
            if (in(e.title_words, w) && !in(FIND_COMMON(), w)) {
                score += 3;
                ++hit;
                strong = true;
            } else if (has_word(e.words, w)) {
                score += 1;
                ++hit;
            }
        }
        // At least two thirds of the query must match, so one shared word doesn't answer a long
        // question. Of three words two are enough (6 >= 6); of four it takes three, as two give 6
        // < 8.
        rank.push_back((strong || hit >= 2) && hit * 3 >= int64_t(q.size()) * 2 ? score : 0);
    }
    std::vector<size_t> out;
    std::vector<bool> taken(entries.size(), false);
    for (int p = 0; p < 3; ++p) {
        size_t at = best_rank(rank, taken);
        if (at == entries.size()) break;
        taken[at] = true;
        out.push_back(at);
    }
    return out;
}

// The how-to that the words of a std search match best, as a line that
// names it and the command that shows it; empty when none does.
static std::string how_hint(const std::vector<std::string>& q) {
    auto entries = how_entries();
    auto order = how_order(entries, q);
    if (order.empty()) return "";
    return "how-to: " + entries[order[0]].title + " (`zyl ask how to " + text::join(q, " ") + "`)";
}

// Turns an entry's Markdown into terminal text: fence lines go, runs of blank lines shrink to one,
// and blank lines at the start and end are removed.
static std::vector<std::string> how_text(const HowEntry& e) {
    std::vector<std::string> kept;
    // A sample's output block is shown under "prints:", indented.
    bool output = false;
    for (const auto& l : e.lines) {
        if (text::starts_with(l, "```")) {
            // Set anew at each fence line, so the closing fence of an output block also ends the
            // indenting.
            output = l == "```output";
            if (output) kept.push_back("prints:");
            continue;
        }
        if (text::trim(l).empty() && (kept.empty() || kept.back().empty())) continue;
        kept.push_back(text::trim(l).empty() ? "" : output ? "    " + l : l);
    }
    while (!kept.empty() && kept.back().empty()) kept.pop_back();
    return kept;
}

// Shows the best entry in full and names up to two others. Without a usable word, also when only
// stop words were given, it lists the titles and succeeds.
int how_command(const std::vector<std::string>& args) {
    auto entries = how_entries();
    if (entries.empty()) {
        io::eprint("error: no how-to entries found under " + std_root() + "/docs/how-to.md (api.find.6)");
        return 2;
    }
    auto q = find_query(args);
    std::vector<std::string> titles;
    for (const auto& e : entries) titles.push_back(e.title);
    if (q.empty()) {
        for (const auto& t : titles) io::print(t);
        return 0;
    }
    auto order = how_order(entries, q);
    if (order.empty()) {
        io::print("no how-to matches " + text::join(args, " "));
        io::print("titles: " + text::join(titles, "; "));
        return 1;
    }
    io::print(entries[order[0]].title + "   (docs/how-to.md)");
    for (const auto& l : how_text(entries[order[0]])) io::print(l);
    if (order.size() > 1) {
        std::vector<std::string> also;
        for (size_t k = 1; k < order.size(); ++k) also.push_back(entries[order[k]].title);
        io::print("also: " + text::join(also, "; "));
    }
    return 0;
}

// Counts words inside quoted arguments too, so `"read a file"` is three pieces. A single word goes
// straight to find_command; several are a how-to question first and a std search if no entry fits.
int lookup_command(const std::vector<std::string>& args) {
    size_t pieces = 0;
    for (const auto& a : args)
        if (!text::starts_with(a, "--")) pieces += text::split(a, " ").size();
    if (pieces > 1) {
        auto q = find_query(args);
        if (!q.empty() && !how_order(how_entries(), q).empty()) return how_command(args);
    }
    return find_command(args);
}

// The language card.

static std::string card_doc(const std::string& name) {
    auto t = fs::read_text(std_root() + "/docs/" + name);
    return t ? *t : "";
}

// Expects a line that starts with `## `. Topics are compared with this form, so they must be in
// lower case too.
static std::string heading_of(const std::string& line) { return lower_ascii(text::replace_all(line.substr(3), "`", "")); }

static bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The topic as a word of its own in the heading, not a piece of a longer one.
static bool holds_word(const std::string& heading, const std::string& topic) {
    for (size_t at = heading.find(topic); at != std::string::npos; at = heading.find(topic, at + 1)) {
        size_t end = at + topic.size();
        // A boundary is needed only where the topic itself begins or ends with a word character; a
        // topic such as `c++` may have a letter right after it.
        bool open = at == 0 || !word_char(heading[at - 1]) || !word_char(topic.front());
        bool shut = end == heading.size() || !word_char(heading[end]) || !word_char(topic.back());
        if (open && shut) return true;
    }
    return false;
}

// Returns the first section whose heading `take` accepts, heading line included, up to the next
// `## ` heading that has text. The result is empty when none is accepted.
static std::string card_section_where(const std::string& text, const std::function<bool(const std::string&)>& take) {
    std::string out;
    bool inside = false;
    for (const auto& l : text::lines(text)) {
        if (text::starts_with(l, "## ") && !l.substr(3).empty()) {
            if (inside) break;
            inside = take(heading_of(l));
        }
        if (inside) out += l + "\n";
    }
    return out;
}

// A heading that names the topic as a word wins over an earlier one that
// only holds it inside a longer word: `str` is the text section, not
// "Structs"; `c` is "Calling C".
static std::string card_section(const std::string& text, const std::string& topic) {
    std::string s = card_section_where(text, [&](const std::string& h) { return holds_word(h, topic); });
    if (!s.empty()) return s;
    return card_section_where(text, [&](const std::string& h) { return h.find(topic) != std::string::npos; });
}

int card_topic_command(const std::vector<std::string>& args) {
    if (args.size() > 1) {
        io::eprint("usage: zyl card [TOPIC]   e.g. zyl card full, zyl card errors, zyl card std.fs");
        return 2;
    }
    const std::string root = std_root();
    if (args.empty() || args[0] == "core") {
        std::string t = card_doc("language-card-core.md");
        if (t.empty()) {
            io::eprint("error: can't read docs/language-card-core.md under " + root + " (tool.card.1)");
            return 2;
        }
        io::print(text::trim_end(t));
        return 0;
    }
    std::string topic = lower_ascii(args[0]);
    // Reads the full card only in the branches that need it, and prints the error itself so that
    // callers just return 2.
    auto full = [&](std::string& t) {
        t = card_doc("language-card.md");
        if (t.empty()) io::eprint("error: can't read docs/language-card.md under " + root + " (tool.card.2)");
        return !t.empty();
    };
    std::string t;
    if (topic == "full") {
        if (!full(t)) return 2;
        io::print(text::trim_end(t));
        return 0;
    }
    // The module's functions are listed from the index, by the full owner or its last part. If
    // there are none, the topic is tried as a heading of the card like the others.
    if (text::starts_with(topic, "std.") && topic.size() > 4) {
        std::string owner = topic.substr(4);
        std::string last = owner.substr(owner.rfind('.') == std::string::npos ? 0 : owner.rfind('.') + 1);
        bool any = false;
        for (const auto& e : find_index(find_rules()))
            if (e.owner == owner || e.owner == last) {
                find_print(e);
                any = true;
            }
        if (any) return 0;
    }
    if (!full(t)) return 2;
    std::string s = card_section(t, topic);
    if (!s.empty()) {
        io::print(text::trim_end(s));
        return 0;
    }
    // An unknown topic is answered with the headings that do exist, in the lower-case form in
    // which they can be asked for.
    std::vector<std::string> heads;
    for (const auto& l : text::lines(t))
        if (text::starts_with(l, "## ")) heads.push_back(heading_of(l));
    io::eprint("error: no card topic `" + args[0] + "` (tool.card.3); topics: " + text::join(heads, ", ") +
               ", core, full, std.MODULE");
    return 1;
}

}  // namespace zyl::api
