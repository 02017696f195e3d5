// Top-level lines written with other languages' declaration words, methods
// declared with a receiver in parentheses, and `Result[T, E]` types.
#include <algorithm>

#include "host/text.hpp"
#include "syntax/recover/habits.hpp"
#include "syntax/parse/parser.hpp"
#include "stdfn/modules.hpp"
#include "fix/fix.hpp"

namespace zyl::syntax {

std::optional<std::string> foreign_decl_keyword(const std::string& word) {
    static const std::pair<const char*, const char*> rows[] = {
        {"def", "fn"},        {"func", "fn"},         {"function", "fn"},    {"fun", "fn"},
        {"class", "struct"},  {"interface", "trait"}, {"protocol", "trait"}, {"import", "use"},
        {"async", "-"},       {"public", "pub"},      {"export", "pub"},     {"private", "-"},
        {"protected", "-"},   {"static", "-"},        {"final", "-"},        {"abstract", "-"},
        {"override", "-"},    {"sealed", "-"},        {"internal", "-"},     {"package", ""},
        {"namespace", ""},    {"module", ""},
    };
    for (const auto& [w, r] : rows)
        if (word == w) return std::string(r);
    return std::nullopt;
}

std::pair<std::string, std::string> foreign_decl_text(const std::string& word) {
    struct Row {
        std::vector<const char*> words;
        const char* message;
        const char* help;
    };
    static const std::vector<Row> rows = {
        {{"def", "func", "function", "fun"}, "ZYL declares functions with `fn`", "write `fn name(a int) int`"},
        {{"class"},
         "ZYL has no `class`",
         "declare a `struct` with its fields, then methods as `fn Name.method(self)`"},
        {{"interface", "protocol"}, "ZYL has no `interface`", "a set of methods a type provides is a `trait`"},
        {{"import"},
         "ZYL imports with `use`",
         "write `use` and a module name; the standard modules need no `use` (std.use.4)"},
        {{"async"},
         "ZYL has no `async`",
         "tasks are colorless: start any function with `spawn f(x)` and wait with `t.wait()`"},
        {{"public", "export"}, "ZYL exports with `pub`", "write `pub` before the declaration"},
        {{"package", "namespace", "module"},
         "ZYL modules are directories, not declared in the file",
         "put the file in a directory and import it elsewhere with `use dir`"},
    };
    for (const Row& r : rows)
        for (const char* w : r.words)
            if (word == w) return {r.message, r.help};
    return {"ZYL has no access or storage modifiers on declarations",
            "a declaration is private to its module unless it is marked `pub`"};
}

// A module of the standard library that a program may name without `use`.
static bool std_module_word(const Tok& t) {
    const std::vector<std::string>& names = stdfn::module_names();
    return t.tag == TokTag::Ident && std::find(names.begin(), names.end(), t.text) != names.end();
}

// A module of Python's own library that has no module of its name here.
static bool python_library_word(const Tok& t) {
    static const std::vector<std::string> names{"sys", "math", "re", "json", "collections", "itertools", "functools",
                                                "typing", "dataclasses", "string", "copy", "heapq", "bisect",
                                                "operator", "statistics", "argparse", "pathlib", "subprocess",
                                                "datetime", "abc", "enum", "fractions", "decimal", "array"};
    return t.tag == TokTag::Ident && !std_module_word(t) &&
           std::find(names.begin(), names.end(), t.text.str()) != names.end();
}

// Python's `import sys`: one module of Python's own library, alone on its line.
bool Parser::python_std_import(int64_t k) const {
    int64_t n = (int64_t)tokens.size();
    if (k + 1 >= n || !python_library_word(tokens[k].tok)) return false;
    return tokens[k + 1].tok.tag == TokTag::Newline || tokens[k + 1].tok.tag == TokTag::Eof;
}

// Whether the tokens from k to the line's end are a module path, dotted,
// with an optional `as` name: what `use` takes once `import` is replaced.
// `import x from "lib"` and `import { a } from "lib"` are not.
bool Parser::plain_import(int64_t k) const {
    int64_t n = (int64_t)tokens.size();
    auto ends = [&](int64_t j) { return j >= n || tokens[j].tok.tag == TokTag::Newline || tokens[j].tok.tag == TokTag::Eof; };
    auto ident = [&](int64_t j) { return j < n && tokens[j].tok.tag == TokTag::Ident && tokens[j].tok.text != "from"; };
    if (!ident(k)) return false;
    for (++k; !ends(k) && tokens[k].tok.tag == TokTag::Sym && tokens[k].tok.text == "." && ident(k + 1); k += 2) {}
    if (!ends(k) && (tokens[k].tok.tag == TokTag::Kw || tokens[k].tok.tag == TokTag::Ident) && tokens[k].tok.text == "as" &&
        ident(k + 1))
        k += 2;
    return ends(k);
}

// The dotted path of a plain import from k on, without its `as` name.
std::string Parser::import_path(int64_t k) const {
    std::string out = tokens[k].tok.text;
    for (k++; k + 1 < (int64_t)tokens.size() && tokens[k].tok.tag == TokTag::Sym && tokens[k].tok.text == "."; k += 2)
        out += "." + tokens[k + 1].tok.text;
    return out;
}

// Whether the declaration from token k on reads as this language's once its
// keyword is replaced (a `:` after a function's header has a fix of its
// own): every parameter of a function with its type; no base in
// parentheses, no `:` and no method in the block of a type. Otherwise the
// keyword alone is offered.
bool Parser::rest_is_plain(int64_t k, bool fn) const {
    int64_t n = (int64_t)tokens.size();
    auto sym = [&](int64_t j, const char* s) { return j < n && tokens[j].tok.tag == TokTag::Sym && tokens[j].tok.text == s; };
    auto ends = [&](int64_t j) { return j >= n || tokens[j].tok.tag == TokTag::Newline || tokens[j].tok.tag == TokTag::Eof; };
    // The parameters: the first parentheses, each piece at their own level
    // a name and a type; brackets inside a type only nest.
    int64_t depth = 0, piece = 0, j = k;
    bool params_seen = false;
    for (; !ends(j); j++) {
        if (params_seen) continue;
        if (sym(j, "(") || sym(j, "[")) {
            if (sym(j, "(") && depth == 0 && !fn) return false;
            depth++;
            continue;
        }
        if (sym(j, ")") || sym(j, "]")) {
            depth--;
            if (depth == 0 && sym(j, ")")) {
                if (piece == 1) return false;
                params_seen = true;
            }
            continue;
        }
        if (depth == 1 && sym(j, ",")) {
            if (piece == 1) return false;
            piece = 0;
            continue;
        }
        if (depth == 1) piece++;
    }
    if (fn) return true;
    // A type's header has no `:` to take off.
    if (j > k && tokens[j - 1].tok.tag == TokTag::Sym && tokens[j - 1].tok.text == ":") return false;
    // The type's block: a `fn` line in it is a method, and a line that is
    // no `name Type` (a variant, `Num(v int)` or `End`) no field.
    if (ends(j) && j + 1 < n && tokens[j + 1].tok.tag == TokTag::Indent)
        for (int64_t d = 0, m = j + 1; m < n; m++) {
            if (tokens[m].tok.tag == TokTag::Indent) d++;
            if (tokens[m].tok.tag == TokTag::Dedent && --d <= 0) break;
            if (tokens[m].tok.tag == TokTag::Kw && tokens[m].tok.text == "fn") return false;
            bool line_start = tokens[m - 1].tok.tag == TokTag::Indent || tokens[m - 1].tok.tag == TokTag::Newline ||
                              tokens[m - 1].tok.tag == TokTag::Dedent;
            if (d == 1 && line_start && tokens[m].tok.tag == TokTag::Ident && (ends(m + 1) || sym(m + 1, "(")))
                return false;
        }
    return true;
}

// Whether the block below the header that starts at k holds variants only,
// each line a name with a capital and nothing after it but its fields in
// parentheses: Kotlin's `sealed class` and a `class` written as an enum.
bool Parser::variant_block(int64_t k) const {
    int64_t n = (int64_t)tokens.size(), j = k;
    while (j < n && !ends_line(tokens[j].tok)) j++;
    if (j + 1 >= n || tokens[j].tok.tag != TokTag::Newline || tokens[j + 1].tok.tag != TokTag::Indent) return false;
    int64_t lines = 0;
    for (int64_t m = j + 2; m < n;) {
        if (tokens[m].tok.tag == TokTag::Dedent) return lines > 0;
        // Swift's `case Num(value int)`: the enum's own fix takes the word.
        if (tokens[m].tok.text == "case" && m + 1 < n) m++;
        if (tokens[m].tok.tag != TokTag::Ident || !upper_ident(tokens[m].tok)) return false;
        m++;
        if (m < n && tokens[m].tok.tag == TokTag::Sym && tokens[m].tok.text == "(") {
            auto close = matching(m);
            if (!close || tokens[*close].pos.line != tokens[m].pos.line) return false;
            m = *close + 1;
        }
        // Rust's `Num(value int),`, whose comma joins the next line: the
        // enum's own fix takes the comma.
        if (m < n && tokens[m].tok.tag == TokTag::Sym && tokens[m].tok.text == ",") {
            int64_t line = tokens[m].pos.line;
            m++;
            lines++;
            // The last variant's comma joins the line after the block too,
            // which starts no further in than the header.
            if (m < n && tokens[m].pos.line > line && tokens[m].pos.col <= tokens[k - 1].pos.col) return true;
            if (m < n && tokens[m].tok.tag != TokTag::Newline) continue;
        }
        if (m >= n || tokens[m].tok.tag != TokTag::Newline) return false;
        m++;
        lines++;
    }
    return false;
}

bool Parser::foreign_decl(const std::string& text) {
    if ((text == "package" || text == "import") && go_header_lines(text)) return true;
    // Go's `func (p T) M()`: the receiver is read at the `(`.
    if (text == "func" && sym_at_is(1, "(")) {
        ++i;
        bool method = go_receiver();
        if (!method) --i;
        return method;
    }
    const Tok& next = peek_at(1);
    if (next.tag == TokTag::Sym)
        for (const char* s : {":=", "=", "(", ".", "["})
            if (next.text == s) return false;
    if (text == "from") return from_import();
    // C++'s `public:` over the members below it labels nothing here.
    if ((text == "public" || text == "private" || text == "protected") && next.tag == TokTag::Sym && next.text == ":" &&
        i + 2 < (int64_t)tokens.size() && ends_line(tokens[i + 2].tok)) {
        error_fix(rules::code(Rule::gram_foreign_1), here(), "ZYL has no access labels such as `" + text + ":`",
                  "a struct's fields and methods are seen everywhere in its module; `pub` before a declaration shows "
                  "it to other modules too",
                  "delete the line", {fix::line_delete(here())});
        i += 2;
        skip_statement();
        return true;
    }
    if (text == "data") {
        bool changes = false;
        auto edits = data_class_edits(i, changes);
        if (!edits) return false;
        add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL has no classes: a data class is a `struct`",
                  "a struct has one field a line, `name Type`, and is built by calling its name: `Item(name: \"a\")`",
                  "");
        attach(changes ? std::string("make the data class a struct") + fix::CLASS_VALUE_UNSURE
                       : std::string("make the data class a struct"),
               std::move(*edits));
        skip_statement();
        return true;
    }
    auto repl = foreign_decl_keyword(text);
    if (!repl) return false;
    auto [message, help] = foreign_decl_text(text);
    // A braced class or an interface of fields, mended whole.
    if (text == "class" || text == "interface") {
        std::string unsure;
        if (auto whole = braced_class_edits(i, text == "interface", unsure)) {
            ast::Pos pos = here();
            add_error(rules::code(Rule::gram_foreign_1), pos, message,
                      text == "interface" && whole->front().text.rfind("struct", 0) == 0
                          ? "a type of fields only is a `struct`, one field a line: `name Type`"
                          : help,
                      "");
            bool trait = text == "interface" && whole->front().text.rfind("trait", 0) == 0;
            attach(trait ? "make the interface a trait" + unsure
                   : text == "interface" ? std::string("make the interface a struct")
                                         : fix::CLASS_TITLE + unsure,
                   std::move(*whole));
            skip_statement();
            return true;
        }
    }
    if (text == "import" && python_std_import(i + 1)) {
        // Python's own library (`import sys`): no module of that name here,
        // and one that nothing in the file names again simply goes.
        std::string word(tok_text(peek_at(1)));
        bool named = false;
        for (int64_t k = 0; k < (int64_t)tokens.size() && !named; ++k)
            named = k != i + 1 && tokens[k].tok.tag == TokTag::Ident && tokens[k].tok.text == word;
        static const std::pair<const char*, const char*> ways[] = {
            {"sys", "`sys.argv` is `env.args()`, `sys.exit(n)` is `io.exit(n)`; "},
            {"math", "`math.sqrt(x)` is `x.sqrt()`, `math.pow(a, b)` is `a.pow(b)`, `abs(x)` is `x.abs()`; "},
            {"re", "patterns are the `regex` module's; "},
            {"json", "`json.loads(t)` is `parse_json(t)`, and a value's `to_json()` writes it; "}};
        std::string way;
        for (auto [w, h] : ways)
            if (word == w) way = h;
        ast::Pos pos = here();
        add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL has no module `" + word + "`: it is Python's own",
                  way + "the standard modules need no import: `fs`, `io`, `env`, `proc`, `time`, `regex` and the "
                        "others are there by name, and `zyl ask std WORDS` finds a function by what it does",
                  "");
        if (!named) attach("remove the import: nothing here uses it", {fix::line_delete(pos)});
        skip_statement();
        return true;
    }
    if (text == "class" && variant_block(i + 1)) {
        repl = "enum";
        help = "a type whose values are one of several variants is an `enum`, a variant a line: `Num(value int)`";
    }
    std::string title = *repl == "-" ? "remove `" + text + "`" : repl->empty() ? "" : "write `" + *repl + "`";
    if ((*repl == "fn" || *repl == "struct") && !rest_is_plain(i + 1, *repl == "fn"))
        title = "write `" + *repl + "` and mend the rest by hand";
    ast::Pos pos = here();
    add_error(rules::code(Rule::gram_foreign_1), pos, message, help, title);
    // C#'s `class Program` with its `{` on the next line: the brace goes up
    // first, so that the class's fixes see it as written on one line.
    int64_t eol = i;
    while (eol < (int64_t)tokens.size() && !ends_line(tokens[eol].tok)) eol++;
    if (*repl == "struct" && eol + 1 < (int64_t)tokens.size() && tokens[eol + 1].tok.tag == TokTag::Sym &&
        tokens[eol + 1].tok.text == "{" && tokens[eol + 1].pos.line == tokens[i].pos.line + 1) {
        skip_statement();
        return true;
    }
    if (*repl == "-") {
        ast::Pos end = through_blank(i).value_or(pos);
        attach(title, {fix::delete_(pos, end)});
    } else if (text == "import" && std_module_word(peek_at(1)) && plain_import(i + 1)) {
        // `import os`, `import net.http`: a standard module is named under
        // `std`, `use os` would look for a module of the program.
        attach("write `use std." + import_path(i + 1) + "`", {fix::span(pos, tok_pos(i + 1), "use std.")});
    } else if (!repl->empty() && (text != "import" || plain_import(i + 1))) {
        Edits edits{fix::span(pos, tok_end(i).value_or(pos), *repl)};
        // Python's `def f(x):`: the header's `:` goes in the same round, as
        // the next round would take it for a `fn` header's.
        auto sym_at = [&](int64_t k, const char* w) {
            return k > i && k < eol && tokens[k].tok.tag == TokTag::Sym && tokens[k].tok.text == w;
        };
        if (*repl == "fn" && sym_at(eol - 1, ":") && sym_at(eol - 2, ")")) {
            ast::Pos colon = tokens[eol - 1].pos;
            edits.push_back(fix::replace(colon, ":", ""));
        }
        // Kotlin's, Swift's and TypeScript's `fun f(a: Int): Int`: each
        // parameter's `:` and the result's go too, which the next rounds
        // would take one a round; the types stay for their own fixes.
        if (*repl == "fn" && i + 3 < eol && tokens[i + 1].tok.tag == TokTag::Ident && sym_at(i + 2, "(")) {
            int64_t depth = 0, k = i + 2, close = -1;
            Edits colons;
            for (; k < eol; ++k) {
                if (sym_at(k, "(") || sym_at(k, "[") || sym_at(k, "<") || sym_at(k, "{")) ++depth;
                if (sym_at(k, ")") || sym_at(k, "]") || sym_at(k, ">") || sym_at(k, "}")) {
                    if (--depth == 0) {
                        close = k;
                        break;
                    }
                }
                // A parameter's name, then its colon, right after `(` or `,`.
                if (depth == 1 && sym_at(k, ":") && tokens[k - 1].tok.tag == TokTag::Ident &&
                    (sym_at(k - 2, "(") || sym_at(k - 2, ",")) && k + 1 < eol && tokens[k + 1].pos.line == tokens[k].pos.line)
                    colons.push_back(fix::span(tokens[k].pos, tokens[k + 1].pos, " "));
            }
            bool result = close > 0 && sym_at(close + 1, ":") && close + 2 < eol && tokens[close + 2].tok.tag == TokTag::Ident;
            if (result) colons.push_back(fix::span(tokens[close + 1].pos, tokens[close + 2].pos, " "));
            // A type in angle brackets has a fix of its own that the check
            // weighs with the header's: left for its round.
            bool angled = false;
            for (int64_t j = i; j < eol; ++j) angled = angled || sym_at(j, "<");
            if (close > 0 && !angled && !(sym_at(close + 1, ":") && !result))
                edits.insert(edits.end(), colons.begin(), colons.end());
        }
        attach(title, std::move(edits));
    }
    std::string nt = tok_tag(next);
    if ((*repl == "-" || *repl == "pub") && (nt == "kw" || nt == "id")) {
        i++;
    } else {
        skip_statement();
    }
    return true;
}

