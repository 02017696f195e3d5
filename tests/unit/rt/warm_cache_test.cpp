// A program built through a warm cache (other programs' entries stored, the
// memos of the toolchain and the compiler trusted) is byte for byte the one
// a cold cache builds, whether its own entry is built or found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "compile/build_cache.hpp"
#include "compile/key_memo.hpp"
#include "compile/target.hpp"
#include "host/sys.hpp"

using namespace zyl;

namespace {

class Env {
public:
    Env(const char* name, const std::string& value) : name_(name) {
        if (const char* v = std::getenv(name)) was_ = v;
        ::setenv(name, value.c_str(), 1);
    }
    ~Env() {
        if (was_) ::setenv(name_, was_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> was_;
};

std::string bytes_of(const std::string& p) {
    auto b = fs::read_bytes(p);
    return b ? *b : "(unreadable)";
}

}  // namespace

TEST(WarmCache, BuildsTheBytesACold) {
    char tmpl[] = "/tmp/zyl-warm-XXXXXX";
    std::string dir = ::mkdtemp(tmpl);
    Env compiler("ZYL_COMPILER", std::string(ZYL_SOURCE_DIR) + "/compiler");
    std::string hello = dir + "/hello.zyl", other = dir + "/other.zyl";
    ASSERT_TRUE(fs::write_text(hello, "fn main()\n    print(\"hello\")\n").ok());
    ASSERT_TRUE(fs::write_text(other, "fn main()\n    print(40 + 2)\n").ok());
    auto build_to = [&](const std::string& file, const std::string& out) {
        compile::Build b;
        b.file = file;
        b.out = out;
        b.target = compile::TARGET_X64_LINUX;
        compile::build_cached(b);
        return bytes_of(out);
    };
    std::string cold;
    {
        Env cache("ZYL_CACHE_DIR", dir + "/cold-cache");
        cold = build_to(hello, dir + "/cold.out");
    }
    ASSERT_EQ(cold.substr(0, 4), "\x7f" "ELF");
    compile::set_memo_settle_ms(0);
    {
        Env cache("ZYL_CACHE_DIR", dir + "/warm-cache");
        (void)build_to(other, dir + "/other");
        EXPECT_EQ(build_to(hello, dir + "/built"), cold);
        EXPECT_EQ(build_to(hello, dir + "/found"), cold);
    }
    compile::set_memo_settle_ms(2000);
    std::filesystem::remove_all(dir);
}
