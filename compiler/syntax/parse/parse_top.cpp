// The top level: which declaration starts at the cursor, and the small
// readers that exist only here (`use`, `export c`, `impl`, distinct types).
#include <algorithm>
#include <map>
#include <set>

#include "host/text.hpp"
#include "syntax/parse/each_fn.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/recover/habits.hpp"
#include "stdfn/modules.hpp"

namespace zyl::syntax {

namespace {

bool extern_head_at(const Parser& p, int64_t o) {
    if (p.tag_of(o + 1) != TokTag::Ident) return false;
    if (p.kw_at_is(o + 2, "fn")) return true;
    return p.tag_of(o + 2) == TokTag::Str && p.kw_at_is(o + 3, "fn");
}

}  // namespace

bool Parser::at_extern_fn() const { return at_kw("extern") && extern_head_at(*this, 0); }

bool Parser::at_export_fn() const { return extern_head_at(*this, 0); }

void Parser::top_level() {
    while (true) {
        release_behind();
        const Tok& t = peek();
        int64_t before = i;
        if (t.tag == TokTag::Eof) return;
        if (t.tag == TokTag::Newline || t.tag == TokTag::Dedent) {
            i++;
            continue;
        }
        if (t.tag == TokTag::Indent) {
            unexpected_indent();
            skip_block();
        } else if (at_kw("fn") || (at_kw("unsafe") && kw_at_is(1, "fn")) || at_extern_fn()) {
            if (auto f = function(ast::Within{ast::Within::TopLevel{}})) add_fn(*this, std::move(*f));
        } else if (at_kw("use")) {
            use_decl();
        } else if (at_kw("pub")) {
            ast::Pos p = bump().pos;
            // Rust's `pub(crate) fn f()`: ZYL's `pub` has no scope to name.
            if (at_sym("(") && tok_end(i - 1) == std::optional<ast::Pos>(tok_pos(i))) {
                int64_t k = i + 1;
                while (k < (int64_t)tokens.size() && tok_pos(k).line == p.line && !sym_at_is(k - i, ")") &&
                       tag_of(k - i) != TokTag::Newline)
                    k++;
                if (sym_at_is(k - i, ")") && tok_pos(k).line == p.line && k - i <= 4) {
                    ast::Pos open = here();
                    std::string scope;
                    for (int64_t j = i; j <= k; j++) scope += tok_text(tokens[size_t(j)].tok) + (j > i && j + 1 < k ? " " : "");
                    if (auto end = tok_end(k))
                        error_fix(rules::code(Rule::gram_foreign_1), open, "ZYL has no `pub" + scope + "`",
                                  "a `pub` item can be used by every module that imports its module; write `pub` alone",
                                  "remove the `" + scope + "`", {fix::delete_(open, *end)});
                    i = k + 1;
                }
            }
            std::string w = kw_at(0);
            bool decl = fn_word_at(0) || w == "struct" || w == "enum" || w == "error" || w == "unique" ||
                        w == "trait" ||
                        (tag() == TokTag::Ident && peek().text == "export" && at_export_fn()) ||
                        (tag() == TokTag::Ident && sym_at_is(1, ":=")) ||
                        (tag() == TokTag::Ident && peek().text == "type" && tag_of(1) == TokTag::Ident);
            if (decl) {
                public_lines.insert(p.line);
            } else if (at_sym("@") && peek_at(1).text != "derive") {
                // `pub @inline fn f()`: the function is public wherever its own line is.
                if (auto f = attributed_function()) {
                    public_lines.insert(f->pos.line);
                    add_fn(*this, std::move(*f));
                }
            } else if (w == "impl") {
                add_error(rules::code(Rule::mod_vis_2), p,
                          "an `impl` has no visibility of its own; its methods have the trait's visibility",
                          "remove `pub`");
            } else if (w == "use") {
                add_error(rules::code(Rule::mod_use_2), p,
                          "an import can't be re-exported; importers write their own `use`", "remove `pub`");
            } else if (tag() == TokTag::Ident && tag_of(1) == TokTag::Ident &&
                       (peek().text == "const" || peek().text == "let" || peek().text == "var")) {
                // `pub const X = 1`: the same habit as without `pub`, and `pub X := 1` is what it means.
                public_lines.insert(p.line);
                const_keyword(std::string(peek().text));
            } else if (tag() == TokTag::Ident && c_function()) {
                // Java's `public static int f(int a)` once its words are
                // mended: the header as this language's, after the `pub`.
            } else {
                unexpected("a declaration after `pub` (`fn`, `struct`, `enum`, `error`, `trait` or a constant)",
                           rules::code(Rule::mod_vis_1));
                skip_statement();
            }
        } else if (t.tag == TokTag::Ident && t.text == "export" && at_export_fn()) {
            export_function();
        } else if (at_sym("@")) {
            if (!derive_trait()) {
                if (auto f = attributed_function()) add_fn(*this, std::move(*f));
            }
        } else if (at_kw("trait")) {
            trait_decl();
        } else if (at_kw("impl")) {
            impl_decl();
        } else if (t.tag == TokTag::Ident && sym_at_is(1, ":=")) {
            Token name = bump();
            i++;  // :=
            auto v = expression();
            if (!v) {
                skip_statement();
            } else if (eat_newline()) {
                consts.push_back(ast::ConstDecl{name.tok.text, name.pos, std::nullopt, std::move(*v)});
            } else {
                unexpected("end of line after the constant", rules::code(Rule::lex_stmt_1));
                skip_statement();
            }
        } else if (at_kw("struct")) {
            if (auto s = struct_decl(false)) structs.push_back(std::move(*s));
        } else if (t.tag == TokTag::Ident && t.text == "type" && tag_of(1) == TokTag::Ident) {
            distinct_decl();
        } else if (at_kw("unique") || at_kw("error")) {
            bool uniq = at_kw("unique");
            std::string next = kw_at(1);
            i++;
            if (next == "struct") {
                if (auto s = struct_decl(!uniq)) {
                    s->is_unique = uniq;
                    structs.push_back(std::move(*s));
                }
            } else if (next == "enum") {
                if (auto e = enum_decl(!uniq)) {
                    e->is_unique = uniq;
                    enums.push_back(std::move(*e));
                }
            } else if (uniq) {
                unexpected("`struct` or `enum` after `unique`", rules::code(Rule::own_uniq_1));
                skip_statement();
            } else {
                unexpected("`struct` or `enum` after `error`", rules::code(Rule::err_decl_1));
                skip_statement();
            }
        } else if (at_kw("enum")) {
            if (auto e = enum_decl(false)) enums.push_back(std::move(*e));
        } else if (at_kw("mut") && tag_of(1) == TokTag::Ident) {
            add_error(rules::code(Rule::mod_const_1), here(), "there are no mutable top-level variables",
                      "declare a constant `NAME := value`, or pass the value to the functions that change it");
            // Kept as a constant, as `const` is: its readers are not
            // reported as unknown over this report's cause.
            if (sym_at_is(2, ":=")) {
                i++;  // mut
                Token name = bump();
                i++;  // :=
                auto v = expression();
                if (v && eat_newline()) consts.push_back(ast::ConstDecl{name.tok.text, name.pos, std::nullopt, std::move(*v)});
                else skip_statement();
            } else {
                skip_statement();
            }
        } else if (t.tag == TokTag::Ident && (t.text == "const" || t.text == "let" || t.text == "var") &&
                   tag_of(1) == TokTag::Ident) {
            const_keyword(t.text);
        } else if (t.tag == TokTag::Ident && t.text == "using" && go_header_lines("using")) {
            // C#'s `using System;`, reported with its deletion
        } else if (t.tag == TokTag::Ident && (main_class() || java_main())) {
            // reported, with the class taken away around its `main`
        } else if (t.tag == TokTag::Ident && t.text == "using" && tag_of(1) == TokTag::Ident && peek_at(1).text == "namespace") {
            // C++'s `using namespace std;`: the standard names are there by themselves.
            error_fix(rules::code(Rule::gram_foreign_1), here(), "ZYL has no namespaces to open",
                      "the built-in names are there without a `use`", "delete the line", {fix::line_delete(here())});
            skip_statement();
        } else if (t.tag == TokTag::Ident && c_function()) {
            // reported, with the header written as this language's
        } else if (t.tag == TokTag::Ident && foreign_decl(t.text)) {
            // reported by the recogniser
        } else if (main_call_line()) {
            // reported, with the lines to delete
        } else {
            unexpected("a declaration (`fn`, `struct`, `enum`, `error`, `unique`, `trait`, `impl` or a constant)",
                       rules::code(Rule::gram_syntax_1));
            script_main_fix();
            // `stuct Point`: a keyword is followed by a name; `usage()` is a call.
            if (t.tag == TokTag::Ident && tag_of(1) == TokTag::Ident)
                if (auto help = misspelt_decl_word(t.text)) {
                    Diag& d = diags.back();
                    d.help = *help;
                    if (auto word = misspelt_decl_keyword(t.text)) {
                        d.fixed = true;
                        d.fix = "write `" + *word + "`";
                        d.edits = {fix::replace(tokens[i].pos, tok_text(t), *word)};
                    }
                }
            skip_statement();
        }
        // Every pass must make progress; a reader that stopped on its first
        // token would loop forever.
        if (i == before && tag() != TokTag::Eof) skip_statement();
        if (i == before && tag() != TokTag::Eof) i++;
    }
}

// What starts a script in other languages, at the top level: Python's
// `if __name__ == "__main__":` over `main()`, JavaScript's `main();`. A
// program here starts at `main` by itself.
bool Parser::main_call_line() {
    int64_t n = (int64_t)tokens.size();
    auto sym = [&](int64_t k, const char* s) { return k < n && tokens[k].tok.tag == TokTag::Sym && tokens[k].tok.text == s; };
    auto ends = [&](int64_t k) { return k >= n || ends_line(tokens[k].tok); };
    auto main_call = [&](int64_t k) {
        if (k >= n || tokens[k].tok.tag != TokTag::Ident || tokens[k].tok.text != "main" || !sym(k + 1, "(") ||
            !sym(k + 2, ")"))
            return int64_t(-1);
        int64_t e = k + 3;
        if (sym(e, ";")) ++e;
        return ends(e) ? e : int64_t(-1);
    };
    const std::string why = "a program starts at its `main` function by itself";
    if (int64_t e = main_call(i); e >= 0) {
        error_fix(rules::code(Rule::gram_foreign_1), here(), "ZYL calls `main` itself", why, "delete the call",
                  {fix::line_delete(ast::Pos{tokens[i].pos.line, 1})});
        i = e;
        skip_statement();
        return true;
    }
    // if __name__ == "__main__": NEWLINE INDENT main() NEWLINE DEDENT
    if (!at_kw("if") || i + 5 >= n || tokens[i + 1].tok.tag != TokTag::Ident || tokens[i + 1].tok.text != "__name__" ||
        !sym(i + 2, "==") || tokens[i + 3].tok.tag != TokTag::Str || !sym(i + 4, ":"))
        return false;
    int64_t k = i + 5;
    if (k >= n || tokens[k].tok.tag != TokTag::Newline) return false;
    ++k;
    if (k >= n || tokens[k].tok.tag != TokTag::Indent) return false;
    int64_t e = main_call(k + 1);
    if (e < 0) return false;
    int64_t after = e;
    if (after < n && tokens[after].tok.tag == TokTag::Newline) ++after;
    if (after < n && tokens[after].tok.tag != TokTag::Dedent && tokens[after].tok.tag != TokTag::Eof) return false;
    error_fix(rules::code(Rule::gram_foreign_1), here(), "ZYL has no `__name__` test: " + why, why,
              "delete the test and its call",
              {fix::line_delete(ast::Pos{tokens[i].pos.line, 1}), fix::line_delete(ast::Pos{tokens[k + 1].pos.line, 1})});
    i = after < n && tokens[after].tok.tag == TokTag::Dedent ? after + 1 : after;
    return true;
}

// Java's `public class Main {` and C#'s `class Program {` around nothing but
// C's and C++'s `int f(int a, const vector<int>& xs) {`: the header as
// `fn f(a int, xs List[int]) int` (a `const` reference is the value; any
// other reference, or a type not known here, leaves the report alone).
bool Parser::c_function() {
    int64_t n = (int64_t)tokens.size();
    int64_t line = tokens[size_t(i)].pos.line;
    auto sym = [&](int64_t k, const char* s) {
        return k < n && tokens[size_t(k)].tok.tag == TokTag::Sym && tokens[size_t(k)].tok.text == s;
    };
    int64_t open = i;
    while (open < n && tokens[size_t(open)].pos.line == line && !ends_line(tokens[size_t(open)].tok) && !sym(open, "("))
        ++open;
    if (!sym(open, "(") || open - i < 2 || tokens[size_t(open - 1)].tok.tag != TokTag::Ident) return false;
    int64_t name = open - 1;
    std::string ret = braced_type(tokens, i, name);
    auto close = matching(open);
    if (ret.empty() || !close || tokens[size_t(*close)].pos.line != line || *close + 1 >= n) return false;
    if (!sym(*close + 1, "{") && !ends_line(tokens[size_t(*close + 1)].tok)) return false;
    std::string params;
    // C's `int main(void)`: no parameters.
    bool none = *close == open + 2 && tokens[size_t(open + 1)].tok.tag == TokTag::Ident &&
                tokens[size_t(open + 1)].tok.text == "void";
    for (int64_t k = open + 1, start = k, depth = 0; !none && k <= *close && *close > open + 1; ++k) {
        if (k < *close && (sym(k, "<") || sym(k, "("))) ++depth;
        if (k < *close && (sym(k, ">") || sym(k, ")"))) --depth;
        if (k < *close && !(depth == 0 && sym(k, ","))) continue;
        int64_t from = start, last = k - 1;
        start = k + 1;
        bool fixed_ref = from < last && tokens[size_t(from)].tok.text == "const";
        if (fixed_ref) ++from;
        if (last <= from || tokens[size_t(last)].tok.tag != TokTag::Ident) return false;
        int64_t tend = last;
        if (sym(tend - 1, "&")) {
            if (!fixed_ref) return false;
            --tend;
        }
        std::string ty = braced_type(tokens, from, tend);
        if (ty.empty() || ty == "-") return false;
        params += (params.empty() ? "" : ", ") + tokens[size_t(last)].tok.text.str() + " " + ty;
    }
    const std::string fname = tokens[size_t(name)].tok.text.str();
    std::string text = "fn " + fname + "(" + params + ")" + (ret == "-" || fname == "main" ? "" : " " + ret);
    auto end = tok_end(*close);
    if (!end) return false;
    add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL declares a function as `fn name(a T) R`",
              "the parameters are written `name Type`, and the result type follows the `)`", "");
    attach("write `" + text + "`", {fix::span(tokens[size_t(i)].pos, *end, text)});
    skip_statement();
    return true;
}

