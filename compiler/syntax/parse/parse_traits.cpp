// Traits, the method blocks of traits and impls, and `impl Hash` uses lines.
#include "syntax/parse/each_fn.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

// Reads one trait from the `trait` keyword through its method block. An entry reaches `traits`
// only once the name and supertraits have parsed; the failures before that skip the statement and
// add nothing. A stray token after the header is reported later, so that trait stays listed, with
// no methods.
void Parser::trait_decl() {
    i++;  // trait
    auto name = take_name("a trait name after `trait`", rules::code(Rule::trait_decl_1));
    if (!name) {
        skip_statement();
        return;
    }
    // A trait with type parameters is rejected here and never reaches `traits`. `trait_at` still
    // records its name from the raw tokens, so `generic_trait_declared` can answer for it.
    if (at_sym("[")) {
        add_error(
            rules::code(Rule::trait_decl_3), here(), rules::message(Rule::trait_decl_3),
            "use a generic function `fn f[T](x T)`, or one trait per type; associated types are an open question");
        skip_statement();
        return;
    }
    std::vector<ast::Ident> supers;
    // The habit of other languages, `trait Greeter: Named`: said with the
    // form that reads, then read as if written so.
    if (at_sym(":") && tag_of(1) == TokTag::Ident) {
        // The whole of a dotted supertrait, `trait Fancy: ga.Base`.
        std::string first = peek_at(1).text.str();
        // Looks ahead without moving the cursor, because `dotted_name` must still read the same
        // tokens below. With `i` on `:` in `: ga.Base`, `first` starts as `ga`, k = 2 finds the
        // `.` and adds `.Base`, and k = 4 ends the loop.
        for (int64_t k = 2; tag_of(k) == TokTag::Sym && peek_at(k).text == "." && tag_of(k + 1) == TokTag::Ident; k += 2)
            first += "." + peek_at(k + 1).text.str();
        error_fix(rules::code(Rule::trait_super_1), here(), "a supertrait follows the trait's name without `:`",
                  "write `trait " + name->name + " " + first + "`; more supertraits follow with `+`: `trait " +
                      name->name + " " + first + " + Other`",
                  "remove the `:`", {drop_separator()});
        i++;
    }
    if (tag() == TokTag::Ident) {
        auto s = dotted_name("a supertrait", rules::code(Rule::trait_super_1));
        if (!s) {
            skip_statement();
            return;
        }
        supers.push_back(*s);
        while (eat_sym("+")) {
            auto more = dotted_name("a supertrait after `+`", rules::code(Rule::trait_super_1));
            if (!more) {
                skip_statement();
                return;
            }
            supers.push_back(*more);
        }
    }
    // The entry is pushed before its methods are parsed, since they are given this index as the
    // trait they belong to. The index also stays valid if `traits` reallocates, which a reference
    // wouldn't.
    int64_t index = (int64_t)traits.size();
    bool has_supers = !supers.empty();
    traits.push_back(ast::TraitDecl{name->name, name->pos, std::nullopt, {}, std::nullopt, std::move(supers)});
    std::string header = "`trait " + name->name + "`";
    if (!at_newline()) {
        unexpected("end of line after " + header, rules::code(Rule::trait_decl_1));
        skip_statement();
        return;
    }
    i++;
    // A prelude trait, or one with supertraits, may end at its header line. Any other trait goes
    // on to `fn_block`, which reports the absent block.
    if ((ast::in_prelude(name->pos) || has_supers) && tag() != TokTag::Indent) return;
    auto methods = fn_block(ast::Within{ast::Within::InTrait{index}}, header);
    traits[index].methods = std::move(methods);
}

// Shared by traits and impls. Expects the header's newline to be consumed already, and returns
// what `add_fn` gave for each method that parsed, in source order. Without an indented block the
// result is empty, and only a trait gets an error for it.
std::vector<int64_t> Parser::fn_block(const ast::Within& within, std::string_view after) {
    std::vector<int64_t> out;
    if (tag() != TokTag::Indent) {
        if (in_trait(within))
            add_error(rules::code(Rule::trait_decl_1), here(), std::string(after) + " needs an indented block of methods",
                      "indent each method by 4 spaces");
        return out;
    }
    i++;
    while (true) {
        while (eat_newline()) {
        }
        if (eat_dedent()) return out;
        if (tag() == TokTag::Eof) return out;
        // Remembered so that a pass which consumes nothing still steps over one token at the
        // bottom; otherwise a token no branch can move past would loop forever.
        int64_t before = i;
        if (at_kw("pub")) member_pub("trait and `impl` methods");
        if (tag() == TokTag::Ident && peek().text == "type" && tag_of(1) == TokTag::Ident) {
            add_error(rules::code(Rule::trait_decl_1), here(),
                      std::string(after) + " holds methods only; an associated type isn't part of ZYL 0.1",
                      "make the type a parameter of a generic function, `fn f[T](x T)`, or name the concrete type in "
                      "each method");
            skip_statement();
        } else if (at_kw("fn")) {
            if (auto f = function_inner(within)) {
                out.push_back(add_fn(*this, std::move(*f)));
            } else {
                skip_statement();
            }
        } else if (at_sym("@")) {
            // A method carries attributes as a function does: the catch-all
            // warning's help offers `@allow` for the method it is in.
            if (auto f = attributed_function(within)) out.push_back(add_fn(*this, std::move(*f)));
        } else {
            unexpected("a method (`fn ...`) in " + std::string(after), rules::code(Rule::trait_decl_1));
            skip_statement();
        }
        if (i == before) i++;
    }
}

