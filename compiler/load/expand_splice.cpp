// Splicing generated method text into the token stream, and moving the
// diagnostics of generated code back to the impl that asked for it.
#include <algorithm>
#include <unordered_map>

#include "derive/derive.hpp"
#include "host/text.hpp"
#include "load/expand.hpp"
#include "load/load.hpp"
#include "load/resolve.hpp"
#include "report/report.hpp"
#include "syntax/lex/lexer.hpp"

namespace zyl::load {

namespace {

using syntax::TokTag;
using syntax::Token;

Token layout(TokTag tag, ast::Pos pos) { return Token{syntax::Tok::of(tag), pos}; }

// Gives "" for a position that lies in no file, which is also the name load_package gives the root
// module.
std::string module_holding_expand_splice(const std::vector<ast::SourceFile>& files, ast::Pos pos, bool ascending) {
    auto at = file_at(files, pos, ascending);
    return at ? files[size_t(*at)].module : "";
}

}  // namespace

// Tells whether the token after t begins a new line; split asks it about the token before the one
// it looks at. A Dedent counts because a definition that follows a body comes right after it.
bool line_start(const Token& t) { return t.tok.tag == TokTag::Newline || t.tok.tag == TokTag::Dedent; }
bool is_indent(const Token& t) { return t.tok.tag == TokTag::Indent; }
bool is_dedent(const Token& t) { return t.tok.tag == TokTag::Dedent; }

// The diagnostic sits at `at`, the impl in the user's file, while `pos` only goes into the
// message. Bases are multiples of FILE_LINES, so the remainder gives the line within the generated
// text: base + 7 prints as 7, and so does a plain 7 from the lexer.
syntax::Diag gen_error(ast::Pos at, const Job& job, ast::Pos pos, const std::string& why) {
    return resolve_diag(rules::code(Rule::ct_gen_1), at,
                        "the code `" + job.generator + "` generated for this `impl` is invalid at gen:impl:" +
                            ast::place_text(job.label, ast::Pos{pos.line % ast::FILE_LINES, pos.col}) +
                            ": " + why,
                        "make `" + job.generator + "` return only `fn` definitions for the `impl` and its type");
}

// Sorts the generated definitions into those for the impl's body (first) and those for the top
// level (second). The first offending token adds one diagnostic and gives nullopt; no tokens at
// all give two empty lists.
std::optional<std::pair<std::vector<Token>, std::vector<Token>>> split(const std::vector<Token>& tokens,
                                                                        const Job& job, ast::Pos at,
                                                                        std::vector<syntax::Diag>& diags) {
    std::vector<size_t> starts;
    int64_t depth = 0;
    for (size_t i = 0; i < tokens.size(); i++) {
        const Token& t = tokens[i];
        if (is_indent(t)) {
            depth++;
            continue;
        }
        if (is_dedent(t)) {
            // Held at zero, so a surplus dedent can't make the depth negative and hide later
            // nesting.
            depth = std::max<int64_t>(0, depth - 1);
            continue;
        }
        if (depth > 0 || t.tok.tag == TokTag::Newline) continue;
        if (t.tok.tag == TokTag::Kw && t.tok.text == "fn") {
            starts.push_back(i);
            continue;
        }
        // A top-level token other than `fn` may only continue a signature already begun, such as
        // the name and parameters after `fn`. One that comes before the first `fn`, or that begins
        // a line, starts something else and is refused.
        if (starts.empty() || (i > 0 && line_start(tokens[i - 1]))) {
            diags.push_back(gen_error(at, job, t.pos, "generated text must hold only method definitions"));
            return std::nullopt;
        }
    }
    std::vector<Token> inside, outside;
    for (size_t n = 0; n < starts.size(); n++) {
        // A definition runs up to the next top-level `fn` or the end, so its body and layout
        // tokens travel with it.
        size_t from = starts[n], to = n + 1 < starts.size() ? starts[n + 1] : tokens.size();
        // `fn Point.origin` has "." two tokens after `fn` and goes outside; `fn eq` has none and
        // goes inside. The length test keeps the index from + 2 within this definition.
        bool assoc = to - from >= 3 && tokens[from + 2].tok.tag == TokTag::Sym && tokens[from + 2].tok.text == ".";
        if (assoc) {
            const Token& owner = tokens[from + 1];
            if (owner.tok.tag != TokTag::Ident || owner.tok.text != job.type_name) {
                diags.push_back(gen_error(at, job, owner.pos,
                                          "generated functions outside the `impl` must belong to `" + job.type_name +
                                              "`"));
                return std::nullopt;
            }
        }
        auto& into = assoc ? outside : inside;
        into.insert(into.end(), tokens.begin() + from, tokens.begin() + to);
    }
    return std::make_pair(std::move(inside), std::move(outside));
}

// Moves each diagnostic that falls on a generated file's lines to the impl it was generated for;
// the others keep their place. It finds the ranges through program.files, so each Generated's file
// index must refer to that list.
std::vector<syntax::Diag> remap(const ast::Program& program, const std::vector<syntax::Diag>& diags) {
    if (program.generated.empty()) return diags;
    std::vector<syntax::Diag> moved = diags;
    std::vector<bool> marked(diags.size(), false);
    for (size_t i = 0; i < moved.size(); i++) {
        int64_t line = moved[i].pos.line;
        for (auto& g : program.generated) {
            if (g.file < 0 || size_t(g.file) >= program.files.size()) continue;
            int64_t base = program.files[g.file].base;
            // Lines count from 1 within a file, so base + 1 is its first line and base itself
            // still belongs to the range before.
            if (base < line && line <= base + ast::FILE_LINES) {
                moved[i].pos = g.impl_pos;
                marked[i] = true;
                break;
            }
        }
    }
    std::vector<ast::Pos> named;
    for (size_t i = 0; i < moved.size(); i++)
        if (marked[i] && text::starts_with(moved[i].rule, "json.derive.")) named.push_back(moved[i].pos);
    // Where an impl has a json.derive diagnostic, the rest of its generated
    // code's diagnostics only repeat it.
    std::vector<syntax::Diag> out;
    for (size_t i = 0; i < moved.size(); i++) {
        // Only moved diagnostics can be dropped: one reported at the impl's own position from the
        // start has no mark and stays.
        bool drop = marked[i] && !text::starts_with(moved[i].rule, "json.derive.") &&
                    std::find(named.begin(), named.end(), moved[i].pos) != named.end();
        if (!drop) out.push_back(moved[i]);
    }
    return out;
}

// Records where each impl's methods would go, as indexes into this very token list, so
// splice_tokens needs the same stream in the same order. With `impl` at token 10 and its line end
// at 15, the place is 16 and the header copy holds tokens 10 to 15.
std::vector<ImplHead> impl_heads(const std::vector<Token>& tokens) {
    std::vector<ImplHead> out;
    for (size_t i = 0; i < tokens.size(); i++) {
        if (tokens[i].tok.tag != TokTag::Kw || tokens[i].tok.text != "impl") continue;
        size_t newline = i;
        while (newline < tokens.size() && tokens[newline].tok.tag != TokTag::Newline) newline++;
        if (newline + 1 >= tokens.size()) continue;
        const Token& next = tokens[newline + 1];
        out.push_back(ImplHead{ast::pos_key(tokens[i].pos), newline + 1, next.pos, is_indent(next),
                               std::vector<Token>(tokens.begin() + long(i), tokens.begin() + long(newline + 1))});
    }
    return out;
}

// Turns each derive job into a piece of tokens to insert. A job that fails is skipped and the rest
// still run, so one pass can report several impls.
Spliced splice_derives(const ast::Program& program, const std::vector<ImplHead>& heads,
                       const std::vector<ast::SourceFile>& files, const Gens& gens) {
    Spliced s;
    std::vector<Job> jobs = find_jobs(program, s.diags);
    s.any_job = !jobs.empty();
    s.files = files;
    if (jobs.empty()) return s;

    const bool ascending = load::ascending(files);
    std::unordered_map<int64_t, const ImplHead*> header_at;
    // The map points into `heads`, which must outlive it; of two heads with one key the first
    // stays.
    for (auto& h : heads) header_at.emplace(h.key, &h);

    for (const Job& job : jobs) {
        const ast::ImplDecl& imp = program.impls[job.imp];
        auto got = generated_text(job, gens);
        if (!got) {
            if (auto d = err_at(job, imp, got.error().message)) s.diags.push_back(*d);
            continue;
        }
        std::string text = derive::wrap_calls(*got);
        // The generated text takes the next free file number: after three files it gets index 3
        // and base 3 * FILE_LINES. A failed job adds no file, so the next job uses the same
        // number.
        int64_t index = int64_t(s.files.size());
        int64_t base = index * ast::FILE_LINES;
        syntax::Lexed lexed = syntax::lex(text);
        if (!lexed.diags.empty()) {
            const auto& l = lexed.diags[0];
            s.diags.push_back(gen_error(imp.pos, job, l.pos, "the generated text doesn't lex: " + l.message));
            continue;
        }
        std::vector<Token> gtoks = shift(std::move(lexed.tokens), base);
        // Drops the lexer's end token, which would otherwise end the program's stream in the
        // middle.
        if (!gtoks.empty()) gtoks.pop_back();
        auto parts = split(gtoks, job, imp.pos, s.diags);
        if (!parts) continue;
        auto header = header_at.find(ast::pos_key(imp.pos));
        if (header == header_at.end()) continue;
        const ImplHead& h = *header->second;
        auto& [inside, outside] = *parts;
        std::vector<Token> spliced;
        // The methods need an indent and a dedent round them to form a body. Both borrow positions
        // from the generated tokens, so remap can place them; with no methods there is no front or
        // back to borrow from.
        if (!inside.empty()) {
            spliced.push_back(layout(TokTag::Indent, inside.front().pos));
            spliced.insert(spliced.end(), inside.begin(), inside.end());
            spliced.push_back(layout(TokTag::Dedent, inside.back().pos));
        }
        // These follow the dedent and so stand at the top level, after the impl.
        spliced.insert(spliced.end(), outside.begin(), outside.end());
        // The four lists grow together and only here, once nothing can fail any more, so texts[n]
        // belongs to the nth file added after the loaded ones.
        s.pieces.push_back(Piece{job.imp, h.at, h.at_pos, h.at_indent, h.header, std::move(spliced)});
        s.generated.push_back(ast::Generated{index, imp.pos, job.label, job.generator});
        s.texts.push_back(text);
        s.files.push_back(ast::SourceFile{"gen:impl:" + job.label, module_holding_expand_splice(files, imp.pos, ascending), base});
    }
    for (auto& u : program.uses)
        if (u.pos.col == 0) s.implicit.push_back(u);
    return s;
}

std::vector<Token> splice_tokens(std::vector<Token>&& tokens, const std::vector<Piece>& pieces) {
    // One pass over the tokens; of two pieces at one place, the later job's
    // comes first.
    std::vector<size_t> order(pieces.size());
    for (size_t n = 0; n < order.size(); n++) order[n] = n;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // Pieces at 5, 3 and 5 come out in the order 1, 2, 0. The tie rule also keeps the result
        // fixed, since std::sort doesn't preserve the order of equals.
        return pieces[a].at != pieces[b].at ? pieces[a].at < pieces[b].at : a > b;
    });
    size_t total = tokens.size();
    for (auto& p : pieces) total += p.tokens.size();
    std::vector<Token> out;
    out.reserve(total);
    size_t from = 0;
    for (size_t n : order) {
        const Piece& p = pieces[n];
        // Each place is an index into the original tokens, so nothing is adjusted for pieces
        // already inserted. The places must ascend, as the stretch from `from` to `at` is moved
        // out just once.
        size_t at = std::min(p.at, tokens.size());
        out.insert(out.end(), std::make_move_iterator(tokens.begin() + long(from)),
                   std::make_move_iterator(tokens.begin() + long(at)));
        from = at;
        out.insert(out.end(), p.tokens.begin(), p.tokens.end());
    }
    out.insert(out.end(), std::make_move_iterator(tokens.begin() + long(from)), std::make_move_iterator(tokens.end()));
    return out;
}

// program.generated has to be set before remap, which reads it. The splice's own diagnostics are
// added afterwards, unmoved and unfiltered.
void finish_derives(ast::Program& program, std::vector<syntax::Diag>& diags, const Spliced& s) {
    program.generated = s.generated;
    std::vector<syntax::Diag> out = remap(program, diags);
    out.insert(out.end(), s.diags.begin(), s.diags.end());
    diags = std::move(out);
}

}  // namespace zyl::load