// A word that starts a declaration in C, C++, Java or C#: a type of theirs,
// a qualifier, or a capitalised name (`String s = ...`).
static bool c_type_word(const Tok& t) {
    static const std::set<std::string> words{"int",    "long", "short", "char",   "float",  "double",
                                             "void",   "bool", "boolean", "unsigned", "signed", "const",
                                             "static", "auto", "string", "var",    "byte",   "uint"};
    const std::string w = t.text.str();
    return words.count(w) || text::ends_with(w, "_t") || (!w.empty() && w[0] >= 'A' && w[0] <= 'Z');
}

static const char* SCRIPT_MAIN = "put the statements from here on in `fn main()`";

void Parser::script_main_fix() {
    for (const Diag& d : diags)
        if (d.fix == SCRIPT_MAIN) return;
    for (const auto& f : fns)
        if (f.name == "main" && !f.owner) return;
    // A script's statement starts its line: one indented here is a function
    // body's line that an earlier error's recovery left at the top level.
    if (tokens[size_t(i)].pos.col != 1) return;
    int64_t n = (int64_t)tokens.size();
    int64_t low = int64_t(tokens.released());
    auto word = [&](int64_t k, const char* w) {
        const Tok& t = tokens[size_t(k)].tok;
        return (t.tag == TokTag::Kw || t.tag == TokTag::Ident) && t.text == w;
    };
    // Every line from here on is a statement at the top level or in its
    // block: no declaration follows, and no text runs over lines.
    std::set<int64_t> lines;
    int64_t depth = 0;
    bool line_start = true;
    for (int64_t k = i; k < n; ++k) {
        const Token& t = tokens[size_t(k)];
        TokTag g = t.tok.tag;
        if (g == TokTag::Eof) break;
        if (g == TokTag::Indent) ++depth;
        if (g == TokTag::Dedent) --depth;
        if (g == TokTag::Newline || g == TokTag::Indent || g == TokTag::Dedent) {
            line_start = true;
            continue;
        }
        if (line_start && depth == 0) {
            for (const char* w : {"fn", "struct", "enum", "trait", "impl", "error", "unique", "use", "pub", "extern"})
                if (word(k, w)) return;
            if (t.tok.tag == TokTag::Sym && t.tok.text == "@") return;
            // C's `int main() {` and `int total = 0`: a declaration of another
            // language, its first word a type (Ruby's `puts fact(5)` is a call).
            if (g == TokTag::Ident && c_type_word(t.tok) && k + 2 < n && tokens[size_t(k + 1)].tok.tag == TokTag::Ident &&
                tokens[size_t(k + 2)].tok.tag == TokTag::Sym &&
                (tokens[size_t(k + 2)].tok.text == "(" || tokens[size_t(k + 2)].tok.text == "=" ||
                 tokens[size_t(k + 2)].tok.text == "{"))
                return;
        }
        line_start = false;
        // A multi-line string: what follows it is on a later line, yet not
        // the start of one.
        if ((g == TokTag::Str || g == TokTag::Interp) && k + 1 < n && tokens[size_t(k + 1)].pos.line > t.pos.line &&
            (tokens[size_t(k + 1)].tok.tag == TokTag::Newline || tokens[size_t(k + 1)].tok.tag == TokTag::Sym))
            return;
        lines.insert(t.pos.line);
    }
    if (lines.empty()) return;
    // The constants right above go in too (a script's `let total = 0` that
    // its statements change), unless a function above reads one.
    int64_t first = tokens[size_t(i)].pos.line;
    int64_t last_decl = 0;
    auto above = [&](ast::Pos p) {
        if (!ast::in_prelude(p)) last_decl = std::max<int64_t>(last_decl, p.line);
    };
    for (const auto& f : fns) above(f.pos);
    for (const auto& st : structs) above(st.pos);
    for (const auto& e : enums) above(e.pos);
    for (auto c = consts.rbegin(); c != consts.rend() && c->pos.line > last_decl && !ast::in_prelude(c->pos); ++c) {
        int64_t from = i;
        // The standard types' tokens come first, their lines above any of the file's.
        while (from - 1 >= low && tokens[size_t(from - 1)].pos.line >= c->pos.line &&
               !ast::in_prelude(tokens[size_t(from - 1)].pos))
            --from;
        if (from - 1 < low && low > 0) break;
        bool read = false;
        for (int64_t k = low; k < from && !read; ++k)
            read = tokens[size_t(k)].tok.tag == TokTag::Ident && tokens[size_t(k)].tok.text == c->name;
        if (read) break;
        for (int64_t k = from; k < i; ++k)
            if (!is_layout(tokens[size_t(k)].tok.tag) && tokens[size_t(k)].tok.tag != TokTag::Newline)
                lines.insert(tokens[size_t(k)].pos.line);
        first = c->pos.line;
    }
    // Each line one level in; braced blocks indented by 2 (JavaScript's
    // habit) go to 4 a level, so that they still line up once the braces go.
    // Other scripts' blocks are indented again by their own fixes. A braced
    // file indented by 2 or 3 everywhere (JavaScript's functions above) is
    // indented again to 4 by a fix of its own, these lines with it: they go
    // in by the file's own step.
    std::map<int64_t, int64_t> widths, indent;
    bool braced = false, braced_file = false;
    for (int64_t k = std::max<int64_t>(low, 0); k < n; ++k) {
        const Token& t = tokens[size_t(k)];
        if (ast::in_prelude(t.pos) || is_layout(t.tok.tag) || t.tok.tag == TokTag::Newline) continue;
        auto [it, fresh] = widths.emplace(t.pos.line, t.pos.col - 1);
        if (!fresh) it->second = std::min<int64_t>(it->second, t.pos.col - 1);
        bool brace = t.tok.tag == TokTag::Sym && t.tok.text == "{" && line_ends_at(k);
        braced_file = braced_file || brace;
        if (lines.count(t.pos.line) && t.pos.line >= first) braced = braced || brace;
    }
    for (auto [l, w] : widths)
        if (lines.count(l) && l >= first) indent[l] = w;
    auto smallest = [](const std::map<int64_t, int64_t>& ws) {
        int64_t unit = 0;
        for (auto [l, w] : ws)
            if (w > 0 && (unit == 0 || w < unit)) unit = w;
        return unit;
    };
    auto steps_of = [](const std::map<int64_t, int64_t>& ws, int64_t unit) {
        bool all = unit == 2 || unit == 3;
        for (auto [l, w] : ws) all = all && w % unit == 0;
        return all;
    };
    int64_t unit = smallest(indent), step = smallest(widths);
    bool file_step = braced_file && steps_of(widths, step);
    bool scale = braced && !file_step && steps_of(indent, unit);
    std::string level(size_t(file_step ? step : 4), ' ');
    Edits edits{fix::insert(ast::Pos{int32_t(first), 1}, "fn main()\n")};
    for (int64_t l : lines) {
        if (l < first) continue;
        auto it = indent.find(l);
        if (scale && it != indent.end() && it->second > 0)
            edits.push_back(fix::span(ast::Pos{int32_t(l), 1}, ast::Pos{int32_t(l), int32_t(it->second + 1)},
                                      std::string(size_t(4 + it->second / unit * 4), ' ')));
        else
            edits.push_back(fix::insert(ast::Pos{int32_t(l), 1}, level));
    }
    Diag& d = diags.back();
    d.help = "a program starts at its `fn main()`; statements go in a function's body";
    attach(SCRIPT_MAIN, edits);
}

