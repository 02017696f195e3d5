// The command table and the synonyms of other tools' command words.
#include "help/help.hpp"

namespace zyl::help {

// Holds the table behind `zyl help` and the words that stand in for its commands. `c` builds one
// row and `commands` returns them all, each naming its group by the text of a title from
// `GROUP_TITLES`. `is_command` tests a word against the row names, while `synonym` maps a word to
// a command name that a caller can then look up in the rows. Titles, synonym targets and row names
// are tied together only by equal spelling, so changing one means changing the others that use it.
const std::vector<std::string>& GROUP_TITLES() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The order here is the order in which `overview` prints the groups, whatever the order of the
    // rows.
    static const std::vector<std::string> t{"Build and run", "Check and fix", "Ask the compiler", "Agent loop",
                                            "Project"};
    return t;
}

// Lets a row name its rules as `Rule` values, so a misspelt rule fails to compile; `rules::codes`
// turns them into the strings the row stores. An empty list is allowed, and the row then shows no
// rules.
CommandRow c(const std::string& name, const std::string& group, const std::string& summary, const std::string& usage,
             std::initializer_list<Rule> rules) {
    return CommandRow{name, group, summary, usage, rules::codes(rules)};
}

// Builds a new vector on each call, so a caller owns its copy. Code that asks often should keep
// the result, as `is_command` does.
std::vector<CommandRow> commands() {
    // These must match the titles in `GROUP_TITLES` to the letter. `overview` compares the
    // strings, so a row with another group would be missing from the list, though `zyl help
    // COMMAND` would still find it.
    const std::string B = "Build and run", C = "Check and fix", A = "Ask the compiler", L = "Agent loop",
                      P = "Project";
    // Row order matters in two ways. Within a group it is the display order; a row may stand among
    // those of another group, as `eval` does, and still print under its own title. In `nearest`,
    // the first row that matches by prefix wins, and so does the first of several rows at the same
    // distance.
    return {
        c("run", B, "check and run a program",
          "zyl run [--timeout MS] [--max-memory MB] [--allow LIST] [--trace] [--budget [N]] FILE|DIR [ARGS...]",
          {Rule::run_limit_4}),
        c("build", B, "make a native executable",
          "zyl build FILE [-o OUT] [--target T] [--no-cache] [--attach] [--timeout MS] [--max-memory MB]", {Rule::native_build_5}),
        c("test", B, "run the @test functions",
          "zyl test [--json] [--filter PATTERN] [--list] [--fuzz NAME | --mutate | --contracts] [--budget [N]] "
          "[--allow all] FILE|DIR",
          {Rule::test_run_1, Rule::test_filter_1, Rule::test_list_1, Rule::test_fixture_4, Rule::test_sandbox_1,
           Rule::test_fuzz_1, Rule::test_mutate_1}),
        c("leak", B, "run with a leak report: what grows and what holds it",
          "zyl leak [--json] [--all] FILE [ARGS...]",
          {Rule::san_leak_1}),
        c("sanitize", B, "run on several schedules and report results that differ",
          "zyl sanitize [--tests] [--seeds N] [--json] FILE", {Rule::san_sched_1}),
        c("check", C, "check a program without running it",
          "zyl check [--json] [--summary] [--fix] [--no-fix] [--tests] [--no-tests] [--errors] [--deny CAPS] "
          "[--allow LIST] [--deterministic] [--budget [N]] FILE|DIR",
          {Rule::fix_check_1}),
        c("fmt", C, "format source files", "zyl fmt [--check | --stdout] PATH...", {}),
        c("fix", C, "apply the fixes that diagnostics carry", "zyl fix FILE [--dry-run] [--json] | zyl fix --migrate [DIR]",
          {Rule::fix_check_1}),
        c("edit", C, "apply structured edits read from standard input", "zyl edit PATH [--dry-run] [--diff] [--if-clean] [--test] [--json] < EDITS",
          {Rule::edit_op_8}),
        c("mv", C, "move declarations into a module, references and imports kept right",
          "zyl mv [--dry-run] [--in DIR] NAME... MODULE", {Rule::mv_run_1}),
        c("effects", C, "list each function's effects", "zyl effects [--json] [--parallel] FILE|DIR", {Rule::eff_infer_6}),
        c("prove", C, "show which requires/ensures the checker proves", "zyl prove [--json] FILE|DIR", {Rule::prove_cmd_1}),
        c("explain", C, "print a rule's meaning, ADRs and example, or list a family's rules",
          "zyl explain [RULE | FAMILY | WORD] [--json]", {Rule::explain_show_1, Rule::explain_find_1}),
        c("api", A, "a program's outline, symbols, cards and trees",
          "zyl api [--json] [--text] [--card [--budget N]] FILE|DIR",
          {Rule::api_id_1}),
        c("ask", A, "what a std function does; who calls, writes, tests or uses something",
          "zyl ask NAME... | zyl ask FILE QUESTION | zyl ask std WORDS | zyl ask how WORDS",
          {Rule::api_ask_1, Rule::api_ask_9, Rule::api_find_9}),
        c("card", A, "the language card, or one topic of it", "zyl card [TOPIC]", {Rule::tool_card_1}),
        c("context", A, "what an edit to one function needs, cut to a budget",
          "zyl context FILE FN [--budget N] [--json]", {Rule::api_ctx_1}),
        c("review", A, "a change by meaning: capabilities, API breaks, untested code",
          "zyl review BASE..HEAD [PATH] [--budget N] [--json] [--deny-new]", {Rule::api_rev_1}),
        c("perf", A, "where a run spends its statements; why each loop of a function is fast or slow",
          "zyl perf FILE [ARGS...] | zyl perf --explain FN FILE", {Rule::tool_perf_1}),
        c("diff", A, "what changed between two programs, by meaning", "zyl diff OLD NEW [--json] [--no-tests]", {Rule::api_diff_1}),
        c("header", A, "write a C header for a program's exports", "zyl header FILE|DIR [-o OUT.h]", {Rule::ffi_export_3}),
        c("attach", A, "query a running program through its attach socket (std.attach)",
          "zyl attach [--port N] [observe | screen | heap | tools | input ... | call TOOL ... | mcp]", {Rule::attach_cli_1}),
        c("task", L, "one change as a recorded task: start, verify, finish (not built yet)",
          "zyl task start FILE GOAL... | verify [--fix] | status | finish [--strict] | log", {Rule::task_start_1}),
        c("try", L, "check and test patch sets on scratch copies",
          "zyl try FILE --set A.edit [--set B.edit] [--apply]",
          {Rule::try_in_1}),
        c("eval", A, "the value and type of expressions, with no file",
          "zyl eval 'EXPR' ['EXPR'...]   (also a binding `x := ...` or `use M` as a part)", {Rule::eval_run_1}),
        c("infer", L, "propose requires/ensures from the calls the tests make (not built yet)",
          "zyl infer --contracts FN FILE [--apply]", {Rule::infer_cand_1}),
        c("merge", L, "merge by declaration, or check two branches together (not built yet)",
          "zyl merge BASE OURS THEIRS | --check OURS THEIRS [PATH] | --install", {Rule::merge_cli_1}),
        c("verify", L, "check and test what a diff affects; change certificates (not built yet)",
          "zyl verify --diff [--attest C.json] FILE | --check C.json", {Rule::verify_run_1}),
        c("replay", L, "shrink a failure bundle's recorded texts (not built yet)", "zyl replay --shrink BUNDLE",
          {Rule::shrink_run_1}),
        c("mcp", L, "the compiler's tools as an MCP server on stdio", "zyl mcp", {Rule::mcp_tools_1}),
        c("lsp", L, "a language server on stdio for any editor", "zyl lsp", {Rule::lsp_diag_1}),
        c("new", P, "a new package with a first program and the agent kit", "zyl new [--no-agent] NAME",
          {Rule::tool_new_1}),
        c("pkg", P, "fetch a program's git packages again and lock them", "zyl pkg [COMMAND] [ARGS...]", {Rule::mod_pkg_1}),
        c("selftest", P, "run the gate suites of this toolchain", "zyl selftest [SUITE... | --fuzz N [SEED]]", {}),
        c("doctor", P, "check this toolchain and say how to fix what is missing", "zyl doctor [--json] [--path]",
          {Rule::tool_doctor_1, Rule::tool_path_1}),
        c("version", P, "print the version (also `zyl --version`)", "zyl version", {}),
        c("help", P, "this list, or one command's usage (also `zyl --help`, `zyl -h`)",
          "zyl help [COMMAND | --keywords] [--json]", {Rule::tool_help_1, Rule::tool_help_2, Rule::tool_help_3}),
    };
}

