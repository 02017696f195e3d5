// The parse dump of `zyl parse`.
#include "host/sys.hpp"
#include "syntax/lex/dump.hpp"
#include "syntax/parse/each_fn.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

// Writes the parsed program as JSON, then the diagnostics, those of the lexer before those of the
// parser.
void print_parse(const Lexed& lexed, const Parsed& parsed) {
    parsed.prog.write_json(io::out);
    print_parse_diags(lexed, parsed);
}

void print_parse_diags(const Lexed& lexed, const Parsed& parsed) {
    std::vector<std::string> lines;
    diag_lines(lexed.diags, lines);
    diag_lines(parsed.diags, lines);
    for (const std::string& l : lines) io::out("\n" + l);
    // The loop puts a newline before each text, so the last one is closed here.
    io::out("\n");
}

}  // namespace zyl::syntax