// Java's `void main(String[] args)` from token h (after the modifiers):
// the index of its `)`, or -1; `param` takes the parameter's name, if any.
int64_t Parser::java_main_header(int64_t h, std::string& param) const {
    int64_t n = (int64_t)tokens.size();
    auto word = [&](int64_t k, const char* w) { return k < n && tok_text(tokens[k].tok) == w; };
    if (!word(h, "void") || !(word(h + 1, "main") || word(h + 1, "Main")) || !word(h + 2, "(")) return -1;
    int64_t p = h + 3;
    if (word(p, ")")) return p;
    if (!(word(p, "String") || word(p, "string")) || !word(p + 1, "[") || !word(p + 2, "]") || p + 3 >= n ||
        tokens[p + 3].tok.tag != TokTag::Ident || !word(p + 4, ")"))
        return -1;
    param = tokens[p + 3].tok.text;
    return p + 4;
}

// Java's `public static void main(String[] args)` at the top level, over a
// body laid out as a block here (or opening it with `{`): `fn main()`, and
// `args := env.args()` first in the body when it reads them.
bool Parser::java_main() {
    int64_t n = (int64_t)tokens.size(), h = i;
    auto word = [&](int64_t k, const char* w) { return k < n && tok_text(tokens[k].tok) == w; };
    while (word(h, "public") || word(h, "static") || word(h, "private") || word(h, "final")) ++h;
    std::string param;
    int64_t p = h == i ? -1 : java_main_header(h, param);
    if (p < 0) return false;
    // `p` is the `)`: the block below it, laid out, or its lines between
    // braces, the `}` alone on the last.
    int64_t last = p, from = p + 1, to = n;
    Edits edits;
    if (word(p + 1, "{")) {
        auto close = matching(p + 1);
        if (!close || tokens[p + 2].pos.line == tokens[p].pos.line ||
            tokens[*close - 1].pos.line == tokens[*close].pos.line ||
            (*close + 1 < n && tokens[*close + 1].pos.line == tokens[*close].pos.line &&
             !ends_line(tokens[*close + 1].tok)))
            return false;
        last = p + 1, from = p + 2, to = *close;
        edits.push_back(fix::line_delete(ast::Pos{tokens[*close].pos.line, 1}));
    } else if (p + 2 >= n || tokens[p + 1].tok.tag != TokTag::Newline || tokens[p + 2].tok.tag != TokTag::Indent) {
        return false;
    }
    int64_t depth = 0, first = -1;
    bool reads = false;
    for (int64_t j = from; j < to; ++j) {
        if (tokens[j].tok.tag == TokTag::Indent) ++depth;
        if (tokens[j].tok.tag == TokTag::Dedent && --depth <= 0 && to == n) break;
        if (first < 0 && tokens[j].tok.tag != TokTag::Newline && !is_layout(tokens[j].tok.tag)) first = j;
        reads = reads || (!param.empty() && tokens[j].tok.tag == TokTag::Ident && tokens[j].tok.text == param);
    }
    auto end = tok_end(last);
    if (!end || first < 0) return false;
    ast::Pos at = here();
    edits.insert(edits.begin(), fix::span(at, *end, "fn main()"));
    // The arguments are read through `env.args()`, first thing in the body.
    if (reads)
        edits.push_back(fix::insert(ast::Pos{tokens[first].pos.line, 1},
                                    std::string(size_t(tokens[first].pos.col - 1), ' ') + param + " := env.args()\n"));
    error_fix(rules::code(Rule::gram_foreign_1), at, "ZYL starts a program at `fn main()`",
              "`main` takes no parameters; the program's arguments are `env.args()`", "write `fn main()`",
              std::move(edits));
    skip_statement();
    return true;
}

