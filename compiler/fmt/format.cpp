// The formatter's entry and its proofs: the output must lex, carry the same
// significant tokens and the same comments as the input, or it is refused.
#include <algorithm>

#include "fmt/fmt.hpp"
#include "host/num.hpp"
#include "host/text.hpp"
#include "syntax/lex/dump.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::fmt {

namespace {

constexpr int64_t NO_CODE = 1073741824;

Formatted unsafe(const std::string& why) {
    Formatted f;
    f.outcome = Outcome::Unsafe;
    f.why = why;
    return f;
}

std::string opt_num(const std::optional<int64_t>& n) { return n ? std::to_string(*n) : "-"; }

std::string opt_char(const std::optional<std::string>& s) {
    if (!s || s->empty()) return "-";
    size_t i = 0;
    return std::to_string(static_cast<int64_t>(text::decode(*s, i)));
}

bool is_comma_before_close(const std::vector<syntax::Token>& toks, size_t i) {
    const syntax::Tok& t = toks[i].tok;
    if (t.tag != syntax::TokTag::Sym || t.text != ",") return false;
    if (i + 1 >= toks.size()) return false;
    const syntax::Tok& n = toks[i + 1].tok;
    return n.tag == syntax::TokTag::Sym && (n.text == ")" || n.text == "]" || n.text == "}");
}

}  // namespace

std::string spec_key(const ast::FormatSpec& s) {
    return opt_char(s.fill) + "/" + opt_char(s.align) + "/" + opt_num(s.width) + "/" + opt_num(s.precision) + "/" +
           (s.hex ? "true" : "false") + "/" + s.flags;
}

std::string part_key(const syntax::Part& p) {
    if (p.tag == syntax::Part::Lit) return "L" + syntax::quote(p.text);
    std::string inner = text::join(significant(p.tokens), " ");
    if (p.tag == syntax::Part::Fmt && p.spec) return "{" + inner + ":" + spec_key(*p.spec) + "}";
    return "{" + inner + "}";
}

std::string tok_key(const syntax::Tok& t) {
    using syntax::TokTag;
    switch (t.tag) {
        case TokTag::Ident: return "id:" + t.text;
        case TokTag::Kw: return "kw:" + t.text;
        case TokTag::Sym: return "sym:" + t.text;
        case TokTag::Str: return "str:" + syntax::quote(t.text);
        case TokTag::Bytes: return "bytes:" + t.text;
        case TokTag::Interp: {
            std::vector<std::string> keys;
            for (const auto& p : t.parts()) keys.push_back(part_key(p));
            return "interp(" + text::join(keys, ",") + ")";
        }
        case TokTag::Char: return "char:" + std::to_string(static_cast<int64_t>(t.ch()));
        case TokTag::Int: return "int:" + std::to_string(t.i());
        case TokTag::IntMin: return "intmin";
        case TokTag::Float: return "float:" + num::float_text(t.f());
        case TokTag::Newline: return "nl";
        case TokTag::Indent: return "indent";
        case TokTag::Dedent: return "dedent";
        case TokTag::Eof: return "eof";
    }
    return "eof";
}

std::vector<std::string> significant_raw(const std::vector<syntax::Token>& toks) {
    std::vector<std::string> keys;
    keys.reserve(toks.size());
    for (size_t i = 0; i < toks.size(); ++i)
        if (!is_comma_before_close(toks, i)) keys.push_back(tok_key(toks[i].tok));
    return keys;
}

std::vector<std::string> significant(const std::vector<syntax::Token>& toks) {
    return attributes_canonical(significant_raw(toks));
}

std::string group_name(const std::vector<std::string>& group) { return group.size() > 1 ? group[1] : ""; }

std::vector<std::string> attributes_canonical(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    out.reserve(keys.size());
    bool at_start = true;
    size_t n = keys.size();
    size_t i = 0;
    while (i < n) {
        if (at_start && keys[i] == "sym:@") {
            std::vector<std::vector<std::string>> run;
            while (i < n && keys[i] == "sym:@") {
                size_t end = std::min(i + 2, n);
                if (i + 2 < n && keys[i + 2] == "sym:(") {
                    int64_t count = 0;
                    size_t j = i + 2;
                    while (j < n) {
                        if (keys[j] == "sym:(") ++count;
                        if (keys[j] == "sym:)") --count;
                        ++j;
                        if (count == 0) break;
                    }
                    end = j;
                }
                run.emplace_back(keys.begin() + std::ptrdiff_t(i), keys.begin() + std::ptrdiff_t(end));
                if (end + 1 < n && keys[end] == "nl" && (keys[end + 1] == "sym:@" || keys[end + 1] == "kw:fn"))
                    i = end + 1;
                else
                    i = end;
            }
            // Stable: each group goes after every earlier one whose name is
            // not greater.
            std::vector<std::vector<std::string>> sorted;
            for (auto& g : run) {
                size_t at = sorted.size();
                while (at > 0 && group_name(sorted[at - 1]) > group_name(g)) --at;
                sorted.insert(sorted.begin() + std::ptrdiff_t(at), std::move(g));
            }
            for (auto& g : sorted) out.insert(out.end(), g.begin(), g.end());
            at_start = false;
            continue;
        }
        out.push_back(keys[i]);
        at_start = keys[i] == "nl" || keys[i] == "indent" || keys[i] == "dedent";
        ++i;
    }
    return out;
}

Formatted format(const std::string& source) {
    syntax::Lexed lexed = syntax::lex(source);
    std::vector<syntax::Diag> diags = lexed.diags;
    std::optional<syntax::Parsed> parsed;
    if (diags.empty()) {
        parsed.emplace(syntax::parse_tokens(lexed.tokens));
        diags = parsed->diags;
    }
    if (!diags.empty()) {
        Formatted f;
        f.outcome = Outcome::HasErrors;
        f.diags = std::move(diags);
        return f;
    }
    int64_t code_start = NO_CODE;
    for (const auto& t : lexed.tokens)
        if (!syntax::is_layout(t.tok.tag) && !syntax::is_newline(t.tok.tag) && t.tok.tag != syntax::TokTag::Eof) {
            code_start = t.pos.line;
            break;
        }
    for (const auto& c : lexed.comments)
        if (c.pos.line < code_start && text::starts_with(c.text, "# zyl fmt: off")) {
            Formatted f;
            f.text = source;
            return f;
        }
    std::string input = source;
    {
        Formatted self = explicit_self_parsed(source, std::move(parsed->prog));
        parsed.reset();
        if (self.outcome != Outcome::Ok) return self;
        if (self.text != source) {
            input = std::move(self.text);
            lexed = syntax::lex(input);
        }
    }
    return prove(lexed, run(new_formatter(input, lexed.tokens, lexed.comments)));
}

Formatted prove(const syntax::Lexed& input, std::string out) {
    syntax::Lexed again = syntax::lex(out);
    if (!again.diags.empty()) return unsafe("the output doesn't lex: " + again.diags.front().rule);
    if (significant(input.tokens) != significant(again.tokens))
        return unsafe("the output's tokens differ from the input's");
    bool same_notes = input.comments.size() == again.comments.size();
    for (size_t k = 0; same_notes && k < input.comments.size(); ++k)
        same_notes = input.comments[k].text == again.comments[k].text;
    if (!same_notes) return unsafe("the output's comments differ from the input's");
    Formatted f;
    f.text = std::move(out);
    return f;
}

}  // namespace zyl::fmt
