#include "main/prepare_run.hpp"

#include <algorithm>

#include "check/effects/caps.hpp"
#include "compile/build_cache.hpp"
#include "compile/build_rules.hpp"
#include "compile/target.hpp"
#include "compile/toolchain_dirs.hpp"
#include "help/help.hpp"
#include "load/load.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/cmd_build.hpp"
#include "main/cmd_check.hpp"
#include "main/driver.hpp"
#include "main/stop.hpp"
#include "report/report.hpp"
#include "rules/rules.hpp"

namespace zyl::main {

const char* const PREPARE_USAGE = "usage: zyl prepare [--no-attach] [--timeout MS] [--max-memory MB] FILE";

namespace {


// Attach stays off unless asked for: the attach server does not yet check
// who connects to it.
constexpr bool ATTACH_DEFAULT = false;

// The usage line that `zyl help run` shows.
std::string run_usage() {
    for (const auto& row : help::commands())
        if (row.name == "run") return "usage: " + row.usage;
    return "usage: zyl run FILE [ARGS...]";
}

// An instrumented program writes its hits and trace files beside its own
// path; under `run` that is the cached executable, so unless the files are
// named they go beside the program's source instead (prog.zyl: prog.hits).
void instr_outputs_beside(const std::string& file, const mir::OptSwitches& settings,
                          std::vector<std::pair<std::string, std::string>>& env) {
    if (!settings.instrumented()) return;
    std::string base = file;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (text::ends_with(base, ".zyl")) base.resize(base.size() - 4);
    for (const auto& [var, suffix] : {std::pair<const char*, const char*>{"ZYL_INSTRUMENT_OUT", ".hits"},
                                      {"ZYL_TRACE_OUT", ".trace"}})
        if (env::get(var).value_or("").empty()) env.emplace_back(var, base + suffix);
}

// The runtime confines files, variables, programs and the network, but a C
// call steps outside all of them: under an allow list that does not name
// `unsafe`, a program that makes one is refused before it is built, as
// `zyl check --allow` refuses it. True when it was.
bool refuse_unconfined(const std::string& file, const std::string& allow) {
    for (const auto& piece : text::split(allow, ","))
        if (text::trim(piece) == "unsafe") return false;
    CheckScope scope{{"hw", "unsafe"}, false};
    Found found = find_diags(file, or_stop(compile::std_dir()), {}, scope);
    if (!found.loaded) return false;
    std::vector<report::Diag> refused;
    for (const auto& d : found.diags)
        if (!d.warning && d.rule == rules::code(Rule::eff_cap_1)) refused.push_back(d);
    if (refused.empty()) return false;
    io::eprint(chop(report::report_next(found.loaded->program.files, found.loaded->texts, refused, false)));
    return true;
}

// Whether ZYL_ALLOW turns the policy on for a run: set and not empty.
bool confined_by_env() { return !env::get("ZYL_ALLOW").value_or("").empty(); }

// The manifest beside a program (or inside a package directory) says what
// its runs may reach: with `caps` on its `package` line, a run is confined
// to that grant, the policy text `zyl check --policy-out` writes, as an
// `--allow` list confines it. Empty when there is no such grant.
std::string manifest_grant(const std::string& file) {
    std::string dir = fs::is_dir(file) ? file : path::dir(file);
    if (!fs::exists(path::join(dir, "zyl.pkg"))) return "";
    auto loaded = load::load(file, or_stop(compile::std_dir()));
    if (!loaded) return "";
    return check::grant_abs(loaded->program, env::cwd());
}

[[noreturn]] void prepare_usage() {
    io::eprint(PREPARE_USAGE);
    io::exit(2);
}

}  // namespace

std::string cli_prepare_with(const std::string& file, int64_t ms, int64_t mb, bool attach,
                             const mir::OptSwitches& settings) {
    compile::Build b;
    b.settings = settings;
    b.file = file;
    b.target = compile::host_target();
    b.ms = ms;
    b.mb = mb;
    b.attach = attach;
    compile::CacheEntry asked = or_stop(compile::cache_entry(b));
    std::string entry = asked.path;
    // Explanations and the instrumentation's sites file come from the
    // lowering, so a run that asks for them builds.
    bool explain = settings.explaining() || (settings.instrumented() && !settings.instrument_sites.empty());
    if (!explain && or_stop(compile::cache_valid(entry, b.target))) {
        (void)compile::cache_touch(entry);
        compile::show_cached_warnings(entry);
        return entry;
    }
    or_stop(compile::make_cache_dir(compile::cache_dir()));
    entry = or_stop(compile::cache_store(b, std::move(asked)));
    compile::cache_trim(compile::cache_dir());
    return entry;
}

int cli_prepare_cmd(const std::vector<std::string>& args) {
    std::string file;
    int64_t ms = 0, mb = 0;
    bool attach = ATTACH_DEFAULT;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool has = i + 1 < args.size();
        if (a == "--timeout" && has && positive(args[i + 1])) {
            ms = *num::parse_int(args[++i]);
        } else if (a == "--max-memory" && has && positive(args[i + 1])) {
            mb = *num::parse_int(args[++i]);
        } else if (a == "--no-attach") {
            attach = false;
        } else if (file.empty() && !a.starts_with("-")) {
            file = a;
        } else {
            prepare_usage();
        }
    }
    if (file.empty()) prepare_usage();
    io::print(cli_prepare_with(file, ms, mb, attach, settings()));
    return 0;
}