// Go's `package main` and its imports of standard packages, `import "fmt"`
// or a parenthesised list of paths, Java's `import java.util.List;` and C#'s
// `using System;`: this language's standard modules need no import, so the
// lines go.
bool Parser::go_header_lines(const std::string& text) {
    int64_t n = (int64_t)tokens.size();
    // A dotted path, with Java's `.*` and `;` at its end.
    auto plain_import_semi = [&](int64_t k) {
        for (; k < n && !ends_line(tokens[k].tok); ++k) {
            const Tok& t = tokens[k].tok;
            if (t.tag != TokTag::Ident && !(t.tag == TokTag::Sym && (t.text == "." || t.text == "*" || t.text == ";")))
                return false;
        }
        return true;
    };
    auto ends = [&](int64_t j) { return j >= n || ends_line(tokens[j].tok); };
    auto std_path = [&](int64_t j) {
        if (j >= n || tokens[j].tok.tag != TokTag::Str) return false;
        std::string p = tokens[j].tok.text;
        return !p.empty() && p.find('.') == std::string::npos;
    };
    int64_t first = tokens[i].pos.line, last = first, k = i + 1;
    std::string message, title;
    std::string help = "`fmt`, `strings`, `sort` and the others are built in or are methods of the values";
    if (text == "package") {
        if (k >= n || tokens[k].tok.tag != TokTag::Ident || tokens[k].tok.text != "main" || !ends(k + 1)) return false;
        message = "ZYL has no `package` line: a program is its `main` function";
        help = "a program starts at `fn main()`, and it names the modules it uses with `use`";
        title = "delete the line";
        k += 1;
    } else if (k < n && tokens[k].tok.tag == TokTag::Ident &&
               (text == "using" ? tokens[k].tok.text == "System"
                                : tokens[k].tok.text == "java" || tokens[k].tok.text == "javax") &&
               plain_import_semi(k)) {
        // Java's library classes (`java.util.List`) are the built-in collections and functions here.
        message = "ZYL's collections and standard modules need no import";
        help = "lists, maps and sets are built in, `List[T]()`, `Map[K, V]()`, `Set[T]()`, and so are the standard "
               "modules, `fs.read_text(path)`";
        title = "delete the import";
        while (!ends(k)) ++k;
    } else if (std_path(k) && ends(k + 1)) {
        message = "ZYL's standard modules need no import";
        title = "delete the import";
        k += 1;
    } else if (k < n && tokens[k].tok.tag == TokTag::Sym && tokens[k].tok.text == "(") {
        ++k;
        while (k < n && (std_path(k) || tokens[k].tok.tag == TokTag::Newline)) ++k;
        if (k >= n || tokens[k].tok.tag != TokTag::Sym || tokens[k].tok.text != ")" || !ends(k + 1) || k == i + 2)
            return false;
        last = tokens[k].pos.line;
        message = "ZYL's standard modules need no import";
        title = "delete the imports";
        k += 1;
    } else {
        return false;
    }
    Edits edits;
    for (int64_t l = first; l <= last; ++l) edits.push_back(fix::line_delete(ast::Pos{l, 1}));
    error_fix(rules::code(Rule::gram_foreign_1), here(), message, help, title, edits);
    i = k;
    skip_statement();
    return true;
}

