// Adding derived methods to the program of the first pass without parsing
// the whole program again: each job's methods are parsed alone under a copy
// of their impl's header line, put where a parse of the spliced tokens
// would put them, and resolved with the first pass's tables. Whatever such
// a parse could read differently (another prelude, another set of generic
// names, new members for the self rewrite, any diagnostic) is left to it.
#include <algorithm>
#include <numeric>

#include "load/expand.hpp"
#include "load/load.hpp"
#include "load/resolve.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/rewrite/rewrite_self.hpp"

namespace zyl::load {

namespace {

// The order of the token stream: the prelude first, then the files by line.
bool before(ast::Pos p, ast::Pos at) {
    if (ast::in_prelude(p) != ast::in_prelude(at)) return ast::in_prelude(p);
    return ast::pos_key(p) < ast::pos_key(at);
}

struct Added {
    const Piece* piece = nullptr;
    syntax::Parsed parsed;
};

// The positions of `old` with those of each piece put at its place.
std::vector<ast::Pos> merged_positions(const std::vector<ast::Pos>& old, std::vector<Added>& added,
                                       std::optional<std::vector<ast::Pos>> ast::Program::*list) {
    std::vector<ast::Pos> out;
    size_t next = 0;
    for (auto& a : added) {
        while (next < old.size() && before(old[next], a.piece->at_pos)) out.push_back(old[next++]);
        if (auto& mine = a.parsed.prog.*list) out.insert(out.end(), mine->begin(), mine->end());
    }
    out.insert(out.end(), old.begin() + long(next), old.end());
    return out;
}

}  // namespace

bool merge_generated(Loaded& loaded, const Spliced& s) {
    if (!loaded.tables) return false;
    PreludeNames names = loaded.prelude;
    for (const Piece& piece : s.pieces) names.add(prelude_names(piece.tokens));
    if (prelude_text(names) != prelude_text(loaded.prelude)) return false;
    const std::set<std::string>& generic = loaded.generic_types;
    ast::Program& program = loaded.program;
    syntax::MembersCache members;
    members.limited = true;
    for (const Piece& piece : s.pieces)
        if (piece.imp >= 0 && size_t(piece.imp) < program.impls.size())
            members.only.insert(program.impls[size_t(piece.imp)].target.name);
    // One table of the names for every piece's parse, not a copy each.
    const syntax::NameSet shared(generic);
    std::vector<Added> added;
    for (const Piece& piece : s.pieces) {
        if (piece.at_indent) return false;
        for (auto& n : syntax::generic_names(piece.tokens))
            if (!generic.count(n)) return false;
        std::vector<syntax::Token> stream = piece.header;
        stream.insert(stream.end(), piece.tokens.begin(), piece.tokens.end());
        syntax::Parsed parsed = syntax::parse_tokens_generic(std::move(stream), shared);
        const ast::Program& mini = parsed.prog;
        if (!parsed.diags.empty() || mini.impls.size() != 1 || !mini.structs.empty() || !mini.enums.empty() ||
            !mini.traits.empty() || !mini.consts.empty() || !mini.uses.empty())
            return false;
        // A method the type didn't have would change what bare names in its
        // other methods stand for.
        const std::string& type = program.impls[size_t(piece.imp)].target.name;
        for (auto& f : mini.fns) {
            if (!f.receiver) continue;
            if (f.within.kind() != ast::Within::Kind::InImpl ||
                !syntax::type_members(program, type, members).methods.count(f.name))
                return false;
        }
        added.push_back(Added{&piece, std::move(parsed)});
    }
    // Of two pieces at one place, the later job's comes first.
    std::stable_sort(added.begin(), added.end(), [](const Added& a, const Added& b) {
        return a.piece->at != b.piece->at ? a.piece->at < b.piece->at : a.piece > b.piece;
    });

    // Where each piece goes among the functions, then the functions moved up
    // in place, from the last, to make room: no second list of them.
    size_t count = program.fns.size();
    std::vector<size_t> cut;
    size_t next = 0;
    for (auto& a : added) {
        while (next < count && before(program.fns[next].pos, a.piece->at_pos)) next++;
        cut.push_back(next);
    }
    std::vector<int64_t> moved(count);
    size_t shift = 0, passed = 0;
    for (size_t j = 0; j < count; j++) {
        for (; passed < added.size() && cut[passed] <= j; passed++) shift += added[passed].parsed.prog.fns.size();
        moved[j] = int64_t(j + shift);
    }
    for (; passed < added.size(); passed++) shift += added[passed].parsed.prog.fns.size();
    program.fns.resize(count + shift);
    for (size_t j = count; j-- > 0;)
        if (size_t(moved[j]) != j) program.fns[size_t(moved[j])] = std::move(program.fns[j]);
    std::vector<size_t> fresh;
    std::vector<std::pair<int64_t, std::vector<int64_t>>> methods;  // impl, its new methods
    size_t placed = 0;
    for (size_t n = 0; n < added.size(); n++) {
        Added& a = added[n];
        size_t base = cut[n] + placed;
        for (size_t m = 0; m < a.parsed.prog.fns.size(); m++) {
            ast::FnDecl& f = a.parsed.prog.fns[m];
            if (f.within.kind() == ast::Within::Kind::InImpl) f.within = ast::Within{ast::Within::InImpl{a.piece->imp}};
            fresh.push_back(base + m);
            program.fns[base + m] = std::move(f);
        }
        placed += a.parsed.prog.fns.size();
        std::vector<int64_t> own = a.parsed.prog.impls[0].methods;
        for (auto& m : own) m += int64_t(base);
        methods.push_back({a.piece->imp, std::move(own)});
    }
    auto renumber = [&](std::vector<int64_t>& xs) {
        for (auto& x : xs)
            if (x >= 0 && size_t(x) < moved.size()) x = moved[size_t(x)];
    };
    for (auto& i : program.impls) renumber(i.methods);
    for (auto& t : program.traits) renumber(t.methods);
    for (size_t k = 0; k < program.fns.size(); k++) {
        auto& inh = program.fns[k].inherits;
        if (inh && *inh >= 0 && size_t(*inh) < moved.size()) inh = moved[size_t(*inh)];
    }
    for (auto& [imp, own] : methods) program.impls[size_t(imp)].methods = std::move(own);

    program.asks = merged_positions(program.asks.value_or(std::vector<ast::Pos>{}), added, &ast::Program::asks);
    program.else_ops =
        merged_positions(program.else_ops.value_or(std::vector<ast::Pos>{}), added, &ast::Program::else_ops);
    std::vector<int64_t> pub = program.public_;
    for (auto& a : added) pub.insert(pub.end(), a.parsed.prog.public_.begin(), a.parsed.prog.public_.end());
    std::sort(pub.begin(), pub.end());
    pub.erase(std::unique(pub.begin(), pub.end()), pub.end());
    program.public_ = std::move(pub);
    program.files = s.files;

    if (!resolve_added(program, fresh, std::move(*loaded.tables)).empty()) return false;
    loaded.diags.clear();
    finish_derives(program, loaded.diags, s);
    loaded.texts.insert(loaded.texts.end(), s.texts.begin(), s.texts.end());
    return true;
}

}  // namespace zyl::load
