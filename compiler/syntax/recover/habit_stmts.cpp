// Statements written with other languages' statement words.
#include "fix/edit.hpp"
#include "syntax/recover/habits.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

bool is_foreign_stmt_word(const std::string& word) {
    static const char* const words[] = {"try",     "catch",  "except", "finally", "throw",  "raise",
                                        "switch",  "case",   "default", "pass",   "await",  "loop",
                                        "elseif",  "elsif",  "else_if", "unless", "until",  "lambda",
                                        "del",     "global", "nonlocal", "goto",  "do"};
    for (const char* w : words)
        if (word == w) return true;
    return false;
}

std::pair<std::string, std::string> foreign_stmt_text(const std::string& word) {
    static const std::string errors_help =
        "errors are values: declare `fn f() T ! MyError`, fail with `return Variant`, and handle a call with `?` or "
        "`else` (spec chapter 08)";
    static const std::string switch_help = "write `match value` with one `pattern => result` arm per line";
    struct Row {
        std::vector<const char*> words;
        std::string message;
        std::string help;
    };
    static const std::vector<Row> rows = {
        {{"try", "catch", "except", "finally"}, "ZYL has no exceptions", errors_help},
        {{"throw", "raise"}, "ZYL has no `throw`", errors_help},
        {{"switch", "case", "default"}, "ZYL has no `switch`", switch_help},
        {{"pass"},
         "ZYL has no `pass`",
         "delete the line when the block has other statements; a block with nothing else needs a real statement "
         "(`todo` stops the program when reached)"},
        {{"await"},
         "ZYL has no `await`",
         "tasks are colorless: `t := spawn f(x)` starts one and `t.wait()` waits for it"},
        {{"loop"}, "ZYL has no `loop`", "write `while true`"},
        {{"elseif", "elsif", "else_if"}, "ZYL writes `elseif` as `elif`", "write `elif`"},
    };
    for (const Row& r : rows)
        for (const char* w : r.words)
            if (word == w) return {r.message, r.help};
    return {"this keyword from another language has no ZYL form", "see the language card for the statements ZYL has"};
}

bool Parser::pass_line_deletable() const {
    int64_t n = (int64_t)tokens.size();
    if (i < 1 || i + 2 >= n || tokens[i + 1].tok.tag != TokTag::Newline) return false;
    TokTag before = tokens[i - 1].tok.tag;
    if (before != TokTag::Newline && before != TokTag::Indent) return false;
    TokTag after = tokens[i + 2].tok.tag;
    return !(before == TokTag::Indent && (after == TokTag::Dedent || after == TokTag::Eof));
}

bool Parser::foreign_stmt() {
    if (tag() != TokTag::Ident) return false;
    // Asked at most statements: the tag and the word are tested before any
    // text is made.
    TokTag t = tag_of(1);
    bool takes = t == TokTag::Newline || t == TokTag::Ident || t == TokTag::Str || t == TokTag::Interp ||
                 t == TokTag::Int || t == TokTag::Kw;
    if (!takes || !is_foreign_stmt_word(peek().text)) return false;
    std::string next = tag_at(1);
    std::string word = peek().text;
    auto [message, help] = foreign_stmt_text(word);
    ast::Pos pos = here();
    add_error(rules::code(Rule::gram_foreign_1), pos, message, help, "");
    if (word == "pass") {
        // The deletion keeps a comment written after `pass`.
        if (pass_line_deletable()) attach("delete the `pass` line", {fix::line_delete(ast::Pos{pos.line, 1})});
        skip_statement();
        return true;
    }
    std::string repl;
    if (word == "loop" && next == "nl") repl = "while true";
    else if (word == "elseif" || word == "elsif" || word == "else_if") repl = "elif";
    else if (word == "switch" && next != "nl") repl = "match";
    if (!repl.empty()) attach("write `" + repl + "`", {fix::span(pos, tok_end(i).value_or(pos), repl)});
    skip_statement();
    return true;
}

}  // namespace zyl::syntax
