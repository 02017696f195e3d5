// A program built through a warm cache (other programs' entries stored, the
// memos of the toolchain and the compiler trusted, the runtime's parse
// kept where its bodies are not left for later) is byte for byte the one a
// cold cache builds, whether its own entry is built or found, and when the
// kept runtime was damaged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "compile/build_cache.hpp"
#include "compile/key_memo.hpp"
#include "compile/target.hpp"
#include "host/sys.hpp"
#include "temp_dir.hpp"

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
    std::string dir = zyl::test_support::make_temp_dir("zyl-warm");
    Env compiler("ZYL_COMPILER", std::string(ZYL_SOURCE_DIR) + "/compiler");
    std::string hello = dir + "/hello.zyl", other = dir + "/other.zyl";
    ASSERT_TRUE(fs::write_text(hello, "fn main()\n    print(\"hello\")\n").ok());
    ASSERT_TRUE(fs::write_text(other, "fn main()\n    print(40 + 2)\n").ok());
    std::string third = dir + "/third.zyl";
    ASSERT_TRUE(fs::write_text(third, "fn main()\n    print(\"third\")\n").ok());
    for (const char* off : {"", "rtlater"}) {
        SCOPED_TRACE(off);
        std::string at = dir + "/" + (*off ? off : "later");
        auto build_to = [&](const std::string& file, const std::string& out) {
            compile::Build b;
            b.settings = mir::OptSwitches::parse(off);
            b.file = file;
            b.out = out;
            b.target = compile::TARGET_X64_LINUX;
            EXPECT_TRUE(compile::build_cached(b).ok());
            return bytes_of(out);
        };
        std::string cold, cold_third;
        {
            Env cache("ZYL_CACHE_DIR", at + "/cold-cache");
            cold = build_to(hello, dir + "/cold.out");
        }
        {
            Env cache("ZYL_CACHE_DIR", at + "/cold-cache-3");
            cold_third = build_to(third, dir + "/cold3.out");
        }
        ASSERT_EQ(cold.substr(0, 4), "\x7f" "ELF");
        compile::set_memo_settle_ms(0);
        {
            Env cache("ZYL_CACHE_DIR", at + "/warm-cache");
            (void)build_to(other, dir + "/other");
            EXPECT_EQ(build_to(hello, dir + "/built"), cold);
            EXPECT_EQ(build_to(hello, dir + "/found"), cold);
            // The kept runtime, damaged in its middle, is parsed again.
            std::vector<std::string> kept;
            for (const auto& e : std::filesystem::directory_iterator(at + "/warm-cache"))
                if (e.path().filename().string().rfind("rt-", 0) == 0) kept.push_back(e.path().string());
            // Bodies left for later keep no runtime.
            ASSERT_EQ(kept.size(), *off ? 1u : 0u);
            if (!kept.empty()) {
                std::string tree = bytes_of(kept[0]);
                tree[tree.size() / 2] ^= 0x01;
                ASSERT_TRUE(fs::write_bytes(kept[0], tree).ok());
            }
            EXPECT_EQ(build_to(third, dir + "/third"), cold_third);
        }
        compile::set_memo_settle_ms(2000);
    }
    std::filesystem::remove_all(dir);
}
