#include "main/cmd_parse.hpp"

#include "host/fail.hpp"
#include "host/sys.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::main {

int parse_command(const std::vector<std::string>& rest, const std::vector<std::string>& all) {
    bool several = all.size() > 2;
    for (const std::string& path : rest) {
        if (several) io::print("== " + path);
        auto source = fs::read_text(path);
        if (!source) fail_main(source.error().to_str());
        syntax::Lexed lexed = syntax::lex(*source);
        syntax::Parsed parsed = syntax::parse_tokens(std::move(lexed.tokens));
        syntax::print_parse(lexed, parsed);
    }
    return 0;
}

}  // namespace zyl::main
