/*
 * Tests compare these strings with expected text, so their format is a contract: changing a prefix
 * or separator here breaks the tables that spell it out. `kinds` renders a token list and calls
 * itself for the code inside interpolations, `diag_text` and `diags` do the same job for reports,
 * and `line_kinds` lexes a source and trims the result before rendering it.
 */
#pragma once
// Compact renderings of lexer results, so that tables of cases stay short.
#include <string>
#include <vector>

#include "host/num.hpp"
#include "host/text.hpp"
#include "syntax/lex/dump.hpp"
#include "syntax/lex/token.hpp"

namespace lexer_test {

using namespace zyl;

// Token kinds and payloads without positions: "id:x sym:= int:1 nl eof".
inline std::string kinds(const std::vector<syntax::Token>& toks) {
    std::vector<std::string> out;
    for (auto& t : toks) {
        const auto& k = t.tok;
        switch (k.tag) {
            case syntax::TokTag::Ident: out.push_back("id:" + k.text); break;
            case syntax::TokTag::Kw: out.push_back("kw:" + k.text); break;
            case syntax::TokTag::Sym: out.push_back("sym:" + k.text); break;
            case syntax::TokTag::Str: out.push_back("str:" + syntax::quote(k.text)); break;
            case syntax::TokTag::Bytes: out.push_back("bytes:" + k.text); break;
            case syntax::TokTag::Char: out.push_back("char:" + syntax::quote(text::from_code(k.ch()))); break;
            case syntax::TokTag::Int: out.push_back("int:" + std::to_string(k.i())); break;
            case syntax::TokTag::IntMin: out.push_back("intmin"); break;
            case syntax::TokTag::Float: out.push_back("float:" + num::float_text(k.f())); break;
            case syntax::TokTag::Newline: out.push_back("nl"); break;
            case syntax::TokTag::Indent: out.push_back("indent"); break;
            case syntax::TokTag::Dedent: out.push_back("dedent"); break;
            case syntax::TokTag::Eof: out.push_back("eof"); break;
            // Parts are joined with ` | `. Literal text is quoted, and a hole's own token list
            // goes through `kinds` again, so nested strings render to any depth: `"{n}!"` gives
            // `interp[code id:n eof | lit:"!"]`.
            case syntax::TokTag::Interp: {
                std::string s = "interp[";
                bool first = true;
                for (auto& p : k.parts()) {
                    if (!first) s += " | ";
                    first = false;
                    if (p.tag == syntax::Part::Lit)
                        s += "lit:" + syntax::quote(p.text);
                    else
                        s += std::string(p.tag == syntax::Part::Fmt ? "fmt " : "code ") + kinds(p.tokens);
                }
                out.push_back(s + "]");
                break;
            }
        }
    }
    return text::join(out, " ");
}

// One diagnostic: "rule L:C message" and its edits "[L:C-L:C kind "text"]".
inline std::string diag_text(const syntax::Diag& d) {
    // Help and title texts are left out, so a change to them doesn't show in a comparison.
    std::string s = d.rule + " " + pos_text(d.pos) + " " + d.message;
    for (auto& e : d.edits)
        s += " [" + pos_text(e.pos) + "-" + pos_text(e.end) + " " + e.kind + " " + syntax::quote(e.text) + "]";
    return s;
}

// Reports keep the order of the list, so a test also fixes the order in which they are made.
inline std::string diags(const std::vector<syntax::Diag>& ds) {
    std::vector<std::string> out;
    for (auto& d : ds) out.push_back(diag_text(d));
    return text::join(out, "\n");
}

// Tokens of one line of code, without its final newline and Eof.
inline std::string line_kinds(const std::string& src) {
    auto lx = syntax::lex(src);
    auto& t = lx.tokens;
    // The emptiness test must come first, because `back()` on an empty vector is undefined. Every
    // trailing Newline and Eof goes, not just one of each.
    while (!t.empty() && (t.back().tok.tag == syntax::TokTag::Eof || t.back().tok.tag == syntax::TokTag::Newline))
        t.pop_back();
    return kinds(t);
}

}  // namespace lexer_test
