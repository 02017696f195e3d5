// `zyl mcp`: the toolchain's commands as MCP tools on standard input and
// output, for a coding agent. Each call runs the command as a child of this
// process, in its folder, and answers with what the command printed and its
// status, as a person at the terminal would see it.
#include "main/cmd_mcp.hpp"

#include "attachcli/attachcli.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::main {

namespace {

using attachcli::prop;
using attachcli::tool;

// How long one call may take before it is stopped and reported.
constexpr int64_t CALL_LIMIT_MS = 300000;

// A property whose value is a list of strings.
JsonMember list_prop(const std::string& name, const std::string& description) {
    // The member's value is the property's schema object, so the element type goes into it beside
    // the type and description that `prop` was given.
    JsonMember p = prop(name, "array", description);
    p.value.add("items", Json::obj({{"type", Json::str("string")}}));
    return p;
}

// The last list of each entry names the required arguments. `call_tool` tests the same ones with
// `need`, so a tool added or changed here needs its branch there, under the same name and argument
// keys.
std::vector<Json> toolchain_tools() {
    auto path = [] { return prop("path", "string", "a .zyl file, or a folder program"); };
    return {
        tool("zyl_check", "Check a program without running it: its diagnostics as JSON lines, with their fixes.",
             {path()}, {"path"}),
        tool("zyl_test", "Run a program's @test functions: a JSON line per test and a summary.",
             {path(), prop("filter", "string", "run only the tests whose names hold this")}, {"path"}),
        tool("zyl_run", "Check, build and run a program: its output, errors and exit status.",
             {path(), list_prop("args", "the program's arguments, one string each (a single string is split at blanks)"),
              prop("timeout_ms", "integer", "stop it after this long (10000 unless given)")},
             {"path"}),
        tool("zyl_ask", "What standard functions do (`pad_left words`), or `std WORDS` to find one.",
             {prop("query", "string", "names, or `std` followed by words")}, {"query"}),
        tool("zyl_context", "What an edit to one function needs to know, cut to a budget of tokens.",
             {path(), prop("fn", "string", "the function"), prop("budget", "integer", "tokens")}, {"path", "fn"}),
        tool("zyl_api", "A program's outline: its declarations with their signatures and docs, within a budget.",
             {path(), prop("budget", "integer", "tokens")}, {"path"}),
        tool("zyl_explain", "A rule's meaning and example, or the rules of a family.",
             {prop("rule", "string", "a rule such as err.use.1, or a family such as std.io")}, {"rule"}),
        tool("zyl_fix",
             "Apply the fixes of a program's diagnostics: the certain ones, then the first fix each diagnostic offers "
             "(`dry_run`: only show them).",
             {path(), prop("dry_run", "boolean", "")}, {"path"}),
        tool("zyl_fmt", "Format source files in place (`check`: only say which would change).",
             {path(), prop("check", "boolean", "")}, {"path"}),
        tool("zyl_edit", "Structured edits of a program, in `zyl edit`'s form: renames, moves, body replacements.",
             {path(), prop("edits", "string", "the edits, as `zyl edit` reads them"),
              prop("dry_run", "boolean", "")},
             {"path", "edits"}),
        tool("zyl_eval", "The value and type of expressions, one a line; `x := ...` and `use M` lines carry on.",
             {prop("expressions", "string", "one expression, binding or use line a line")}, {"expressions"}),
    };
}

// Appends to what `into` already holds. Runs of blanks give no empty words: "a  b" adds "a" and
// "b". Only the space splits and quotes mean nothing, so a word can't hold a blank.
void words_of(const std::string& s, std::vector<std::string>& into) {
    for (const auto& w : text::split(s, " "))
        if (!w.empty()) into.push_back(w);
}

// Runs `zyl ARGS` in a process group of its own, which a cancel ends.
Json run_tool(const std::vector<std::string>& args, const std::optional<std::string>& input, int cancel_fd) {
    // `args[0]` is the subcommand and is read for the messages below, so `args` must not be empty.
    proc::Options o;
    o.input = input;
    o.timeout_ms = CALL_LIMIT_MS;
    o.own_group = true;
    o.cancel_fd = cancel_fd;
    // Linux's link to the running executable: the child is this same build of the toolchain,
    // whatever `zyl` the search path would find.
    auto r = proc::run("/proc/self/exe", args, o);
    // A timeout is told apart from the other failures to name the limit: 300000 ms reads as "300
    // s".
    if (!r && r.error().kind == proc::ProcKind::TimedOut)
        return attachcli::text_result("zyl " + args[0] + " was stopped after " + std::to_string(CALL_LIMIT_MS / 1000) +
                                          " s",
                                      true);
    if (!r) return attachcli::text_result("can't run zyl " + args[0] + ": " + r.error().to_str(), true);
    std::string text = r->out;
    // Keeps the parts on lines of their own: output "abc" followed by an error text gets a newline
    // between them, output that is empty or already ends in one gets none.
    auto line_end = [&] {
        if (!text.empty() && text.back() != '\n') text += "\n";
    };
    if (!r->err.empty()) {
        line_end();
        text += r->err;
    }
    // A nonzero status is written into the text and also marks the result as an error; what the
    // command printed is kept in both cases.
    if (r->status != 0) {
        line_end();
        text += "exit status " + std::to_string(r->status);
    }
    return attachcli::text_result(text, r->status != 0);
}

Json call_tool(const Json& params, int cancel_fd) {
    std::string name = params.str_of("name").value_or("");
    const Json* given = params.get("arguments");
    Json a = given ? *given : Json::obj();
    auto str = [&](const char* k) { return a.str_of(k); };
    // Only the JSON value true switches a flag on; a missing one, or the string "true", leaves it
    // off.
    auto flag = [&](const char* k) {
        const Json* v = a.get(k);
        return v && v->tag == Json::Bool && v->b;
    };
    // The range is tested before the cast, since a double too large for int64_t can't be
    // converted. A fraction is cut: 2.9 gives 2. A number sent as a string, such as "250", is read
    // by `parse_int`.
    auto number = [&](const char* k) -> std::optional<int64_t> {
        const Json* v = a.get(k);
        if (v && v->tag == Json::Num && v->n >= 1 && v->n <= 1e9) return int64_t(v->n);
        if (auto s = a.str_of(k)) return num::parse_int(*s);
        return std::nullopt;
    };
    // An empty string counts as not given, so a required argument sent as "" is reported as
    // missing and an optional one is left out.
    auto need = [&](const char* k) -> std::optional<std::string> {
        auto v = str(k);
        if (v && !v->empty()) return v;
        return std::nullopt;
    };
    auto missing = [&](const char* k) { return attachcli::text_result(name + " needs `" + k + "`", true); };
    std::vector<std::string> args;
    std::optional<std::string> input;
    if (name == "zyl_ask") {
        auto q = need("query");
        if (!q) return missing("query");
        args.push_back("ask");
        // Each word becomes an argument of its own: "std pad text" runs `zyl ask std pad text`.
        words_of(*q, args);
        return run_tool(args, input, cancel_fd);
    }
    if (name == "zyl_explain") {
        auto r = need("rule");
        if (!r) return missing("rule");
        return run_tool({"explain", *r}, input, cancel_fd);
    }
    if (name == "zyl_eval") {
        auto e = need("expressions");
        if (!e) return missing("expressions");
        args.push_back("eval");
        // One argument a line, with its inner blanks kept, so `x := 1 + 2` stays whole; blank
        // lines are dropped.
        for (const auto& l : text::lines(*e))
            if (!text::trim(l).empty()) args.push_back(l);
        return run_tool(args, input, cancel_fd);
    }
    // The tools above take no path and have returned by now; every tool below works on one.
    auto path = need("path");
    if (!path) return missing("path");
    if (name == "zyl_check") {
        args = {"check", "--json", *path};
    } else if (name == "zyl_test") {
        args = {"test", "--json"};
        if (auto f = need("filter")) args.insert(args.end(), {"--filter", *f});
        args.push_back(*path);
    } else if (name == "zyl_run") {
        // `zyl run FILE -- ARGS` drops that one `--`: the program gets its
        // arguments as given, a `--` of its own too.
        args = {"run", "--timeout", std::to_string(number("timeout_ms").value_or(10000)), *path, "--"};
        const Json* given_args = a.get("args");
        // A single string is split at blanks, while a list keeps each item whole: ["a b"] is one
        // argument, "a b" is two. A null counts as no arguments.
        if (given_args && given_args->tag == Json::Str) {
            words_of(given_args->s, args);
        } else if (given_args && given_args->tag == Json::Arr) {
            for (const Json& w : given_args->items) {
                // One item that isn't a string refuses the whole call before anything is started.
                if (w.tag != Json::Str) return attachcli::text_result("zyl_run's `args` is a list of strings", true);
                args.push_back(w.s);
            }
        } else if (given_args && given_args->tag != Json::Null) {
            return attachcli::text_result("zyl_run's `args` is a list of strings", true);
        }
    } else if (name == "zyl_context") {
        auto fn = need("fn");
        if (!fn) return missing("fn");
        args = {"context", *path, *fn};
        // Without a usable budget the option is left out, and the command settles the amount
        // itself.
        if (auto b = number("budget")) args.insert(args.end(), {"--budget", std::to_string(*b)});
    } else if (name == "zyl_api") {
        args = {"api", "--card"};
        if (auto b = number("budget")) args.insert(args.end(), {"--budget", std::to_string(*b)});
        args.push_back(*path);
    } else if (name == "zyl_fix") {
        args = {"fix"};
        if (flag("dry_run")) args.push_back("--dry-run");
        args.push_back(*path);
    } else if (name == "zyl_fmt") {
        args = {"fmt"};
        if (flag("check")) args.push_back("--check");
        args.push_back(*path);
    } else if (name == "zyl_edit") {
        auto e = need("edits");
        if (!e) return missing("edits");
        args = {"edit", *path};
        if (flag("dry_run")) args.push_back("--dry-run");
        // The edits travel on the child's standard input, not as an argument, so their length
        // isn't bound by the system's limit on arguments.
        input = *e;
    } else {
        return attachcli::text_result("unknown tool " + name, true);
    }
    return run_tool(args, input, cancel_fd);
}

}  // namespace

int mcp_command() {
    attachcli::McpServer server{"zyl", toolchain_tools, call_tool};
    // Calls may overlap because `call_tool` and `run_tool` keep all their state in locals.
    server.concurrent = true;
    server.listed_only = true;
    // Each child leads a process group of its own, so a signal sent to this process's group
    // doesn't reach it. This is set up before the loop, which is what starts children.
    proc::end_groups_with_process();
    return attachcli::mcp_loop(server);
}

}  // namespace zyl::main
