// Start-up rules and the command dispatch of `main`.
#include <algorithm>
#include <functional>

#include "compile/build_cache.hpp"
#include "compile/derive_run.hpp"
#include "compile/target.hpp"
#include "compile/toolchain_dirs.hpp"
#include "doctor/doctor.hpp"
#include "edit/edit.hpp"
#include "explain/explain.hpp"
#include "fmt/cli.hpp"
#include "help/help.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "api/ask.hpp"
#include "api/commands.hpp"
#include "api/find.hpp"
#include "attachcli/attachcli.hpp"
#include "budget/budget.hpp"
#include "main/cmd_api.hpp"
#include "main/cmd_build.hpp"
#include "main/cmd_check.hpp"
#include "main/cmd_diagnose.hpp"
#include "main/cmd_docs.hpp"
#include "main/cmd_effects.hpp"
#include "main/cmd_eval.hpp"
#include "main/cmd_lsp.hpp"
#include "main/cmd_mcp.hpp"
#include "main/cmd_mv.hpp"
#include "main/cmd_try.hpp"
#include "main/cmd_header.hpp"
#include "main/cmd_mir.hpp"
#include "main/cmd_parse.hpp"
#include "main/cmd_pe.hpp"
#include "main/cmd_perf.hpp"
#include "main/cmd_prove.hpp"
#include "main/cmd_tokens.hpp"
#include "main/driver.hpp"
#include "main/prepare_run.hpp"
#include "main/stop.hpp"
#include "main/test_kit.hpp"
#include "pkg/update.hpp"
#include "scaffold/scaffold.hpp"