RunLine read_run_args(const std::vector<std::string>& args) {
    RunLine r;
    r.attach = ATTACH_DEFAULT;
    size_t i = 0;
    auto stop = [&](std::string why) {
        r.error = std::move(why);
        return r;
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool has = i + 1 < args.size();
        if (a == "--no-attach") {
            r.attach = false;
        } else if (a == "--timeout" && has && positive(args[i + 1])) {
            r.ms = *num::parse_int(args[++i]);
        } else if (a == "--max-memory" && has && positive(args[i + 1])) {
            r.mb = *num::parse_int(args[++i]);
        } else if (a == "--allow" && has) {
            std::string more = args[++i];
            r.allow = r.allow.empty() ? more : r.allow + "," + more;
            r.allow_given = true;
        } else if (a == "--trace") {
            r.trace = true;
        } else if (a == "--budget") {
            return stop("error: `" + a + "` is not built yet");
        } else if (a == "--attach-input") {
            // `zyl attach` names it for input and tool calls, which no
            // program takes through its socket yet.
            return stop("error: `zyl run --attach-input` is not built yet: no program takes input or tool calls "
                        "through its attach socket");
        } else if (text::starts_with(a, "-")) {
            return stop(text::option_error(a, run_usage()));
        } else {
            break;
        }
    }
    if (i >= args.size()) return stop(run_usage());
    if (r.allow_given) {
        // The list means what it means to `zyl check --allow`, and `all`
        // lifts the policy as `zyl test --allow all` does.
        check::CapParse parsed = check::parse_allow(r.allow);
        if (!parsed.error.empty()) return stop("error: " + parsed.error);
        std::vector<std::string> grants;
        for (const auto& piece : text::split(r.allow, ",")) {
            std::string item = text::trim(piece);
            if (item == "all") {
                r.lifted = true;
                grants.clear();
                break;
            }
            // Serving is granted as the network is: the runtime asks `net`
            // before it listens.
            if (item == "net.serve" || text::starts_with(item, "net.serve="))
                item = "net" + item.substr(9);
            if (!item.empty()) grants.push_back(item);
        }
        // An empty ZYL_ALLOW turns the policy off, so a list that names
        // nothing passes an item that grants nothing.
        r.allow = r.lifted ? "" : grants.empty() ? "none" : text::join(grants, ",");
    }
    r.file = args[i];
    // `zyl run FILE -- ARGS`: the `--` ends zyl's words, not the program's.
    size_t from = i + 1;
    if (from < args.size() && args[from] == "--") ++from;
    r.args.assign(args.begin() + int64_t(from), args.end());
    return r;
}

