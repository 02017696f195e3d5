// Arbitrary bytes through the lexer, the parser, the explicit-self rewrite
// and the settling of every fix the parser suggests: none may crash, hang
// or run out of stack.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fix/fix.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/rewrite/rewrite_self.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zyl;
    std::string src(reinterpret_cast<const char*>(data), size);
    syntax::Lexed lexed = syntax::lex(src);
    syntax::Parsed parsed = syntax::parse_tokens(lexed.tokens);
    syntax::rewrite_self(parsed.prog);
    fix::Lines lines = fix::split_lines(src);
    std::vector<fix::Fix> fixes;
    for (const auto* list : {&lexed.diags, &parsed.diags})
        for (const syntax::Diag& d : *list)
            if (d.fixed) fixes.push_back(fix::Fix{d.fix, d.edits, false});
    fix::settle_fixes(fixes, lines);
    return 0;
}