namespace zyl::main {

static const char* const USAGE =
    "usage: zyl run compiler (check PROGRAM.json... | tokens FILE... | parse FILE... | mir FILE | build FILE RT)";

static const std::vector<std::string>& LAUNCHER_WORDS() {
    static const std::vector<std::string> w{"test",  "task",  "try",   "mcp",      "lsp",    "sanitize",
                                            "leak",  "infer", "merge", "selftest", "version"};
    return w;
}

// The words that reach their handler even alone: each says what it takes
// in its own usage text, or (explain, diff, attach) works without more.
static const std::vector<std::string>& OWN_USAGE() {
    static const std::vector<std::string> w{"explain", "diff",   "attach", "edit",   "ask",
                                            "fmt",     "pkg",    "context", "review", "api", "budget", "eval", "mv", "mcp", "lsp", "try"};
    return w;
}

// A server on the standard streams takes no arguments but the words it
// ignores: another is refused rather than served past (status 2).
static int server_args(const std::string& word, const std::vector<std::string>& rest, const std::vector<std::string>& ignored) {
    for (const std::string& a : rest) {
        if (std::find(ignored.begin(), ignored.end(), a) != ignored.end()) continue;
        io::eprint("error: `zyl " + word + "` takes no argument `" + a + "`; usage: zyl " + word);
        return 2;
    }
    return 0;
}

// A command whose handler is not part of this build yet.
static int not_built(const std::string& word) {
    io::eprint("error: `zyl " + word + "` is not built yet");
    return 2;
}

using Args = std::vector<std::string>;

// "check" is the dump check when some argument is a program JSON file and
// every other one is a flag (the flags are passed over there), and
// otherwise the check command in its summary form.
static int check_route(const Args& rest) {
    for (auto& a : rest)
        if (a == "--errors") return api::errors_command(rest, or_stop(compile::std_dir()), settings().check_gaps);
    Args programs;
    bool dump = true;
    for (auto& a : rest) {
        if (text::ends_with(a, ".json")) programs.push_back(a);
        else if (!text::starts_with(a, "-")) dump = false;
    }
    if (dump && !programs.empty()) {
        for (auto& p : programs) check_dump(p, programs.size() > 1);
        return 0;
    }
    Args args{"--summary"};
    args.insert(args.end(), rest.begin(), rest.end());
    return check_cmd(args);
}

// "build" is the build command with two arguments or with a flag second or
// third; otherwise the bootstrap form `build FILE RT ...`.
static int build_route(const Args& all) {
    bool cli = all.size() == 2 || (all.size() > 1 && text::starts_with(all[1], "-")) ||
               (all.size() > 2 && text::starts_with(all[2], "-"));
    if (cli) return build_cli(Args(all.begin() + 1, all.end()));
    return bootstrap_build(all);
}

using Handler = std::function<int(const Args& rest, const Args& all)>;

struct Route {
    const char* word;
    Handler run;
};

// Handlers see the rest (the arguments after the word) and all arguments.
// The order of the rows is the order in which the words are tested.
static const std::vector<Route>& ROUTES() {
    static const std::vector<Route> routes{
        Route{"check", [](const Args& rest, const Args&) { return check_route(rest); }},
        Route{"fix", [](const Args& rest, const Args&) { return fix_command(rest, or_stop(compile::std_dir())); }},
        Route{"fmt", [](const Args& rest, const Args&) { return fmt::command(rest); }},
        Route{"edit", [](const Args& rest, const Args&) { return edit::command(rest, or_stop(compile::std_dir()), settings().check_gaps); }},
        Route{"budget", [](const Args& rest, const Args&) { return budget::command(rest); }},
        Route{"docs", [](const Args& rest, const Args& all) { return docs_command(rest, all); }},
        Route{"doctests", [](const Args& rest, const Args& all) { return doctests_command(rest, all); }},
        Route{"testkit", [](const Args& rest, const Args&) { return testkit_command(rest); }},
        Route{"explain", [](const Args& rest, const Args&) { return or_stop(explain::command(rest)); }},
        Route{"perf", [](const Args& rest, const Args&) { return perf_command(rest); }},
        Route{"new", [](const Args& rest, const Args&) { return scaffold::command(rest); }},
        Route{"tokens", [](const Args& rest, const Args& all) { return tokens_command(rest, all); }},
        Route{"diagnose", [](const Args& rest, const Args& all) { return diagnose_command(rest, all); }},
        Route{"parse", [](const Args& rest, const Args& all) { return parse_command(rest, all); }},
        Route{"mir", [](const Args& rest, const Args& all) { return mir_command(rest, all); }},
        Route{"pe-mir-sample", [](const Args&, const Args&) { return pe_mir_sample_command(); }},
        Route{"pe-sample", [](const Args&, const Args&) { return pe_sample_command(); }},
        Route{"load", [](const Args& rest, const Args&) { return load::load_dump(rest, or_stop(compile::std_dir())); }},
        Route{"check-program", [](const Args& rest, const Args&) { return check_cmd(rest); }},
        Route{"pkg", [](const Args& rest, const Args&) { return pkg::command(rest); }},
        Route{"header", [](const Args& rest, const Args&) { return header_command(rest, or_stop(compile::std_dir())); }},
        Route{"effects", [](const Args& rest, const Args&) { return effects_command(rest, or_stop(compile::std_dir())); }},
        Route{"prove", [](const Args& rest, const Args&) { return prove_command(rest, or_stop(compile::std_dir())); }},
        Route{"eval", [](const Args& rest, const Args&) { return eval_command(rest, or_stop(compile::std_dir())); }},
        Route{"mv", [](const Args& rest, const Args&) { return mv_command(rest, or_stop(compile::std_dir())); }},
        Route{"try", [](const Args& rest, const Args&) { return try_command(rest, or_stop(compile::std_dir())); }},
        // The compiler alone has no tools to serve.
        Route{"mcp", [](const Args& rest, const Args&) {
                  if (!compile::toolchain_root()) {
                      io::eprint(standalone_help("mcp"));
                      return 2;
                  }
                  if (int bad = server_args("mcp", rest, {})) return bad;
                  return mcp_command();
              }},
        Route{"lsp", [](const Args& rest, const Args&) {
                  if (!compile::toolchain_root()) {
                      io::eprint(standalone_help("lsp"));
                      return 2;
                  }
                  // Editors' clients add `--stdio` when they speak over the
                  // standard streams, which is the only way this one speaks.
                  if (int bad = server_args("lsp", rest, {"--stdio"})) return bad;
                  return lsp_command(or_stop(compile::std_dir()));
              }},
        Route{"check-errors", [](const Args& rest, const Args&) { return api::errors_command(rest, or_stop(compile::std_dir()), settings().check_gaps); }},
        Route{"api", [](const Args& rest, const Args&) { return api_cmd(rest, or_stop(compile::std_dir())); }},
        Route{"diff", [](const Args& rest, const Args&) {
                  std::string std_dir = or_stop(compile::std_dir());
                  // A module's folder goes by its first file.
                  auto home = [std_dir](const std::string& path) -> std::optional<api::ModuleFile> {
                      bool folder = fs::is_dir(path);
                      std::string file = path;
                      if (folder) {
                          auto names = fs::list_dir(path);
                          if (!names) return std::nullopt;
                          auto first = std::find_if(names->begin(), names->end(),
                                                    [](const std::string& n) { return text::ends_with(n, ".zyl"); });
                          if (first == names->end()) return std::nullopt;
                          file = path::join(path, *first);
                      }
                      auto h = module_home(file, std_dir, load::TextMap{}, false);
                      if (!h) return std::nullopt;
                      return api::ModuleFile{h->program, folder ? path::dir(h->file) : h->file, folder};
                  };
                  return api::semantic_diff_command(rest, std_dir, settings().check_gaps, home);
              }},
        Route{"attach", [](const Args& rest, const Args&) { return attachcli::command(rest); }},
        Route{"ask", [](const Args& rest, const Args&) { return api::ask_command(rest, or_stop(compile::std_dir()), settings().check_gaps); }},
        Route{"card", [](const Args& rest, const Args&) { return api::card_topic_command(rest); }},
        Route{"context", [](const Args& rest, const Args&) { return api::context_command(rest, or_stop(compile::std_dir()), settings().check_gaps); }},
        Route{"review", [](const Args& rest, const Args&) { return api::review_command(rest, or_stop(compile::std_dir()), settings().check_gaps); }},
        Route{"run", [](const Args& rest, const Args&) { return cli_run(rest); }},
        Route{"prepare", [](const Args& rest, const Args&) { return cli_prepare_cmd(rest); }},
        Route{"build", [](const Args&, const Args& all) { return build_route(all); }},
        Route{"build-many", [](const Args& rest, const Args&) { return build_many(rest); }},
    };
    return routes;
}

// Where `run`'s own options end: the words from the program on are the
// program's.
static size_t run_options_end(const Args& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--timeout" || a == "--max-memory" || a == "--allow" || a == "--from") && i + 1 < args.size()) ++i;
        else if (a == "--budget" && i + 1 < args.size() && !args[i + 1].empty() &&
                 std::all_of(args[i + 1].begin(), args[i + 1].end(), [](char c) { return c >= '0' && c <= '9'; }))
            ++i;
        else if (!text::starts_with(a, "-")) return i;
    }
    return args.size();
}

