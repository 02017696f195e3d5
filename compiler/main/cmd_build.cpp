/*
 * Turns command arguments into a native executable by two roads. build_cli reads options into a
 * compile::Build, refuses an unknown target or an output that would overwrite a source, and then
 * builds through the cache or afresh. bootstrap_build and build_many take their values by
 * position, lower each file through boot_lower and print the executable as hex on standard output.
 * All of them take their compile settings from settings().
 */
#include "main/cmd_build.hpp"

#include "compile/build_cache.hpp"
#include "compile/build_rules.hpp"
#include "compile/lower_file.hpp"
#include "compile/parallel_verdicts.hpp"
#include "compile/runtime_sources.hpp"
#include "compile/target.hpp"
#include "host/fail.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/driver.hpp"
#include "main/stop.hpp"

namespace zyl::main {

const std::string BUILD_USAGE = "usage: zyl build FILE [-o OUT] [--target " + compile::target_names("|") +
                                " (experimental, unverified)] [--no-cache] [--attach] [--timeout MS] [--max-memory MB]";

namespace {

// The target of bootstrap_build when its arguments name none.
const char* const BOOT_TARGET = compile::TARGET_X64_LINUX;

[[noreturn]] void usage() {
    io::eprint(BUILD_USAGE);
    io::exit(2);
}

// The bootstrap forms end the run with the error passed out of `main`.
mir::Module boot_lower(const std::string& file, const std::string& rt_dir, const std::string& ms,
                       const std::string& mb, const std::string& std) {
    auto rt = compile::runtime_with(rt_dir, file, ms, mb, settings());
    if (!rt) fail_main(unread_or_stop(rt.error()).to_str());
    auto m = compile::lower_file(file, *rt, std, settings());
    if (!m) fail_main(unread_or_stop(m.error()).to_str());
    return std::move(*m);
}

}  // namespace

// False for text that is no number as well as for 0 and below. read_build_args relies on this when
// it uses the parsed value without testing it again.
bool positive(const std::string& s) {
    auto n = num::parse_int(s);
    return n && *n > 0;
}

std::optional<compile::Build> read_build_args(const std::vector<std::string>& args, std::string* bad) {
    compile::Build b;
    b.settings = settings();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that takes a value matches only when another argument follows. A last `-o`, or
        // `--timeout 0`, therefore falls through to the final branch and is reported as the bad
        // argument.
        bool has = i + 1 < args.size();
        if (a == "-o" && has) {
            b.out = args[++i];
        } else if (a == "--target" && has) {
            b.target = args[++i];
        } else if (a == "--timeout" && has && positive(args[i + 1])) {
            b.ms = *num::parse_int(args[++i]);
        } else if (a == "--max-memory" && has && positive(args[i + 1])) {
            b.mb = *num::parse_int(args[++i]);
        } else if (a == "--unsafe" && has && args[i + 1] == "driver") {
            // Accepted together with its value and then passed over; nothing in the build changes.
            ++i;
        } else if (a == "--no-cache") {
            b.cache = false;
        } else if (a == "--attach") {
            b.attach = true;
        } else if (b.file.empty() && !text::starts_with(a, "-")) {
            // The first argument without a leading dash is the file; a second one is refused as
            // bad.
            b.file = a;
        } else {
            if (bad) *bad = a;
            return std::nullopt;
        }
    }
    // Here `bad` is left as it was, which lets the caller tell a missing file from a wrong
    // argument.
    if (b.file.empty()) return std::nullopt;
    return b;
}

int build_cli(const std::vector<std::string>& args) {
    std::string bad;
    auto b = read_build_args(args, &bad);
    // Only a wrong option gets its own message; a missing file or a second one leads to the plain
    // usage.
    if (!b && text::starts_with(bad, "-")) {
        io::eprint(text::option_error(bad, BUILD_USAGE));
        io::exit(2);
    }
    if (!b) usage();
    // A misspelt target is told before the program is checked and built,
    // with the names it could have been.
    if (!b->target.empty() && !compile::find_target(b->target)) {
        io::eprint("error[" + std::string(compile::RULE_BUILD_IO) + "]: unknown target `" + b->target +
                   "`\nhelp: the targets are " + compile::target_names(", "));
        io::exit(2);
    }
    // The default name must be filled in before the check against the sources, which compares the
    // final output path.
    if (b->out.empty()) b->out = or_stop(compile::default_out(b->file));
    // Windows builds keep the plain loops the checker finds independent in order.
    if (compile::is_windows_target(b->target.empty() ? compile::host_target() : b->target))
        b->settings.auto_parallel = false;
    if (auto source = compile::source_at(b->file, b->out)) {
        io::eprint("error[" + std::string(compile::RULE_BUILD_IO) + "]: can't write the executable over `" + *source +
                   "`, a source of the program: name another output with -o OUT");
        io::exit(2);
    }
    // The cached road gets the target as given, even when empty; the fresh road below needs the
    // host's name filled in first.
    if (b->cache) {
        or_stop(compile::build_cached(*b));
        return 0;
    }
    if (b->target.empty()) b->target = compile::host_target();
    or_stop(compile::compile_fresh(*b));
    return 0;
}

// The file is at index 1 and the runtime directory at index 2, so `all` must hold at least three
// elements. The target, the two limits and the standard library's directory may be left off from
// the end.
int bootstrap_build(const std::vector<std::string>& all) {
    std::string ms = all.size() > 4 ? all[4] : "0";
    std::string mb = all.size() > 5 ? all[5] : "0";
    std::string std = all.size() > 6 ? all[6] : "";
    mir::Module m = boot_lower(all[1], all[2], ms, mb, std);
    std::string target = all.size() > 3 ? all[3] : BOOT_TARGET;
    io::print(or_stop(compile::executable_hex(m, all[1], target, settings())));
    return 0;
}

int build_many(const std::vector<std::string>& rest) {
    // Five values come before the paths; with exactly five the loop has nothing to do and the
    // answer is 0.
    if (rest.size() < 5) {
        io::eprint("usage: zyl build-many RT TARGET MS MB STD PATH...");
        return 2;
    }
    for (size_t i = 5; i < rest.size(); ++i) {
        // The heading separates one file's hex from the next. A file that can't be lowered ends
        // the whole run, so the paths after it are not built.
        io::print("== " + rest[i]);
        mir::Module m = boot_lower(rest[i], rest[0], rest[2], rest[3], rest[4]);
        io::print(or_stop(compile::executable_hex(m, rest[i], rest[1], settings())));
    }
    return 0;
}

}  // namespace zyl::main
