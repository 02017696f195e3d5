#include "compile/c_symbols.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "ast/runtime_name.hpp"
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

const std::vector<std::string>& DEFAULT_C_DLLS() {
    static const std::vector<std::string> t{"msvcrt.dll", "KERNEL32.dll"};
    return t;
}

namespace {

bool windows(const std::string& target) {
    const Target* t = find_target(target);
    return t && t->system == System::Windows;
}

const std::vector<std::string>& default_libs(const std::string& target) {
    return windows(target) ? DEFAULT_C_DLLS() : DEFAULT_C_LIBS();
}

// Where a target's default libraries sit on the build machine: for Linux
// the host's own C library or a cross toolchain's; for Windows the DLLs of
// a wine installation, the Windows libraries a Linux machine can have.
std::vector<std::string> lib_dirs(const std::string& target) {
    bool arm = text::starts_with(target, "aarch64");
    if (windows(target)) {
        std::string arch = arm ? "aarch64-windows" : "x86_64-windows";
        std::vector<std::string> out;
        for (const char* d : {"/usr/lib/x86_64-linux-gnu/wine/", "/usr/lib/aarch64-linux-gnu/wine/", "/usr/lib/wine/",
                              "/usr/lib64/wine/", "/usr/local/lib/wine/", "/opt/wine-stable/lib/wine/",
                              "/opt/wine-stable/lib64/wine/"})
            out.push_back(d + arch);
        return out;
    }
    if (arm) return {"/lib/aarch64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/aarch64-linux-gnu/lib"};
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

// The section-relative view of a PE32+ file: the file offset of an RVA,
// or 0 when no section holds it.
struct PeView {
    const std::string& b;
    size_t sections = 0, count = 0;
    size_t at(uint64_t rva) const {
        for (size_t i = 0; i < count; ++i) {
            size_t sh = sections + i * 40;
            uint64_t va = le(b, sh + 12, 4), size = std::max(le(b, sh + 8, 4), le(b, sh + 16, 4));
            if (rva >= va && rva < va + size) {
                uint64_t off = le(b, sh + 20, 4) + (rva - va);
                return off < b.size() ? size_t(off) : 0;
            }
        }
        return 0;
    }
};

// The names a PE32+ DLL for the given machine exports (forwarded ones
// too, since the loader follows them); none when it is no such file.
std::set<std::string> exported_names(const std::string& b, uint64_t machine) {
    std::set<std::string> out;
    if (b.size() < 64 || b.compare(0, 2, "MZ") != 0) return out;
    uint64_t pe = le(b, 60, 4);
    if (pe + 24 + 112 + 8 > b.size() || b.compare(size_t(pe), 4, std::string("PE\0\0", 4)) != 0) return out;
    size_t coff = size_t(pe) + 4, opt = coff + 20;
    if (le(b, coff, 2) != machine || le(b, opt, 2) != 0x20b || le(b, opt + 108, 4) < 1) return out;
    PeView v{b, opt + size_t(le(b, coff + 16, 2)), size_t(le(b, coff + 2, 2))};
    if (v.sections + v.count * 40 > b.size()) return out;
    size_t dir = v.at(le(b, opt + 112, 4));
    if (dir == 0 || dir + 40 > b.size()) return out;
    uint64_t names = le(b, dir + 24, 4);
    size_t table = v.at(le(b, dir + 32, 4));
    if (table == 0 || table + names * 4 > b.size()) return out;
    for (uint64_t i = 0; i < names; ++i) {
        size_t s = v.at(le(b, table + size_t(i) * 4, 4));
        if (s == 0) continue;
        out.insert(std::string(b.data() + s, strnlen(b.data() + s, b.size() - s)));
    }
    return out;
}

// The symbols of the default libraries of a target, read once per build;
// none found means the libraries (one of them, for Windows) are not on
// this machine.
const std::set<std::string>& default_symbols(const std::string& target) {
    static std::map<std::string, std::set<std::string>> memo;
    auto it = memo.find(target);
    if (it != memo.end()) return it->second;
    std::set<std::string> all;
    bool win = windows(target);
    uint64_t machine = text::starts_with(target, "aarch64") ? 0xAA64 : 0x8664;
    for (const auto& lib : default_libs(target)) {
        bool found = false;
        for (const auto& dir : lib_dirs(target)) {
            auto bytes = fs::read_bytes(dir + "/" + lib);
            if (!bytes && win) bytes = fs::read_bytes(dir + "/" + text::to_lower(lib));
            if (!bytes) continue;
            auto got = win ? exported_names(*bytes, machine) : defined_symbols(*bytes);
            if (got.empty()) continue;
            all.insert(got.begin(), got.end());
            found = true;
            break;
        }
        if (!found && win) {
            all.clear();
            break;
        }
    }
    return memo[target] = std::move(all);
}

// The words of the program's own text, the generated C header modules left
// out: a header function none of them names is never called.
std::set<std::string> named_words(const ast::Program& p, const std::vector<std::string>& texts) {
    std::set<std::string> out;
    for (size_t k = 0; k < p.files.size() && k < texts.size(); ++k) {
        if (ast::is_header_module(p.files[k].module)) continue;
        const std::string& t = texts[k];
        size_t i = 0;
        while (i < t.size()) {
            auto word = [&](char c) { return c == '_' || std::isalnum((unsigned char)c); };
            if (!word(t[i])) {
                i++;
                continue;
            }
            size_t j = i;
            while (j < t.size() && word(t[j]))
                j++;
            out.insert(t.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

}  // namespace

std::vector<report::Diag> unresolved_c_fns(const ast::Program& p, const std::vector<std::string>& texts,
                                           const std::string& target) {
    std::vector<report::Diag> out;
    const Target* t = find_target(target);
    if (!t || (t->system != System::Linux && t->system != System::Windows)) return out;
    bool win = t->system == System::Windows;
    bool any = false;
    for (const auto& f : p.fns) any = any || (f.ext && !f.ext->lib);
    if (!any) return out;
    const std::set<std::string>& have = default_symbols(target);
    // The libraries are not on this machine: the first call checks instead.
    if (have.empty()) return out;
    const std::set<std::string> named = named_words(p, texts);
    for (const auto& decl : p.fns) {
        if (!decl.ext || decl.ext->lib || decl.owner || mir::is_c_callback(decl)) continue;
        // A C header module declares everything its header does, and the
        // headers are the build machine's, not Windows': the functions a
        // Windows program calls from one are looked up as it runs.
        bool header = ast::is_header_module(decl.name.substr(0, decl.name.find('.')));
        if (win && header) continue;
        // A module's declaration carries the module in its name; C knows the last part.
        ast::FnDecl f = decl;
        f.name = f.name.substr(f.name.rfind('.') + 1);
        // The header's other prototypes are never looked up.
        if (header && !named.count(f.name)) continue;
        if (mir::known_c_fn(f) || have.count(f.name)) continue;
        report::Diag d;
        d.rule = rules::code(Rule::ffi_load_2);
        d.pos = f.pos;
        d.message = "no C library a program loads by default has a function `" + f.name + "` (looked in " +
                    text::join(default_libs(target), ", ") + ")";
        if (!win) {
            d.help = "name the library that has it: `extern c \"LIB\" fn " + f.name +
                     "(...)`, such as \"m\" for libm.so.6";
        } else if (have.count("_" + f.name)) {
            // The Windows C runtime keeps many POSIX and C99 names with a
            // leading underscore only (and `_snprintf` differs from C99's
            // `snprintf` on a short buffer).
            d.help = "the Windows C runtime has it as `_" + f.name + "`: declare `extern c fn _" + f.name +
                     "(...)`, or name the library that has it: `extern c \"LIB\" fn " + f.name + "(...)`";
        } else {
            d.help = "name the library that has it: `extern c \"LIB\" fn " + f.name +
                     "(...)`, such as \"user32\" for user32.dll";
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace zyl::compile