bool Parser::from_import() {
    int64_t k = i + 1;
    int64_t n = (int64_t)tokens.size();
    while (true) {
        if (k >= n || tokens[k].tok.tag != TokTag::Ident) return false;
        k++;
        if (k < n && tokens[k].tok.tag == TokTag::Sym && tokens[k].tok.text == ".") {
            k++;
            continue;
        }
        break;
    }
    if (k >= n || tokens[k].tok.tag != TokTag::Ident || tokens[k].tok.text != "import") return false;
    std::vector<std::string> path;
    for (int64_t j = i + 1; j < k; j++)
        if (tokens[j].tok.tag == TokTag::Ident) path.push_back(tokens[j].tok.text);
    // `from std import fs`: the name imported from `std` is the module.
    bool std_own = path.size() == 1 && path[0] == "std" && k + 1 < n && std_module_word(tokens[k + 1].tok);
    if (std_own) path.push_back(tokens[k + 1].tok.text);
    bool from_std = std_own || path[0] == "std";
    std::string joined = text::join(path, ".");
    ast::Pos pos = here();
    // Python's `from json import loads` names no module of the program.
    bool python_own = path.size() == 1 && python_library_word(tokens[i + 1].tok);
    add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `from ... import`",
              python_own ? "`" + joined + "` is Python's own module: the standard modules need no import, and `zyl ask "
                                          "std WORDS` finds a function by what it does"
                         : "import the module with `use " +
                               std::string(from_std || !std_module_word(tokens[i + 1].tok) ? "" : "std.") + joined +
                               "` and write `" + path.back() + ".name` for its items",
              "");
    // The imported name is an item of the module, so the `use` names the
    // module itself.
    if (!python_own && k + 2 < n && tokens[k + 1].tok.tag == TokTag::Ident && tok_end(k + 1) &&
        (tokens[k + 2].tok.tag == TokTag::Newline || tokens[k + 2].tok.tag == TokTag::Eof)) {
        bool std_word = from_std || std_module_word(tokens[i + 1].tok);
        attach(std_word ? "write a `use`" : "write a `use` of the program's module",
               {fix::span(pos, *tok_end(k + 1), (std_word && !from_std ? "use std." : "use ") + joined)});
    }
    skip_statement();
    return true;
}

