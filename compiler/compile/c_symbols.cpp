#include "compile/c_symbols.hpp"

#include <cstring>
#include <map>
#include <set>

#include "compile/target.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/lower/system/ffi_names.hpp"
#include "rules/rules.hpp"

namespace zyl::compile {

const std::vector<std::string>& DEFAULT_C_LIBS() {
    static const std::vector<std::string> t{std::string("libc.so.") + "6"};
    return t;
}

namespace {

// Where a Linux target's C library sits on the build machine: the host's
// own, or a cross toolchain's.
std::vector<std::string> lib_dirs(const std::string& target) {
    if (text::starts_with(target, "aarch64"))
        return {"/lib/aarch64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/aarch64-linux-gnu/lib"};
    return {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64", "/lib", "/usr/lib"};
}

uint64_t le(const std::string& b, size_t at, int n) {
    uint64_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = (v << 8) | uint8_t(b[at + size_t(k)]);
    return v;
}

// The names of the functions and objects a 64-bit little-endian ELF shared
// library defines in its dynamic symbol table; none when it is no such file.
std::set<std::string> defined_symbols(const std::string& b) {
    std::set<std::string> out;
    if (b.size() < 64 || b.compare(0, 4, "\x7f" "ELF") != 0 || b[4] != 2 || b[5] != 1) return out;
    uint64_t shoff = le(b, 40, 8), shentsize = le(b, 58, 2), shnum = le(b, 60, 2);
    if (shentsize < 64 || shoff + shnum * shentsize > b.size()) return out;
    for (uint64_t i = 0; i < shnum; ++i) {
        size_t sh = size_t(shoff + i * shentsize);
        if (le(b, sh + 4, 4) != 11) continue;  // SHT_DYNSYM
        uint64_t off = le(b, sh + 24, 8), size = le(b, sh + 32, 8), link = le(b, sh + 40, 4);
        uint64_t entsize = le(b, sh + 56, 8);
        if (link >= shnum || entsize < 24 || off + size > b.size()) return out;
        size_t str = size_t(shoff + link * shentsize);
        uint64_t stroff = le(b, str + 24, 8), strsize = le(b, str + 32, 8);
        if (stroff + strsize > b.size()) return out;
        for (uint64_t at = off; at + entsize <= off + size; at += entsize) {
            uint64_t name = le(b, size_t(at), 4), shndx = le(b, size_t(at) + 6, 2);
            if (shndx == 0 || name >= strsize) continue;  // undefined: another library's
            const char* s = b.data() + stroff + name;
            out.insert(std::string(s, strnlen(s, size_t(strsize - name))));
        }
    }
    return out;
}

// The symbols of the default libraries of a target, read once per build;
// none found means the libraries are not on this machine.
const std::set<std::string>& default_symbols(const std::string& target) {
    static std::map<std::string, std::set<std::string>> memo;
    auto it = memo.find(target);
    if (it != memo.end()) return it->second;
    std::set<std::string> all;
    for (const auto& lib : DEFAULT_C_LIBS())
        for (const auto& dir : lib_dirs(target)) {
            auto bytes = fs::read_bytes(dir + "/" + lib);
            if (!bytes) continue;
            auto got = defined_symbols(*bytes);
            if (got.empty()) continue;
            all.insert(got.begin(), got.end());
            break;
        }
    return memo[target] = std::move(all);
}

}  // namespace

std::vector<report::Diag> unresolved_c_fns(const ast::Program& p, const std::string& target) {
    std::vector<report::Diag> out;
    const Target* t = find_target(target);
    if (!t || t->system != System::Linux) return out;
    bool any = false;
    for (const auto& f : p.fns) any = any || (f.ext && !f.ext->lib);
    if (!any) return out;
    const std::set<std::string>& have = default_symbols(target);
    // The libraries are not on this machine: the first call checks instead.
    if (have.empty()) return out;
    for (const auto& decl : p.fns) {
        if (!decl.ext || decl.ext->lib || decl.owner || mir::is_c_callback(decl)) continue;
        // A module's declaration carries the module in its name; C knows the last part.
        ast::FnDecl f = decl;
        f.name = f.name.substr(f.name.rfind('.') + 1);
        if (mir::known_c_fn(f) || have.count(f.name)) continue;
        report::Diag d;
        d.rule = rules::code(Rule::ffi_load_2);
        d.pos = f.pos;
        d.message = "no C library a program loads by default has a function `" + f.name + "` (looked in " +
                    text::join(DEFAULT_C_LIBS(), ", ") + ")";
        d.help = "name the library that has it: `extern c \"LIB\" fn " + f.name +
                 "(...)`, such as \"m\" for libm.so.6";
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace zyl::compile