void run_when_cached(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[0] != "run" || args[1] == "--help" || args[1] == "-h") return;
    if (std::find(args.begin(), args.end(), "--budget") != args.end()) return;
    // Without a toolchain named, the command goes to the launcher.
    if (env::get("ZYL_ROOT").value_or("").empty() && env::get("ZYL_COMPILER").value_or("").empty()) return;
    // Allow lists are checked before the build, and explanations and the
    // instrumentation's files come from a build.
    if (settings().explaining() || settings().instrumented()) return;
    RunLine r = read_run_args(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!r.error.empty() || r.allow_given || confined_by_env() || r.trace) return;
    // A manifest's grant is read from the loaded program, which this path skips.
    std::string dir = fs::is_dir(r.file) ? r.file : path::dir(r.file);
    if (fs::exists(path::join(dir, "zyl.pkg"))) return;
    compile::Build b;
    b.settings = settings();
    b.file = r.file;
    b.target = compile::host_target();
    b.ms = r.ms;
    b.mb = r.mb;
    b.attach = r.attach;
    std::string entry = or_stop(compile::cache_entry(b)).path;
    // Every source of the compiler is looked at before a build; a cached
    // program is run after a look at their folders only, which costs a
    // hundredth of that.
    if (!or_stop(compile::cache_valid(entry, b.target))) {
        rebuild_when_stale(args);
        return;
    }
    rebuild_when_stale(args, true);
    (void)compile::cache_touch(entry);
    compile::show_cached_warnings(entry);
    proc::ProcError e = proc::exec(entry, r.args, {});
    io::eprint("error[" + std::string(compile::RULE_BUILD_IO) + "]: can't start " + entry + ": " + e.to_str());
    io::exit(2);
}

int cli_run(const std::vector<std::string>& args) {
    RunLine r = read_run_args(args);
    if (!r.error.empty()) {
        io::eprint(r.error);
        return 2;
    }
    // Without `--allow` or ZYL_ALLOW, the package's own grant confines the run.
    if (!r.allow_given && !confined_by_env()) {
        std::string grant = manifest_grant(r.file);
        if (!grant.empty()) {
            r.allow = grant;
            r.allow_given = true;
        }
    }
    if ((r.allow_given && !r.lifted && refuse_unconfined(r.file, r.allow)) ||
        (!r.allow_given && confined_by_env() && refuse_unconfined(r.file, *env::get("ZYL_ALLOW"))))
        return 2;
    // Calls, returns and contract checks, and the calls of the system's
    // services and tasks, into FILE.trace unless ZYL_TRACE_OUT names the file;
    // a ZYL_INSTRUMENT given by hand says which events.
    mir::OptSwitches built = settings();
    if (r.trace && !built.instrumented()) built.instrument = "trace,traceeffects";
    std::string exe = cli_prepare_with(r.file, r.ms, r.mb, r.attach, built);
    std::vector<std::pair<std::string, std::string>> env;
    if (r.allow_given) env.emplace_back("ZYL_ALLOW", r.allow);
    instr_outputs_beside(r.file, built, env);
    // The events reach a file of their own, which the summary at the end
    // does not name.
    if (r.trace) {
        std::string out = env::get("ZYL_TRACE_OUT").value_or("");
        for (const auto& [var, value] : env)
            if (var == "ZYL_TRACE_OUT") out = value;
        io::eprint("trace: the events go to " + out);
    }
    // The program takes this process's place: its output reaches the
    // terminal as it is written, signals reach it, and its status is ours.
    proc::ProcError e = proc::exec(exe, r.args, env);
    io::eprint("error[" + std::string(compile::RULE_BUILD_IO) + "]: can't start " + exe + ": " + e.to_str());
    return 2;
}

}  // namespace zyl::main
