// The line ranges whose checking met a case the checker does not model, so
// that a coverage measurement can leave them out; and, for the tools that
// ask for facts, every local with the place it is visible from, and the
// member accesses that changed places go through.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/core/coverage.hpp"

namespace zyl::check {

Skip local_skip(const ast::Program& p, int64_t first, int64_t last) {
    if (first >= ast::PRELUDE_BASE) return Skip{"", first, last};
    std::string file;
    int64_t base = 0;
    // Keeps the last file whose base lies below the line, which relies on p.files being in
    // ascending order of base.
    for (const auto& f : p.files)
        if (f.base < first) {
            file = f.path;
            base = f.base;
        }
    return Skip{file, first - base, std::min(last - base, ast::FILE_LINES - 1)};
}

std::vector<Skip> skipped(const ast::Program& p, const Checked& c) {
    std::vector<int64_t> starts;
    for (const auto& f : p.fns) starts.push_back(f.pos.line);
    for (const auto& s : p.structs) starts.push_back(s.pos.line);
    for (const auto& e : p.enums) starts.push_back(e.pos.line);
    for (const auto& t : p.traits) starts.push_back(t.pos.line);
    for (const auto& i : p.impls) starts.push_back(i.pos.line);
    for (const auto& k : p.consts) starts.push_back(k.pos.line);
    // upper_bound below needs sorted lines, and the declarations were gathered kind by kind.
    std::sort(starts.begin(), starts.end());
    std::vector<Skip> out;
    for (int64_t i : c.gapped_fns) {
        if (i < 0 || size_t(i) >= p.fns.size()) continue;
        int64_t first = p.fns[size_t(i)].pos.line;
        auto next = std::upper_bound(starts.begin(), starts.end(), first);
        // A function reaches to the line before the next declaration of any kind: with starts 3,
        // 10 and 25, the one at 10 covers 10 to 24. The last one gets a very large end, which
        // local_skip cuts to the file's limit outside the prelude.
        int64_t last = next != starts.end() ? *next - 1 : first >= ast::PRELUDE_BASE ? 2147483647 : 1073741823;
        out.push_back(local_skip(p, first, last));
    }
    for (int64_t line : c.gapped_impl_lines) out.push_back(local_skip(p, line, line));
    for (int64_t s : c.gapped_structs) {
        if (s < 0 || size_t(s) >= p.structs.size()) continue;
        for (const auto& inv : p.structs[size_t(s)].invariants) out.push_back(local_skip(p, inv.pos.line, inv.pos.line));
    }
    for (int64_t k : c.gapped_consts) {
        if (k < 0 || size_t(k) >= p.consts.size()) continue;
        int64_t line = p.consts[size_t(k)].pos.line;
        out.push_back(local_skip(p, line, line));
    }
    return out;
}

// Gives locals that have no anchor yet the first statement of the body as the place they are
// visible from. An empty body sets none, but the mark still moves on.
void anchor_locals(Checker& c, int64_t upto, const std::vector<ast::Stmt>& body) {
    if (!c.recording) return;
    if (!body.empty()) {
        ast::Pos first = stmt_pos(body.front());
        for (int64_t i = c.anchored; i < upto; ++i)
            if (!c.local_anchor.count(i)) c.local_anchor[i] = first;
    }
    c.anchored = std::max(c.anchored, upto);
}

// Has to run while the locals from `from` on are still in c.locals. Their own declaration is
// preferred as anchor, then the one set by anchor_locals; a local with neither gets no row.
void record_locals(Checker& c, int64_t from) {
    if (!c.recording) return;
    static const char* const KINDS[] = {"binding", "param", "move param", "self", "loop"};
    for (int64_t i = from; i < int64_t(c.locals.size()); ++i) {
        const Local& l = c.locals[size_t(i)];
        std::optional<ast::Pos> anchor = l.decl;
        if (!anchor)
            if (auto it = c.local_anchor.find(i); it != c.local_anchor.end()) anchor = it->second;
        if (!anchor) continue;
        std::optional<ast::Pos> declared;
        if (auto it = c.local_decls.find(i); it != c.local_decls.end()) declared = it->second;
        std::string kind = l.kind >= 0 && l.kind < 5 ? KINDS[l.kind] : "binding";
        c.local_rows.push_back(LocalRow{l.name, c.ty_name(l.ty), l.mutable_, kind, declared, l.decl, *anchor});
    }
    // Later locals reuse these indexes, so the mark goes back and the old entries go, or a new
    // local would inherit a stale anchor.
    c.anchored = std::min(c.anchored, from);
    c.local_anchor.erase(c.local_anchor.lower_bound(from), c.local_anchor.end());
    c.local_decls.erase(c.local_decls.lower_bound(from), c.local_decls.end());
}

// Walks from the outside in: for `a.b[i].c` it records the access to `c`, steps through the index,
// records `b` and stops at `a`.
void record_write(Checker& c, const ast::Expr& e) {
    if (!c.recording) return;
    const ast::Expr* at = &e;
    for (int64_t guard = 0; guard < CHAIN_LIMIT; ++guard) {
        if (auto* m = std::get_if<ast::Expr::Member>(&at->v)) {
            c.write_rows.push_back(expr_pos(*at));
            at = &*m->recv;
        } else if (auto* x = std::get_if<ast::Expr::Index>(&at->v)) {
            at = &*x->recv;
        } else {
            return;
        }
    }
}

}  // namespace zyl::check
