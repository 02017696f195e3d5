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

// Stands for the first code line of a text without code, so that a comment on any lower line
// counts as coming before the code.
constexpr int64_t NO_CODE = 1073741824;

Formatted unsafe(const std::string& why) {
    Formatted f;
    f.outcome = Outcome::Unsafe;
    f.why = why;
    return f;
}

std::string opt_num(const std::optional<int64_t>& n) { return n ? std::to_string(*n) : "-"; }

// A missing and an empty character both give "-"; any other gives its code as digits, so a fill of
// "-" itself can't be mistaken for a missing one.
std::string opt_char(const std::optional<std::string>& s) {
    if (!s || s->empty()) return "-";
    size_t i = 0;
    return std::to_string(static_cast<int64_t>(text::decode(*s, i)));
}

// Trailing commas are left out of the keys because the layout may add or drop them: `f(a,)` and
// `f(a)` compare equal. A comma with no token after it isn't one of these, so a lone comma still
// has a key.
bool is_comma_before_close(const std::vector<syntax::Token>& toks, size_t i) {
    const syntax::Tok& t = toks[i].tok;
    if (t.tag != syntax::TokTag::Sym || t.text != ",") return false;
    if (i + 1 >= toks.size()) return false;
    const syntax::Tok& n = toks[i + 1].tok;
    return n.tag == syntax::TokTag::Sym && (n.text == ")" || n.text == "]" || n.text == "}");
}

// A significant key held small: its kind with the token's interned text or
// value, and for floats and interpolated strings the text of the key. Two
// keys are equal exactly when their texts (`key_text`) are.
struct Key {
    syntax::TokTag tag = syntax::TokTag::Eof;
    syntax::TokText text;  // Ident, Kw, Sym, Str, Bytes
    int64_t value = 0;     // Char, Int; Float and Interp: the index of the key's text
};

// The value of a Float or Interp key is an index into this object's own `side`, so the two lists
// have to stay together; read with another object's `side`, the key would name the wrong text.
struct Keys {
    std::vector<Key> list;
    std::vector<std::string> side;
};

bool has_text(syntax::TokTag t) {
    using syntax::TokTag;
    return t == TokTag::Ident || t == TokTag::Kw || t == TokTag::Sym || t == TokTag::Str || t == TokTag::Bytes;
}

// The prefix keeps the kinds apart: an Int of 65 gives "int:65" and a Char of the same value
// "char:65".
std::string key_text(const Key& k, const std::vector<std::string>& side) {
    using syntax::TokTag;
    switch (k.tag) {
        case TokTag::Ident: return "id:" + k.text;
        case TokTag::Kw: return "kw:" + k.text;
        case TokTag::Sym: return "sym:" + k.text;
        case TokTag::Str: return "str:" + syntax::quote(k.text);
        case TokTag::Bytes: return "bytes:" + k.text;
        case TokTag::Char: return "char:" + std::to_string(k.value);
        case TokTag::Int: return "int:" + std::to_string(k.value);
        case TokTag::IntMin: return "intmin";
        case TokTag::Float:
        case TokTag::Interp: return side[size_t(k.value)];
        case TokTag::Newline: return "nl";
        case TokTag::Indent: return "indent";
        case TokTag::Dedent: return "dedent";
        case TokTag::Eof: return "eof";
    }
    return "eof";
}

Keys raw_keys(const std::vector<syntax::Token>& toks) {
    using syntax::TokTag;
    Keys out;
    out.list.reserve(toks.size());
    for (size_t i = 0; i < toks.size(); ++i) {
        if (is_comma_before_close(toks, i)) continue;
        const syntax::Tok& t = toks[i].tok;
        Key k;
        k.tag = t.tag;
        if (has_text(t.tag)) {
            k.text = t.text;
        } else if (t.tag == TokTag::Char) {
            k.value = static_cast<int64_t>(t.ch());
        } else if (t.tag == TokTag::Int) {
            k.value = t.i();
        } else if (t.tag == TokTag::Float || t.tag == TokTag::Interp) {
            // The size before the push is the index of the text about to be added.
            k.value = static_cast<int64_t>(out.side.size());
            out.side.push_back(tok_key(t));
        }
        out.list.push_back(k);
    }
    return out;
}

