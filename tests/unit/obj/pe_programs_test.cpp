// The PE32+ writer on real programs built for aarch64-windows and from the
// run cases: the headers, imports and entries read back from each file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "built_program.hpp"
#include "codegen/image.hpp"
#include "obj/pe.hpp"
#include "pattern.hpp"
#include "pe_read.hpp"

using namespace zyl;
using namespace zyl::obj;
using namespace zyl::pe_read;
using codegen::Bytes;

// Real programs built for aarch64-windows: an Arm64 console executable whose
// first import is kernel32's ExitProcess, whose entry clears the thread's
// depth limit, starts the runtime on an empty argument vector and ends
// through that import, and whose globals start on a page.
namespace {

// The address an adrp/add pair at file offset `at` forms, the pair at
// virtual address pc.
int64_t adrp_add(const Bytes& f, int64_t at, int64_t pc) {
    uint32_t adrp = built::word(f, size_t(at)), add = built::word(f, size_t(at + 4));
    int64_t pages = int64_t(((adrp >> 29) & 3) | (((adrp >> 5) & 0x7FFFF) << 2));
    if (pages & (int64_t(1) << 20)) pages -= int64_t(1) << 21;
    return (pc & ~int64_t(0xFFF)) + pages * 4096 + ((add >> 10) & 0xFFF);
}

TEST(PeFile, RealProgramsBuildForWindowsOnArm) {
    for (const built::Source& c : built::PROGRAMS) {
        SCOPED_TRACE(c.name);
        Bytes f = built::program(c, "aarch64-windows");
        if (f.empty()) continue;
        EXPECT_EQ(u(f, 0, 2), 0x5A4D);
        EXPECT_EQ(u(f, 0x84, 2), 0xAA64);
        ASSERT_EQ(u(f, 0x86, 2), 4);
        ASSERT_EQ(sec_name(f, 0), ".text");
        ASSERT_EQ(sec_name(f, 2), ".idata");
        ASSERT_EQ(sec_name(f, 3), ".bss");
        // The globals are the start of .bss.
        EXPECT_EQ(u(f, sec(3) + 12, 4) % 4096, 0);
        // The first DLL is KERNEL32.dll and its first name ExitProcess.
        int64_t idata_rva = u(f, sec(2) + 12, 4), idata = u(f, sec(2) + 20, 4);
        auto file_of = [&](int64_t rva) { return rva - idata_rva + idata; };
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[size_t(file_of(u(f, idata + 12, 4)))])),
                  "KERNEL32.dll");
        int64_t lookup = file_of(u(f, idata, 4));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[size_t(file_of(u(f, lookup, 4)) + 2)])),
                  "ExitProcess");
        int64_t first_slot = u(f, idata + 16, 4);

        int64_t entry = u(f, OPT + 16, 4);
        int64_t text_rva = u(f, sec(0) + 12, 4), text = u(f, sec(0) + 20, 4);
        int64_t at = entry - text_rva + text;
        built::expect_words(f, size_t(at),
                            {built::MOV_X29_0,
                             {0xD10043FF, built::ALL},  // sub sp, sp, #16
                             {0xD2800010, built::ALL},  // mov x16, #0
                             {0xF9001650, built::ALL},  // str x16, [x18, #40]
                             {0xF90003F0, built::ALL},  // str x16, [sp]
                             {0xF90007F0, built::ALL},  // str x16, [sp, #8]
                             built::MOV_X0_0,
                             {0x910003E1, built::ALL},  // mov x1, sp
                             built::BL, built::BL, built::MOV_X0_0, built::BL,
                             {0x90000010, 0x9F00001F},  // adrp x16
                             {0x91000210, 0xFFC003FF},  // add x16, x16, #lo
                             {0xF9400210, built::ALL},  // ldr x16, [x16]
                             {0xD63F0200, built::ALL},  // blr x16
                             built::BRK_0});
        EXPECT_EQ(adrp_add(f, at + 48, PE_BASE + entry + 48), PE_BASE + first_slot);
    }
}