// `public static void main(String[] args) {`: the class goes, and its `main`
// is the program's, one level out. Only when the body doesn't read `args`,
// which this language reads through `env.args()`.
bool Parser::main_class() {
    int64_t n = (int64_t)tokens.size();
    auto word = [&](int64_t k, const char* w) { return k < n && tok_text(tokens[k].tok) == w; };
    auto layout = [&](int64_t k) { return k < n && (tokens[k].tok.tag == TokTag::Newline || is_layout(tokens[k].tok.tag)); };
    auto eol = [&](int64_t j) {
        return j + 1 >= n || ends_line(tokens[j + 1].tok) || tokens[j + 1].pos.line > tokens[j].pos.line;
    };
    int64_t k = i;
    while (word(k, "public") || word(k, "final") || word(k, "static") || word(k, "internal")) ++k;
    if (!word(k, "class") || k + 2 >= n || tokens[k + 1].tok.tag != TokTag::Ident || !word(k + 2, "{")) return false;
    int64_t open = k + 2;
    auto close = matching(open);
    if (!close || !eol(open)) return false;
    auto only_main = [&]() {
        int64_t h = open + 1;
        while (layout(h)) ++h;
        int64_t head = h;
        while (word(h, "public") || word(h, "static") || word(h, "private")) ++h;
        std::string param;
        int64_t p = java_main_header(h, param);
        if (p < 0) return false;
        if (!word(p + 1, "{") || !eol(p + 1)) return false;
        auto body_end = matching(p + 1);
        if (!body_end) return false;
        // Nothing but layout between main's `}` and the class's; each brace alone on its line.
        for (int64_t j = *body_end + 1; j < *close; ++j)
            if (!layout(j)) return false;
        auto alone = [&](int64_t j) {
            return (j == 0 || tokens[j - 1].pos.line < tokens[j].pos.line || layout(j - 1)) && eol(j);
        };
        if (!alone(*body_end) || !alone(*close)) return false;
        for (int64_t j = p + 2; j < *body_end; ++j)
            if (!param.empty() && tokens[j].tok.tag == TokTag::Ident && tokens[j].tok.text == param) return false;
        int64_t cls = tokens[i].pos.line, hl = tokens[head].pos.line, bl = tokens[*body_end].pos.line;
        int64_t width = tokens[head].pos.col - 1;
        Edits edits{fix::line_delete(ast::Pos{cls, 1}), fix::span(ast::Pos{hl, 1}, *tok_end(p + 1), "fn main()")};
        int64_t last = 0;
        for (int64_t j = p + 2; j < *body_end; ++j) {
            const Token& t = tokens[j];
            if (layout(j) || t.pos.line <= last || t.pos.line <= hl) continue;
            last = t.pos.line;
            if (t.pos.col - 1 >= width && width > 0) edits.push_back(fix::delete_(ast::Pos{t.pos.line, 1}, ast::Pos{t.pos.line, 1 + width}));
        }
        edits.push_back(fix::line_delete(ast::Pos{bl, 1}));
        edits.push_back(fix::line_delete(ast::Pos{tokens[*close].pos.line, 1}));
        error_fix(rules::code(Rule::gram_foreign_1), here(), "ZYL has no class around `main`",
                  "a program starts at its top-level `fn main()`; the program's arguments are `env.args()`",
                  "take `main` out of the class", edits);
        i = *close + 1;
        return true;
    };
    if (only_main()) return true;
    // Other static methods beside `main`: each a function of its own.
    auto statics = static_class_edits(k);
    if (!statics) return false;
    error_fix(rules::code(Rule::gram_foreign_1), here(), "ZYL has no classes: static methods are functions",
              "a class of static methods alone holds functions: each is declared at the top level, "
              "`fn gcd(a int, b int) int`; the program starts at `fn main()`, and its arguments are `env.args()`",
              "take the static methods out of the class: they are functions", std::move(*statics));
    i = *close + 1;
    return true;
}

