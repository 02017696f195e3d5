#include "main/cmd_build.hpp"

#include "host/fail.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/build_cache.hpp"
#include "main/build_rules.hpp"
#include "main/driver.hpp"
#include "main/lower_file.hpp"
#include "main/runtime_sources.hpp"
#include "main/target.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::main {

const char* const BUILD_USAGE =
    "usage: zyl build FILE [-o OUT] [--target x86_64-linux|aarch64-linux|aarch64-macos|x86_64-windows|aarch64-windows "
    "(experimental, unverified)] [--no-cache] [--attach] [--timeout MS] [--max-memory MB]";

namespace {

const char* const CONST_IMAGE_MODE = "<const-image>";
const char* const BOOT_TARGET = "x86_64-linux";

std::string error_head(const std::string& rule) { return "error[" + rule + "]: "; }

[[noreturn]] void usage() {
    io::eprint(BUILD_USAGE);
    io::exit(2);
}

bool set_nonempty(const char* name) { return !env::get(name).value_or("").empty(); }

// The text the attach rewrite gives; the rewrite joins here once the app
// framework's attach server exists, and until then it changes nothing.
std::string attach_retarget(const std::string& text) { return text; }

std::string rt_dir_of(const std::string& root) { return path::join(root, "rt/native"); }

ast::Program runtime_or_exit(const Build& b, const std::string& root) {
    auto rt = runtime_with(rt_dir_of(root), b.file, b.ms, b.mb);
    if (!rt) {
        io::eprint(error_head(RULE_BUILD_IO) + "can't read the runtime: " + rt.error().to_str());
        io::exit(2);
    }
    return std::move(*rt);
}

// The bootstrap forms end the run with the error passed out of `main`.
mir::Module boot_lower(const std::string& file, const std::string& rt_dir, const std::string& ms,
                       const std::string& mb, const std::string& std) {
    auto rt = runtime_with(rt_dir, file, ms, mb);
    if (!rt) fail_main(rt.error().to_str());
    auto m = lower_file(file, *rt, std);
    if (!m) fail_main(m.error().to_str());
    return std::move(*m);
}

}  // namespace

bool positive(const std::string& s) {
    auto n = num::parse_int(s);
    return n && *n > 0;
}

std::optional<Build> read_build_args(const std::vector<std::string>& args) {
    Build b;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool has = i + 1 < args.size();
        if (a == "-o" && has) {
            b.out = args[++i];
        } else if (a == "--target" && has) {
            b.target = args[++i];
        } else if (a == "--timeout" && has && positive(args[i + 1])) {
            b.ms = args[++i];
        } else if (a == "--max-memory" && has && positive(args[i + 1])) {
            b.mb = args[++i];
        } else if (a == "--unsafe" && has && args[i + 1] == "driver") {
            ++i;
        } else if (a == "--no-cache") {
            b.cache = false;
        } else if (a == "--attach") {
            b.attach = true;
        } else if (b.file.empty() && !text::starts_with(a, "-")) {
            b.file = a;
        } else {
            return std::nullopt;
        }
    }
    if (b.file.empty()) return std::nullopt;
    return b;
}

std::string default_out(const std::string& file) {
    std::string out = path::stem(file);
    if (out.empty() || fs::is_dir(out)) {
        std::string what = out.empty() ? "can't name the executable after " + file
                                       : "can't write the executable over the directory " + out;
        io::eprint(error_head(RULE_BUILD_IO) + what + ": name it with -o OUT");
        io::exit(2);
    }
    return out;
}

int build_cli(const std::vector<std::string>& args) {
    auto b = read_build_args(args);
    if (!b) usage();
    if (b->out.empty()) b->out = default_out(b->file);
    if (b->cache) {
        build_cached(*b);
        return 0;
    }
    if (b->target.empty()) b->target = host_target();
    compile_fresh(*b);
    return 0;
}

bool wants_const_image(const std::string& target) {
    return target == "aarch64-macos" && !build_switches().off("constimage") && !set_nonempty("ZYL_INSTRUMENT") &&
           !set_nonempty("ZYL_SANITIZE") && host_target() == target;
}

void compile_fresh(const Build& b) {
    std::string root = compiler_dir();
    ast::Program rt = runtime_or_exit(b, root);
    std::string std = path::join(path::dir(root), "std");
    std::string text;
    if (b.attach) {
        // A directory or an unreadable file has nothing to rewrite.
        auto own = fs::read_text(b.file);
        text = attach_retarget(own ? *own : std::string());
    }
    if (!text.empty()) {
        auto m = lower_file_text(b.file, rt, std, text);
        if (m) {
            emit_executable(*m, b.file, b.out, b.target);
            return;
        }
        io::eprint("warning[" + std::string(RULE_ATTACH_OFF) + "]: attach is off for this run: " + m.error().to_str());
        Build again = b;
        again.attach = false;
        compile_fresh(again);
        return;
    }
    std::string mode = wants_const_image(b.target) ? CONST_IMAGE_MODE : "";
    auto m = lower_file_mode(b.file, rt, std, "", mode);
    if (!m) {
        io::eprint(error_head(RULE_BUILD_IO) + m.error().to_str());
        io::exit(1);
    }
    // A module with the image functions ("image\tdump" among its notes) is
    // only asked for on AArch64 macOS, whose back end is not in this build:
    // written as any other module, it reports the target.
    emit_executable(*m, b.file, b.out, b.target);
}

void emit_executable(const mir::Module& m, const std::string& file, const std::string& out,
                     const std::string& target) {
    write_executable(executable_bytes(m, file, target), out, target);
}

void write_executable(const std::string& bytes, const std::string& out, const std::string& target) {
    auto w = fs::write_bytes(out, bytes);
    if (!w) {
        io::eprint(error_head(RULE_BUILD_IO) + "can't write " + out + ": " + w.error().to_str());
        io::exit(2);
    }
    if (is_windows_target(target)) return;
    auto s = fs::set_mode(out, 0755);
    if (!s) {
        io::eprint(error_head(RULE_BUILD_IO) + "can't make " + out + " executable: " + s.error().to_str());
        io::exit(2);
    }
}

int bootstrap_build(const std::vector<std::string>& all) {
    std::string ms = all.size() > 4 ? all[4] : "0";
    std::string mb = all.size() > 5 ? all[5] : "0";
    std::string std = all.size() > 6 ? all[6] : "";
    mir::Module m = boot_lower(all[1], all[2], ms, mb, std);
    std::string target = all.size() > 3 ? all[3] : BOOT_TARGET;
    io::print(executable_hex(m, all[1], target));
    return 0;
}

int build_many(const std::vector<std::string>& rest) {
    if (rest.size() < 5) {
        io::eprint("usage: zyl build-many RT TARGET MS MB STD PATH...");
        return 2;
    }
    for (size_t i = 5; i < rest.size(); ++i) {
        io::print("== " + rest[i]);
        mir::Module m = boot_lower(rest[i], rest[0], rest[2], rest[3], rest[4]);
        io::print(executable_hex(m, rest[i], rest[1]));
    }
    return 0;
}

}  // namespace zyl::main
