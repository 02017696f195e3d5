#pragma once
// A small program lowered with the whole runtime, built for x86-64 Linux
// (or another target) in its own temporary folder and run from there. The program may call runtime
// entries through the runtime's module name (`use rt`), which only a test
// can do: the loader refuses it in user programs. Compiled once in built.cpp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compile/target.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::rt_test {

inline const std::string RT_DIR = std::string(ZYL_SOURCE_DIR) + "/compiler/rt/native";

class Built {
public:
    explicit Built(const std::string& program, const std::string& target = compile::TARGET_X64_LINUX,
                   const std::string& rt_dir = RT_DIR);
    ~Built();
    Built(const Built&) = delete;
    Built& operator=(const Built&) = delete;

    const std::string& why() const { return why_; }
    const std::string& dir() const { return dir_; }
    const std::string& exe() const { return exe_; }

    proc::Output run(const std::string& grants, const std::string& gc_stress = "",
                     const std::vector<std::pair<std::string, std::string>>& env = {}) const;

private:
    // Empty when the program was built.
    std::string build(const std::string& program, const std::string& target, const std::string& rt_dir) const;

    std::string dir_, exe_, why_;
};

}  // namespace zyl::rt_test