void Parser::release_behind() {
    // Released in batches, at the first token of a declaration: the readers
    // of a declaration look back no further than the start of its first line
    // and one token before it.
    constexpr int64_t BATCH = 4096;
    constexpr int64_t LINE_LOOK = 64;
    int64_t lowest = int64_t(tokens.released());
    if (i - lowest < BATCH) return;
    TokTag t = tag();
    if (t == TokTag::Eof || t == TokTag::Newline || t == TokTag::Dedent) return;
    int32_t line = tokens[size_t(i)].pos.line;
    int64_t keep = i - 1;
    for (int64_t n = 0; keep > lowest && tokens[size_t(keep)].pos.line == line; keep--)
        if (++n > LINE_LOOK) return;
    if (declared_traits) {
        tokens.release(size_t(keep));
        return;
    }
    // The one reader of the whole list takes note of what goes.
    static const TokText trait("trait");
    tokens.release(size_t(keep), [&](size_t k, const Token& t) {
        if (t.tok.tag == TokTag::Kw && t.tok.text == trait) trait_at(k, released_traits);
    });
}

void Parser::const_keyword(const std::string& w) {
    if (js_require()) return skip_statement();
    ast::Pos wp = here();
    ast::Pos np = tok_pos(i + 1);
    std::string s = sym_at(2);
    std::string title = s == ":=" ? "remove `" + w + "`" : s == "=" ? "declare the constant with `:=`" : "";
    add_error(rules::code(Rule::mod_const_1), wp, "ZYL has no `" + w + "`; a constant is declared `NAME := value`",
              "remove the keyword and write `NAME := value`", title);
    if (s == ":=") attach(title, {fix::delete_(wp, np)});
    if (s == "=") {
        ast::Pos eq = tok_pos(i + 2);
        attach(title, {fix::delete_(wp, np), fix::span(eq, ast::Pos{eq.line, eq.col + 1}, ":=")});
    }
    // Kept as the constant it means: otherwise every use of it, in this
    // module or another, is reported as unknown over this report's cause.
    if (s != ":=" && s != "=") return skip_statement();
    i++;  // the keyword
    Token name = bump();
    i++;  // = or :=
    auto v = expression();
    if (v && eat_newline()) consts.push_back(ast::ConstDecl{name.tok.text, name.pos, std::nullopt, std::move(*v)});
    else skip_statement();
}

