// `zyl explain`: one rule, a listing of all, or a search; and the switch
// for automatic fixes.
#include <algorithm>

#include "explain/explain.hpp"
#include "host/text.hpp"

namespace zyl::explain {

// Runs `zyl explain`: it sorts the arguments and prints a listing, one explanation, search results
// or an error. Without a word command calls list; with one it calls run, which tries the exact
// rule, then the search, and last reports an error with the ids that near suggests. to_text and
// to_json render the same Explanation, but only the text form shortens it. Answers go to io::print
// with status 0 and complaints to io::eprint with status 2, while a file that can't be read
// travels up as a Stop.
static const char* const USAGE = "usage: zyl explain [RULE | FAMILY | WORD] [--json]";

Stopping<int> command(const std::vector<std::string>& args) {
    bool json = false;
    std::vector<std::string> rest;
    // The switch may stand before or after the word and may be repeated. Any other argument counts
    // as a word, even one that starts with a dash.
    for (auto& a : args) {
        if (a == "--json") json = true;
        else rest.push_back(a);
    }
    if (rest.empty()) {
        if (auto listed = list(json); !listed) return err(listed.error());
        return 0;
    }
    if (rest.size() == 1) return run(rest[0], json);
    io::eprint(USAGE);
    return 2;
}

Stopping<Unit> list(bool json) {
    auto chapters = spec_files();
    if (!chapters) return err(chapters.error());
    std::vector<RuleRow> rows = all_rows(*chapters);
    // Loaded once for the whole listing, because is_fixable would read the file again for each
    // row.
    std::vector<std::string> fixable = fixable_ids();
    auto fix = [&](const std::string& r) { return std::find(fixable.begin(), fixable.end(), r) != fixable.end(); };
    size_t m = 0;
    // Counts rows, so an id in fixable.txt that no chapter defines adds nothing to the total.
    for (auto& r : rows) m += fix(r.rule) ? 1 : 0;
    std::string out;
    if (json) {
        out = "{\"api\":1,\"count\":" + std::to_string(rows.size()) + ",\"fixable\":" + std::to_string(m) +
              ",\"rules\":[";
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i) out += ",";
            out += "{\"rule\":" + json_str(rows[i].rule) + ",\"chapter\":" + json_str(rows[i].chapter) +
                   ",\"file\":" + json_str(rows[i].file) + ",\"fix\":" + (fix(rows[i].rule) ? "true" : "false") + "}";
        }
        out += "]}";
    } else {
        for (auto& r : rows) out += r.rule + " " + r.file + (fix(r.rule) ? " fix" : "") + "\n";
        out += std::to_string(rows.size()) + " rules, " + std::to_string(m) + " with a fix";
    }
    emit(out);
    return Unit{};
}

// The message must end in an opening backtick: "unknown rule `" with `a.b.9` becomes "unknown rule
// `a.b.9`".
static void report(const std::string& arg, bool json, const std::string& message, const std::string& help) {
    std::string m = message + arg + "`";
    if (json)
        io::eprint("{\"api\":1,\"severity\":\"error\",\"message\":" + json_str(m) + ",\"help\":" + json_str(help) + "}");
    else
        io::eprint("error: " + m + "\nhelp: " + help);
}

Stopping<int> run(const std::string& arg, bool json) {
    auto found = spec_files();
    if (!found) return err(found.error());
    const std::vector<Chapter>& chapters = *found;
    auto e = explanation(chapters, arg);
    if (!e) return err(e.error());
    // The outer result says whether reading stopped, the inner optional whether the rule exists.
    // Only the second case goes on to the search.
    if (*e) {
        if (json) {
            io::print(to_json(**e));
        } else {
            // Rendering can stop as well, since the subset rule's text reads its table from disk.
            auto t = to_text(**e);
            if (!t) return err(t.error());
            emit(*t);
        }
        return 0;
    }
    // A well-formed id that no chapter defines skips the search, so the user gets ids close to it
    // instead of word matches.
    if (!is_rule_id(arg)) {
        std::string q = query_of(arg);
        if (!q.empty() && discover(chapters, q, json)) return 0;
        // A dotted query without hits is treated like a mistyped id and falls through to the
        // suggestions, as does an argument that query_of turns down.
        if (!q.empty() && q.find('.') == std::string::npos) {
            report(arg, json, "no rule, family or word matches `",
                   "`zyl explain` lists every rule; `zyl explain std` lists the std families; `zyl ask std WORDS` finds "
                   "a std function");
            return 2;
        }
    }
    std::vector<std::string> nearby = near(chapters, arg);
    report(arg, json, "unknown rule `",
           nearby.empty() ? "rule IDs look like `expr.bind.4`; see docs/spec/"
                          : "known rules nearby: " + text::join(nearby, ", "));
    return 2;
}

