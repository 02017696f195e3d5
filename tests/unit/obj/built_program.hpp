#pragma once
// Real programs built by the toolchain's own `zyl build --target`, in a
// scratch directory of their own with a build cache of their own, for the
// writers' tests to read back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "codegen/image.hpp"
#include "temp_dir.hpp"

namespace built {

struct Source {
    const char* name;
    const char* text;
};

// A line of text, and one that sums the floats of a map.
inline const Source PROGRAMS[] = {
    {"hello", "fn main()\n    print(\"hello\")\n"},
    {"floats",
     "fn main()\n"
     "    mut m := {\"a\": 1.5, \"b\": 2.25}\n"
     "    m[\"c\"] = 3.0\n"
     "    mut total := 0.0\n"
     "    for k, v in m\n"
     "        total += v\n"
     "    print(\"total {total} keys {m.len()}\")\n"},
};

// A task that recurses on a worker: the pool, its thread start and the
// call-depth check of each thread.
inline const Source TASKS{"tasks",
                          "fn down(n int) int\n"
                          "    if n > 1000\n"
                          "        return 0\n"
                          "    down(n + 1) + 1\n"
                          "\n"
                          "fn main()\n"
                          "    t := spawn down(0)\n"
                          "    r := t.wait() else e\n"
                          "        -1\n"
                          "    print(r)\n"};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The executable of the source, saved as its name with ".zyl", built for
// target; empty when the build fails (the failure is reported).
inline zyl::codegen::Bytes program(const Source& src, const std::string& target) {
    const std::string name = src.name;
    std::string dir = zyl::test_support::make_temp_dir("zyl-built");
    if (dir.empty()) {
        ADD_FAILURE() << "no scratch directory";
        return {};
    }
    std::ofstream(dir + "/" + name + ".zyl") << src.text;
    std::string cmd = "cd " + quote(dir) + " && ZYL_CACHE_DIR=" + quote(dir + "/cache") + " ZYL_JOBS=2 " +
                      quote(std::string(ZYL_SOURCE_DIR) + "/zyl") + " build --target " + target + " " + name +
                      ".zyl -o out >" + quote(dir + "/log") + " 2>&1";
    int st = std::system(cmd.c_str());
    zyl::codegen::Bytes out;
    std::ifstream f(dir + "/out", std::ios::binary);
    if (WIFEXITED(st) && WEXITSTATUS(st) == 0 && f) {
        out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    } else {
        std::stringstream log;
        log << std::ifstream(dir + "/log").rdbuf();
        ADD_FAILURE() << "zyl build --target " << target << " of " << name << " failed:\n" << log.str();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return out;
}

// The little-endian word of the code at byte `at`.
inline uint32_t word(const zyl::codegen::Bytes& f, size_t at) {
    return uint32_t(f.at(at)) | uint32_t(f.at(at + 1)) << 8 | uint32_t(f.at(at + 2)) << 16 |
           uint32_t(f.at(at + 3)) << 24;
}

// Entry words to match: a word, and the mask of the bits that must agree
// (an immediate such as a branch offset is left out).
struct Want {
    uint32_t bits, mask;
};
inline constexpr uint32_t ALL = 0xFFFFFFFF;
inline constexpr Want MOV_X29_0{0xD280001D, ALL}, MOV_X0_0{0xD2800000, ALL}, BL{0x94000000, 0xFC000000},
    BRK_0{0xD4200000, ALL};

inline void expect_words(const zyl::codegen::Bytes& f, size_t at, const std::vector<Want>& want) {
    for (size_t k = 0; k < want.size(); ++k) {
        uint32_t w = word(f, at + 4 * k);
        EXPECT_EQ(w & want[k].mask, want[k].bits) << "entry word " << k << " is 0x" << std::hex << w;
    }
}

// What `cmd FILE` prints for the bytes saved in a scratch file.
inline std::string tool_output(const zyl::codegen::Bytes& f, const std::string& cmd) {
    std::string tmpl = zyl::test_support::temp_base() + "/zyl-built-XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        ADD_FAILURE() << "no scratch file";
        return "";
    }
    bool whole = write(fd, f.data(), f.size()) == ssize_t(f.size());
    close(fd);
    EXPECT_TRUE(whole);
    FILE* p = popen((cmd + " " + tmpl.data() + " 2>&1").c_str(), "r");
    std::string got;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) got.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << cmd << "\n" << got;
    unlink(tmpl.data());
    return got;
}

// One instruction of llvm-objdump's disassembly: its address and its text
// with single spaces and without the symbol comment.
struct Insn {
    uint64_t at;
    std::string text;
};

inline std::vector<Insn> insns(const std::string& disassembly) {
    std::vector<Insn> out;
    std::istringstream in(disassembly);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos || line.empty() || line[0] == ' ' || line.find('\t') == std::string::npos)
            continue;
        char* end = nullptr;
        uint64_t at = std::strtoull(line.c_str(), &end, 16);
        if (end != line.c_str() + colon) continue;
        std::string text;
        for (char c : line.substr(colon + 1)) {
            if (c == ' ' || c == '\t') {
                if (!text.empty() && text.back() != ' ') text += ' ';
            } else {
                text += c;
            }
        }
        if (size_t lt = text.find(" <"); lt != std::string::npos) text.erase(lt);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out.push_back({at, text});
    }
    return out;
}

// The address that the adrp at k and the add after it form in reg.
inline std::optional<uint64_t> pair_value(const std::vector<Insn>& c, size_t k, const std::string& reg) {
    if (k + 1 >= c.size()) return std::nullopt;
    const std::string adrp = "adrp " + reg + ", 0x", add = "add " + reg + ", " + reg + ", #";
    if (c[k].text.rfind(adrp, 0) != 0 || c[k + 1].text.rfind(add, 0) != 0) return std::nullopt;
    return std::strtoull(c[k].text.c_str() + adrp.size(), nullptr, 16) +
           std::strtoull(c[k + 1].text.c_str() + add.size(), nullptr, 0);
}

// The blr of each call through the import slot at `slot`.
inline std::vector<size_t> calls_through(const std::vector<Insn>& c, uint64_t slot) {
    std::vector<size_t> out;
    for (size_t k = 0; k + 3 < c.size(); ++k)
        if (pair_value(c, k, "x16") == slot && c[k + 2].text == "ldr x16, [x16]" && c[k + 3].text == "blr x16")
            out.push_back(k + 3);
    return out;
}

// Whether the instructions from `from` on begin with `run`.
inline bool runs(const std::vector<Insn>& c, size_t from, const std::vector<std::string>& run) {
    for (size_t k = 0; k < run.size(); ++k)
        if (from + k >= c.size() || c[from + k].text.rfind(run[k], 0) != 0) return false;
    return true;
}

}  // namespace built