// What is wrong with the PE32+ file f of the given machine; empty when
// nothing is.
std::vector<std::string> pe_faults(const Bytes& f, int64_t machine) {
    std::vector<std::string> bad;
    auto has = [&](int64_t at, int64_t n) { return at >= 0 && n >= 0 && at + n <= int64_t(f.size()); };
    if (!has(0, 0x40) || u(f, 0, 2) != 0x5A4D) return {"no MZ header"};
    int64_t pe = u(f, 0x3C, 4);
    if (!has(pe, 24) || u(f, pe, 4) != 0x4550) return {"no PE signature at " + std::to_string(pe)};
    if (u(f, pe + 4, 2) != machine) bad.push_back("machine " + std::to_string(u(f, pe + 4, 2)));
    int64_t nsec = u(f, pe + 6, 2), optsize = u(f, pe + 20, 2), opt = pe + 24;
    if (optsize != 0xF0 || u(f, opt, 2) != 0x20B) return {"not a PE32+ optional header"};
    int64_t entry = u(f, opt + 16, 4), salign = u(f, opt + 32, 4), falign = u(f, opt + 36, 4);
    int64_t image_size = u(f, opt + 56, 4), headers = u(f, opt + 60, 4);
    if (u(f, opt + 68, 2) != 3) bad.push_back("not a console program");
    if (headers % falign != 0 || headers < opt + optsize + 40 * nsec) bad.push_back("headers size");
    struct Sec {
        std::string name;
        int64_t va, vsize, raw, rawsize, flags;
    };
    std::vector<Sec> secs;
    int64_t end = 0;
    for (int64_t k = 0; k < nsec; ++k) {
        int64_t h = opt + optsize + 40 * k;
        if (!has(h, 40)) return {"section headers past the end"};
        Sec s{std::string(reinterpret_cast<const char*>(&f[size_t(h)]), 8), u(f, h + 12, 4), u(f, h + 8, 4),
              u(f, h + 20, 4), u(f, h + 16, 4), u(f, h + 36, 4)};
        s.name = s.name.substr(0, s.name.find('\0'));
        if (s.va % salign != 0 || s.va < end) bad.push_back(s.name + ": virtual address");
        if (s.rawsize % falign != 0 || (s.rawsize > 0 && (s.raw % falign != 0 || !has(s.raw, s.rawsize))))
            bad.push_back(s.name + ": file bytes");
        end = s.va + (std::max(s.vsize, s.rawsize) + salign - 1) / salign * salign;
        secs.push_back(s);
    }
    if (image_size != end)
        bad.push_back("image size " + std::to_string(image_size) + ", sections end at " + std::to_string(end));
    // The file offset of rva, reading n bytes there; -1 when no section's
    // file bytes hold them.
    auto at = [&](int64_t rva, int64_t n) -> int64_t {
        for (const Sec& s : secs)
            if (rva >= s.va && rva + n <= s.va + s.rawsize) return rva - s.va + s.raw;
        return -1;
    };
    auto text_at = [&](int64_t rva) -> std::string {
        int64_t o = at(rva, 1);
        std::string t;
        while (o >= 0 && o < int64_t(f.size()) && f[size_t(o)] != 0 && t.size() < 256) {
            if (f[size_t(o)] < 0x20 || f[size_t(o)] > 0x7E) return "";
            t += char(f[size_t(o++)]);
        }
        return o >= 0 && o < int64_t(f.size()) ? t : "";
    };
    bool entry_ok = entry % 4 == 0;
    bool in_code = false;
    for (const Sec& s : secs)
        if (entry >= s.va && entry < s.va + s.vsize && (s.flags & 0x20000000) != 0) in_code = true;
    if (!entry_ok || !in_code) bad.push_back("entry " + std::to_string(entry));
    int64_t imp = u(f, opt + 112 + 8, 4), iat = u(f, opt + 112 + 8 * 12, 4);
    int64_t d = at(imp, 20);
    if (d < 0) {
        bad.push_back("import directory");
        return bad;
    }
    int dlls = 0;
    for (; u(f, d, 4) != 0 || u(f, d + 12, 4) != 0; d += 20, ++dlls) {
        if (at(imp + 20 * (dlls + 1), 20) < 0) {
            bad.push_back("import directory runs off");
            break;
        }
        std::string dll = text_at(u(f, d + 12, 4));
        int64_t look = u(f, d, 4), slots = u(f, d + 16, 4);
        if (dll.empty()) bad.push_back("a DLL name");
        // The address table entry starts at the first DLL's slots (the
        // tables lie between the lookup tables, so it covers no more).
        if (dlls == 0 && slots != iat) bad.push_back(dll + ": slots apart from the address table entry");
        for (int64_t k = 0;; ++k) {
            int64_t lo = at(look + 8 * k, 8), so = at(slots + 8 * k, 8);
            if (lo < 0 || so < 0) {
                bad.push_back(dll + ": names run off");
                break;
            }
            int64_t e = u(f, lo, 8);
            if (u(f, so, 8) != e) bad.push_back(dll + ": slot " + std::to_string(k) + " differs from its name");
            if (e == 0) break;
            std::string name = text_at(e + 2);
            if (e < 0 || name.empty())
                bad.push_back(dll + ": name " + std::to_string(k));
            else if (pe_dll_of(name) != dll)
                bad.push_back(name + " taken from " + dll + ", not " + pe_dll_of(name));
        }
    }
    if (dlls == 0) bad.push_back("no imports");
    return bad;
}

