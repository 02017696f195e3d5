/*
 * Runs a program, captures both its outputs and cuts them to a token budget, most important
 * records first, with a trailer on what was left out and how to go on. command() reads the options
 * through take() and hands them to run(), which passes the captured text to apply(). There the
 * text is split into classified records, sorted by rank, and cut by choose(), and note() writes
 * the trailer. Nothing is kept between runs: a `--from` number is a position in the ranked order,
 * so it fits only if the program prints the same again.
 */
#include "budget/budget.hpp"

#include <algorithm>
#include <limits>

#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::budget {

static const char* const USAGE = "usage: compiler budget --budget [N] [--from K] [--json] -- EXE ARGS...";

// The order is the ranking, as rank_of() returns the index: moving a name changes what survives a
// small budget. classify() must return names from this list.
const std::vector<std::string>& KINDS() {
    static const std::vector<std::string> k{"error", "fail", "breaking", "warning", "line", "ok", "summary"};
    return k;
}

// An unknown kind gets 4, the index of "line", and so must follow that entry if it moves.
int64_t rank_of(const std::string& kind) {
    const auto& k = KINDS();
    for (size_t i = 0; i < k.size(); ++i)
        if (k[i] == kind) return int64_t(i);
    return 4;
}

int64_t commands(const std::string& word) {
    if (word == "check" || word == "fix" || word == "edit" || word == "test") return 1500;
    if (word == "run" || word == "explain" || word == "effects" || word == "diff") return 2000;
    return 4000;
}

static bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Lets diag_head() skip the colon of "C:\" or "C:/", which would otherwise be taken for the one
// after the path.
static bool has_drive(const std::string& s) {
    return s.size() >= 3 && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z')) && s[1] == ':' &&
           (s[2] == '\\' || s[2] == '/');
}

// A decimal integer with an optional "-", or none on overflow or junk.
static std::optional<int64_t> read_int(const std::string& s) {
    size_t k = 0;
    bool neg = false;
    if (k < s.size() && s[k] == '-') {
        neg = true;
        ++k;
    }
    // Refuses "" and a lone "-".
    if (k == s.size()) return std::nullopt;
    int64_t v = 0;
    for (; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9') return std::nullopt;
        int d = s[k] - '0';
        // Digits are added with the sign already on, so "-12" goes 0, -1, -12. That way the lowest
        // int64 can be read, though its positive counterpart doesn't fit.
        if (__builtin_mul_overflow(v, int64_t(10), &v) || __builtin_add_overflow(v, neg ? -d : d, &v))
            return std::nullopt;
    }
    return v;
}

// Takes `--budget` and `--from` out of `options` and leaves the rest in place for the caller.
// `given` stays false if neither was there or on an error.
Taken take(std::vector<std::string>& options) {
    Taken t;
    if (!options.empty() && options[0] == "api" && std::find(options.begin(), options.end(), "--card") != options.end())
        return t;
    std::string word;
    for (const auto& o : options)
        if (!text::starts_with(o, "--")) {
            word = o;
            break;
        }
    // `api --diff` gets the 2000 tokens of "diff", not the 4000 of other `api` calls.
    if (word == "api" && std::find(options.begin(), options.end(), "--diff") != options.end()) word = "diff";
    bool seen_budget = false, seen_from = false;
    int64_t tokens = 0, from = 0;
    size_t i = 0;
    while (i < options.size()) {
        if (options[i] == "--budget") {
            seen_budget = true;
            // The number is optional: in `--budget check` the next word is no number and stays an
            // option. `i` doesn't advance after an erase, because the next option has moved into
            // its place.
            if (i + 1 < options.size() && all_digits(options[i + 1])) {
                auto v = read_int(options[i + 1]);
                if (!v) {
                    t.error = "`--budget` is too large (budget.out.1)";
                    return t;
                }
                tokens = *v;
                options.erase(options.begin() + long(i), options.begin() + long(i) + 2);
            } else {
                tokens = commands(word);
                options.erase(options.begin() + long(i));
            }
        } else if (options[i] == "--from") {
            // -1 stands for a missing, unreadable or negative number alike, and all three are
            // refused below.
            int64_t v = -1;
            if (i + 1 < options.size())
                if (auto r = read_int(options[i + 1])) v = *r;
            if (v < 0) {
                t.error = "`--from` needs the record number a budgeted output printed, e.g. `--from 12` (budget.out.4)";
                return t;
            }
            seen_from = true;
            from = v;
            options.erase(options.begin() + long(i), options.begin() + long(i) + 2);
        } else {
            ++i;
        }
    }
    if (!seen_budget && !seen_from) return t;
    // `--from` alone implies a budget, the default one for the command word.
    if (!seen_budget) tokens = commands(word);
    t.given = true;
    t.budget = Budget{tokens, from};
    return t;
}