// The first call scans the tokens through to the end, so a trait declared further down is found
// too. Names from tokens already released come from `released_traits`, and later calls reuse the
// cached sets.
bool Parser::trait_declared(const std::string& name) const {
    if (!declared_traits) {
        declared_traits.emplace(released_traits);
        for (size_t k = tokens.released(); k + 1 < tokens.size(); k++) trait_at(k, *declared_traits);
    }
    return declared_traits->first.count(name) > 0;
}

// Needs `k + 1` to be in range; the caller's loop bound ensures that. `trait Show` goes into
// `first` only, `trait Box[T]` into both `first` and `second`.
void Parser::trait_at(size_t k, TraitNames& out) const {
    const Tok& a = tokens[k].tok;
    const Tok& b = tokens[k + 1].tok;
    if (!(a.tag == TokTag::Kw && a.text == "trait" && b.tag == TokTag::Ident)) return;
    out.first.insert(b.text);
    const Tok& c = tokens[k + 2 < tokens.size() ? k + 2 : k + 1].tok;
    if (k + 2 < tokens.size() && c.tag == TokTag::Sym && c.text == "[") out.second.insert(b.text);
}

// Checks the enums already parsed, then the raw tokens from the cursor on, so a variant can be
// recognised before its enum is parsed. An empty `head` matches every enum.
bool Parser::variant_with_data(const std::string& head, const std::string& name) const {
    for (const auto& e : enums)
        if (head.empty() || e.name == head)
            for (const auto& v : e.variants)
                if (v.name == name && !v.fields.empty()) return true;
    for (size_t k = size_t(std::max<int64_t>(i, int64_t(tokens.released()))); k + 1 < tokens.size(); k++) {
        const Tok& a = tokens[k].tok;
        const Tok& b = tokens[k + 1].tok;
        if (!(a.tag == TokTag::Kw && a.text == "enum" && b.tag == TokTag::Ident && (head.empty() || b.text == head)))
            continue;
        // The variants are the lines one level into the enum's block.
        int64_t depth = 0;
        for (size_t j = k + 2; j + 1 < tokens.size(); j++) {
            TokTag t = tokens[j].tok.tag;
            if (t == TokTag::Indent) ++depth;
            // The decrement runs only on a Dedent. The block's own Indent makes depth 1, a nested
            // one 2, and the Dedent that returns it to 0 ends this enum.
            if (t == TokTag::Dedent && --depth <= 0) break;
            TokTag before = tokens[j - 1].tok.tag;
            // The name must open a line at depth 1 and be followed by `(`, so a field or type of
            // the same name inside another variant's parentheses doesn't count.
            if (depth == 1 && t == TokTag::Ident && tokens[j].tok.text == name &&
                (before == TokTag::Indent || before == TokTag::Newline) && tokens[j + 1].tok.tag == TokTag::Sym &&
                tokens[j + 1].tok.text == "(")
                return true;
        }
    }
    return false;
}

bool Parser::generic_trait_declared(const std::string& name) const {
    // Called for its side effect: it fills `declared_traits`, which is dereferenced next.
    trait_declared(name);
    return declared_traits->second.count(name) > 0;
}

bool Parser::uses_next() const {
    const Tok& t = peek_at(1);
    return t.tag == TokTag::Ident && t.text == "uses";
}

// Reads `uses a, b` and the rest of the block, through its closing Dedent. If a name fails to
// parse, the ones read before it are still returned.
std::vector<ast::Ident> Parser::hash_uses() {
    eat_indent();
    bump();  // uses
    std::vector<ast::Ident> out;
    while (true) {
        auto n = member_name("a field name after `uses`", rules::code(Rule::trait_hash_1));
        if (!n) break;
        out.push_back(*n);
        if (!eat_sym(",")) break;
    }
    eat_newline();
    // Each leftover statement gets its own error, and the cursor is forced forward when skipping
    // didn't move it, so the loop reaches the Dedent or the end of the file.
    while (tag() != TokTag::Dedent && tag() != TokTag::Eof) {
        int64_t before = i;
        unexpected("the end of the `impl Hash` block, which holds one `uses` line", rules::code(Rule::trait_hash_1));
        skip_statement();
        if (i == before) i++;
    }
    eat_dedent();
    return out;
}

}  // namespace zyl::syntax
