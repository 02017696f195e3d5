#include "main/cmd_parse.hpp"

#include <memory>

#include "ast/program_writer.hpp"
#include "host/fail.hpp"
#include "host/sys.hpp"
#include "syntax/parse/each_fn.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::main {

int parse_command(const std::vector<std::string>& rest, const std::vector<std::string>& all) {
    bool several = all.size() > 2;
    for (size_t k = 0; k < rest.size(); ++k) {
        const std::string& path = rest[k];
        if (several) io::print("== " + path);
        auto source = fs::read_text(path);
        if (!source) fail_main(source.error().to_str());
        syntax::Lexed lexed = syntax::lex(*source);
        // Each function is written as soon as it is read and dropped, so a
        // large file never holds its whole tree.
        ast::ProgramJsonWriter out(io::out);
        auto parsed = std::make_unique<syntax::Parsed>(
            syntax::parse_tokens_each_fn(std::move(lexed.tokens), [&](ast::FnDecl& f) { out.fn(f); }));
        out.finish(parsed->prog);
        syntax::print_parse_diags(lexed, *parsed);
        // The last tree is left to the end of the process: taking a large
        // tree apart node by node costs time.
        if (k + 1 == rest.size()) (void)parsed.release();
    }
    return 0;
}

}  // namespace zyl::main