// A run of letters, digits and underscores costs a fifth of its length, rounded up; any other
// character costs 1, and blanks cost nothing except the line end, which costs 1. "error: x\n"
// gives 1 + 1 + 1 + 1 = 4.
int64_t estimate_tokens(const std::string& s) {
    int64_t total = 0, word = 0;
    size_t i = 0;
    while (i < s.size()) {
        char32_t c = text::decode(s, i);
        bool w = c == '_' || (c >= '0' && c <= '9') || text::is_alpha(c);
        if (w) {
            ++word;
            continue;
        }
        total += (word + 4) / 5;
        word = 0;
        if (c == '\n') total += 1;
        else if (!text::is_space(c)) total += 1;
    }
    // Adds the word that runs up to the end of the text, which no later character has closed.
    return total + (word + 4) / 5;
}

// Lines keep their line ends, so joining them gives the text back exactly. A last line without one
// is kept, and empty text gives no lines.
std::vector<std::string> lines_inc(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, nl + 1 - start));
        start = nl + 1;
    }
    return out;
}

// Splits into at most `n` pieces and leaves the rest whole: "a:1:2:b:c" at ":" with 4 gives "a",
// "1", "2" and "b:c".
std::vector<std::string> splitn(const std::string& text, const std::string& sep, size_t n) {
    std::vector<std::string> out;
    size_t start = 0;
    while (out.size() + 1 < n) {
        size_t at = text.find(sep, start);
        if (at == std::string::npos) break;
        out.push_back(text.substr(start, at - start));
        start = at + sep.size();
    }
    out.push_back(text.substr(start));
    return out;
}

std::string one_line(const std::string& text) {
    size_t nl = text.find('\n');
    return nl == std::string::npos ? text : text.substr(0, nl + 1);
}

std::string chomp(const std::string& line) {
    if (!line.empty() && line.back() == '\n') return line.substr(0, line.size() - 1);
    return line;
}

// "N passed, M failed", or the tally of `zyl test` and of a check's test
// run ("tests: 5 run, 3 pass, 2 fail", "tests: 0 run (2 cached)", "tests:
// not run (...)"), which a budget that drops it would leave without its count.
bool is_summary(const std::string& line) {
    auto w = text::split(line, " ");
    if (w.size() >= 3 && w[0] == "tests:" && (all_digits(w[1]) || (w[1] == "not" && w[2] == "run"))) return true;
    return w.size() == 4 && all_digits(w[0]) && w[1] == "passed," && all_digits(w[2]) && w[3] == "failed";
}

// Matches "path:line:column: word". The limit of four pieces leaves the colons of the message
// alone, as in "a:3:5: error[X]: y", whose last piece is " error[X]: y".
static bool diag_head(const std::string& line, const char* word) {
    std::string s = has_drive(line) ? line.substr(2) : line;
    auto p = splitn(s, ":", 4);
    if (p.size() != 4 || !all_digits(p[1]) || !all_digits(p[2])) return false;
    size_t k = p[3].find_first_not_of(" \t");
    return k != std::string::npos && text::starts_with(std::string_view(p[3]).substr(k), word);
}

// The first match wins, so a JSON summary that also mentions errors stays a summary. JSON lines
// are searched as text, not parsed, so the keys must be written without blanks around the colon.
std::string classify(const std::string& line) {
    auto has = [&](const char* s) { return line.find(s) != std::string::npos; };
    if (text::starts_with(line, "{")) {
        if (has("\"summary\":true")) return "summary";
        if (has("\"severity\":\"error\"") || has("\"severity\":\"trap\"")) return "error";
        if (has("\"status\":\"fail\"")) return "fail";
        // The quote after the bracket makes this match only a list that holds a string; an empty
        // list is not breaking.
        if (has("\"breaking\":[\"")) return "breaking";
        if (has("\"severity\":\"warning\"")) return "warning";
        if (has("\"status\":\"pass\"")) return "ok";
        return "line";
    }
    if (text::starts_with(line, "FAIL ")) return "fail";
    if (text::starts_with(line, "ok ")) return "ok";
    if (is_summary(line)) return "summary";
    if (has("  breaking: ") && (text::starts_with(line, "+") || text::starts_with(line, "-") || text::starts_with(line, "~")))
        return "breaking";
    if (diag_head(line, "error[") || diag_head(line, "trap[")) return "error";
    if (diag_head(line, "warning[")) return "warning";
    return "line";
}

// The kinds whose record may take in the lines that follow it.
static bool opens(const std::string& kind) {
    return kind == "error" || kind == "fail" || kind == "breaking" || kind == "warning";
}

