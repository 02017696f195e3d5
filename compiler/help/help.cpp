// `zyl help`: the overview, one command's usage, the keywords, or the
// nearest command for a word that is none.
#include "help/help.hpp"

#include <algorithm>

#include "host/json.hpp"
#include "host/near.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "syntax/lex/keywords.hpp"

namespace zyl::help {

// Answers `zyl help` by sorting the arguments into flags and words and printing the keywords, the
// whole table, one command's usage or an error. A word is looked up in the table first, then among
// the unlisted commands, and only then passed to `unknown_command`, which asks `nearest` for a
// suggestion. The text and JSON forms are built as strings by separate functions from the same
// rows, and `command` does the printing. Output goes to standard output with status 0, while
// errors go to standard error with status 2.
std::string json_text(const std::string& s) { return Json::str(s).to_text(); }

std::string overview(const std::vector<CommandRow>& rows) {
    // The longest name sets the column for all groups. With `sanitize` at 8 characters, `run` is
    // padded to 8, so each summary starts after 2 + 8 + 2 = 12 characters.
    int64_t width = 0;
    for (auto& r : rows) width = std::max(width, text::char_count(r.name));
    std::vector<std::string> lines{"zyl: the ZYL toolchain. usage: zyl COMMAND [ARGS...]", ""};
    for (auto& g : GROUP_TITLES()) {
        lines.push_back(g);
        for (auto& r : rows)
            if (r.group == g) lines.push_back("  " + text::pad_right(r.name, width) + "  " + r.summary);
        lines.push_back("");
    }
    lines.push_back("New to ZYL: `zyl card full` is the whole language. Read it before writing code.");
    lines.push_back("What a function does, exactly: `zyl ask NAME...` (`zyl ask pad_left words is_alpha`).");
    lines.push_back("`zyl help COMMAND` shows one command's usage and the rule to give `zyl explain`.");
    lines.push_back("`zyl help --json` is the same table as one JSON array.");
    lines.push_back("Find a std function: `zyl ask std WORDS`. List a rule family: `zyl explain std.io`.");
    lines.push_back("Not listed: prepare, budget, tokens, parse, diagnose, load, mir, docs, doctests and check-errors,");
    lines.push_back("for tools and work on the compiler (`zyl help WORD` and compiler/README.md say what each does), and testkit,");
    lines.push_back("check-program, build-many, pe-sample and pe-mir-sample, which the toolchain runs itself.");
    return text::join(lines, "\n");
}

std::string usage_text(const CommandRow& row) {
    std::vector<std::string> lines{"usage: " + row.usage, row.name + ": " + row.summary};
    for (auto& r : row.rules) lines.push_back("rule: " + r + " (zyl explain " + r + ")");
    return text::join(lines, "\n");
}

// The object is put together by hand, so any text from the row must pass through `json_text` for
// its quotes and escapes. The rules are quoted one by one before the join, which adds bare commas.
std::string row_json(const CommandRow& row) {
    std::vector<std::string> rules;
    for (auto& r : row.rules) rules.push_back(json_text(r));
    return "{\"name\":" + json_text(row.name) + ",\"group\":" + json_text(row.group) +
           ",\"summary\":" + json_text(row.summary) + ",\"usage\":" + json_text(row.usage) + ",\"rules\":[" +
           text::join(rules, ",") + "]}";
}

std::string table_json(const std::vector<CommandRow>& rows) {
    std::vector<std::string> parts;
    for (auto& r : rows) parts.push_back(row_json(r));
    return "[" + text::join(parts, ",") + "]";
}

// Tries the surest sign first: a known synonym, then a shared prefix, then a small edit distance.
// The result is empty when none of them fits.
std::string nearest(const std::vector<CommandRow>& rows, const std::string& word) {
    std::string w = text::to_lower(word);
    std::string syn = synonym(w);
    if (!syn.empty()) return syn;
    // Works in both directions: `chec` begins `check`, and `checks` begins with it. The minimum of
    // three characters keeps a single letter from picking the first command that starts with it,
    // and keeps `mv` from claiming longer words that begin with those letters.
    if (text::char_count(w) >= 3) {
        for (auto& r : rows)
            if (text::starts_with(r.name, w) || (text::char_count(r.name) >= 3 && text::starts_with(w, r.name)))
                return r.name;
    }
    // One above the limit: the strict `<` below then admits two edits at most, and on a tie keeps
    // the earlier row.
    int64_t best_d = 3;
    std::string best;
    for (auto& r : rows) {
        // Two edits at most, a swap of neighbours counting two.
        int64_t gap = text::char_count(w) - text::char_count(r.name);
        // The distance is never less than the difference in length, so this skips only rows that
        // would fail anyway.
        if (gap > 2 || gap < -2) continue;
        int64_t d = text::edit_distance(w, r.name, false);
        // The edits may touch at most half of the name. `tset` is 2 from `test`, and 4 <= 4 holds;
        // `fxi` is 2 from `fix`, and 4 <= 3 fails.
        if (d < best_d && 2 * d <= text::char_count(r.name)) {
            best_d = d;
            best = r.name;
        }
    }
    return best;
}

namespace {

struct Unlisted {
    const char* name;
    const char* usage;
    const char* summary;
    bool internal = false;  // run by the toolchain itself, not by hand
};

// The commands the table leaves out, for tools and work on the compiler
// (compiler/README.md lists them too).
const Unlisted UNLISTED[] = {
    {"prepare", "zyl prepare [--no-attach] [--timeout MS] [--max-memory MB] FILE|DIR",
     "build the program into the cache as `zyl run` would and print the executable's path"},
    {"budget", "zyl budget --budget [N] [--from K] [--json] -- EXE ARGS...", "run EXE with its output cut to a token budget"},
    {"tokens", "zyl tokens FILE...", "the lexer's tokens"},
    {"parse", "zyl parse FILE...", "the parser's tree"},
    {"diagnose", "zyl diagnose FILE...", "the lexer's and the parser's diagnostics alone"},
    {"load", "zyl load FILE|DIR...",
     "each loaded program, prelude and standard modules included, as JSON; one that can't be loaded is named on "
     "standard error and the others go on (status 0)"},
    {"mir", "zyl mir FILE [RTDIR] | zyl mir --passes A,B FILE.mir | zyl mir --switches",
     "the optimised MIR; without RTDIR (the checkout's compiler/rt/native) lowered without the runtime or the "
     "standard library, so not what a build compiles"},
    {"docs", "zyl docs FILE...", "each declaration's doc comment, by line"},
    {"doctests", "zyl doctests FILE...", "the doc examples and the test functions they become"},
    {"check-errors", "zyl check-errors FILE", "where errors and absent values flow in each failable function, as JSON"},
    {"testkit", "zyl testkit list PATH | zyl testkit build PATH NAME...",
     "the test runner's questions: a program's tests, and an executable for each", true},
    {"check-program", "zyl check-program FILE|DIR",
     "a program's diagnostics alone: no fixes written, no tests run, nothing printed when it is clean", true},
    {"build-many", "zyl build-many RT TARGET MS MB STD PATH...", "the bootstrap build of several programs, as hexadecimal",
     true},
    // Alone, the word is a usage error: a word after it, which is ignored, asks for the sample.
    {"pe-sample", "zyl pe-sample hex", "a sample Windows executable from the PE writer, as hexadecimal", true},
    {"pe-mir-sample", "zyl pe-mir-sample hex", "a sample Windows executable from the code generator, as hexadecimal",
     true},
};

}  // namespace

// Repeats the word as typed, although the search ignores case. `nearest` returns only a name, so
// the row is looked up again for its summary and usage.
std::string unknown_command(const std::vector<CommandRow>& rows, const std::string& word) {
    std::string n = nearest(rows, word);
    for (auto& r : rows)
        if (!n.empty() && r.name == n)
            return "unknown command " + word + "; did you mean `zyl " + n + "` (" + r.summary + ")? usage: " + r.usage;
    return "unknown command " + word + "; run `zyl help`";
}

int command(const std::vector<std::string>& args) {
    bool json = false, keywords = false;
    std::vector<std::string> words;
    for (auto& a : args) {
        if (a == "--json")
            json = true;
        else if (a == "--keywords")
            keywords = true;
        else
            words.push_back(a);
    }
    // Comes before the words are looked at, so `--keywords` wins and any command named beside it
    // is ignored.
    if (keywords) {
        auto kws = syntax::keyword_list();
        text::sort_bytes(kws);
        if (json) {
            std::vector<std::string> q;
            for (auto& k : kws) q.push_back(json_text(k));
            io::print("[" + text::join(q, ",") + "]");
        } else {
            for (auto& k : kws) io::print(k);
        }
        return 0;
    }
    auto rows = commands();
    if (words.empty()) {
        io::print(json ? table_json(rows) : overview(rows));
        return 0;
    }
    // Two or more words are a usage error even if each is a command.
    if (words.size() > 1) {
        io::eprint("usage: zyl help [COMMAND | --keywords] [--json]");
        return 2;
    }
    const std::string& w = words[0];
    // `w` stays as typed for the error message below.
    std::string wanted = (w == "--help" || w == "-h") ? "help" : w;
    // The match is exact. `zyl help RUN` finds nothing here or in the unlisted table, and ends in
    // the suggestion of `zyl run` with status 2.
    for (auto& r : rows) {
        if (r.name == wanted) {
            io::print(json ? row_json(r) : usage_text(r));
            return 0;
        }
    }
    for (const Unlisted& u : UNLISTED) {
        if (wanted != u.name) continue;
        std::string summary = std::string(u.summary) + (u.internal ? " (not in the table: the toolchain runs it itself)"
                                                                   : " (not in the table: for tools and work on the compiler)");
        // Uses the same five keys as `row_json`, so a reader of the JSON needs no special case;
        // `group` is null because no title covers these commands.
        if (json)
            io::print("{\"name\":" + json_text(u.name) + ",\"group\":null,\"summary\":" + json_text(summary) +
                      ",\"usage\":" + json_text(u.usage) + ",\"rules\":[]}");
        else
            io::print("usage: " + std::string(u.usage) + "\n" + u.name + ": " + summary);
        return 0;
    }
    // The message is plain text even with `--json`.
    io::eprint(unknown_command(rows, w));
    return 2;
}

}  // namespace zyl::help
