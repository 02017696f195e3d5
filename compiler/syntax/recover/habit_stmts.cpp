// Statements written with other languages' statement words.
#include "fix/edit.hpp"
#include "fix/fix.hpp"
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
        "`else` (`zyl explain err`)";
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

// Whether the `switch` at the cursor means what `match` would: no `break`
// (which leaves the switch there, and the loop around a `match`), and no
// case that falls into the next one, as a case not ending in `return` or
// `continue` does in C.
bool Parser::switch_keeps_meaning() const {
    int64_t n = (int64_t)tokens.size(), k = i;
    while (k < n && tokens[k].tok.tag != TokTag::Newline && tokens[k].tok.tag != TokTag::Eof) ++k;
    if (k + 1 >= n || tokens[k + 1].tok.tag != TokTag::Indent) return true;
    int64_t depth = 0;
    bool line_start = false, open_case = false;
    const Tok* last = nullptr;  // the first token of the current case's last statement
    for (++k; k < n; ++k) {
        const Tok& t = tokens[k].tok;
        if (t.tag == TokTag::Indent) {
            ++depth;
            line_start = true;
            continue;
        }
        if (t.tag == TokTag::Dedent) {
            if (--depth == 0) break;
            line_start = true;
            continue;
        }
        if (t.tag == TokTag::Newline) {
            line_start = true;
            continue;
        }
        if (t.tag == TokTag::Eof) break;
        if (t.tag == TokTag::Kw && t.text == "break") return false;
        if (t.tag == TokTag::Ident && t.text == "fallthrough") return false;
        bool starts_case = line_start && depth == 1 && t.tag == TokTag::Ident && (t.text == "case" || t.text == "default");
        if (starts_case) {
            if (open_case && !(last && last->tag == TokTag::Kw && (last->text == "return" || last->text == "continue")))
                return false;
            open_case = true;
            last = nullptr;
        } else if (line_start && depth == 2) {
            last = &t;
        } else if (depth == 1 && k > 0 && tokens[k - 1].tok.tag == TokTag::Sym && tokens[k - 1].tok.text == ":") {
            last = &t;  // a body written on the case's own line
        }
        line_start = false;
    }
    return true;
}

bool Parser::foreign_stmt() {
    if (tag() != TokTag::Ident) return false;
    // Asked at most statements: the tag and the word are tested before any
    // text is made.
    TokTag t = tag_of(1);
    bool takes = t == TokTag::Newline || t == TokTag::Ident || t == TokTag::Str || t == TokTag::Interp ||
                 t == TokTag::Int || t == TokTag::Kw;
    // A word alone on its line with no block below it is a name's value (a
    // block's result `loop`), not `loop` or `try` opening a block: only
    // `pass` and a bare `raise` or `throw` (passing an error on) stand alone.
    if (t == TokTag::Newline && tag_of(2) != TokTag::Indent && peek().text != "pass" && peek().text != "raise" &&
        peek().text != "throw")
        return false;
    // Python's `try:` and `finally:` alone on their line: not a name declared with a type.
    if (t == TokTag::Sym && peek_at(1).text == ":" && (tag_of(2) == TokTag::Newline || tag_of(2) == TokTag::Eof))
        takes = true;
    // C's and Java's `switch (x) {`, `try {` and `catch (e) {`: the word is
    // the habit, whatever bracket follows it.
    bool braced = t == TokTag::Sym && peek_at(1).text == "{";
    if (t == TokTag::Sym && peek_at(1).text == "(") {
        // `try(x)` may call a function of that name: a blank before the
        // parenthesis or a brace after its `)` makes it the statement.
        int64_t k = 1, depth = 0;
        for (; tag_of(k) != TokTag::Newline && tag_of(k) != TokTag::Eof; ++k) {
            if (tag_of(k) != TokTag::Sym) continue;
            if (peek_at(k).text == "(") ++depth;
            if (peek_at(k).text == ")" && --depth == 0) break;
        }
        braced = tokens[i + 1].pos.col > tokens[i].pos.col + static_cast<int64_t>(peek().text.size()) ||
                 (depth == 0 && tag_of(k + 1) == TokTag::Sym && peek_at(k + 1).text == "{");
        // PHP's `elseif (x > 2)` over its block: the word, as without the parentheses.
        const std::string& w = peek().text;
        if ((w == "elseif" || w == "elsif" || w == "else_if") && depth == 0 &&
            (tag_of(k + 1) == TokTag::Newline || tag_of(k + 1) == TokTag::Eof)) {
            braced = false;
            takes = true;
        }
    }
    // Kotlin's `when {` and `when (x) {`: a chain of tests, or a match; the
    // same laid out as a block here, `when` alone over its indented arms.
    if ((braced || (t == TokTag::Newline && tag_of(2) == TokTag::Indent)) && peek().text == "when") {
        ast::Pos pos = here();
        add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `when`",
                  "a `when` with no subject is an `if`/`elif`/`else` chain, each condition on its own line with its "
                  "work indented below; `when (x)` is `match x` with one `value => work` arm per line (`a | b =>` "
                  "for several values, `_ =>` for `else`)",
                  "");
        attach("write the arms as an `if` chain or a `match`", {fix::when_fix(pos)});
        skip_statement();
        return true;
    }
    if ((!takes && !braced) || !is_foreign_stmt_word(peek().text)) return false;
    if (braced && peek().text != "switch" && peek().text != "try" && peek().text != "catch" &&
        peek().text != "finally")
        return false;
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
    else if (word == "switch" && next != "nl" && !braced) repl = "match";
    if (braced && word == "switch")
        diags.back().help += ", no braces, `case` or `break`: `match x`, then `1 => print(\"one\")` below it";
    else if (braced)
        diags.back().help += "; a block has no braces";
    std::string title = "write `" + repl + "`";
    if (word == "switch" && !switch_keeps_meaning()) {
        title = fix::SWITCH_UNSURE;
        diags.back().help += "; an arm doesn't fall into the next, and a `break` in it leaves the loop around the "
                             "`match`, so end each case's work without them";
    }
    // Go's `case` lines at the column of their `switch`: `match` over them
    // would have no arms below it, so they are to be indented first.
    bool flat_cases = false;
    if (word == "switch") {
        // Inside the braces the lexer gives no line ends: the first `case`
        // is the first token of a later line.
        int64_t k = i + 1, n = (int64_t)tokens.size();
        while (k < n && tokens[k].pos.line == pos.line) ++k;
        flat_cases = k < n && tokens[k].tok.tag == TokTag::Ident &&
                     (tokens[k].tok.text == "case" || tokens[k].tok.text == "default") && tokens[k].pos.col <= pos.col;
    }
    if (flat_cases) diags.back().help += "; the arms go on the lines indented below `match x`";
    if (!repl.empty() && !flat_cases) attach(title, {fix::span(pos, tok_end(i).value_or(pos), repl)});
    skip_statement();
    return true;
}

}  // namespace zyl::syntax
