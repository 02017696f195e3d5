// Error sets: adding error types to an inferred set or finding them missing
// from a declared one, and the fixes that let a function pass an error on.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/core/uses.hpp"
#include "check/errors/errfix.hpp"
#include "check/errors/errsets.hpp"
#include "check/types/types.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

std::vector<Ty> add_errors(Checker& c, const Ty& want, const std::vector<Ty>& found) {
    std::vector<Ty> missing;
    if (want.errs_inferred) {
        if (want.errs_index < 0 || size_t(want.errs_index) >= c.inferred.size()) return missing;
        auto& set = c.inferred[size_t(want.errs_index)];
        for (const auto& e : found) {
            if (std::find(set.begin(), set.end(), e) != set.end()) continue;
            set.push_back(e);
            std::sort(set.begin(), set.end(), [&](const Ty& a, const Ty& b) { return c.ty_name(a) < c.ty_name(b); });
        }
        return missing;
    }
    if (want.errs.size() == 1 && want.errs[0].is(K::Str)) return missing;
    for (const auto& e : found)
        if (std::find(want.errs.begin(), want.errs.end(), e) == want.errs.end()) missing.push_back(e);
    return missing;
}

std::vector<std::string> type_names_sorted(const Checker& c, const std::vector<Ty>& ts) {
    std::vector<std::string> out;
    for (const auto& t : ts) out.push_back(c.ty_name(t));
    text::sort(out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::optional<std::string> widened_errors(const Checker& c, const std::vector<Ty>& errs) {
    if (c.cur_ret.is(K::Opt)) return std::nullopt;
    std::vector<std::string> all;
    if (c.cur_ret.is(K::Res)) all = type_names_sorted(c, errs_of(c, c.cur_ret));
    for (const auto& n : type_names_sorted(c, errs)) all.push_back(n);
    text::sort(all);
    all.erase(std::unique(all.begin(), all.end()), all.end());
    const Ty& ok = c.cur_ret.is(K::Res) ? c.cur_ret.inner() : c.cur_ret;
    std::string head = ok.is(K::Unit) ? "" : c.ty_name(ok);
    return text::trim(head + " ! " + text::join(all, " | "));
}

bool alias_used(const Checker& c, const std::string& name, ast::Pos at) {
    std::string file = ast::in_prelude(at) ? "" : file_path_at(c, at);
    for (const auto& u : c.prog.uses) {
        if (u.path.empty() || ast::in_prelude(u.pos) || file_path_at(c, u.pos) != file) continue;
        if ((u.alias ? u.alias->name : u.path.back().name) == name) return true;
    }
    return false;
}

std::optional<SigFix> signature_fix(const Checker& c, const std::vector<Ty>& errs) {
    if (c.cur_ret.is(K::Res) || c.cur_ret.is(K::Opt)) return std::nullopt;
    // A generator that failed would be no generator: its result is `Seq[T]`.
    if (c.gen_elem) return std::nullopt;
    if (c.cur_fn < 0 || size_t(c.cur_fn) >= c.prog.fns.size()) return std::nullopt;
    const auto& f = c.prog.fns[size_t(c.cur_fn)];
    // A written error part that didn't resolve (as `main`'s may not) gets no second one.
    if (f.ret && f.ret->shape.kind() == ast::TypeShape::Kind::Fallible) return std::nullopt;
    std::string home = ast::in_prelude(f.pos) ? "" : module_of(c.prog, f.pos.line);
    std::vector<std::string> names;
    for (const auto& t : errs) {
        std::string name = error_written(c, t, home);
        auto parts = text::split(name, ".");
        if (parts.size() > 2) name = parts[parts.size() - 2] + "." + parts.back();
        names.push_back(name);
    }
    text::sort(names);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // A name must resolve where the signature is: through a `use` of its
    // module, or as a type of the prelude's modules, which every file has
    // (`fs.IoError`).
    auto in_prelude = [&](const std::string& n) {
        const TypeDef* d = c.type_defs.find(n);
        if (!d) return false;
        ast::Pos at = d->kind == TypeDef::Kind::DStruct ? c.prog.structs[size_t(d->index)].pos
                                                        : c.prog.enums[size_t(d->index)].pos;
        return ast::in_prelude(at);
    };
    for (const auto& n : names)
        if (auto dot = n.find('.'); dot != std::string::npos && !alias_used(c, n.substr(0, dot), f.pos) && !in_prelude(n))
            return std::nullopt;
    // `main` fails only with error types; any other failure it passes on
    // under the bare `!`, whose errors are inferred.
    // So does `main` calling a function whose inferred set stayed empty,
    // which names no type; another function's `T !` would not parse.
    bool main_fn = f.name == "main" && !f.owner;
    if (main_fn && (names.empty() || !std::all_of(errs.begin(), errs.end(), [&](const Ty& t) {
                        return (t.is(K::Struct) && c.prog.structs[size_t(t.index)].is_error) ||
                               (t.is(K::Enum) && c.prog.enums[size_t(t.index)].is_error);
                    })))
        return SigFix{"make `main` fail", fix::at_line_end(f.pos, " !")};
    if (names.empty()) return std::nullopt;
    std::string joined = text::join(names, " | ");
    return SigFix{"make `" + f.name + "` fail with " + joined, fix::at_line_end(f.pos, " ! " + joined)};
}

void signature_fix_last(Checker& c, const std::vector<Ty>& errs) {
    if (c.diags.empty()) return;
    if (auto s = signature_fix(c, errs)) c.diags.back() = c.diags.back().with_fix(s->title, {s->edit});
}

void try_fix_at(Checker& c, const Ty& t, ast::Pos at, std::optional<ast::Pos> mark_at) {
    if (!t.is(K::Res)) return;
    auto errs = errs_of(c, t);
    bool can_pass = false;
    if (c.cur_ret.is(K::Res)) {
        can_pass = c.cur_ret.errs_inferred || std::all_of(errs.begin(), errs.end(), [&](const Ty& e) {
                       return std::find(c.cur_ret.errs.begin(), c.cur_ret.errs.end(), e) != c.cur_ret.errs.end();
                   });
    }
    std::optional<SigFix> sig;
    if (!can_pass) sig = signature_fix(c, errs);
    if (c.diags.empty() || c.diags.back().rule != rules::code(Rule::err_use_1) || !c.diags.back().fixes.empty()) return;
    // A receiver's `?` stands right before its `.` or `[`: after the whole
    // expression it would test the method's result instead.
    if (mark_at && mark_at->line != at.line) return;
    fix::Edit mark = mark_at ? fix::insert(*mark_at, "?") : fix::after_expr_fix(at, "?");
    Diag& d = c.diags.back();
    if (can_pass) {
        d = d.with_sure_fix("pass the error on with `?`", {mark});
    } else if (sig) {
        std::string title = sig->title + " and pass the error on with `?`";
        bool in_main = c.cur_fn >= 0 && size_t(c.cur_fn) < c.prog.fns.size() && c.prog.fns[size_t(c.cur_fn)].name == "main";
        d = in_main ? d.with_sure_fix(title, {sig->edit, mark}) : d.with_fix(title, {sig->edit, mark});
    }
}

const std::string* named_callee(const ast::Expr& callee) {
    if (auto* n = std::get_if<ast::Expr::Name>(&callee.v)) return &n->name;
    if (auto* t = std::get_if<ast::Expr::TypeArgs>(&callee.v)) return &t->name;
    return nullptr;
}

std::string callee_name(const ast::Expr& e) {
    if (auto* c = std::get_if<ast::Expr::Call>(&e.v)) {
        const std::string* n = named_callee(*c->callee);
        return n ? *n : "";
    }
    if (auto* m = std::get_if<ast::Expr::Method>(&e.v)) {
        auto* r = std::get_if<ast::Expr::Name>(&m->recv->v);
        return (r ? r->name : "") + "." + m->name;
    }
    return "";
}

void note_error_flow(Checker& c, ast::Pos at, const std::string& kind, const std::string& form, const ast::Expr* e,
                              const std::vector<Ty>& errs, bool with_context) {
    if (!c.recording) return;
    c.error_flows.push_back(ErrorFlow{c.cur_fn, at, kind, form, e ? callee_name(*e) : "", type_names_sorted(c, errs),
                                    with_context});
}

}  // namespace zyl::check