void Parser::use_decl() {
    ast::Pos p = bump().pos;
    auto u = use_path(p);
    if (!u) {
        skip_statement();
        return;
    }
    module_names.insert(u->alias ? u->alias->name : u->path.back().name);
    uses.push_back(std::move(*u));
}

std::optional<ast::Use> Parser::use_path(ast::Pos pos) {
    if (auto header = c_header()) return header_use(pos, *header);
    auto first = take_name("a module path after `use`", rules::code(Rule::mod_use_1));
    if (!first) return std::nullopt;
    ast::Use u{{*first}, std::nullopt, pos};
    bool whole_line = false;
    while (true) {
        if (at_sym(":") && sym_at_is(1, ":") && adjacent(i)) {
            ast::Pos c = here();
            // Rust's `use a::b::c;` all of one line: the path is mended in
            // one round, `;` and all, and a standard module needs no `use`.
            std::vector<std::string> names{first->name};
            int64_t k = i;
            while (sym_at_is(k - i, ":") && sym_at_is(k - i + 1, ":") && tag_of(k - i + 2) == TokTag::Ident) {
                names.push_back(peek_at(k - i + 2).text);
                k += 3;
            }
            if (sym_at_is(k - i, ";")) k++;
            bool plain = u.path.size() == 1 && names.size() > 1 && (tag_of(k - i) == TokTag::Newline || tag_of(k - i) == TokTag::Eof);
            const auto& mods = stdfn::module_names();
            if (whole_line) {
                // The first `::` mended the whole path.
            } else if (plain && first->name == "std" && names.size() == 2 &&
                       std::find(mods.begin(), mods.end(), names[1]) != mods.end()) {
                error_fix(rules::code(Rule::gram_foreign_1), c, "ZYL writes paths with `.`, not `::`",
                          "a standard module is there by name: call its functions as `" + names[1] + ".f(x)`, with no `use`",
                          "remove the `use`", {fix::line_delete(ast::Pos{pos.line, 1})});
                whole_line = true;
            } else if (plain && !(first->name == "std" && names[1] == "collections") && pos.col == 1) {
                std::string dotted = names[0];
                // The path and its `;` go; a comment after them stays. A
                // `;` is a line end of its own, before the line's.
                ast::Pos end = tok_end(k - 1).value_or(ast::Pos{pos.line + 1, 1});
                if (tag_of(k - i) == TokTag::Newline && tag_of(k - i + 1) == TokTag::Newline &&
                    tokens[size_t(k)].pos.line == pos.line && tokens[size_t(k + 1)].pos.line == pos.line)
                    end = ast::Pos{pos.line, tokens[size_t(k)].pos.col + 1};
                for (size_t n = 1; n < names.size(); n++) dotted += "." + names[n];
                error_fix(rules::code(Rule::gram_foreign_1), c, "ZYL writes paths with `.`, not `::`", "write `use " + dotted + "`",
                          "write `.`", {fix::span(pos, end, "use " + dotted)});
                whole_line = true;
            } else if (u.path.size() == 1 && first->name == "std" && text_is(peek_at(2), TokTag::Ident, "collections"))
                error_fix(rules::code(Rule::gram_foreign_1), c, "ZYL writes paths with `.`, not `::`",
                          "maps, sets and lists are built in, `Map[K, V]()`, `Set[T]()`, `List[T]()`: no `use` is needed",
                          "remove the `use`", {fix::line_delete(ast::Pos{pos.line, 1})});
            else
                error_fix(rules::code(Rule::gram_foreign_1), c, "ZYL writes paths with `.`, not `::`", "write `use std.fs`",
                          "write `.`", {fix::span(c, ast::Pos{c.line, c.col + 2}, ".")});
            i += 2;
        } else if (!eat_sym(".")) {
            break;
        }
        auto n = take_name("a module name after `.`", rules::code(Rule::mod_use_1));
        if (!n) return std::nullopt;
        u.path.push_back(*n);
    }
    if (eat_kw("as")) {
        auto a = take_name("a name after `as`", rules::code(Rule::mod_use_1));
        if (!a) return std::nullopt;
        u.alias = *a;
    }
    if (!eat_newline() && tag() != TokTag::Eof) {
        unexpected("end of line after the import", rules::code(Rule::mod_use_1));
        return std::nullopt;
    }
    return u;
}