// Suggests ids in two steps. For `expr.bind.99` it offers the rules under `expr.bind`. If there
// are none, as for a misspelt `expr.bnd.4`, it offers the first rule of each topic in the family
// `expr`.
std::vector<std::string> near(const std::vector<Chapter>& chapters, const std::string& t) {
    std::vector<std::string> ids;
    for (auto& id : rule_ids(chapters))
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    size_t last = t.rfind('.');
    std::string prefix = last == std::string::npos ? t : t.substr(0, last);
    std::vector<std::string> cands;
    for (auto& id : ids)
        if (text::starts_with(id, prefix + ".")) cands.push_back(id);
    if (cands.empty()) {
        std::string family = t.substr(0, t.find('.'));
        std::vector<std::string> topics;
        for (auto& id : ids) {
            if (!text::starts_with(id, family + ".")) continue;
            // The id without its number is the topic. Only the first id met for a topic is
            // offered, so one long topic can't fill the list.
            std::string topic = id.substr(0, id.rfind('.'));
            if (std::find(topics.begin(), topics.end(), topic) != topics.end()) continue;
            topics.push_back(topic);
            cands.push_back(id);
        }
        text::sort_bytes(cands);
    }
    // The cut comes after sorting, so a long family shows its first eight in byte order. Ids from
    // the first step keep catalogue order.
    if (cands.size() > 8) cands.resize(8);
    return cands;
}

// Cuts at the last sentence end within the first TEXT_CHARS characters. If the last ". " is at
// offset 380, 381 bytes remain, full stop included. With no sentence end in that range the cut may
// fall inside a word.
std::string shorten(const std::string& t) {
    if (text::char_count(t) <= TEXT_CHARS) return t;
    std::string head = text::slice(t, 0, TEXT_CHARS);
    size_t k = head.rfind(". ");
    if (k == std::string::npos) k = head.rfind(".\n");
    if (k != std::string::npos) head = head.substr(0, k + 1);
    // The "line above" is the first line that to_text prints, with the file and line number.
    return head + " ... (cut; see the line above)";
}

static std::string indented(const std::string& code) {
    std::string out;
    for (auto& l : text::split(code, "\n")) out += "  " + l + "\n";
    return out;
}

Stopping<std::string> to_text(const Explanation& e) {
    // Ten is the length of "docs/spec/"; paths without that prefix are printed in full.
    std::string file = text::starts_with(e.file, "docs/spec/") ? e.file.substr(10) : e.file;
    std::string out = e.rule + " (" + file + ":" + std::to_string(e.line) + ")\n" + shorten(e.text) + "\n";
    // This rule shows the table of constructs in place of an example. The table's middle column is
    // left out.
    bool subset = e.rule == SUBSET_RULE;
    if (subset) {
        out += "\noutside the subset:\n";
        auto rows = subset_constructs();
        if (!rows) return err(rows.error());
        for (auto& row : *rows) out += "  " + row[0] + ": " + row[2] + "\n";
    }
    if (e.example && !subset) {
        std::vector<std::string> ls = text::split(*e.example, "\n");
        out += "\nexample:\n";
        // Shows up to four lines; a fifth line is what brings in the "...".
        for (size_t i = 0; i < ls.size() && i < 4; ++i) out += "  " + ls[i] + "\n";
        if (ls.size() > 4) out += "  ...\n";
    }
    if (e.rejected) out += "\nrejected example:\n" + indented(*e.rejected);
    if (e.fixed) out += "\nrepaired:\n" + indented(*e.fixed);
    return out;
}

// Gives the full text and examples without cuts. An absent example, rejected or repaired block
// leaves its key out instead of writing null.
std::string to_json(const Explanation& e) {
    std::string out = "{\"api\":1,\"rule\":" + json_str(e.rule) + ",\"file\":" + json_str(e.file) +
                      ",\"line\":" + std::to_string(e.line) + ",\"text\":" + json_str(e.text) + ",\"adrs\":[";
    for (size_t i = 0; i < e.adrs.size(); ++i)
        out += std::string(i ? "," : "") + "{\"id\":" + json_str(e.adrs[i].id) + ",\"title\":" + json_str(e.adrs[i].title) +
               "}";
    out += std::string("],\"fix\":") + (is_fixable(e.rule) ? "true" : "false");
    if (e.example) out += ",\"example\":" + json_str(*e.example);
    if (e.rejected) out += ",\"rejected\":" + json_str(*e.rejected);
    if (e.fixed) out += ",\"fixed\":" + json_str(*e.fixed);
    return out + "}";
}

// Takes off one final newline, so a text that ends in one, as from to_text, and one that doesn't,
// as from list, are passed on in the same form. Empty text prints nothing.
void emit(const std::string& t) {
    if (t.empty()) return;
    io::print(t.back() == '\n' ? t.substr(0, t.size() - 1) : t);
}

// The flag outranks the variable. Only the exact value "0" turns fixes off; an unset or empty
// variable, or "false", leaves them on.
bool fix_env(bool no_fix, const std::optional<std::string>& zyl_fix) {
    if (no_fix) return false;
    return !(zyl_fix && *zyl_fix == "0");
}

}  // namespace zyl::explain