// Run cases of several kinds (loops, maps, floats, tasks, parallel loops,
// channels, a deadlock report, traps, files, sockets, C calls, console
// signals) built for aarch64-windows read back as well-formed Arm64 PE
// files: headers and sections inside the file and aligned, the image size
// covering the last section, the entry word-aligned in executable code, and
// an import directory whose every DLL and name resolves, each name bound to
// the DLL that exports it, lookup and address tables alike. They can't run
// here, so the reader is what checks them.
TEST(PeFile, RunCasesReadBackWellFormedForWindowsOnArm) {
    const std::string run = std::string(ZYL_SOURCE_DIR) + "/tests/cases/run/";
    for (const char* c : {"language/loop_labels", "collections/map_grow", "numbers/float_fns", "tasks/wait_results",
                          "par/sums", "channels/pass_values", "threads/deadlock", "errors/defer_on_trap",
                          "os/prog_os_tree_sizes", "net/client_answers", "ffi/c_crash", "std/std_signals"}) {
        SCOPED_TRACE(c);
        std::ifstream in(run + c + ".zyl");
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty());
        std::string name = std::filesystem::path(c).filename().string();
        Bytes f = built::program(built::Source{name.c_str(), text.str().c_str()}, "aarch64-windows");
        if (f.empty()) continue;
        EXPECT_EQ(pe_faults(f, 0xAA64), std::vector<std::string>{});
        if (name != "loop_labels") continue;
        // The reader itself sees a file cut short, an image size that misses
        // the last section, an entry off its word and a DLL renamed.
        Bytes cut(f.begin(), f.begin() + f.size() / 2), small = f, off = f, renamed = f;
        small[size_t(OPT + 56 + 1)] ^= 0x10;
        off[size_t(OPT + 16)] ^= 2;
        std::string bytes(renamed.begin(), renamed.end());
        size_t k = bytes.find("KERNEL32.dll", size_t(u(f, sec(2) + 20, 4)));
        ASSERT_NE(k, std::string::npos);
        renamed[k + 7] = '3';
        for (const Bytes* b : {&cut, &small, &off, &renamed})
            EXPECT_NE(pe_faults(*b, 0xAA64), std::vector<std::string>{});
        EXPECT_NE(pe_faults(f, 0x8664), std::vector<std::string>{});
    }
}

// The import slots of KERNEL32.dll by name, in the order of its names.
std::map<std::string, uint64_t> kernel32_slots(const Bytes& f) {
    std::map<std::string, uint64_t> slot;
    std::istringstream heads(built::tool_output(f, "llvm-objdump -p"));
    uint64_t iat = 0, next = 0;
    bool kernel32 = false;
    for (std::string line; std::getline(heads, line);) {
        std::istringstream l(line);
        std::string word, hint, name;
        l >> word;
        if (word == "lookup") {
            std::string w;
            while (l >> w)
                if (w == "addr") l >> std::hex >> iat;
        } else if (word == "DLL") {
            kernel32 = line.find("KERNEL32.dll") != std::string::npos;
            next = uint64_t(PE_BASE) + iat;
        } else if (kernel32 && word == "0" && (l >> name)) {
            slot[name] = next;
            next += 8;
        }
    }
    return slot;
}