// Appends the records of one stream to `out`. `open` starts false at each call, so an indented
// first line of standard error never joins the last record of standard output.
void records(const std::string& text, bool from_stderr, std::vector<Record>& out) {
    // The open record is the last one of `out` while `open` holds.
    bool open = false;
    for (const auto& line : lines_inc(text)) {
        std::string body = chomp(line);
        bool cont = text::starts_with(body, " ") || text::starts_with(body, "\t") || text::starts_with(body, "help: ") ||
                    text::starts_with(body, "note: ") || text::starts_with(body, "fix: ") ||
                    text::starts_with(body, "next: ");
        // Without an open record, an indented or "help:" line becomes a record of its own, so no
        // text is lost.
        if (cont && open) {
            out.back().text += line;
            continue;
        }
        std::string kind = classify(body);
        out.push_back(Record{line, rank_of(kind), kind, from_stderr});
        // A JSON record is complete on its line and takes in no more.
        open = opens(kind) && !text::starts_with(body, "{");
    }
}

// First counts how many records fit with the first in full and the others as one line, then widens
// them in order while room is left. With 100 tokens, 10 reserved, and full sizes 30, 40 and 50
// with first lines of 10, pass one spends 60 on three records; widening the second makes 90, and
// the third no longer fits: shown 3, full 2.
Pick choose(const std::vector<Record>& ranked, int64_t from, int64_t tokens, int64_t reserved) {
    int64_t n = int64_t(ranked.size());
    int64_t start = std::min(from, n);
    int64_t spent = reserved, shown = start;
    for (int64_t k = start; k < n; ++k) {
        int64_t cost = estimate_tokens(k == start ? ranked[size_t(k)].text : one_line(ranked[size_t(k)].text));
        // The first record is shown even if it alone breaks the budget, so each `--from` step
        // moves on by at least one.
        if (spent + cost > tokens && shown > start) break;
        ++shown;
        spent += cost;
    }
    int64_t full = shown > start ? start + 1 : start;
    while (full < shown) {
        const auto& t = ranked[size_t(full)].text;
        int64_t extra = estimate_tokens(t) - estimate_tokens(one_line(t));
        // Stops at the first record that doesn't fit, even if a later one would, so the records in
        // full form one unbroken range.
        if (spent + extra > tokens) break;
        ++full;
        spent += extra;
    }
    return Pick{shown, full};
}

static std::string count_word(const Count& c) {
    std::string w = c.kind == "ok" ? "passed test" : c.kind == "fail" ? "failed test" : c.kind;
    return std::to_string(c.n) + " " + w + (c.n == 1 ? "" : "s");
}

// `shown` and `full` are end positions counted from 0, and `tokens` is the estimate for the whole
// output, not for the part shown.
std::string note(const Budget& b, int64_t total, int64_t shown, int64_t full, int64_t tokens,
                 const std::vector<Count>& counts, bool json) {
    int64_t start = std::min(b.from, total);
    auto num = [](int64_t v) { return std::to_string(v); };
    if (json) {
        std::string omitted;
        for (const auto& c : counts) omitted += (omitted.empty() ? "" : ",") + ("\"" + c.kind + "\":" + num(c.n));
        // Here `shown` and `full` are written as counts, unlike the parameters of those names;
        // `next` is a position, or null when nothing follows.
        return "{\"budget\":" + num(b.tokens) + ",\"from\":" + num(b.from) + ",\"shown\":" + num(shown - start) +
               ",\"full\":" + num(full - start) + ",\"total\":" + num(total) + ",\"tokens\":" + num(tokens) +
               ",\"omitted\":{" + omitted + "},\"next\":" + (shown < total ? num(shown) : "null") + "}\n";
    }
    if (b.from >= total)
        return "[budget " + num(b.tokens) + ": no records from " + num(b.from) + "; the output has " + num(total) +
               "]\n";
    // The text counts records from 1, while `--from` counts from 0: after "records 1-12 of 40",
    // `--from 12` begins with the 13th.
    std::string s = "[budget " + num(b.tokens) + ": records " + num(start + 1) + "-" + num(shown) + " of " +
                    num(total) + " shown";
    if (full < shown) s += ", " + num(full + 1) + "-" + num(shown) + " in one line";
    s += " (~" + num(tokens) + " tokens in all)";
    if (!counts.empty()) {
        std::vector<std::string> parts;
        for (const auto& c : counts) parts.push_back(count_word(c));
        s += "; not shown: " + text::join(parts, ", ");
    }
    if (shown < total) s += "; continue with --from " + num(shown);
    // Holds because choose() always gives the first record of a run in full.
    if (full < shown) s += "; --from " + num(full) + " shows " + num(full + 1) + " in full";
    return s + "]\n";
}

