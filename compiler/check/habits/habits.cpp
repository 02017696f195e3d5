// Repairs for habits of other languages, made as certain fixes on the
// diagnostic another check has just made: an imported name written without
// its module, a map indexed with brackets before `else`, and `to_int` on a
// character where its code is meant.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/habits/habits.hpp"
#include "check/core/uses.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Works out repairs from the program's declarations and imports, and either returns an improved
// diagnostic or edits ones already made. For a bare name, `imported_item_help` asks `module_item`
// for the one import of the same file whose public declarations include it, and that search relies
// on `is_public_decl`. `char_code_fix` goes through `c.diags` instead, so it finds something to
// repair only after both operands have been checked.
bool is_public_decl(const Checker& c, const std::string& full) {
    auto public_line = [&](ast::Pos p) {
        // Binary search needs `public_` sorted by line in ascending order; an unsorted list would
        // make public declarations look private.
        return std::binary_search(c.prog.public_.begin(), c.prog.public_.end(), p.line);
    };
    for (const auto& s : c.prog.structs)
        if (s.name == full) return public_line(s.pos);
    for (const auto& e : c.prog.enums)
        if (e.name == full) return public_line(e.pos);
    // A function with an owner is passed over, so a method can't answer for a module-level name.
    for (const auto& f : c.prog.fns)
        if (!f.owner && f.name == full) return public_line(f.pos);
    for (const auto& k : c.prog.consts)
        if (k.name == full) return public_line(k.pos);
    return false;
}

// With `use geo.shapes as g`, the name `area` is looked up as `geo.shapes.area` and offered as
// `g.area`. Importing the same module twice under one alias counts once, while two different
// candidates give nothing, since the choice would be a guess.
std::optional<std::string> module_item(const Checker& c, const std::string& name, ast::Pos pos) {
    if (name.find('.') != std::string::npos) return std::nullopt;
    std::string here = file_path_at(c, pos);
    std::vector<std::string> found;
    for (const auto& u : c.prog.uses) {
        if (u.path.empty() || u.path[0].name == "std" || file_path_at(c, u.pos) != here) continue;
        std::string path;
        for (const auto& p : u.path) path += (path.empty() ? "" : ".") + p.name;
        std::string alias = u.alias ? u.alias->name : u.path.back().name;
        std::string shown = alias + "." + name;
        if (is_public_decl(c, path + "." + name) && !std::count(found.begin(), found.end(), shown)) found.push_back(shown);
    }
    if (found.size() != 1) return std::nullopt;
    return found[0];
}

std::optional<Diag> imported_item_help(const Checker& c, const Diag& d, const std::string& name, ast::Pos pos) {
    auto m = module_item(c, name, pos);
    if (!m) return std::nullopt;
    Diag h = d.with_help("`" + name + "` is declared in an imported module: write `" + *m + "` (" +
                         rules::code(Rule::mod_use_1) + ")");
    // A local of the alias's name hides the module here: `geo.area` would
    // be looked for on the local.
    if (c.local(m->substr(0, m->find('.')))) return h;
    return h.with_sure_fix("write `" + *m + "`", {fix::replace(pos, name, *m)});
}

bool is_char_code(const ast::Expr& e) {
    if (auto* m = std::get_if<ast::Expr::Method>(&e.v))
        return (m->name == "to_int" || m->name == "code") && m->args.empty() &&
               std::holds_alternative<ast::Expr::Char>(m->recv->v);
    if (auto* i = std::get_if<ast::Expr::Int>(&e.v)) return i->value == "48";
    return false;
}

// In `c.to_int() - 48` the literal qualifies the pair and the left side supplies the position to
// repair. A side already written `.code()` can qualify the pair but is never edited.
void char_code_fix(Checker& c, const ast::Expr& lhs, const ast::Expr& rhs) {
    if (!is_char_code(lhs) && !is_char_code(rhs)) return;
    std::vector<ast::Pos> at;
    for (const ast::Expr* side : {&lhs, &rhs})
        if (auto* m = std::get_if<ast::Expr::Method>(&side->v); m && m->name == "to_int" && m->args.empty())
            at.push_back(m->name_pos);
    if (at.empty()) return;
    const std::string code = rules::code(Rule::expr_name_1);
    for (auto& d : c.diags) {
        // Diagnostics that already carry a fix are skipped, so a second call adds no duplicate
        // edit. The message prefix is matched literally and must follow any change to that
        // wording.
        if (d.rule != code || !d.fixes.empty() || d.message.rfind("`char` has no method `to_int`", 0) != 0) continue;
        if (std::find(at.begin(), at.end(), d.pos) == at.end()) continue;
        d = d.with_sure_fix("write `code`", {fix::replace(d.pos, "to_int", "code")});
    }
}

}  // namespace zyl::check