// A program with a task, built for aarch64-windows: each worker starts on
// CreateThread with an 8 MiB stack under the start handshake; its entry, a
// function of the program's own convention (the system's C one), names its
// TLS slot and thread id, lets the next start go and leaves for the worker
// loop. The handle is closed. Every depth check reads the limit from the
// thread block's ArbitraryUserPointer word, and no Linux system call is left.
TEST(PeFile, TaskWorkersStartOnCreateThread) {
    if (system("command -v llvm-objdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-objdump isn't installed";
    Bytes f = built::program(built::TASKS, "aarch64-windows");
    ASSERT_FALSE(f.empty());
    std::map<std::string, uint64_t> slot = kernel32_slots(f);
    for (const char* name : {"CreateThread", "CloseHandle", "TlsAlloc", "TlsSetValue", "GetCurrentThreadId",
                             "GetCurrentThreadStackLimits"})
        ASSERT_TRUE(slot.count(name)) << name;

    auto all = built::insns(built::tool_output(f, "llvm-objdump -d --no-show-raw-insn --mattr=+lse"));
    auto create = built::calls_through(all, slot["CreateThread"]);
    // The worker start is the call with the 8 MiB stack (the exit watch of
    // a console event starts a small thread of its own).
    std::vector<size_t> workers;
    for (size_t k : create)
        if (k >= 12 && std::any_of(all.begin() + long(k - 12), all.begin() + long(k),
                                   [](const built::Insn& i) { return i.text == "mov x1, #8388608"; }))
            workers.push_back(k);
    ASSERT_EQ(workers.size(), 1u);
    size_t c = workers[0];
    // No attributes, 8 MiB, the entry, no parameter, no flags, no id.
    std::optional<uint64_t> entry;
    for (size_t k = c - 12; k < c - 3; ++k)
        if (auto v = built::pair_value(all, k, "x2")) entry = v;
    ASSERT_TRUE(entry.has_value()) << "CreateThread isn't given an entry";
    for (const char* arg : {"mov x0, #0", "mov x1, #8388608", "mov x3, #0", "mov x4, #0", "mov x5, #0"})
        EXPECT_TRUE(std::any_of(all.begin() + long(c - 12), all.begin() + long(c),
                                [&](const built::Insn& i) { return i.text == arg; }))
            << arg;
    // An atomic step in place, or within the first instructions of the
    // function the instruction calls (the handshake's lock and unlock).
    auto atomic_at = [&](size_t k, const char* op) {
        if (all[k].text.rfind(op, 0) == 0) return true;
        if (all[k].text.rfind("bl 0x", 0) != 0) return false;
        uint64_t to = std::strtoull(all[k].text.c_str() + 3, nullptr, 16);
        size_t j = 0;
        while (j < all.size() && all[j].at != to) ++j;
        for (size_t n = j; n < all.size() && n < j + 12; ++n)
            if (all[n].text.rfind(op, 0) == 0) return true;
        return false;
    };
    // The handshake is taken before, the handle closed after.
    bool taken = false;
    for (size_t k = c - 40; k < c; ++k) taken |= atomic_at(k, "casal ");
    EXPECT_TRUE(taken);
    auto close = built::calls_through(all, slot["CloseHandle"]);
    EXPECT_TRUE(std::any_of(close.begin(), close.end(), [&](size_t k) { return k > c && k < c + 40; }));

    // The entry, up to the worker loop it never comes back from.
    size_t e = 0;
    while (e < all.size() && all[e].at != *entry) ++e;
    ASSERT_LT(e, all.size());
    EXPECT_EQ(all[e].text, "stp x29, x30, [sp, #-16]!");
    size_t end = e;
    while (end < all.size() && all[end].text != "mov sp, x16" && all[end].text != "ret") ++end;
    ASSERT_TRUE(built::runs(all, end, {"mov sp, x16", "mov x29, #0", "bl 0x", "brk #0"}));
    std::vector<built::Insn> body(all.begin() + long(e), all.begin() + long(end));
    for (const char* name : {"TlsSetValue", "GetCurrentThreadId"})
        EXPECT_EQ(built::calls_through(body, slot[name]).size(), 1u) << name;
    // The handshake goes free by an atomic exchange (in place, or in the
    // unlock it calls) after the stack top (sp) is taken.
    size_t top = 0, release = 0;
    for (size_t k = 0; k < body.size(); ++k) {
        if (body[k].text.rfind("mov ", 0) == 0 && body[k].text.find(", sp") != std::string::npos && !top) top = k;
        if (atomic_at(e + k, "swpal ")) release = k;
    }
    EXPECT_TRUE(top > 0 && release > top) << top << " " << release;

    int checks = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        checks += built::runs(all, k, {"ldr x16, [x18, #40]", "cmp sp, x16", "b.lo "});
        EXPECT_NE(all[k].text.rfind("svc ", 0), 0u) << std::hex << all[k].at << " " << all[k].text;
    }
    EXPECT_GT(checks, 0);
}

// Follows the code from instruction k on, the way it runs when entered with
// unknown registers, and names the entry register whose low 32 bits the
// first 32-bit mask (an `and` with 0xffffffff, or a 32-bit register move)
// takes ("" when the path leaves the few instructions it
// knows). Moves, constants, comparisons with constants and the branches on
// them are followed; any other instruction that writes a register makes
// its value unknown.
std::string masked_entry_register(const std::vector<built::Insn>& all, size_t k, bool arm) {
    auto reg64 = [&](std::string r) {
        if (arm) return r[0] == 'w' ? "x" + r.substr(1) : r;
        if (r.size() == 3 && r[0] == 'e') return "r" + r.substr(1);
        if (r.size() >= 3 && r[0] == 'r' && r.back() == 'd') r.pop_back();
        return r;
    };
    auto is_reg = [&](const std::string& o) {
        return !o.empty() && o[0] != '#' && o.find('[') == std::string::npos && !std::isdigit(uint8_t(o[0]));
    };
    std::map<std::string, std::string> val;  // a register's entry register, "#n" or "?"
    auto get = [&](const std::string& o) -> std::string {
        if (!is_reg(o)) return "#" + std::to_string(std::strtoll(o.c_str() + (o[0] == '#'), nullptr, 0));
        auto it = val.find(reg64(o));
        return it == val.end() ? reg64(o) : it->second;
    };
    auto goto_addr = [&](const std::string& t) {
        uint64_t to = std::strtoull(t.c_str(), nullptr, 16);
        size_t j = 0;
        while (j < all.size() && all[j].at != to) ++j;
        return j;
    };
    std::string cmp_a, cmp_b;
    for (int steps = 0; steps < 200 && k < all.size(); ++steps) {
        std::string text = all[k].text;
        if (size_t hash = text.find(" #", text.find(']')); !arm && hash != std::string::npos) text.erase(hash);
        std::string op = text.substr(0, text.find(' '));
        std::vector<std::string> ops;
        if (text.size() > op.size()) {
            std::string rest = text.substr(op.size() + 1);
            for (size_t at = 0; at <= rest.size();) {
                size_t comma = rest.find(", ", at);
                if (comma == std::string::npos) comma = rest.size();
                ops.push_back(rest.substr(at, comma - at));
                at = comma + 2;
            }
        }
        ++k;
        // A move between 32-bit registers clears the upper half: a mask too.
        auto is_reg32 = [&](const std::string& o) {
            if (!is_reg(o)) return false;
            if (arm) return o[0] == 'w';
            return (o.size() == 3 && o[0] == 'e') || (o.size() >= 3 && o[0] == 'r' && o.back() == 'd');
        };
        if (op == "mov" && ops.size() == 2 && is_reg32(ops[0]) && is_reg32(ops[1])) return get(ops[1]);
        if (op == "mov" && ops.size() == 2) {
            val[reg64(ops[0])] = is_reg(ops[1]) || ops[1][0] == '#' || std::isdigit(uint8_t(ops[1][0])) ? get(ops[1]) : "?";
        } else if (op == "xor" && ops.size() == 2 && ops[0] == ops[1]) {
            val[reg64(ops[0])] = "#0";
        } else if (op == "cmp" && ops.size() == 2) {
            cmp_a = get(ops[0]), cmp_b = get(ops[1]);
        } else if (op == "b.ne" || op == "b.eq" || op == "jne" || op == "je") {
            if (cmp_a.empty() || cmp_a[0] != '#' || cmp_b[0] != '#') return "";
            bool equal = cmp_a == cmp_b, on_equal = op == "b.eq" || op == "je";
            if (equal == on_equal) k = goto_addr(ops.at(0));
        } else if (op == "b" || op == "jmp") {
            k = goto_addr(ops.at(0));
        } else if (op == "and" && arm && ops.size() == 3 && ops[2] == "#0xffffffff") {
            return get(ops[1]);
        } else if (op == "and" && !arm && ops.size() == 2 && get(ops[1]) == "#4294967295") {
            return get(ops[0]);
        } else if (op == "ret" || op.rfind("call", 0) == 0 || op.rfind("bl", 0) == 0 || op.rfind("b.", 0) == 0 ||
                   op.rfind("j", 0) == 0 || op.rfind("cb", 0) == 0) {
            return "";
        } else if (!ops.empty() && is_reg(ops[0]) && op.rfind("st", 0) != 0 && op != "push" && op != "nop" &&
                   op != "test") {
            val[reg64(ops[0])] = "?";
        }
    }
    return "";
}

// Every Windows program installs its console control handler as it starts.
// Windows calls it with the event as the first argument of the system's
// convention: on x86-64 in rcx, on AArch64 in x0. The handler, followed
// from its entry along the path it runs, takes the event's 32 bits from
// that register, and ends its thread when it has counted the event.
TEST(PeFile, ConsoleHandlerReadsTheEventOfEachTarget) {
    if (system("command -v llvm-objdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-objdump isn't installed";
    for (auto [target, event] : {std::pair{"aarch64-windows", "x0"}, std::pair{"x86_64-windows", "rcx"}}) {
        SCOPED_TRACE(target);
        bool arm = std::string(target).rfind("aarch64", 0) == 0;
        Bytes f = built::program(built::PROGRAMS[0], target);
        ASSERT_FALSE(f.empty());
        std::map<std::string, uint64_t> slot = kernel32_slots(f);
        ASSERT_TRUE(slot.count("SetConsoleCtrlHandler") && slot.count("ExitThread"));
        auto all = built::insns(built::tool_output(
            f, arm ? "llvm-objdump -d --no-show-raw-insn --mattr=+lse" : "llvm-objdump -d --no-show-raw-insn -M intel"));
        auto calls_to = [&](uint64_t s) {
            if (arm) return built::calls_through(all, s);
            std::vector<size_t> out;
            std::ostringstream tail;
            tail << "] # 0x" << std::hex << s;
            for (size_t k = 0; k < all.size(); ++k)
                if (all[k].text.rfind("call qword ptr [rip + ", 0) == 0 &&
                    all[k].text.size() > tail.str().size() &&
                    all[k].text.compare(all[k].text.size() - tail.str().size(), std::string::npos, tail.str()) == 0)
                    out.push_back(k);
            return out;
        };
        auto install = calls_to(slot["SetConsoleCtrlHandler"]);
        ASSERT_EQ(install.size(), 1u);
        // The handler is the address formed just before the call.
        std::optional<uint64_t> handler;
        for (size_t k = install[0] - 10; k < install[0]; ++k) {
            if (arm) {
                // x16 holds the import slots' addresses.
                for (int r = 0; r < 16 && !handler; ++r) handler = built::pair_value(all, k, "x" + std::to_string(r));
            } else if (all[k].text.rfind("lea ", 0) == 0 && all[k].text.find("[rip + ") != std::string::npos) {
                handler = std::strtoull(all[k].text.c_str() + all[k].text.rfind("0x"), nullptr, 16);
            }
        }
        ASSERT_TRUE(handler.has_value()) << "SetConsoleCtrlHandler isn't given a handler";
        size_t e = 0;
        while (e < all.size() && all[e].at != *handler) ++e;
        ASSERT_LT(e, all.size());
        EXPECT_EQ(masked_entry_register(all, e, arm), event);
        // A counted event ends the thread.
        auto ends = calls_to(slot["ExitThread"]);
        EXPECT_TRUE(std::any_of(ends.begin(), ends.end(), [&](size_t k) { return k > e && k < e + 120; }));
    }
}

// Real x86-64 Windows programs as llvm-readobj reads their unwind data: the
// entries in code order without overlaps, the entry routine's first, every
// other a frame kept in rbp or a callback adapter's, and every function
// called that opens with push rbp; mov rbp, rsp has its entry, whose codes
// name where each of the two ends. Alignment can pad either with prefixes
// (the recursion below gets a padded opening): such a function had no entry
// and a stack walk stopped at it.
TEST(PeFile, ProgramsCarryTheUnwindDataOfTheirFrames) {
    if (system("command -v llvm-readobj >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-readobj isn't installed";
    const built::Source down{"down",
                             "extern c \"kernel32\" fn RtlCaptureStackBackTrace(skip u32, n u32, frames *int, hash *u8) u16\n"
                             "\n"
                             "fn down(n int, frames *int) int\n"
                             "    if n == 0\n"
                             "        unsafe\n"
                             "            return RtlCaptureStackBackTrace(0.to_u32(), 64.to_u32(), frames, mem.null()).to_int()\n"
                             "    down(n - 1, frames) + 1\n"
                             "\n"
                             "fn main()\n"
                             "    unsafe\n"
                             "        print(down(5, mem.alloc(64, 0)))\n"};
    for (const built::Source& src : {built::TASKS, down}) {
        SCOPED_TRACE(src.name);
        Bytes f = built::program(src, "x86_64-windows");
        ASSERT_FALSE(f.empty());
        std::istringstream in(built::tool_output(f, "llvm-readobj --unwind"));
        struct Fn {
            uint64_t begin = 0, end = 0;
            std::string codes;
        };
        std::vector<Fn> fns;
        for (std::string line; std::getline(in, line);) {
            auto hex = [&](const char* key) { return std::strtoull(line.c_str() + line.find(key) + 1, nullptr, 16); };
            if (line.find("StartAddress: (0x") != std::string::npos) {
                fns.push_back({hex("(0x"), 0, ""});
            } else if (line.find("EndAddress: (0x") != std::string::npos && !fns.empty()) {
                fns.back().end = hex("(0x");
            } else if (line.find(": ") != std::string::npos && line.find("0x") != std::string::npos && !fns.empty() &&
                       (line.find("ALLOC") != std::string::npos || line.find("PUSH") != std::string::npos ||
                        line.find("SET_FPREG") != std::string::npos)) {
                fns.back().codes += line.substr(line.find_first_not_of(' ')) + ";";
            }
        }
        ASSERT_GT(fns.size(), 50u);
        EXPECT_EQ(fns[0].begin, uint64_t(PE_BASE) + u(f, OPT + 16, 4));
        EXPECT_EQ(fns[0].codes, "0x14: ALLOC_SMALL size=56;");
        // The code's bytes at an address, by the first section's header.
        int64_t text_rva = u(f, sec(0) + 12, 4), text_at = u(f, sec(0) + 20, 4), text_len = u(f, sec(0) + 16, 4);
        auto byte_at = [&](uint64_t addr) -> int {
            int64_t off = int64_t(addr) - PE_BASE - text_rva;
            return off >= 0 && off < text_len ? f[size_t(text_at + off)] : -1;
        };
        // The codes an opening at addr wants, or "" when it opens otherwise.
        auto opening = [&](uint64_t addr) -> std::string {
            uint64_t at = addr;
            while (byte_at(at) == 0x2E) at++;
            if (byte_at(at) != 0x55) return "";
            uint64_t pushed = ++at;
            while (byte_at(at) == 0x2E) at++;
            if (byte_at(at) != 0x48 || byte_at(at + 1) != 0x8B || byte_at(at + 2) != 0xEC) return "";
            char buf[128];
            std::snprintf(buf, sizeof buf, "0x%02X: SET_FPREG reg=RBP, offset=0x0;0x%02X: PUSH_NONVOL reg=RBP;",
                          unsigned(at + 3 - addr), unsigned(pushed - addr));
            return buf;
        };
        std::map<uint64_t, std::string> entries;
        for (size_t k = 0; k < fns.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_LT(fns[k].begin, fns[k].end);
            entries[fns[k].begin] = fns[k].codes;
            if (k > 0) {
                EXPECT_LE(fns[k - 1].end, fns[k].begin);
                EXPECT_EQ(fns[k].codes, opening(fns[k].begin));
            }
        }
        int framed = 0;
        for (const built::Insn& i : built::insns(built::tool_output(f, "llvm-objdump -d --no-show-raw-insn -M intel"))) {
            if (i.text.rfind("call 0x", 0) != 0) continue;
            uint64_t to = std::strtoull(i.text.c_str() + 5, nullptr, 16);
            std::string want = opening(to);
            if (want.empty()) continue;
            framed++;
            auto e = entries.find(to);
            EXPECT_TRUE(e != entries.end() && e->second == want) << std::hex << "a call at 0x" << i.at << " to 0x" << to;
        }
        EXPECT_GT(framed, 50);
    }
}

// Windows commits a thread's stack a page at a time, as its guard page is
// touched: a frame of more than a page is opened in steps that each touch
// the stack, so no access lands below the guard page (an access violation
// on the main thread, whose stack wine commits whole). A function with 700
// values live at once has a frame of over 5 KiB.
TEST(PeFile, FramesOverAPageTouchEachPage) {
    if (system("command -v llvm-objdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-objdump isn't installed";
    std::string text = "fn big(seed int) int\n";
    for (int i = 0; i < 700; ++i)
        text += "    v" + std::to_string(i) + " := seed * " + std::to_string(i + 3) + " + seed / " + std::to_string(i + 1) + "\n";
    text += "    mut t := 0\n";
    for (int i = 0; i < 700; ++i) text += "    t += v" + std::to_string(i) + " * " + std::to_string(i % 7 + 1) + "\n";
    text += "    t\n\nfn main()\n    print(big(env.args().len() + 5))\n";
    struct Target {
        const char* name;
        const char* sub;
    };
    const Target targets[] = {
        {"x86_64-windows", "^sub rsp, (0x[0-9a-f]+|[0-9]+)$"},
        {"aarch64-windows", "^sub sp, sp, #(0x[0-9a-f]+|[0-9]+)$"},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        Bytes f = built::program(built::Source{"bigframe", text.c_str()}, t.name);
        ASSERT_FALSE(f.empty());
        bool arm = std::string(t.name).rfind("aarch64", 0) == 0;
        auto all = built::insns(
            built::tool_output(f, arm ? "llvm-objdump -d --no-show-raw-insn" : "llvm-objdump -d --no-show-raw-insn -M intel"));
        test_support::Pattern sub(t.sub);
        int64_t most = 0, run = 0;
        for (size_t k = 0; k < all.size(); ++k) {
            // Steps that follow each other without a touch add up.
            auto m = sub.all(all[k].text);
            if (!m.empty()) {
                run += std::stoll(m[0][1], nullptr, 0);
                most = std::max(most, run);
            } else {
                run = 0;
            }
        }
        EXPECT_LE(most, 4096);
    }
}

// A variadic C call on Windows on Arm passes every argument in x0-x7, a
// float as its bits, the named ones too; the vector registers carry none.
// On Linux the same call put 2.5 in d0 and the text in x4, where Windows
// reads a double from x4.
TEST(PeFile, VariadicCallsOnArmPassFloatsInIntegerRegisters) {
    if (system("command -v llvm-objdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-objdump isn't installed";
    const built::Source src{"variadic",
                            "extern c fn _snprintf(buf *u8, n int, fmt *u8, ...) i32\n"
                            "\n"
                            "fn main()\n"
                            "    half := env.args().len().to_float() + 0.5\n"
                            "    unsafe\n"
                            "        text := mem.alloc(64, 0.to_u8())\n"
                            "        n := _snprintf(text, 64, mem.cstr(\"%d %.1f %s %.1f\"), 42, 2.5, mem.cstr(\"x\"), half)\n"
                            "        print(\"{n}: {mem.from_cstr(text)}\")\n"};
    Bytes f = built::program(src, "aarch64-windows");
    ASSERT_FALSE(f.empty());
    auto all = built::insns(built::tool_output(f, "llvm-objdump -d --no-show-raw-insn"));
    size_t call = 0;
    for (size_t k = 0; k < all.size() && call == 0; ++k)
        if (all[k].text == "blr x8" && k >= 12)
            for (size_t j = k - 12; j < k; ++j)
                if (all[j].text == "mov x3, #42") call = k;
    ASSERT_NE(call, 0u) << "no call of _snprintf";
    std::set<std::string> before;
    for (size_t j = call - 12; j < call; ++j) before.insert(all[j].text);
    EXPECT_TRUE(before.count("mov x4, #4612811918334230528")) << "2.5 is not in x4";
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](const std::string& t) {
        return t.rfind("fmov x6, d", 0) == 0;
    })) << "the computed float is not in x6";
    for (const std::string& t : before) EXPECT_EQ(t.rfind("fmov d", 0), std::string::npos) << t;
}

}  // namespace