bool Parser::go_receiver() {
    if (!sym_at_is(0, "(") || tag_of(1) != TokTag::Ident) return false;
    int64_t t = 2;
    if (sym_at_is(t, "*")) t++;
    if (tag_of(t) != TokTag::Ident || !sym_at_is(t + 1, ")") || tag_of(t + 2) != TokTag::Ident) return false;
    std::string tname = peek_at(t).text, mname = peek_at(t + 2).text;
    std::string form = "fn " + tname + "." + mname + "(self)";
    add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL declares a method as `" + form + "`",
              "the type name goes before the method name and the receiver is the parameter `self`; inside, a field "
              "is `self.x` or just `x`: `" +
                  form + " T`",
              "");
    // The `fn` or `func` before the `(` starts the line.
    if (i > 0 && tokens[i - 1].pos.col == 1 && (tokens[i - 1].tok.text == "func" || tokens[i - 1].tok.text == "fn"))
        attach("write `fn " + tname + "." + mname + (t == 3 ? "(mut self)`" : "(self)`"), {fix::go_method_fix(tokens[i - 1].pos)});
    skip_statement();
    return true;
}

std::optional<Edits> Parser::result_type_edits() {
    auto close = matching(i + 1);
    if (!close) return std::nullopt;
    int64_t depth = 0, comma = -1;
    for (int64_t k = i + 2; k < *close; k++) {
        const Token& t = tokens[k];
        if (t.tok.tag != TokTag::Sym) continue;
        const std::string& s = t.tok.text;
        if (s == "[" || s == "(") depth++;
        else if (s == "]" || s == ")") depth--;
        else if (s == "," && depth == 0) {
            if (comma != -1) return std::nullopt;
            comma = k;
        }
    }
    if (comma == -1) return std::nullopt;
    ast::Pos cp = tokens[comma].pos, bp = tokens[*close].pos;
    Edits edits{fix::delete_(here(), tok_pos(i + 2)), fix::span(cp, tok_end(comma).value_or(cp), " !"),
                fix::delete_(bp, tok_end(*close).value_or(bp))};
    // Rust's trait method `fn f(&self) -> Result<T, E>;`: the parse stops
    // here, so the `;` after it would be mended only once this is. The
    // lexer leaves a `;` as a line end of its own before the line's.
    const int64_t semi = *close + 1;
    if (semi + 1 < int64_t(tokens.size()) && tokens[semi].tok.tag == TokTag::Newline &&
        tokens[semi + 1].tok.tag == TokTag::Newline && tokens[semi].pos.line == bp.line &&
        tokens[semi + 1].pos.line == bp.line && tokens[semi + 1].pos.col > tokens[semi].pos.col) {
        ast::Pos sp = tokens[semi].pos;
        edits.push_back(fix::delete_(sp, ast::Pos{sp.line, sp.col + 1}));
    }
    return edits;
}

}  // namespace zyl::syntax
