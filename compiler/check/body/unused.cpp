// Bindings of the program's own code that are never read, and `mut` copies
// of a map or list entry that are changed but never stored back.
#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/body/unused.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

namespace {

bool same_pos(ast::Pos a, ast::Pos b) { return a.line == b.line && a.col == b.col; }

}  // namespace

void note_binding(Checker& c, const std::string& name, ast::Pos at) {
    // Names that start with `_` are unused on purpose, and the prelude is not the program's code.
    if (name.empty() || name[0] == '_' || ast::in_prelude(at)) return;
    if (!module_of(c.prog, at.line).empty()) return;
    // Code that a derive generated is no author's binding.
    const ast::SourceFile* file = nullptr;
    // Takes the last file whose base lies below the line, which relies on `files` being in order
    // of rising base.
    for (const auto& f : c.prog.files)
        if (f.base < at.line) file = &f;
    if (file && file->path.rfind("gen:", 0) == 0) return;
    // A second note of the same position is dropped, so a binding has one record and gets one
    // warning.
    if (!c.bind_seen.insert(check::pos_key(at)).second) return;
    c.bind_decls.push_back(BindDecl{name, at, false, false, false});
}

void note_read(Checker& c, ast::Pos decl) {
    for (auto& b : c.bind_decls)
        if (same_pos(b.at, decl)) b.used = true;
}

// `xs[i]` counts as an entry read, an index that is a range doesn't, and `m.get(k)` counts where
// an `else` follows.
bool is_entry_read(const ast::Expr& value, bool has_else) {
    if (auto* i = std::get_if<ast::Expr::Index>(&value.v)) return !std::holds_alternative<ast::Expr::Range>(i->index->v);
    if (auto* m = std::get_if<ast::Expr::Method>(&value.v)) return m->name == "get" && has_else;
    return false;
}

void note_entry_copy(Checker& c, ast::Pos decl) {
    for (auto& b : c.bind_decls)
        if (same_pos(b.at, decl)) b.entry_copy = true;
}

// Empty for a binding that isn't an entry copy; false is a copy that hasn't been read yet.
std::optional<bool> entry_copy_used(const Checker& c, ast::Pos decl) {
    for (const auto& b : c.bind_decls)
        if (same_pos(b.at, decl) && b.entry_copy) return b.used;
    return std::nullopt;
}

// Follows the receivers of a target down to a name. With root `e`, `e.xs[i]` passes, while
// `e.xs[e]` and `e.xs[i + 1]` fail, as an index must be an integer literal or a name other than
// the root.
bool target_only_roots(const ast::Expr& target, const std::string& root, int64_t guard) {
    if (guard > CHAIN_LIMIT) return false;
    if (std::holds_alternative<ast::Expr::Name>(target.v)) return true;
    if (auto* m = std::get_if<ast::Expr::Member>(&target.v)) return target_only_roots(*m->recv, root, guard + 1);
    if (auto* i = std::get_if<ast::Expr::Index>(&target.v)) {
        bool plain = std::holds_alternative<ast::Expr::Int>(i->index->v);
        if (auto* n = std::get_if<ast::Expr::Name>(&i->index->v)) plain = n->name != root;
        return plain && target_only_roots(*i->recv, root, guard + 1);
    }
    return false;
}

// Overwrites `used` instead of adding to it, so a caller can put back what `entry_copy_used` gave
// before the target was typed.
void entry_copy_changed(Checker& c, ast::Pos decl, bool used) {
    for (auto& b : c.bind_decls) {
        if (!same_pos(b.at, decl)) continue;
        b.used = used;
        b.changed = true;
    }
}

void report_unused(Checker& c) {
    for (const auto& b : c.bind_decls) {
        if (b.used) continue;
        if (b.entry_copy && b.changed) {
            c.warn_help(Rule::expr_bind_15, b.at,
                      "`" + b.name + "` is a copy of an entry: it is changed but never stored back or read",
                      "store it back into the entry it came from (`m[k] = " + b.name + "` for a map, `xs[i] = " +
                          b.name + "` for a list), or change the entry in place (`m[k].field = v`)");
            continue;
        }
        // An entry copy that was neither read nor changed gets this plain warning too.
        Diag d = Diag::new_(rules::code(Rule::expr_bind_14), b.at, "`" + b.name + "` is bound but never used")
                     .with_help("remove it, or name it `_` to say the value is ignored on purpose")
                     .with_fix("name it `_`", {fix::replace(b.at, b.name, "_")});
        d.warning = true;
        c.push(std::move(d));
    }
    // The positions seen go together with the records, so the next round of notes starts empty.
    c.bind_decls.clear();
    c.bind_seen.clear();
}

}  // namespace zyl::check