// The tags are compared first, so text and value are read just for the kinds that set them. Float
// and Interp compare their texts and not their indices, which have a meaning within one list
// alone.
bool same_key(const Key& a, const Keys& as, const Key& b, const Keys& bs) {
    using syntax::TokTag;
    if (a.tag != b.tag) return false;
    if (has_text(a.tag)) return a.text == b.text;
    if (a.tag == TokTag::Char || a.tag == TokTag::Int) return a.value == b.value;
    if (a.tag == TokTag::Float || a.tag == TokTag::Interp) return as.side[size_t(a.value)] == bs.side[size_t(b.value)];
    return true;
}

// What the attribute walk asks of a key, for key texts and small keys alike.
// `fn` is a word that may start the decorated line below an attribute line:
// the parser joins the two there, and the layout writes them as one line.
struct TextOps {
    bool sym(const std::string& k, const char* s) const { return k.size() > 4 && k.compare(0, 4, "sym:") == 0 && k.compare(4, std::string::npos, s) == 0; }
    bool nl(const std::string& k) const { return k == "nl"; }
    bool line_start(const std::string& k) const { return k == "nl" || k == "indent" || k == "dedent"; }
    bool fn(const std::string& k) const {
        return k == "kw:fn" || k == "kw:unsafe" || k == "kw:extern" || k == "kw:pub";
    }
    std::string name(const std::string& k) const { return k; }
};

struct KeyOps {
    // This is a reference, so the texts must outlive the walk. `significant_keys` moves out `list`
    // alone and leaves `side` in place.
    const std::vector<std::string>& side;
    bool sym(const Key& k, const char* s) const { return k.tag == syntax::TokTag::Sym && k.text == s; }
    bool nl(const Key& k) const { return k.tag == syntax::TokTag::Newline; }
    bool line_start(const Key& k) const {
        return k.tag == syntax::TokTag::Newline || k.tag == syntax::TokTag::Indent || k.tag == syntax::TokTag::Dedent;
    }
    bool fn(const Key& k) const {
        return k.tag == syntax::TokTag::Kw && (k.text == "fn" || k.text == "unsafe" || k.text == "extern" || k.text == "pub");
    }
    // Gives the same text that `TextOps` works on, so both forms of the keys sort attributes
    // alike.
    std::string name(const Key& k) const { return key_text(k, side); }
};

template <class K, class Ops>
std::vector<K> canonical(std::vector<K> keys, const Ops& ops) {
    // Puts each run of attributes that begins at a line start into order by name. An "@" further
    // along a line is copied like any other key.
    std::vector<K> out;
    out.reserve(keys.size());
    bool at_start = true;
    size_t n = keys.size();
    size_t i = 0;
    while (i < n) {
        if (at_start && ops.sym(keys[i], "@")) {
            struct Group {
                size_t from, to;
                std::string name;
            };
            std::vector<Group> run;
            while (i < n && ops.sym(keys[i], "@")) {
                // A group is "@" and its name, two keys, or one when the list ends at the "@".
                size_t end = std::min(i + 2, n);
                if (i + 2 < n && ops.sym(keys[i + 2], "(")) {
                    int64_t count = 0;
                    size_t j = i + 2;
                    // With arguments the group runs through the matching ")", nested pairs
                    // included: `@a(f(1))` counts 1, 2, 1, 0. Without a match it takes the rest of
                    // the list.
                    while (j < n) {
                        if (ops.sym(keys[j], "(")) ++count;
                        if (ops.sym(keys[j], ")")) --count;
                        ++j;
                        if (count == 0) break;
                    }
                    end = j;
                }
                run.push_back(Group{i, end, end - i > 1 ? ops.name(keys[i + 1]) : std::string()});
                // `@a` on its own line above `fn f` gives the same keys as `@a fn f`: the line end
                // between them is skipped and not put in `out`. Before a key of another kind it
                // stays.
                if (end + 1 < n && ops.nl(keys[end]) && (ops.sym(keys[end + 1], "@") || ops.fn(keys[end + 1])))
                    i = end + 1;
                else
                    i = end;
            }
            // Stable: each group goes after every earlier one whose name is
            // not greater.
            std::vector<Group> sorted;
            for (auto& g : run) {
                // `@b @a(1) @b(2)` becomes `@a(1) @b @b(2)`; a comparison with ">=" would swap the
                // two b groups.
                size_t at = sorted.size();
                while (at > 0 && sorted[at - 1].name > g.name) --at;
                sorted.insert(sorted.begin() + std::ptrdiff_t(at), std::move(g));
            }
            // The groups don't overlap, so each key is moved out once; the names were taken as
            // copies before.
            for (const auto& g : sorted)
                for (size_t k = g.from; k < g.to; ++k) out.push_back(std::move(keys[k]));
            at_start = false;
            continue;
        }
        // This has to be asked before the next line moves the key out.
        at_start = ops.line_start(keys[i]);
        out.push_back(std::move(keys[i]));
        ++i;
    }
    return out;
}

