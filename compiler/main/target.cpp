/*
 * Works out which target triple the host is and turns a checked module into the bytes of an
 * executable for a target. Host detection gathers the environment and the `uname` reply, then
 * hands them to a function that decides from its arguments alone. The byte, hex and string forms
 * all go through one generate-then-write path, where a failure prints an error and exits with
 * status 2, so callers only ever get a complete image.
 */
#include "main/target.hpp"

#include <sys/utsname.h>

#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/build_rules.hpp"
#include "main/lower_file.hpp"
#include "obj/elf.hpp"
#include "obj/link.hpp"
#include "x64/gen.hpp"

namespace zyl::main {

namespace {

constexpr int ELF_X86_64 = 62;

std::string lower(std::string s) {
    // Changes ASCII letters only, whatever the locale, which is enough for architecture names such
    // as `ARM64`.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

[[noreturn]] void unknown_target(const std::string& target) {
    io::eprint("error[" + std::string(RULE_BUILD_IO) + "]: unknown target `" + target + "`");
    io::exit(2);
}

[[noreturn]] void back_end_fault(const codegen::Fault& f) {
    io::eprint("error[" + f.rule + "]: " + f.to_str());
    io::exit(2);
}

}  // namespace

// The order matters: `OS` decides first, then the `uname` reply, and x86-64 Linux is the answer
// when neither settles it.
std::string target_from(const std::string& os, const std::string& arch, const std::optional<std::string>& uname) {
    if (os == "Windows_NT") return lower(arch) == "arm64" ? "aarch64-windows" : "x86_64-windows";
    if (!uname) return TARGET_X64_LINUX;
    const std::string& reply = *uname;
    if (text::starts_with(reply, "MINGW") || text::starts_with(reply, "MSYS") || text::starts_with(reply, "CYGWIN")) {
        // The machine name comes last in the reply, so its end tells the architecture:
        // `MINGW64_NT-10.0 x86_64` gives `x86_64-windows`.
        std::string l = lower(reply);
        return text::ends_with(l, "arm64") || text::ends_with(l, "aarch64") ? "aarch64-windows" : "x86_64-windows";
    }
    if (reply == "Darwin arm64") return "aarch64-macos";
    if (reply == "Linux aarch64" || reply == "Linux arm64") return "aarch64-linux";
    return TARGET_X64_LINUX;
}

std::string host_target() {
    std::string os = env::get("OS").value_or("");
    std::string arch = env::get("PROCESSOR_ARCHITECTURE").value_or("");
    std::optional<std::string> reply;
    if (os != "Windows_NT") {
        // What `uname -sm` prints, without starting a process on every run.
        struct utsname u;
        // When the call fails, `reply` stays empty and `target_from` falls back to its default.
        if (::uname(&u) == 0) reply = std::string(u.sysname) + " " + u.machine;
    }
    return target_from(os, arch, reply);
}

bool is_windows_target(const std::string& target) { return text::ends_with(target, "windows"); }

std::string exe_suffix(const std::string& target) { return is_windows_target(target) ? ".exe" : ""; }

// Only x86-64 Linux has its back end and writer in this build; the other
// four names of the table answer as an unknown target until theirs exist.
codegen::Bytes executable_list(const mir::Module& m, const std::string&, const std::string& target) {
    // Checked before any code is generated, since both steps below are fixed to x86-64.
    if (target != TARGET_X64_LINUX) unknown_target(target);
    auto img = x64::generate(m, build_switches());
    if (!img) back_end_fault(img.error());
    auto bytes = obj::elf(*img, ELF_X86_64);
    if (!bytes) back_end_fault(bytes.error());
    return std::move(*bytes);
}

std::string executable_hex(const mir::Module& m, const std::string& path, const std::string& target) {
    return obj::hex(executable_list(m, path, target));
}

std::string executable_bytes(const mir::Module& m, const std::string& path, const std::string& target) {
    codegen::Bytes b = executable_list(m, path, target);
    return std::string(b.begin(), b.end());
}

}  // namespace zyl::main