// `zyl check|run ... --budget [N] [--from K]`: the same command run again
// without the budget flags, its output cut to the budget. It goes through
// ZYL when that is set, as the commands that run tests do, else through the
// launcher: the case runner sets ZYL to the compiler under test, where the
// checkout's launcher would build another one when a source is newer.
// `--from K` alone goes on from a cut output as `--budget` does, with the
// command's own budget: the trailer of a cut output names it.
static bool budget_flag(const Args& args, size_t end) {
    auto stop = args.begin() + long(end);
    return std::find(args.begin(), stop, "--budget") != stop || std::find(args.begin(), stop, "--from") != stop;
}

static int budgeted(const Args& args) {
    // A program's own words are left as they are.
    size_t end = !args.empty() && args[0] == "run" ? run_options_end(args) : args.size();
    Args wrapped(args.begin(), args.begin() + long(end));
    auto t = budget::take(wrapped);
    wrapped.insert(wrapped.end(), args.begin() + long(end), args.end());
    if (!t.error.empty()) {
        io::eprint("error: " + t.error);
        return 2;
    }
    bool json = std::find(args.begin(), args.begin() + long(end), "--json") != args.begin() + long(end);
    std::string zyl = env::text("ZYL");
    if (zyl.empty()) zyl = path::dir(or_stop(compile::compiler_dir())) + "/zyl";
    return budget::run(t.budget, zyl, wrapped, json);
}