Keys significant_keys(const std::vector<syntax::Token>& toks) {
    Keys k = raw_keys(toks);
    k.list = canonical(std::move(k.list), KeyOps{k.side});
    return k;
}

// Whether an "@" starts a line: only there do the canonical keys differ
// from the raw ones.
bool has_line_attribute(const std::vector<syntax::Token>& toks) {
    bool at_start = true;
    for (const auto& t : toks) {
        if (at_start && t.tok.tag == syntax::TokTag::Sym && t.tok.text == "@") return true;
        at_start = t.tok.tag == syntax::TokTag::Newline || t.tok.tag == syntax::TokTag::Indent ||
                   t.tok.tag == syntax::TokTag::Dedent;
    }
    return false;
}

bool same_token_key(const syntax::Tok& a, const syntax::Tok& b) {
    using syntax::TokTag;
    // The answer has to agree with `same_key` on the keys of the two tokens, as `same_significant`
    // uses one or the other depending on the attributes.
    if (a.tag != b.tag) return false;
    if (has_text(a.tag)) return a.text == b.text;
    if (a.tag == TokTag::Char) return a.ch() == b.ch();
    if (a.tag == TokTag::Int) return a.i() == b.i();
    if (a.tag == TokTag::Float || a.tag == TokTag::Interp) return tok_key(a) == tok_key(b);
    return true;
}

bool same_significant(const std::vector<syntax::Token>& a, const std::vector<syntax::Token>& b) {
    // Without line attributes nothing is reordered, so the tokens are compared in place and no key
    // lists are built. One such attribute on either side takes the longer way below.
    if (!has_line_attribute(a) && !has_line_attribute(b)) {
        // The raw keys, compared as they come.
        size_t i = 0, j = 0;
        while (true) {
            while (i < a.size() && is_comma_before_close(a, i)) ++i;
            while (j < b.size() && is_comma_before_close(b, j)) ++j;
            // Both sides have passed their trailing commas here, so equal lists end in the same
            // round.
            if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
            if (!same_token_key(a[i].tok, b[j].tok)) return false;
            ++i, ++j;
        }
    }
    Keys x = significant_keys(a), y = significant_keys(b);
    if (x.list.size() != y.list.size()) return false;
    for (size_t k = 0; k < x.list.size(); ++k)
        if (!same_key(x.list[k], x, y.list[k], y)) return false;
    return true;
}

}  // namespace

std::string spec_key(const ast::FormatSpec& s) {
    // The slashes keep each field in its place: a width of 8 alone gives "-/-/8/-/false/" followed
    // by the flags.
    return opt_char(s.fill) + "/" + opt_char(s.align) + "/" + opt_num(s.width) + "/" + opt_num(s.precision) + "/" +
           (s.hex ? "true" : "false") + "/" + s.flags;
}

std::string part_key(const syntax::Part& p) {
    if (p.tag == syntax::Part::Lit) return "L" + syntax::quote(p.text);
    // This comes back through `tok_key` for strings nested in the expression, and ignores trailing
    // commas there too.
    std::string inner = text::join(significant(p.tokens), " ");
    if (p.tag == syntax::Part::Fmt && p.spec) return "{" + inner + ":" + spec_key(*p.spec) + "}";
    return "{" + inner + "}";
}