// Matches the exact spelling and case of a listed command. Synonyms such as `compile` give false,
// and so do the commands that the table leaves out, such as `tokens`.
bool is_command(const std::string& word) {
    // A static copy, so the table is built once and not for each word tested.
    static const std::vector<CommandRow> rows = commands();
    for (auto& r : rows)
        if (r.name == word) return true;
    return false;
}

// The comparison is exact and the words here are in lower case, so the caller must lower the word
// first, as `nearest` does. The table reaches words that spelling alone would not: `format` is
// three characters longer than `fmt`, too far for the distance test in `nearest`, yet it leads
// there at once.
std::string synonym(const std::string& word) {
    struct Syn {
        // Must be the name of a row in `commands`: `unknown_command` looks the result up there for
        // its summary and usage, and falls back to the general advice when no row has that name.
        const char* command;
        std::vector<const char*> words;
    };
    // The first entry that holds the word decides, so a word should stand under one command only.
    // A synonym may equal the name of an unlisted command: `zyl help docs` prints the usage of
    // `docs`, because `command` looks there before it asks for a near word.
    static const std::vector<Syn> table{
        {"build", {"compile", "make", "cc", "link"}},
        {"run", {"exec", "execute", "start", "go"}},
        {"check", {"lint", "typecheck", "vet", "analyze", "analyse", "validate"}},
        {"fmt", {"format", "tidy"}},
        {"new", {"init", "create", "scaffold"}},
        {"test", {"tests", "spec"}},
        {"ask", {"doc", "docs", "man", "lookup", "search", "find", "std", "how", "grep", "which", "query"}},
        {"explain", {"rule", "rules", "why"}},
        {"api", {"outline", "symbols", "sig", "signatures"}},
        {"pkg", {"install", "add", "get", "deps", "package"}},
        {"card", {"cheatsheet", "syntax", "reference", "guide", "tutorial", "language", "learn"}},
        {"fix", {"repair", "autofix"}},
        {"doctor", {"info", "env", "setup"}},
        {"eval", {"repl", "calc", "evaluate", "shell"}},
        // `-v` is a version flag to many tools; `mv` is two edits away.
        {"version", {"-v", "ver"}},
    };
    for (auto& s : table)
        for (auto* w : s.words)
            if (word == w) return s.command;
    // Empty means no synonym, which tells `nearest` to go on with prefixes and edit distance.
    return "";
}

}  // namespace zyl::help