std::vector<std::string> apply(const Budget& b, const std::string& out, const std::string& err, bool json) {
    int64_t whole = estimate_tokens(out) + estimate_tokens(err);
    if (b.from == 0 && b.tokens >= whole) return {out, err};
    std::vector<Record> all;
    records(out, false, all);
    records(err, true, all);
    std::vector<Record> ranked, summaries;
    // Summaries are neither ranked nor numbered. They are printed whatever the budget, so their
    // cost is set aside before choose() spends the rest.
    for (auto& r : all) (r.kind == "summary" ? summaries : ranked).push_back(r);
    // The sort must be stable: records of one rank keep their printed order, standard output
    // before standard error, so that positions mean the same in the next run.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Record& a, const Record& c) { return a.rank < c.rank; });
    int64_t reserved = 0;
    for (const auto& s : summaries) reserved += estimate_tokens(s.text);
    Pick p = choose(ranked, b.from, b.tokens, reserved);
    int64_t n = int64_t(ranked.size()), start = std::min(b.from, n);
    std::string o, e;
    for (int64_t k = start; k < p.shown; ++k) {
        const auto& r = ranked[size_t(k)];
        (r.stderr_ ? e : o) += k < p.full ? r.text : one_line(r.text);
    }
    // If everything is shown in full after all, the texts go out as they came, in their own order
    // and without a trailer.
    if (b.from == 0 && p.full == n && p.shown == n) return {out, err};
    for (const auto& s : summaries) (s.stderr_ ? e : o) += s.text;
    std::vector<Count> counts;
    auto count = [&](const Record& r) {
        for (auto& c : counts)
            if (c.kind == r.kind) {
                ++c.n;
                return;
            }
        counts.push_back(Count{r.kind, 1});
    };
    // Records before `--from` count as not shown too; those cut to one line don't.
    for (int64_t k = 0; k < start; ++k) count(ranked[size_t(k)]);
    for (int64_t k = p.shown; k < n; ++k) count(ranked[size_t(k)]);
    std::stable_sort(counts.begin(), counts.end(),
                     [](const Count& a, const Count& c) { return rank_of(a.kind) < rank_of(c.kind); });
    bool to_err = false;
    // The trailer goes to the stream of the first record left out, or of the top-ranked record if
    // none follows, or to standard output if there are no records.
    if (p.shown < n) to_err = ranked[size_t(p.shown)].stderr_;
    else if (n > 0) to_err = ranked[0].stderr_;
    std::string trailer = note(b, n, p.shown, p.full, whole, counts, json);
    // The trailer starts a line of its own.
    std::string& dst = to_err ? e : o;
    if (!dst.empty() && dst.back() != '\n') dst += "\n";
    dst += trailer;
    return {o, e};
}

static void emit(const std::string& text, bool to_stderr) {
    if (text.empty()) return;
    std::string t = text;
    if (t.back() == '\n') t.pop_back();
    if (to_stderr) io::eprint(t);
    else io::print(t);
}

int run(const Budget& b, const std::string& program, const std::vector<std::string>& args, bool json) {
    auto r = proc::run(program, args);
    if (!r) {
        io::eprint(std::string("error: can't run `zyl` under `--budget`: proc.ProcKind.") +
                   proc::kind_name(r.error().kind));
        return 2;
    }
    auto texts = apply(b, r->out, r->err, json);
    emit(texts[0], false);
    emit(texts[1], true);
    // Keeps the result within what an exit status can hold; 256 passed on as it is would be cut to
    // 0 and look like success.
    if (r->status < 0) return 1;
    if (r->status > 255) return 255;
    return r->status;
}

int command(const std::vector<std::string>& args) {
    size_t cut = args.size();
    // Only the first "--" divides; later ones belong to the program's own arguments.
    for (size_t k = 0; k < args.size(); ++k)
        if (args[k] == "--") {
            cut = k;
            break;
        }
    std::vector<std::string> options(args.begin(), args.begin() + long(cut));
    bool json = std::find(options.begin(), options.end(), "--json") != options.end();
    Taken t = take(options);
    if (!t.error.empty()) {
        io::eprint("error: " + t.error);
        return 2;
    }
    // The second test covers both a missing "--", where `cut` is the argument count, and a "--"
    // with no program after it.
    if (!t.given || cut + 1 >= args.size()) {
        io::eprint(USAGE);
        return 2;
    }
    return run(t.budget, args[cut + 1], std::vector<std::string>(args.begin() + long(cut) + 2, args.end()), json);
}

}  // namespace zyl::budget
