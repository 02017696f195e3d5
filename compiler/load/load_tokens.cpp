// Token-level steps of loading: moving tokens to a line base, finding `use`
// lines, one syntax diagnostic per line, and parsing the whole program.
#include <algorithm>
#include <unordered_map>

#include "cheader/module_name.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "load/resolve.hpp"
#include "rules/rules.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/lex/lexer.hpp"

namespace zyl::load {

using syntax::TokTag;

// An interpolated string carries tokens with positions of their own, so it has to be rebuilt with
// those moved too. It and the copying shift call each other down through nested strings.
syntax::Tok shift_tok(const syntax::Tok& tok, int64_t base) {
    if (tok.tag != TokTag::Interp) return tok;
    std::vector<syntax::Part> parts = tok.parts();
    for (auto& p : parts)
        if (p.tag != syntax::Part::Lit) p.tokens = shift(p.tokens, base);
    return syntax::Tok::interp(std::move(parts));
}

std::vector<syntax::Token> shift(std::vector<syntax::Token>&& tokens, int64_t base) {
    for (auto& t : tokens) {
        t.pos.line += base;
        if (auto* parts = t.tok.parts_mut())
            for (auto& p : *parts)
                if (p.tag != syntax::Part::Lit) p.tokens = shift(std::move(p.tokens), base);
    }
    return std::move(tokens);
}

std::vector<syntax::Token> shift(const std::vector<syntax::Token>& tokens, int64_t base) {
    std::vector<syntax::Token> out;
    out.reserve(tokens.size());
    for (auto& t : tokens) out.push_back(syntax::Token{shift_tok(t.tok, base), ast::Pos{t.pos.line + base, t.pos.col}});
    return out;
}

// The edits of a fix have positions apart from the diagnostic's own. Left behind, they would
// change lines of another file.
syntax::Diag at_line(const syntax::Diag& d, int64_t base) {
    syntax::Diag out = d;
    out.pos.line += base;
    for (auto& e : out.edits) {
        e.pos.line += base;
        e.end.line += base;
    }
    return out;
}

// Collects the paths of the `use` lines at the outermost level from the tokens alone, in source
// order and with repeats kept. `use a.b` gives {a, b}.
std::vector<std::vector<std::string>> scan_uses(const std::vector<syntax::Token>& tokens) {
    std::vector<std::vector<std::string>> out;
    int64_t depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const syntax::Tok& t = tokens[i].tok;
        if (t.tag == TokTag::Indent) {
            ++depth;
            continue;
        }
        if (t.tag == TokTag::Dedent) {
            // Kept from going below zero, or an extra dedent would make every later `use` look
            // nested.
            depth = std::max<int64_t>(0, depth - 1);
            continue;
        }
        if (t.tag != TokTag::Kw || t.text != "use" || depth != 0) continue;
        std::vector<std::string> path;
        size_t j = i + 1;
        for (; j < tokens.size(); ++j) {
            const syntax::Tok& u = tokens[j].tok;
            if (u.tag == TokTag::Ident) {
                path.push_back(u.text);
            } else if (u.tag == TokTag::Sym && u.text == ".") {
                continue;
            } else {
                // `use c "..."` names a header: the path becomes the single module name made from
                // the header's text.
                if (u.tag == TokTag::Str && path.size() == 1 && path[0] == "c")
                    path = {cheader::module_name(u.text)};
                break;
            }
        }
        if (!path.empty()) out.push_back(path);
        // The loop's own step then lands on the token that ended the path. It may be an indent or
        // dedent, which has to be counted in the depth.
        i = j - 1;
    }
    return out;
}

// Both ends belong to the range, so edits that merely touch overlap: one ending at column 5 and
// one starting at column 5 do, as do two insertions at one spot.
bool overlaps(const fix::Edit& a, const fix::Edit& b) {
    return ast::pos_key(b.pos) <= ast::pos_key(a.end) && ast::pos_key(a.pos) <= ast::pos_key(b.end);
}

bool apart(const std::vector<fix::Edit>& xs, const std::vector<fix::Edit>& ys) {
    for (auto& x : xs)
        for (auto& y : ys)
            if (overlaps(x, y)) return false;
    return true;
}

// True for an empty list as well.
static bool all_exact(const std::vector<fix::Edit>& es) {
    for (auto& e : es)
        if (e.kind != "exact") return false;
    return true;
}

// Python's `def f(a, b)`: a parameter read on without its type, which the
// checker reports again with the type its calls agree on. A fix further on
// its line (the braces of JavaScript's `function f(a) {`) stands beside it:
// kept out, the function never parsed and its calls were never looked at.
static bool read_on(const syntax::Diag& d) {
    return !d.fixed && d.rule == rules::code(Rule::gram_fn_2) &&
           text::starts_with(d.message, "expected the parameter's type");
}

