// Builds a program that calls runtime entries through the runtime's module
// name (`use rt`), which the loader refuses in user programs, for the
// benchmarks of entries no standard function reaches.
// Usage: bench_rtbuild PROGRAM.zyl OUTPUT
#include <cstdio>
#include <string>

#include "compile/runtime_sources.hpp"
#include "compile/target.hpp"
#include "host/sys.hpp"
#include "mir/lower/core/lower.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"

using namespace zyl;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_rtbuild PROGRAM.zyl OUTPUT\n");
        return 2;
    }
    std::string src = argv[1], exe = argv[2];
    auto text = fs::read_text(src);
    if (!text.ok()) {
        std::fprintf(stderr, "can't read %s\n", src.c_str());
        return 1;
    }
    auto rt = compile::runtime(std::string(ZYL_SOURCE_DIR) + "/compiler/rt/native", src);
    if (!rt.ok()) {
        std::fprintf(stderr, "can't read the runtime: %s\n", rt.error().to_str().c_str());
        return 1;
    }
    ast::Program prog = syntax::parse_tokens(syntax::lex(*text).tokens).prog;
    auto m = mir::lower_sources({mir::Source{"", src, *text, prog}}, *rt);
    if (!m.ok()) {
        const auto& p = m.error().items.front();
        std::fprintf(stderr, "%s:%lld: %s\n", src.c_str(), static_cast<long long>(p.pos.line), p.message.c_str());
        return 1;
    }
    std::string bytes = compile::executable_bytes(*m, src, compile::TARGET_X64_LINUX);
    if (!fs::write_bytes(exe, bytes).ok() || !fs::set_mode(exe, 0755).ok()) {
        std::fprintf(stderr, "can't write %s\n", exe.c_str());
        return 1;
    }
    return 0;
}
