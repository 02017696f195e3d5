#include "main/prepare_run.hpp"

#include "build/build_cache.hpp"
#include "build/build_rules.hpp"
#include "build/target.hpp"
#include "host/sys.hpp"
#include "main/cmd_build.hpp"
#include "main/driver.hpp"

namespace zyl::main {

const char* const PREPARE_USAGE = "usage: zyl prepare [--no-attach] [--timeout MS] [--max-memory MB] FILE";

namespace {

const char* const RUN_USAGE = "usage: zyl run FILE [ARGS...]";
const char* const RUN_USAGE_NO_ATTACH = "usage: zyl run [--no-attach] FILE [ARGS...]";

// Attach stays off unless asked for: the attach server does not yet check
// who connects to it.
constexpr bool ATTACH_DEFAULT = false;

[[noreturn]] void prepare_usage() {
    io::eprint(PREPARE_USAGE);
    io::exit(2);
}

}  // namespace

std::string cli_prepare_with(const std::string& file, const std::string& ms, const std::string& mb, bool attach) {
    build::Build b;
    b.file = file;
    b.target = build::host_target();
    b.ms = ms;
    b.mb = mb;
    b.attach = attach;
    std::string entry = build::cache_entry(b);
    // Explanations come from the lowering, so a run that asks for them builds.
    bool explain = !env::get("ZYL_PERF_EXPLAIN").value_or("").empty();
    if (!explain && build::cache_valid(entry, b.target)) {
        (void)build::cache_touch(entry);
        return entry;
    }
    build::make_cache_dir(build::cache_dir());
    build::cache_store(b, entry);
    build::cache_trim(build::cache_dir());
    return entry;
}

int cli_prepare_cmd(const std::vector<std::string>& args) {
    std::string file, ms = "0", mb = "0";
    bool attach = ATTACH_DEFAULT;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool has = i + 1 < args.size();
        if (a == "--timeout" && has && positive(args[i + 1])) {
            ms = args[++i];
        } else if (a == "--max-memory" && has && positive(args[i + 1])) {
            mb = args[++i];
        } else if (a == "--no-attach") {
            attach = false;
        } else if (file.empty() && !a.starts_with("-")) {
            file = a;
        } else {
            prepare_usage();
        }
    }
    if (file.empty()) prepare_usage();
    io::print(cli_prepare_with(file, ms, mb, attach));
    return 0;
}

int cli_run(const std::vector<std::string>& args) {
    if (args.empty()) {
        io::eprint(RUN_USAGE);
        return 2;
    }
    bool attach = ATTACH_DEFAULT;
    size_t at = 0;
    if (args[0] == "--no-attach") {
        attach = false;
        at = 1;
    }
    if (at >= args.size()) {
        io::eprint(RUN_USAGE_NO_ATTACH);
        return 2;
    }
    std::string exe = cli_prepare_with(args[at], "0", "0", attach);
    std::vector<std::string> rest(args.begin() + int64_t(at) + 1, args.end());
    // The program reads the standard input that `zyl run` was given.
    proc::Options opts;
    opts.inherit_stdin = true;
    auto r = proc::run(exe, rest, opts);
    if (!r) {
        io::eprint("error[" + std::string(build::RULE_BUILD_IO) + "]: can't start " + exe + ": " + r.error().to_str());
        return 2;
    }
    // The program's output may be large and standard output non-blocking.
    if (!r->out.empty()) io::write_all(1, chop(r->out) + "\n");
    if (!r->err.empty()) io::write_all(2, chop(r->err) + "\n");
    return r->status;
}

}  // namespace zyl::main