// Sorts by position and keeps the first diagnostic of each line, with exceptions: string errors
// from the lexer are always kept, a fix may stand beside a parameter read on without its type, and
// a diagnostic with a fix replaces one without at the same position. Exact fixes of one line are
// joined into one diagnostic. What fits none of these is dropped. The sort is stable, so at equal
// positions the order of the input decides.
std::vector<syntax::Diag> one_per_line(const std::vector<syntax::Diag>& diags) {
    std::vector<syntax::Diag> sorted = diags;
    std::stable_sort(sorted.begin(), sorted.end(), [](const syntax::Diag& a, const syntax::Diag& b) {
        return ast::pos_key(a.pos) < ast::pos_key(b.pos);
    });
    std::vector<syntax::Diag> out;
    // The last end of the edits gathered into out.back(): edits that all
    // start after it stand apart from them without a look at each, so a
    // line of many fixes is gathered in linear time.
    int64_t last_end = 0;
    bool exact = true;  // whether every edit of out.back() is exact
    auto ends_at = [](const std::vector<fix::Edit>& es) {
        // With no edits the end is the lowest value, so whatever comes next counts as starting
        // after it.
        int64_t k = INT64_MIN;
        for (auto& e : es) k = std::max(k, ast::pos_key(e.end));
        return k;
    };
    for (auto& d : sorted) {
        if (text::starts_with(d.rule, "lex.str.") || out.empty() || out.back().pos.line != d.pos.line) {
            out.push_back(d);
            last_end = ends_at(d.edits);
            exact = all_exact(d.edits);
            continue;
        }
        syntax::Diag& prev = out.back();
        if (d.fixed && read_on(prev) && !(d.pos == prev.pos)) {
            out.push_back(d);
            last_end = ends_at(d.edits);
            exact = all_exact(d.edits);
        } else if (d.fixed && !prev.fixed && d.pos == prev.pos) {
            prev = d;
            last_end = ends_at(d.edits);
            exact = all_exact(d.edits);
        } else if (d.fixed && prev.fixed && all_exact(d.edits) && exact) {
            // Only the edits are taken over, the later diagnostic's message is not. An edit ending
            // at column 4 and one starting at column 9 are joined at once. If some edit starts at
            // or before last_end, each pair is compared, and on an overlap the later fix is left
            // out whole.
            bool after = std::all_of(d.edits.begin(), d.edits.end(),
                                     [&](const fix::Edit& e) { return ast::pos_key(e.pos) > last_end; });
            if (after || apart(prev.edits, d.edits)) {
                prev.edits.insert(prev.edits.end(), d.edits.begin(), d.edits.end());
                last_end = std::max(last_end, ends_at(d.edits));
            }
        }
    }
    return out;
}

// Points each impl method at the trait method of the same name whose contracts it inherits.
// Methods of an unknown trait, or whose trait method has no contracts, keep `inherits` as it was.
ast::Program link_contracts(ast::Program out) {
    const ast::Program& program = out;
    // The first trait of each name counts.
    std::unordered_map<std::string, const ast::TraitDecl*> traits;
    // The map holds pointers into out.traits, so that vector must not change while the loop runs.
    // Only `inherits` of single functions is written.
    for (auto& t : program.traits) traits.emplace(t.name, &t);
    for (size_t i = 0; i < program.fns.size(); ++i) {
        const ast::FnDecl& f = program.fns[i];
        auto* in = std::get_if<ast::Within::InImpl>(&f.within.v);
        if (!in || in->index < 0 || size_t(in->index) >= program.impls.size()) continue;
        auto t = traits.find(program.impls[size_t(in->index)].trait_name);
        if (t == traits.end()) continue;
        for (int64_t m : t->second->methods) {
            // Trait methods are indexes into program.fns, checked here before use.
            if (m < 0 || size_t(m) >= program.fns.size()) continue;
            const ast::FnDecl& g = program.fns[size_t(m)];
            if (g.name == f.name && !g.contracts.empty()) {
                out.fns[i].inherits = m;
                break;
            }
        }
    }
    return out;
}

// Puts the wanted prelude sections before the program's tokens, parses both as one, then adds uses
// and standard types before resolving. The tokens must already have their files' line bases, as
// keep_implicit and add_std_types tell files apart by line.
LoadResult parse_program(std::vector<syntax::Token> tokens, const std::vector<ast::SourceFile>& files,
                         const std::vector<syntax::Diag>& diags, const std::string& std_dir, const Packages& k,
                         const std::vector<ast::Use>& implicit) {
    // Taken before the prelude goes in, or the prelude's own declarations would count as the
    // program's.
    PreludeNames names = prelude_names(tokens);
    {
        std::vector<syntax::Token> lead = shift(std::move(syntax::lex(prelude_text(names)).tokens), ast::PRELUDE_BASE);
        // The last token of the lexed prelude is dropped, because the program's tokens follow
        // directly.
        if (!lead.empty()) lead.pop_back();
        if (starts_indented(tokens)) lead.push_back(line_end_before(tokens));
        // Within the room the loader leaves, the program's tokens move up in
        // place instead of into a second list.
        tokens.insert(tokens.begin(), std::make_move_iterator(lead.begin()), std::make_move_iterator(lead.end()));
    }
    syntax::Parsed parsed = syntax::parse_tokens(std::move(tokens));
    ast::Program program = std::move(parsed.prog);
    for (auto& u : keep_implicit(implicit, program.uses, ast::FILE_LINES)) program.uses.push_back(u);
    auto added = add_std_types(program, std_dir, files);
    if (!added) return err(added.error());
    program.files = files;
    // The diagnostics handed in go first, so at equal positions they come before the parser's in
    // one_per_line.
    std::vector<syntax::Diag> all_diags = diags;
    all_diags.insert(all_diags.end(), parsed.diags.begin(), parsed.diags.end());
    Loaded out = resolve(std::move(program), one_per_line(all_diags), k);
    out.prelude = std::move(names);
    out.generic_types = std::move(parsed.generic_types);
    return out;
}

}  // namespace zyl::load
