// A parse of a large text in pieces side by side: the tokens are cut before
// top-level functions and each piece is parsed alone, with the generic
// names of the whole; the pieces' programs joined in order are the
// program of the whole parse.
#include <algorithm>
#include <variant>

#include "host/stack.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

namespace {

bool is_sym(const Token& t, const char* s) { return t.tok.tag == TokTag::Sym && t.tok.text == s; }

// Where a piece may start: a `fn` at the start of a line outside every
// block and bracket, whose line above is no attribute. None when a `use`
// names a module, which the parse of what follows would need to know.
std::optional<std::vector<size_t>> piece_starts(const std::vector<Token>& ts, size_t pieces) {
    std::vector<size_t> out{0};
    size_t step = std::max<size_t>(ts.size() / std::max<size_t>(pieces, 1), 1);
    int64_t depth = 0, brackets = 0;
    size_t line_first = 0;
    bool after_attr = false;
    for (size_t k = 0; k < ts.size(); ++k) {
        const Token& t = ts[k];
        if (t.tok.tag == TokTag::Kw && t.tok.text == "use") return std::nullopt;
        if (t.tok.tag == TokTag::Indent) ++depth;
        if (t.tok.tag == TokTag::Dedent) --depth;
        if (is_sym(t, "(") || is_sym(t, "[") || is_sym(t, "{")) ++brackets;
        if (is_sym(t, ")") || is_sym(t, "]") || is_sym(t, "}")) --brackets;
        bool top = depth == 0 && brackets == 0;
        if (t.tok.tag == TokTag::Newline) {
            if (top) after_attr = is_sym(ts[line_first], "@");
            line_first = k + 1;
            continue;
        }
        if (t.tok.tag == TokTag::Dedent) {
            line_first = k + 1;
            continue;
        }
        if (k == 0 || !top || t.pos.col != 1 || t.tok.tag != TokTag::Kw || t.tok.text != "fn" || after_attr) continue;
        const Token& before = ts[k - 1];
        if (before.tok.tag != TokTag::Newline && before.tok.tag != TokTag::Dedent) continue;
        if (k - out.back() >= step) out.push_back(k);
    }
    return out;
}

// A piece's program after those before it: its indices into the functions,
// traits and impls move up by theirs.
void join_piece(ast::Program& into, ast::Program&& piece) {
    int64_t fns = int64_t(into.fns.size()), traits = int64_t(into.traits.size()), impls = int64_t(into.impls.size());
    for (ast::FnDecl& f : piece.fns) {
        if (auto* t = std::get_if<ast::Within::InTrait>(&f.within.v)) t->index += traits;
        if (auto* i = std::get_if<ast::Within::InImpl>(&f.within.v)) i->index += impls;
        if (f.inherits) *f.inherits += fns;
        into.fns.push_back(std::move(f));
    }
    for (ast::TraitDecl& t : piece.traits) {
        for (int64_t& m : t.methods) m += fns;
        into.traits.push_back(std::move(t));
    }
    for (ast::ImplDecl& i : piece.impls) {
        for (int64_t& m : i.methods) m += fns;
        into.impls.push_back(std::move(i));
    }
    auto append = [](auto& to, auto& from) { std::move(from.begin(), from.end(), std::back_inserter(to)); };
    append(into.structs, piece.structs);
    append(into.enums, piece.enums);
    append(into.consts, piece.consts);
    append(into.uses, piece.uses);
    append(into.public_, piece.public_);
    if (piece.asks) append(*into.asks, *piece.asks);
    if (piece.else_ops) append(*into.else_ops, *piece.else_ops);
}

}  // namespace

std::optional<Parsed> parse_tokens_in_pieces(std::vector<Token>& tokens, size_t threads) {
    auto starts = piece_starts(tokens, threads * 4);
    if (!starts) return std::nullopt;
    std::set<std::string> generic = generic_names(tokens);
    NameSet shared(generic);
    std::vector<Parsed> parsed(starts->size());
    {
        SharedTokenTables lock;
        stack::run_each(starts->size(), threads, [&](size_t k) {
            size_t from = (*starts)[k], to = k + 1 < starts->size() ? (*starts)[k + 1] : tokens.size();
            std::vector<Token> piece(std::make_move_iterator(tokens.begin() + long(from)),
                                     std::make_move_iterator(tokens.begin() + long(to)));
            parsed[k] = parse_tokens_generic(std::move(piece), shared);
        }, 1);
    }
    tokens.clear();
    Parsed out;
    out.generic_types = std::move(generic);
    for (Parsed& p : parsed) {
        if (!p.diags.empty()) return std::nullopt;
        join_piece(out.prog, std::move(p.prog));
    }
    // Each public line once, ascending, as the whole parse lists them.
    std::sort(out.prog.public_.begin(), out.prog.public_.end());
    out.prog.public_.erase(std::unique(out.prog.public_.begin(), out.prog.public_.end()), out.prog.public_.end());
    return out;
}

}  // namespace zyl::syntax
