// The rule catalogue on disk and one rule's explanation cut out of it.
#include <algorithm>

#include "compile/toolchain_dirs.hpp"
#include "explain/explain.hpp"
#include "host/text.hpp"

namespace zyl::explain {

// Reads the chapters under docs/spec and cuts a single rule's explanation out of them. The
// Markdown is handled line by line: rule_at recognises a rule line, is_fence a code fence, and the
// other functions scan onward from such a line. A caller loads the chapters with spec_files and
// passes them back in; explanation then checks that the rule exists, reads the decision index and
// hands both to explanation_with. That one joins the paragraph, picks an example and collects the
// decision records. Where several places could match, the first in chapter order wins, so the
// sorting in spec_files_in decides the outcome.
const std::vector<std::string>& COMMON_WORDS() {
    static const std::vector<std::string> w{"use",    "enum", "trait", "struct", "impl",  "fn",    "match",
                                            "error",  "mut",  "return", "for",   "while", "break", "if",
                                            "not",    "and",  "yield", "move",   "todo",  "zyl",   "tools"};
    return w;
}

std::string root() { return compile::toolchain_root().value_or("."); }

std::string read_error_text(const fs::IoError& e) {
    return "error: can't read " + e.path + ": " + fs::kind_text(e);
}

static Stop unread(const fs::IoError& e) { return Stop{2, read_error_text(e)}; }

Stopping<std::string> read(const std::string& path) {
    auto t = fs::read_text(path);
    if (!t) return err(unread(t.error()));
    return *t;
}

Result<std::vector<Chapter>, fs::IoError> spec_files_in(const std::string& root) {
    std::string dir = path::join(root, "docs/spec");
    auto names = fs::list_dir(dir);
    // The error is rebuilt around the joined path, so the message names the directory under this
    // root; only the kind is taken from the failed call.
    if (!names) return err(fs::IoError{dir, names.error().kind});
    std::vector<std::string> sorted = *names;
    // Byte order makes the result independent of the order the directory is listed in. Lookups
    // that stop at the first match and the rule listing both follow this order.
    text::sort_bytes(sorted);
    std::vector<Chapter> out;
    for (auto& n : sorted) {
        if (!text::ends_with(n, ".md")) continue;
        std::string p = path::join(dir, n);
        auto t = fs::read_text(p);
        // One unreadable chapter fails the whole call. A partial catalogue would make existing
        // rules look unknown.
        if (!t) return err(fs::IoError{p, t.error().kind});
        out.push_back(Chapter{n, *t});
    }
    return out;
}

Stopping<std::vector<Chapter>> spec_files() {
    auto c = spec_files_in(root());
    if (!c) return err(unread(c.error()));
    return *c;
}

// Accepts ASCII lower-case letters and underscores. An empty part fails, which rules out ids such
// as `.bind.4`.
static bool lower_part(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
    return true;
}

// Wants exactly three parts, the last made of digits: `expr.bind.4` passes, while `expr.bind`,
// `Expr.bind.4` and `expr.bind.4a` don't. The number stays text, so `expr.bind.04` is a different
// id from `expr.bind.4`.
bool is_rule_id(const std::string& t) {
    std::vector<std::string> parts = text::split(t, ".");
    if (parts.size() != 3 || !lower_part(parts[0]) || !lower_part(parts[1]) || parts[2].empty()) return false;
    for (char c : parts[2])
        if (c < '0' || c > '9') return false;
    return true;
}

// The bold id must open the line, without indentation: "**expr.bind.4** A name" gives
// `expr.bind.4`. Bold prose such as "**Note** that" fails the id test and stays ordinary text.
std::optional<std::string> rule_at(const std::string& line) {
    if (!text::starts_with(line, "**")) return std::nullopt;
    std::string rest = line.substr(2);
    size_t k = rest.find("**");
    if (k == std::string::npos) return std::nullopt;
    std::string id = rest.substr(0, k);
    if (!is_rule_id(id)) return std::nullopt;
    return id;
}

// Returns all the rest of the line, even if it holds several sentences. The opening "**" is
// followed by the id, not a blank, so the search lands on the closing one.
std::string first_sentence(const std::string& line) {
    size_t k = line.find("** ");
    if (k == std::string::npos) return line;
    // The dash U+2014 takes several bytes in UTF-8, so the skipping compares code points instead
    // of bytes.
    std::vector<char32_t> cs = text::chars(line.substr(k + 3));
    size_t i = 0;
    while (i < cs.size() && (cs[i] == U' ' || cs[i] == U'-' || cs[i] == U'\u2014')) ++i;
    return text::from_chars(cs, i);
}

bool is_fence(const std::string& line) { return text::starts_with(line, "```"); }

// A rule's paragraph runs until the next rule line, heading or fence. Code blocks are therefore
// not part of its text and are looked up separately.
static bool ends_section(const std::string& line) {
    return rule_at(line) || text::starts_with(line, "#") || is_fence(line);
}

// The chapter's lines and the index of the first rule line of `rule`.
struct Found {
    // Points into the caller's vector, which must outlive this object; the lines below are held by
    // value.
    const Chapter* chapter = nullptr;
    std::vector<std::string> lines;
    size_t at = 0;
};

// If two lines define the same id, the earlier one is returned, and later ones can't be reached
// through this lookup.
static std::optional<Found> find_rule(const std::vector<Chapter>& chapters, const std::string& rule) {
    for (auto& c : chapters) {
        std::vector<std::string> ls = text::lines(c.text);
        for (size_t i = 0; i < ls.size(); ++i) {
            auto id = rule_at(ls[i]);
            if (id && *id == rule) return Found{&c, std::move(ls), i};
        }
    }
    return std::nullopt;
}

// An id defined twice gives two rows. The chapter field is the id's first part, `expr` for
// `expr.bind.4`, and not the file name.
std::vector<RuleRow> all_rows(const std::vector<Chapter>& chapters) {
    std::vector<RuleRow> rows;
    for (auto& c : chapters)
        for (auto& l : text::lines(c.text))
            if (auto id = rule_at(l)) rows.push_back(RuleRow{*id, id->substr(0, id->find('.')), c.name});
    return rows;
}

std::vector<std::string> rule_ids(const std::vector<Chapter>& chapters) {
    std::vector<std::string> ids;
    for (auto& r : all_rows(chapters)) ids.push_back(r.rule);
    return ids;
}

std::vector<std::string> fixable_ids() {
    auto t = fs::read_text(path::join(root(), "compiler/explain/fixable.txt"));
    return t ? text::lines(*t) : std::vector<std::string>{};
}

// Reads the list from disk on each call. Code that tests many rules should fetch fixable_ids once,
// as list does.
bool is_fixable(const std::string& rule) {
    auto ids = fixable_ids();
    return std::find(ids.begin(), ids.end(), rule) != ids.end();
}

// Leaves out both fence lines. A block that is never closed runs to the end of the chapter, and
// one closed at once gives an empty string.
std::string block(const std::vector<std::string>& lines, size_t at) {
    std::vector<std::string> body;
    for (size_t i = at + 1; i < lines.size() && !is_fence(lines[i]); ++i) body.push_back(lines[i]);
    return text::join(body, "\n");
}

// The words after "```zyl " of a fence line, or none for any other line.
static std::optional<std::vector<std::string>> fence_words(const std::string& line) {
    // The blank after the language is required, so a bare "```zyl" fence yields none and carries
    // no tags.
    if (!text::starts_with(line, "```zyl ")) return std::nullopt;
    std::vector<std::string> words;
    std::string cur;
    // Seven characters are the three backticks, `zyl` and the blank. "```zyl error=expr.bind.4
    // fragment" gives the words `error=expr.bind.4` and `fragment`.
    for (char c : line.substr(7)) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last word has no blank after it to push it, so it is added here.
    if (!cur.empty()) words.push_back(cur);
    return words;
}

// Compares the whole line, so a fence with further tags, such as another `error=` block, is not
// taken for the repair.
static bool repaired_fence(const std::string& line) {
    std::string t = text::trim_end(line);
    return t == "```zyl" || t == "```zyl fragment";
}

// Finds the block tagged `error=RULE` and, when one follows, its repaired version. Words are
// compared whole, so `error=expr.bind.41` is no match for `expr.bind.4`.
std::optional<Worked> worked_example(const std::vector<Chapter>& chapters, const std::string& rule) {
    for (auto& c : chapters) {
        std::vector<std::string> ls = text::lines(c.text);
        for (size_t i = 0; i < ls.size(); ++i) {
            auto words = fence_words(ls[i]);
            if (!words || std::find(words->begin(), words->end(), "error=" + rule) == words->end()) continue;
            Worked w{block(ls, i), std::nullopt};
            // Moves j to the fence that closes the rejected block, then k to the next fence after
            // it. Prose may stand between the two blocks, but a heading or a rule line ends the
            // search. If the block is never closed, k starts beyond the last line and the bounds
            // checks leave the repair unset.
            size_t j = i + 1;
            while (j < ls.size() && !is_fence(ls[j])) ++j;
            size_t k = j + 1;
            while (k < ls.size() && !text::starts_with(ls[k], "#") && !rule_at(ls[k]) && !is_fence(ls[k])) ++k;
            if (k < ls.size() && repaired_fence(ls[k])) w.fixed = block(ls, k);
            return w;
        }
    }
    return std::nullopt;
}

static bool blank(const std::string& s) { return text::trim(s).empty(); }

// Looks for a block that names the rule in its `rules=` list, which lets one block serve several
// rules wherever it stands in the chapters.
std::optional<std::string> tagged_example(const std::vector<Chapter>& chapters, const std::string& rule) {
    for (auto& c : chapters) {
        std::vector<std::string> ls = text::lines(c.text);
        for (size_t i = 0; i < ls.size(); ++i) {
            auto words = fence_words(ls[i]);
            if (!words) continue;
            bool tagged = false;
            std::string tool, pkg, stdin_name;
            for (auto& w : *words) {
                if (text::starts_with(w, "rules=")) {
                    std::string list = w.substr(6);
                    if (!list.empty())
                        for (auto& id : text::split(list, ","))
                            if (id == rule) tagged = true;
                } else if (text::starts_with(w, "tool=")) {
                    tool = w.substr(5);
                } else if (text::starts_with(w, "pkg=")) {
                    pkg = w.substr(4);
                } else if (text::starts_with(w, "stdin=")) {
                    stdin_name = w.substr(6);
                }
            }
            if (!tagged) continue;
            std::vector<std::string> body = text::split(block(ls, i), "\n");
            bool empty_body = std::all_of(body.begin(), body.end(), blank);
            // A block without a body still counts when it has a `tool=` tag, since the command
            // line is then the example. With neither, the search goes on to later blocks.
            if (empty_body && tool.empty()) continue;
            std::string out;
            if (!pkg.empty()) out += "# package " + pkg + "\n";
            if (!tool.empty()) {
                // Fence words are split at blanks, so the tag writes commas for them:
                // `tool=run,main.zyl stdin=in.txt` becomes "$ zyl run main.zyl < in.txt". Without
                // a tool the stdin tag has no effect.
                out += "$ zyl " + text::replace_all(tool, ",", " ");
                if (!stdin_name.empty()) out += " < " + stdin_name;
                out += "\n";
            }
            if (!empty_body) {
                // At most three lines of the body are shown, and nothing marks the cut.
                std::vector<std::string> first(body.begin(), body.begin() + std::min<size_t>(3, body.size()));
                out += text::join(first, "\n");
            }
            return text::trim_end(out);
        }
    }
    return std::nullopt;
}

std::vector<Adr> adrs_with(const std::string& txt, const std::string& index) {
    std::vector<std::string> index_lines = text::lines(index);
    std::vector<Adr> out;
    std::vector<std::string> pieces = text::split(txt, "ADR ");
    // Piece 0 is the text before the first mention, so the loop starts at 1. "see ADR 0023)"
    // splits into "see " and "0023)", and the digits stop at the bracket.
    for (size_t i = 1; i < pieces.size(); ++i) {
        std::string digits;
        for (char c : pieces[i]) {
            if (c < '0' || c > '9') break;
            digits += c;
        }
        // Exactly four digits make an id; a shorter or longer run is passed over. Repeats are
        // dropped next, which keeps the records in order of first mention.
        if (digits.size() != 4) continue;
        if (std::any_of(out.begin(), out.end(), [&](const Adr& a) { return a.id == digits; })) continue;
        Adr a{digits, ""};
        for (auto& l : index_lines) {
            // For a row "| [0023](x.md) | Title | Accepted |" the cells are "| [0023](x.md)",
            // "Title" and "Accepted |", so cell 1 is the title. A record without a row is still
            // returned, with an empty title.
            if (!text::starts_with(l, "| [" + digits + "](")) continue;
            std::vector<std::string> cells = text::split(l, " | ");
            if (cells.size() >= 2) a.title = cells[1];
            break;
        }
        out.push_back(a);
    }
    return out;
}

// Replaces each `[label](target)` by its label and copies other text unchanged.
std::string strip_links(const std::string& t) {
    std::string out;
    size_t i = 0;
    while (i < t.size()) {
        // Code spans are kept whole: `Channel[int](8)` is code, not a link.
        if (t[i] == '`') {
            size_t end = t.find('`', i + 1);
            // Without a closing backtick the rest of the text is copied as code.
            size_t stop = end == std::string::npos ? t.size() : end + 1;
            out.append(t, i, stop - i);
            i = stop;
            continue;
        }
        if (t[i] != '[') {
            out += t[i++];
            continue;
        }
        size_t mid = t.find("](", i + 1);
        size_t close = mid == std::string::npos ? std::string::npos : t.find(')', mid + 2);
        if (close != std::string::npos) {
            std::string label = t.substr(i + 1, mid - i - 1);
            // A `[` inside the label means that this bracket doesn't open the link. In "[a]
            // [b](c)" the first label would be "a] [b", so only the bracket is copied, and the
            // scan later finds `b` by itself, giving "[a] b".
            if (label.find('[') == std::string::npos && label.find('\n') == std::string::npos) {
                out += label;
                i = close + 1;
                continue;
            }
        }
        out += '[';
        ++i;
    }
    return out;
}

std::vector<std::vector<std::string>> subset_rows(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    for (auto& l : text::lines(table)) {
        if (l.empty() || l[0] != '|') continue;
        std::string t = text::trim(l);
        size_t from = 0, to = t.size();
        while (from < to && t[from] == '|') ++from;
        while (to > from && t[to - 1] == '|') --to;
        std::vector<std::string> cells;
        for (auto& c : text::split(t.substr(from, to - from), "|")) cells.push_back(text::trim(c));
        // Drops the heading row, the row of dashes and rows without exactly three cells. to_text
        // indexes cells 0 and 2, so it relies on this count.
        if (cells.size() != 3 || cells[0] == "Construct" || text::starts_with(cells[0], "---")) continue;
        rows.push_back(cells);
    }
    return rows;
}

Stopping<std::vector<std::vector<std::string>>> subset_constructs() {
    auto t = read(path::join(root(), "docs/design/native-subset-constructs.md"));
    if (!t) return err(t.error());
    return subset_rows(*t);
}

// Returns the value with its quotes, ready to be put into an object. Bytes from 0x20 up, other
// than the quote and the backslash, are copied as they are, UTF-8 included.
std::string json_str(const std::string& t) {
    static const char* HEX = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : t) {
        // Plain char may be signed. A UTF-8 byte would then be negative, pass for a control
        // character and index HEX out of range.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

// adrs_with scans this text too, so the mention of ADR 0023 is what puts that record into the
// explanation.
static const char* const UNSUPPORTED_TEXT =
    "Not a spec rule: the bootstrap doesn't implement this construct yet. The program may be valid ZYL. The "
    "message names the construct and the spec rule that defines it; run `zyl explain` on that rule for the full "
    "text. Rewrite the code without the construct, or wait for the bootstrap to support it. (spec README, Rule IDs, "
    "item 6; ADR 0023)";

std::optional<Explanation> explanation_with(const std::vector<Chapter>& chapters, const std::string& rule,
                                            const std::string& index) {
    if (rule == UNSUPPORTED) {
        Explanation e;
        e.rule = rule;
        e.file = "docs/spec/README.md";
        // Stays 1 if the README is absent or doesn't mention the code; otherwise the first line
        // that mentions it is used.
        e.line = 1;
        for (auto& c : chapters) {
            if (c.name != "README.md") continue;
            std::vector<std::string> ls = text::lines(c.text);
            for (size_t i = 0; i < ls.size(); ++i)
                if (text::contains(ls[i], UNSUPPORTED)) {
                    e.line = static_cast<int64_t>(i) + 1;
                    break;
                }
            break;
        }
        e.text = UNSUPPORTED_TEXT;
        e.adrs = adrs_with(e.text, index);
        return e;
    }
    auto f = find_rule(chapters, rule);
    if (!f) return std::nullopt;
    const std::vector<std::string>& ls = f->lines;
    size_t end = f->at + 1;
    while (end < ls.size() && !ends_section(ls[end])) ++end;
    // Only the rule line loses its id; the lines after it are added as they stand.
    std::vector<std::string> parts{first_sentence(ls[f->at])};
    for (size_t i = f->at + 1; i < end; ++i) parts.push_back(ls[i]);
    Explanation e;
    e.rule = rule;
    e.file = "docs/spec/" + f->chapter->name;
    e.line = static_cast<int64_t>(f->at) + 1;
    e.text = strip_links(text::trim(text::join(parts, "\n")));
    // The first zyl block below the paragraph. The scan stops at a heading but not at the next
    // rule line, so several rules in a row can share the block that follows them.
    std::optional<std::string> candidate;
    for (size_t i = end; i < ls.size() && !text::starts_with(ls[i], "#"); ++i)
        if (text::starts_with(text::trim(ls[i]), "```zyl")) {
            candidate = block(ls, i);
            break;
        }
    // A worked pair comes first, then the block below the rule, then a tagged block from anywhere.
    // The example is therefore never set together with the rejected code, and a blank block below
    // the rule falls through to the tagged one.
    if (auto w = worked_example(chapters, rule)) {
        e.rejected = w->rejected;
        e.fixed = w->fixed;
    } else if (candidate && !blank(*candidate)) {
        e.example = candidate;
    } else {
        e.example = tagged_example(chapters, rule);
    }
    // Searches the rule's own paragraph, so records mentioned only in its examples aren't listed.
    e.adrs = adrs_with(e.text, index);
    return e;
}

// Has three outcomes: a stop, an empty optional for an unknown rule, or the explanation. The rule
// is looked up before the index is read, so an unknown word can go on to the search even if the
// index is unreadable.
Stopping<std::optional<Explanation>> explanation(const std::vector<Chapter>& chapters, const std::string& rule) {
    if (rule != UNSUPPORTED && !find_rule(chapters, rule)) return std::optional<Explanation>{};
    auto index = read(path::join(root(), "docs/decisions/README.md"));
    if (!index) return err(index.error());
    return explanation_with(chapters, rule, *index);
}

}  // namespace zyl::explain