static bool set_nonempty(const char* name) {
    auto v = env::get(name);
    return v && !v->empty();
}

const mir::OptSwitches& settings() {
    static const mir::OptSwitches read = mir::OptSwitches::read(env::get);
    return read;
}

int run_main(const std::vector<std::string>& args) {
    rebuild_when_stale(args);
    // check, api and fix show derived code, which user generators make as
    // built programs.
    compile::install_generator_runner(settings());
    if (args.empty()) return help::command({});
    const std::string& word = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (word == "help" || word == "--help" || word == "-h") return help::command(rest);
    if (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h") && !text::starts_with(word, "-"))
        return help::command({word});
    if (!set_nonempty("ZYL_ROOT") && !set_nonempty("ZYL_COMPILER") &&
        (help::is_command(word) || word == "--version"))
        standalone(args);
    if (word == "doctor") {
        auto root = compile::toolchain_root();
        if (!root) or_stop(compile::compiler_dir());  // reports the missing toolchain
        return doctor::command(rest, root.value_or("."), compile::cache_dir(), compile::host_target());
    }
    // The test runner is a program of the checkout, run like any other;
    // its output is cut to a budget as the command's own.
    if (word == "test" && budget_flag(args, args.size())) return budgeted(args);
    if (word == "test")
        if (auto root = compile::toolchain_root()) {
            Args run{"run", path::join(*root, "tools/zyltest/zyltest.zyl")};
            run.insert(run.end(), rest.begin(), rest.end());
            return run_main(run);
        }
    // A word that names no command (a typo) says so before any usage text.
    bool known = help::is_command(word) || word == "--version" ||
                 std::any_of(ROUTES().begin(), ROUTES().end(), [&](const auto& r) { return r.word == word; }) ||
                 std::count(LAUNCHER_WORDS().begin(), LAUNCHER_WORDS().end(), word);
    if (!known) {
        // A program named where the command goes: the command was left out.
        if (text::ends_with(word, ".zyl") || fs::exists(path::join(word, "main.zyl"))) {
            io::eprint("unknown command " + word + "; to run the program write `zyl run " + word +
                       "` (`zyl check " + word + "` checks it)");
            return 2;
        }
        io::eprint(help::unknown_command(help::commands(), word));
        return 2;
    }
    if (args.size() == 1 && word == "new") return scaffold::command({});
    if (args.size() == 1 && word == "card") return api::card_topic_command({});
    // A word alone gets its command's usage, as `zyl help WORD` gives it
    // (the compiler-alone forms' text for a word help has no row for); the
    // commands whose own usage covers the case print theirs.
    if (args.size() == 1 && !std::count(OWN_USAGE().begin(), OWN_USAGE().end(), word)) {
        for (const auto& row : help::commands())
            if (row.name == word) {
                io::eprint(help::usage_text(row));
                return 2;
            }
        io::eprint(USAGE);
        return 2;
    }
    if ((word == "check" && budget_flag(args, args.size())) || (word == "run" && budget_flag(args, run_options_end(args))))
        return budgeted(args);
    for (auto& route : ROUTES())
        if (word == route.word) return route.run(rest, args);
    for (auto& w : LAUNCHER_WORDS()) {
        if (word == w) {
            io::eprint(standalone_help(word));
            return 2;
        }
    }
    // Listed in the help but without a handler in this build.
    return not_built(word);
}

}  // namespace zyl::main
