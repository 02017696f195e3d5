/*
 * Reads each named file in turn and prints its tokens.
 */
#include "main/cmd_tokens.hpp"

#include "host/fail.hpp"
#include "host/sys.hpp"
#include "syntax/lex/dump.hpp"

namespace zyl::main {

int tokens_command(const std::vector<std::string>& rest, const std::vector<std::string>& all) {
    // `all` counts the command word too: `tokens a b` has size 3 and gets headings.
    bool several = all.size() > 2;
    for (const std::string& path : rest) {
        if (several) io::print("== " + path);
        auto source = fs::read_text(path);
        if (!source) fail_main(source.error().to_str());
        syntax::print_tokens_of(*source);
    }
    return 0;
}

}  // namespace zyl::main
