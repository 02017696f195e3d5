/*
 * Prints what the doc module finds in each source file, for reading or comparing. One command
 * needs only the text and lists doc comments by line; the other also parses the file, collects its
 * examples and prints them with the augmented source built from them. Files are handled
 * independently, and the first unreadable one ends the run.
 */
#include "main/cmd_docs.hpp"

#include "doc/docs.hpp"
#include "doc/doctest.hpp"
#include "host/fail.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "syntax/lex/dump.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::main {

namespace {

// Joins numbers as text: 3 and 5 with "," give "3,5".
std::string numbers(const std::vector<int64_t>& ns, const char* sep) {
    std::vector<std::string> parts;
    for (int64_t n : ns) parts.push_back(std::to_string(n));
    return text::join(parts, sep);
}

}  // namespace

int docs_command(const std::vector<std::string>& rest, const std::vector<std::string>& all) {
    bool several = all.size() > 2;
    for (const auto& path : rest) {
        if (several) io::print("== " + path);
        auto source = fs::read_text(path);
        if (!source) fail_main(source.error().to_str());
        for (const auto& [line, text] : doc::by_line(*source))
            io::print(std::to_string(line) + ": " + syntax::quote(text));
    }
    return 0;
}

int doctests_command(const std::vector<std::string>& rest, const std::vector<std::string>& all) {
    bool several = all.size() > 2;
    for (const auto& path : rest) {
        auto source = fs::read_text(path);
        if (!source) fail_main(source.error().to_str());
        syntax::Lexed lexed = syntax::lex(*source);
        syntax::Parsed parsed = syntax::parse_tokens(std::move(lexed.tokens));
        std::vector<doc::Example> examples = doc::collect(*source, parsed.prog);
        if (several) io::print("== " + path);
        for (const auto& ex : examples)
            io::print(ex.label + " " + ex.name + " fence=" + std::to_string(ex.fence) +
                      " lines=" + numbers(doc::expected_lines(ex), ",") + " expected=[" +
                      text::join(ex.expected, ", ") + "]");
        // Works on the same source text the examples were collected from. The line map is printed
        // after the new text, in brackets.
        doc::Augmented a = doc::augment(*source, examples);
        io::print(a.text);
        io::print("[" + numbers(a.line_map, ", ") + "]");
    }
    return 0;
}

}  // namespace zyl::main
