/*
 * Resolves a target name to a row of TARGETS and that row to two function pointers: a generator
 * that turns the MIR module into a code image, and a writer that wraps the image as ELF, Mach-O or
 * PE. executable_list runs both, the hex and text forms reshape its result, and code_image stops
 * after the generator. Building needs an exact name through find_target, while the Windows and
 * suffix questions use the looser system_row. host_target gathers the host's values and
 * target_from decides on them.
 */
#include "compile/target.hpp"

#include <sys/utsname.h>

#include "a64/gen.hpp"
#include "compile/build_rules.hpp"
#include "host/phases.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "obj/elf.hpp"
#include "obj/link.hpp"
#include "obj/macho.hpp"
#include "obj/pe.hpp"
#include "x64/gen.hpp"

namespace zyl::compile {

namespace {

using Generated = Result<codegen::Image, codegen::Fault>;
using Written = Result<codegen::Bytes, codegen::Fault>;
using Generator = Generated (*)(const mir::Module&, const mir::OptSwitches&);
// The image, the target's row and the program's source path (the Mach-O
// writer names the executable after it).
using WriterFn = Written (*)(const codegen::Image&, const Target&, const std::string&);

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string name_of(TargetId id) { return target_row(id).name; }

Stop unknown_target(const std::string& target) {
    return Stop{2, "error[" + std::string(RULE_BUILD_IO) + "]: unknown target `" + target + "`"};
}

}  // namespace

std::string out_failure(const std::string& out, const fs::IoError& e) {
    std::string why = fs::kind_text(e);
    std::string folder = path::dir(out);
    // The hint needs both a NotFound error and a named folder that does not exist; otherwise the
    // plain error text stands alone.
    if (e.kind == fs::IoKind::NotFound && !folder.empty() && !fs::exists(folder))
        why += " (no folder " + folder + ": make it first, or name another with -o)";
    return why;
}

namespace {

Stop back_end_fault(const codegen::Fault& f) { return Stop{2, "error[" + f.rule + "]: " + f.to_str()}; }

// The machine numbers of the ELF header: 62 is x86-64, 183 is AArch64.
int elf_machine(BackEnd b) {
    switch (b) {
    case BackEnd::X64: return 62;
    case BackEnd::A64: return 183;
    }
    return 0;
}

using Settings = mir::OptSwitches;
// These wrappers give the differing back-end entry points the one signature of Generator, so that
// a plain function pointer can select among them.
Generated generate_x64(const mir::Module& m, const Settings& s) { return x64::generate(m, s); }
Generated generate_x64_windows(const mir::Module& m, const Settings& s) { return x64::generate_windows(m, s); }

Generated generate_a64(const mir::Module& m, const Settings& s) { return a64::generate(m, a64::LINUX, s); }
Generated generate_a64_macos(const mir::Module& m, const Settings& s) { return a64::generate(m, a64::MACOS, s); }
Generated generate_a64_windows(const mir::Module& m, const Settings& s) { return a64::generate(m, a64::WINDOWS, s); }

Written write_elf(const codegen::Image& img, const Target& t, const std::string&) {
    return obj::elf(img, elf_machine(t.back_end));
}

Written write_macho(const codegen::Image& img, const Target&, const std::string& path) {
    return obj::macho(img, macho_name(path));
}

Written write_pe(const codegen::Image& img, const Target& t, const std::string&) {
    // Every back end except A64 is written as AMD64. Unlike the switches, this choice gives no
    // compiler warning when a back end is added.
    return obj::pe_image_for(img, t.back_end == BackEnd::A64 ? obj::PE_ARM64 : obj::PE_AMD64);
}

// The code generator of a back end and the writer of a file format. No
// `default:`: a new row of targets.def is answered here before it builds.
Generator generator(BackEnd b, System s) {
    switch (b) {
    // All systems but Windows share one x64 generator, so a new system's x64 row gets it without a
    // further case.
    case BackEnd::X64: return s == System::Windows ? generate_x64_windows : generate_x64;
    case BackEnd::A64:
        switch (s) {
        case System::Linux: return generate_a64;
        case System::Macos: return generate_a64_macos;
        case System::Windows: return generate_a64_windows;
        }
        // Reached only by a value that is no enumerator; callers report the null pointer as an
        // unknown target.
        return nullptr;
    }
    return nullptr;
}

WriterFn writer(Writer w) {
    switch (w) {
    case Writer::Elf: return write_elf;
    case Writer::Macho: return write_macho;
    case Writer::Pe: return write_pe;
    }
    return nullptr;
}

// The row of a name, else the first row whose system word ends it.
const Target* system_row(const std::string& name) {
    // The exact name goes first, so a known target gets its own row. A name outside the table, say
    // "foo-windows", gets the first Windows row, of which only the system and suffix apply to it;
    // its back end may be another one.
    if (const Target* t = find_target(name)) return t;
    for (const Target& t : TARGETS)
        if (text::ends_with(name, system_word(t.system))) return &t;
    return nullptr;
}

}  // namespace

const Target* find_target(const std::string& name) {
    for (const Target& t : TARGETS)
        if (name == t.name) return &t;
    return nullptr;
}

std::string target_names(const std::string& sep) {
    std::string out;
    for (const Target& t : TARGETS) out += (out.empty() ? "" : sep) + std::string(t.name);
    return out;
}

std::string target_from(const std::string& os, const std::string& arch, const std::optional<std::string>& uname) {
    // Windows_NT decides before uname is looked at, so host_target can leave the reply empty
    // there.
    if (os == "Windows_NT") return name_of(lower(arch) == "arm64" ? TargetId::A64Windows : TargetId::X64Windows);
    if (!uname) return name_of(TargetId::X64Linux);
    const std::string& reply = *uname;
    // Only the start is compared, since more text follows these words in the system name.
    // "CYGWIN_NT ARM64" is lowered, ends with "arm64" and gives A64Windows; an ending other than
    // the two ARM ones gives X64Windows.
    if (text::starts_with(reply, "MINGW") || text::starts_with(reply, "MSYS") || text::starts_with(reply, "CYGWIN")) {
        std::string l = lower(reply);
        bool arm = text::ends_with(l, "arm64") || text::ends_with(l, "aarch64");
        return name_of(arm ? TargetId::A64Windows : TargetId::X64Windows);
    }
    if (reply == "Darwin arm64") return name_of(TargetId::A64Macos);
    if (reply == "Linux aarch64" || reply == "Linux arm64") return name_of(TargetId::A64Linux);
    // "Linux x86_64" arrives here, as does every reply not matched above.
    return name_of(TargetId::X64Linux);
}

std::string host_target() {
    std::string os = env::windows_host() ? "Windows_NT" : "";
    std::string arch = env::windows_arch();
    std::optional<std::string> reply;
    if (os.empty()) {
        // What `uname -sm` prints, without starting a process on every run.
        struct utsname u;
        // The single space matters: target_from compares whole replies such as "Linux aarch64". If
        // the call fails, reply stays empty and x64 Linux is chosen.
        if (::uname(&u) == 0) reply = std::string(u.sysname) + " " + u.machine;
    }
    return target_from(os, arch, reply);
}

bool is_windows_target(const std::string& target) {
    const Target* t = system_row(target);
    return t && t->system == System::Windows;
}

std::string exe_suffix(const std::string& target) {
    const Target* t = system_row(target);
    return t ? t->suffix : "";
}

std::string macho_name(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Each search starts again from the front, so a ".zyl" formed by an erasure goes too:
    // "a.z.zylyl" becomes "a.zyl", then "a". A file named just ".zyl" gives an empty name.
    for (size_t at = name.find(".zyl"); at != std::string::npos; at = name.find(".zyl")) name.erase(at, 4);
    return name;
}

Stopping<codegen::Image> code_image(const mir::Module& m, const std::string& target,
                                    const mir::OptSwitches& settings) {
    const Target* t = find_target(target);
    Generator gen = t ? generator(t->back_end, t->system) : nullptr;
    if (!gen) return err(unknown_target(target));
    auto img = gen(m, settings);
    if (!img) return err(back_end_fault(img.error()));
    // The move is needed to avoid a copy, because the dereferenced result is an lvalue that return
    // would not move by itself.
    return std::move(*img);
}

Stopping<codegen::Bytes> executable_list(const mir::Module& m, const std::string& path, const std::string& target,
                                         const mir::OptSwitches& settings) {
    const Target* t = find_target(target);
    Generator gen = t ? generator(t->back_end, t->system) : nullptr;
    WriterFn write = t ? writer(t->writer) : nullptr;
    // Both pointers are checked before generating, so a target that can't be written costs no code
    // generation.
    if (!gen || !write) return err(unknown_target(target));
    auto img = gen(m, settings);
    if (!img) return err(back_end_fault(img.error()));
    // Marked between the two steps, and only after the generator succeeded.
    phases::mark("code generated");
    auto bytes = write(*img, *t, path);
    if (!bytes) return err(back_end_fault(bytes.error()));
    return std::move(*bytes);
}

Stopping<std::string> executable_hex(const mir::Module& m, const std::string& path, const std::string& target,
                                     const mir::OptSwitches& settings) {
    auto b = executable_list(m, path, target, settings);
    if (!b) return err(b.error());
    return obj::hex(*b);
}

Stopping<std::string> executable_bytes(const mir::Module& m, const std::string& path, const std::string& target,
                                       const mir::OptSwitches& settings) {
    auto b = executable_list(m, path, target, settings);
    if (!b) return err(b.error());
    // Built from the iterator range, the text keeps zero bytes and has exactly the list's length.
    return std::string(b->begin(), b->end());
}

}  // namespace zyl::compile
