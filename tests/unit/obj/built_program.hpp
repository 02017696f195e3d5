#pragma once
// Real programs built by the toolchain's own `zyl build --target`, in a
// scratch directory of their own with a build cache of their own, for the
// writers' tests to read back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codegen/image.hpp"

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
    const char* t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/zyl-built-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
        ADD_FAILURE() << "no scratch directory";
        return {};
    }
    std::string dir = buf.data();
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

}  // namespace built
