/*
 * Lexes and parses one file at a time and prints the lexer's and parser's diagnostics as a single
 * report, carrying nothing over between files.
 */
#include "main/cmd_diagnose.hpp"

#include "host/fail.hpp"
#include "host/sys.hpp"
#include "syntax/parse/each_fn.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/report.hpp"

namespace zyl::main {

int diagnose_command(const std::vector<std::string>& rest, const std::vector<std::string>& all) {
    bool several = all.size() > 2;
    for (const std::string& path : rest) {
        auto source = fs::read_text(path);
        // An unreadable file ends the whole run here; reports of earlier files are already
        // printed, and later files aren't looked at.
        if (!source) fail_main(source.error().to_str());
        syntax::Lexed lexed = syntax::lex(*source);
        // Only the diagnostics are wanted: each function's tree goes as soon as it is read.
        syntax::Parsed parsed = syntax::parse_tokens_each_fn(std::move(lexed.tokens), [](ast::FnDecl&) {});
        std::vector<syntax::Diag> diags = lexed.diags;
        diags.insert(diags.end(), parsed.diags.begin(), parsed.diags.end());
        std::string report = syntax::report_text(path, *source, diags);
        if (report.empty()) continue;
        if (several) io::print("== " + path);
        io::print(report);
    }
    return 0;
}

}  // namespace zyl::main