std::string tok_key(const syntax::Tok& t) {
    // Float and Interp have to be answered here: `raw_keys` calls this function for them, so
    // handing them on would recurse without end. The other kinds go through a list of one token,
    // which yields exactly one key, since nothing follows a comma there.
    if (t.tag == syntax::TokTag::Float) return "float:" + num::float_text(t.f());
    if (t.tag == syntax::TokTag::Interp) {
        std::vector<std::string> keys;
        for (const auto& p : t.parts()) keys.push_back(part_key(p));
        return "interp(" + text::join(keys, ",") + ")";
    }
    std::vector<syntax::Token> one{syntax::Token{t, {}}};
    Keys k = raw_keys(one);
    return key_text(k.list.front(), k.side);
}

std::vector<std::string> significant_raw(const std::vector<syntax::Token>& toks) {
    Keys k = raw_keys(toks);
    std::vector<std::string> out;
    out.reserve(k.list.size());
    for (const auto& key : k.list) out.push_back(key_text(key, k.side));
    return out;
}

std::vector<std::string> significant(const std::vector<syntax::Token>& toks) {
    return attributes_canonical(significant_raw(toks));
}

std::string group_name(const std::vector<std::string>& group) { return group.size() > 1 ? group[1] : ""; }

std::vector<std::string> attributes_canonical(const std::vector<std::string>& keys) {
    return canonical(keys, TextOps{});
}

Formatted format(const std::string& source) {
    syntax::Lexed lexed = syntax::lex(source);
    std::vector<syntax::Diag> diags = lexed.diags;
    std::optional<syntax::Parsed> parsed;
    // The parser runs just on a text that lexed without diagnostics. The tokens aren't moved into
    // it, since the layout and the proofs read them later.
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
    // The comment has to stand on a line above the first code; on the code's own line it has no
    // effect. The text then comes back as it was, but a file with errors has already been refused
    // above.
    for (const auto& c : lexed.comments)
        if (c.pos.line < code_start && text::starts_with(c.text, "# zyl fmt: off")) {
            Formatted f;
            f.text = source;
            return f;
        }
    std::string input = source;
    {
        Formatted self = explicit_self_parsed(source, std::move(parsed->prog));
        // The program was moved out above; dropping the rest frees its memory before the layout
        // starts.
        parsed.reset();
        if (self.outcome != Outcome::Ok) return self;
        if (self.text != source) {
            input = std::move(self.text);
            // The inserted text shifts columns, so the old tokens no longer fit it. From here on
            // `lexed` describes `input`, and the proofs compare the output with that and not with
            // `source`.
            lexed = syntax::lex(input);
        }
    }
    std::string out;
    {
        // The state goes before the proofs, which need as much again.
        Formatter state = new_formatter(input, lexed.tokens, lexed.comments);
        out = run(state);
    }
    // The layout writes bare line feeds; a file of CR LF lines stays one.
    if (text::crlf_lines(source)) out = text::with_crlf(out);
    // A file already in layout was parsed above.
    if (out == source) {
        Formatted f;
        f.text = std::move(out);
        return f;
    }
    return prove(lexed, std::move(out));
}

Formatted prove(const syntax::Lexed& input, std::string out) {
    syntax::Lexed again = syntax::lex(out);
    if (!again.diags.empty()) return unsafe("the output doesn't lex: " + again.diags.front().rule);
    // Same tokens can still parse apart (a comma after `return x`).
    if (auto parsed = syntax::parse_tokens(again.tokens); !parsed.diags.empty())
        return unsafe("the output doesn't parse: " + parsed.diags.front().rule);
    if (!same_significant(input.tokens, again.tokens))
        return unsafe("the output's tokens differ from the input's");
    // The sizes come first, so k is a valid index on both sides. Comments are compared by text and
    // in order, without positions: one that moved to another line passes, two different ones that
    // changed places don't.
    bool same_notes = input.comments.size() == again.comments.size();
    for (size_t k = 0; same_notes && k < input.comments.size(); ++k)
        same_notes = input.comments[k].text == again.comments[k].text;
    if (!same_notes) return unsafe("the output's comments differ from the input's");
    Formatted f;
    f.text = std::move(out);
    return f;
}

}  // namespace zyl::fmt