void Parser::export_function() {
    bool is_pub = i > 0 && tokens[i - 1].tok.tag == TokTag::Kw && tokens[i - 1].tok.text == "pub";
    ast::Pos p = bump().pos;
    const char* help = "write `pub export c fn name(params) Result`";
    if (!is_pub)
        add_error(rules::code(Rule::ffi_export_1), p, "an exported function is public to C, so it needs `pub`", help);
    auto name = take_name("`c` after `export`", rules::code(Rule::ffi_export_1));
    if (!name) return;
    if (name->name != "c") {
        add_error(rules::code(Rule::ffi_export_1), name->pos, "`export " + name->name + "` is not supported", help);
        skip_statement();
        return;
    }
    std::optional<std::string> lib;
    if (tag() == TokTag::Str) lib = bump().tok.text;
    auto f = function(ast::Within{ast::Within::TopLevel{}});
    if (!f) return;
    f->attrs.push_back(ast::Attr{"export c", p, lib});
    add_fn(*this, std::move(*f));
}

// Rust's `<T, U>` (or `[T]`) from token k to its close on the line: the
// index of the close and the names between, when only plain names are.
std::optional<std::pair<int64_t, std::vector<int64_t>>> plain_group(const TokenList& tokens, int64_t k) {
    const std::string open = tok_text(tokens[size_t(k)].tok);
    const std::string close = open == "<" ? ">" : "]";
    std::vector<int64_t> names;
    bool name_next = true;
    for (int64_t j = k + 1; j < (int64_t)tokens.size() && tokens[size_t(j)].pos.line == tokens[size_t(k)].pos.line;
         ++j) {
        const Tok& t = tokens[size_t(j)].tok;
        if (name_next && t.tag == TokTag::Ident) {
            names.push_back(j);
            name_next = false;
        } else if (!name_next && t.tag == TokTag::Sym && tok_text(t) == ",") {
            name_next = true;
        } else if (!name_next && t.tag == TokTag::Sym && tok_text(t) == close) {
            return std::make_pair(j, names);
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Whether `for` stands on the line from token k on (`impl[T] Show for Box[T]`).
bool Parser::for_on_line(int64_t k) const {
    for (int64_t j = k; j < (int64_t)tokens.size() && tokens[size_t(j)].pos.line == tokens[size_t(k)].pos.line; ++j)
        if (tokens[size_t(j)].tok.tag == TokTag::Kw && tokens[size_t(j)].tok.text == "for") return true;
    return false;
}

void Parser::impl_decl() {
    ast::Pos p = bump().pos;
    // `impl<T> Show for Box<T>`: the type's parameters are named after it.
    auto touching = [&]() { return tok_end(i - 1) == std::optional<ast::Pos>(tok_pos(i)); };
    // Without `for` on the line the block holds a type's own methods: the
    // report below moves them out, the parameters with them.
    std::optional<std::string> lead_params;
    if ((at_sym("<") || at_sym("[")) && touching() && !for_on_line(i)) {
        if (auto group = plain_group(tokens, i)) {
            lead_params = "";
            for (int64_t k : group->second) *lead_params += (lead_params->empty() ? "" : ", ") + tok_text(tokens[size_t(k)].tok);
            i = group->first + 1;
        }
    }
    if ((at_sym("<") || at_sym("[")) && touching()) {
        auto group = plain_group(tokens, i);
        add_error(rules::code(Rule::trait_impl_1), here(), "an `impl` declares no type parameters",
                  "the type's parameters come after its name, as in `impl Show for Box[T]`", "");
        if (!group) {
            skip_statement();
            return;
        }
        auto end = tok_end(group->first);
        if (end) attach("remove the parameters after `impl`", {fix::delete_(here(), *end)});
        i = group->first + 1;
    }
    auto trait = dotted_name("a trait name after `impl`", rules::code(Rule::trait_impl_1));
    if (!trait) {
        skip_statement();
        return;
    }
    if (eat_kw("for")) {
        auto ty = dotted_name("the implementing type after `for`", rules::code(Rule::trait_impl_1));
        if (!ty) {
            skip_statement();
            return;
        }
        std::optional<std::vector<ast::GenericParam>> params;
        auto angled = at_sym("<") && touching() ? plain_group(tokens, i) : std::nullopt;
        if (angled) {
            // Rust's `Box<T>`: the same names in brackets.
            std::string text = "[";
            params.emplace();
            for (int64_t k : angled->second) {
                const std::string name = tok_text(tokens[size_t(k)].tok);
                text += (params->empty() ? "" : ", ") + name;
                params->push_back(ast::GenericParam(name, tok_pos(k)));
            }
            text += "]";
            add_error(rules::code(Rule::gram_generic_1), here(), "type parameters are written in brackets",
                      "write `" + ty->name + text + "`", "");
            if (auto end = tok_end(angled->first)) attach(fix::PARAMS_IN_BRACKETS, {fix::span(here(), *end, text)});
            i = angled->first + 1;
        } else if (at_sym("[")) {
            params = generic_params();
            if (!params) {
                skip_statement();
                return;
            }
        }
        int64_t index = (int64_t)impls.size();
        impls.push_back(ast::ImplDecl{trait->name, trait->pos, ast::Owner{ty->name, ty->pos, std::move(params)}, p,
                                      {}, {}});
        if (!eat_newline()) {
            unexpected("end of line after the `impl`", rules::code(Rule::trait_impl_1));
            skip_statement();
            return;
        }
        if (tag() != TokTag::Indent) return;
        if (trait->name == "Hash" && uses_next()) {
            auto u = hash_uses();
            impls[index].uses = std::move(u);
            return;
        }
        auto methods = fn_block(ast::Within{ast::Within::InImpl{index}}, "the `impl`");
        impls[index].methods = std::move(methods);
        return;
    }
    if (at_sym("{") && line_ends_at(i)) {
        // Rust's inherent `impl T {`: once the braces go, the block below
        // is the form whose methods the next round moves out.
        add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL doesn't use braces around blocks",
                  "a block is the lines indented 4 spaces below its header, with no closing line; methods of a "
                  "struct are plain functions: `fn " +
                      trait->name + ".name(self) T`",
                  "");
        Edits edits = brace_edits(i);
        if (!edits.empty()) attach("remove the braces", edits);
        skip_statement();
        return;
    }
    // `impl Stack[T]` (Rust's `impl<T> Stack<T>`): a generic type's own
    // methods, `fn Stack[T].push(..)`.
    std::string owner = trait->name;
    if ((at_sym("[") || (at_sym("<") && touching())) && !generic_trait_declared(trait->name)) {
        auto group = plain_group(tokens, i);
        if (group && tag_of(group->first - i + 1) == TokTag::Newline) {
            std::string names;
            for (int64_t k : group->second) names += (names.empty() ? "" : ", ") + tok_text(tokens[size_t(k)].tok);
            owner += "[" + names + "]";
            i = group->first + 1;
        }
    } else if (lead_params && !lead_params->empty() && at_newline()) {
        owner += "[" + *lead_params + "]";
    }
    if (at_newline()) {
        add_error(rules::code(Rule::trait_impl_1), tok_pos(i - 1),
                  "`impl " + owner + "` needs `for Type`: `impl` implements a trait",
                  "methods of a struct are plain functions: `fn " + owner + ".name(self) T`");
        if (tag_of(1) == TokTag::Indent && !trait_declared(trait->name)) {
            if (auto edits = methods_out(i + 2, owner)) {
                edits->push_back(fix::line_delete(ast::Pos{p.line, 1}));
                attach("move the methods out of the `impl` block and name the type in each", std::move(*edits));
            }
        }
        skip_statement();
    } else if (at_sym("[") && generic_trait_declared(trait->name)) {
        skip_statement();
    } else {
        unexpected("`for` after the trait name", rules::code(Rule::trait_impl_1));
        skip_statement();
    }
}

void Parser::distinct_decl() {
    i++;  // type
    auto name = take_name("a type name after `type`", rules::code(Rule::type_distinct_1));
    if (!name) {
        skip_statement();
        return;
    }
    if (at_sym("[")) {
        add_error(rules::code(Rule::type_distinct_1), here(), "a distinct type has no type parameters",
                  "wrap one built-in scalar, e.g. `type " + name->name + " = int`; for a generic wrapper declare a `struct`");
        skip_statement();
        return;
    }
    if (!at_sym("=")) {
        distinct_without_eq(name->name);
        skip_statement();
        return;
    }
    i++;
    auto base = type_ref("the base type after `=`", rules::code(Rule::type_distinct_1));
    if (!base) {
        skip_statement();
        return;
    }
    if (!is_scalar_base(*base)) {
        add_error(rules::code(Rule::type_distinct_1), base->pos,
                  "a distinct type wraps a built-in scalar: `int`, a sized number, `float`, `str`, `bool`, `char` or `bytes`",
                  "a `type` declaration is no alias: write the type itself where `" + name->name +
                      "` stands, or to wrap it, declare a `struct` with one field");
        skip_statement();
        return;
    }
    if (tag() != TokTag::Newline && tag() != TokTag::Eof) {
        unexpected("the end of the line after the base type", rules::code(Rule::type_distinct_1));
        skip_statement();
        return;
    }
    eat_newline();
    ast::StructDecl s;
    s.name = name->name;
    s.pos = name->pos;
    s.is_distinct = true;
    s.fields.push_back(ast::Field{"value", name->pos, std::nullopt, std::move(*base), false, std::nullopt});
    structs.push_back(std::move(s));
}

}  // namespace zyl::syntax
