#pragma once
// A small program lowered with the whole runtime, built for x86-64 Linux
// (or another target) in its own temporary folder and run from there. The program may call runtime
// entries through the runtime's module name (`use rt`), which only a test
// can do: the loader refuses it in user programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compile/runtime_sources.hpp"
#include "compile/target.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/lower/core/lower.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::rt_test {

inline const std::string RT_DIR = std::string(ZYL_SOURCE_DIR) + "/compiler/rt/native";

class Built {
public:
    explicit Built(const std::string& program, const std::string& target = compile::TARGET_X64_LINUX,
                   const std::string& rt_dir = RT_DIR) {
        char tmpl[] = "/tmp/zyl-rtbuilt-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        exe_ = dir_ + (compile::is_windows_target(target) ? "/main.exe" : "/main");
        why_ = build(program, target, rt_dir);
    }
    ~Built() { std::filesystem::remove_all(dir_); }
    Built(const Built&) = delete;
    Built& operator=(const Built&) = delete;

    const std::string& why() const { return why_; }
    const std::string& dir() const { return dir_; }
    const std::string& exe() const { return exe_; }

    proc::Output run(const std::string& grants, const std::string& gc_stress = "",
                     const std::vector<std::pair<std::string, std::string>>& env = {}) const {
        proc::Options opts;
        opts.timeout_ms = 20000;
        opts.env = {{"ZYL_ALLOW", grants}, {"ZYL_GC_STRESS", gc_stress}};
        opts.env.insert(opts.env.end(), env.begin(), env.end());
        auto out = proc::run(exe_, {}, opts);
        if (!out.ok()) return proc::Output{-1, "", "can't run: " + out.error().to_str()};
        return *out;
    }

private:
    // Empty when the program was built.
    std::string build(const std::string& program, const std::string& target, const std::string& rt_dir) const {
        std::string src = dir_ + "/main.zyl";
        if (!fs::write_text(src, program).ok()) return "can't write " + src;
        auto rt = compile::runtime(rt_dir, src);
        if (!rt.ok()) return "can't read the runtime: " + rt.error().to_str();
        ast::Program prog = syntax::parse_tokens(syntax::lex(program).tokens).prog;
        auto m = mir::lower_sources({mir::Source{"", src, program, prog}}, *rt);
        if (!m.ok()) {
            const auto& p = m.error().items.front();
            return m.error().files.front() + ":" + std::to_string(p.pos.line) + ": " + p.message;
        }
        std::string bytes = compile::executable_bytes(*m, src, target);
        if (!fs::write_bytes(exe_, bytes).ok() || !fs::set_mode(exe_, 0755).ok()) return "can't write " + exe_;
        return "";
    }

    std::string dir_, exe_, why_;
};

}  // namespace zyl::rt_test
