// `zyl api`: routing among the outline, the package outline, the API diff,
// the position queries and the raw dumps; the checks before an outline.
#include "main/cmd_api.hpp"

#include <algorithm>

#include "api/api.hpp"
#include "api/card.hpp"
#include "api/commands.hpp"
#include "doc/docs.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "main/driver.hpp"
#include "syntax/lex/dump.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::main {

static const char* const OUTLINE_USAGE = "usage: zyl api [--outline] FILE [--text | --pretty] [--symbols]";
static const char* const DUMP_USAGE =
    "usage: zyl api (--tokens | --ast) FILE\n       zyl api --ast --program DIR|FILE";

// Matches whole arguments at any position, so a file name that merely contains the word does not
// count.
static bool holds(const std::vector<std::string>& args, const char* word) {
    return std::find(args.begin(), args.end(), word) != args.end();
}

// Prints tokens, one file's tree or the whole loaded program, without running the checker. When
// both `--tokens` and `--ast` are given, the tree wins.
int api_syntax(const std::vector<std::string>& args, const std::string& std_dir) {
    bool ast = holds(args, "--ast"), program = holds(args, "--program");
    std::vector<std::string> files;
    bool bad = false;
    for (const auto& a : args) {
        if (!text::starts_with(a, "--")) files.push_back(a);
        else if (a != "--ast" && a != "--tokens" && a != "--program") bad = true;
    }
    // Exactly one path is needed, and `--program` makes sense only with `--ast`; anything else
    // ends in the usage with status 2.
    if (files.size() != 1 || bad || (program && !ast)) {
        io::eprint(DUMP_USAGE);
        return 2;
    }
    if (program) {
        auto loaded = load::load(files[0], std_dir);
        if (!loaded) {
            io::eprint("error: " + loaded.error().message);
            return 2;
        }
        // The JSON is written piece by piece as it is produced, and the newline after it ends that
        // line. Diagnostics of the load follow as lines such as `3:7 diag RULE` and do not change
        // the status.
        loaded->program.write_json([](const std::string& s) { io::out(s); });
        io::out("\n");
        for (const auto& d : loaded->diags)
            io::print(std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col) + " diag " + d.rule);
        return 0;
    }
    auto source = fs::read_text(files[0]);
    if (!source) {
        io::eprint("error: can't read " + files[0] + ": " + fs::kind_text(source.error()));
        return 2;
    }
    syntax::Lexed lexed = syntax::lex(*source);
    if (ast) {
        auto parsed = syntax::parse_tokens(lexed.tokens);
        syntax::print_parse(lexed, parsed);
    } else {
        syntax::print_tokens(lexed);
    }
    return 0;
}

// The first matching mode wins and gets all arguments unchanged, so `--diff` together with
// `--card` runs the diff. What falls through is an outline, whose options are read here.
int api_cmd(const std::vector<std::string>& args, const std::string& std_dir) {
    const bool gaps = settings().check_gaps;
    if (holds(args, "--tokens") || holds(args, "--ast")) return api_syntax(args, std_dir);
    if (holds(args, "--diff")) return api::diff_command(args, std_dir, gaps);
    if (holds(args, "--locals") || holds(args, "--type") || holds(args, "--refs"))
        return api::query_command(args, std_dir, gaps);
    if (holds(args, "--card")) return api::card_command(args, std_dir, gaps);
    // 0 is the default form, 1 is `--pretty` and 2 is `--text`; when both are given, the later one
    // holds.
    int form = 0;
    bool json = false, expanded = false, symbols = false;
    std::optional<std::string> file;
    for (const auto& a : args) {
        // The outline is the default, so its flag is accepted and changes nothing.
        if (a == "--outline") continue;
        if (a == "--json") json = true;
        else if (a == "--expanded") expanded = true;
        else if (a == "--text") form = 2;
        else if (a == "--pretty") form = 1;
        else if (a == "--symbols") symbols = true;
        else if (text::starts_with(a, "--") || file) {
            // An unknown option gets a message about that option, a second path just the usage.
            io::eprint(text::starts_with(a, "--") ? text::option_error(a, OUTLINE_USAGE) : OUTLINE_USAGE);
            return 2;
        } else {
            file = a;
        }
    }
    if (!file) {
        io::eprint(OUTLINE_USAGE);
        return 2;
    }
    // A path without the `.zyl` ending is taken as a package.
    if (!text::ends_with(*file, ".zyl")) return api::package_command(*file, form, std_dir, gaps, symbols);
    auto m = api::checked_model(*file, std_dir, gaps, json, expanded);
    // The errors are reported there, and the answer becomes the exit status.
    if (!m) return int(api::reported(m.error()));
    // The docs are attached before either outline is made, since both read them from the program.
    // An empty list of texts counts as an empty source.
    m->loaded.program = doc::attach(m->loaded.program, m->loaded.texts.empty() ? "" : m->loaded.texts[0]);
    auto facts = api::facts_of(m->analysis);
    std::string out = expanded ? api::expanded_outline(m->loaded.program, facts, m->loaded.texts, *file, form, symbols)
                               : api::outline(m->loaded.program, facts, *file, form, symbols);
    if (!out.empty()) {
        // One closing newline is taken off because io::print ends the line itself; an empty
        // outline prints nothing.
        if (text::ends_with(out, "\n")) out.pop_back();
        io::print(out);
    }
    return 0;
}

}  // namespace zyl::main
