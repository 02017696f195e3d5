// Holes: `todo` stands for a value still to write, and `uhwhatnow?` asks
// what fits there: the expected type and the candidates in scope, ranked so
// the simplest, most direct answer comes first.
#include <algorithm>
#include <tuple>

#include "check/checker.hpp"
#include "check/expr/ask.hpp"
#include "check/testing/assert.hpp"
#include "rules/rules.hpp"
#include "host/text.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

// Answers both kinds of hole with a report and gives back a type, so checking goes on around them.
// hole sends the positions listed in `prog.asks` to ask_hole, which has ranked_fits gather locals,
// their fields and methods, and plain functions. Lower ranks are better: 0 for a local, 1 for a
// field of `self`, 2 for a field of another local, 4 and up for calls. The search reads the
// checker without changing it; just the reports are added.
bool is_asked(const Checker& c, ast::Pos at) {
    if (!c.prog.asks) return false;
    return std::find(c.prog.asks->begin(), c.prog.asks->end(), at) != c.prog.asks->end();
}

bool fits_type(const Ty& want, const Ty& got) {
    // These three are turned away before any comparison, so a local whose type isn't known is
    // never offered as an answer.
    if (got.is(K::Unknown) || got.is(K::Never) || got.is(K::Unit)) return false;
    // The match runs one way: an `int` fits where `int?` is wanted, but an `int?` doesn't fit
    // where `int` is wanted.
    return same(want, got) || (want.is(K::Opt) && same(want.inner(), got));
}

std::string local_role(const Local& l) {
    switch (l.kind) {
        case 0: return "a local";
        case 1:
        case 2: return "a parameter";
        case 3: return "the receiver";
        default: return "a loop variable";
    }
}

}  // namespace

std::string scope_names(const Checker& c) {
    std::vector<std::string> items;
    // Shadowed locals are listed as well, unlike in ranked_fits, so one name can appear twice.
    for (const auto& l : c.locals)
        items.push_back(l.ty.is(K::Unknown) ? "`" + l.name + "` (type unknown)" : "`" + l.name + " " + c.ty_name(l.ty) + "`");
    text::sort(items);
    if (items.empty()) return "nothing";
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : ", ") + i;
    return out;
}

Ty hole(Checker& c, ast::Pos at, const std::optional<Ty>& expect) {
    if (is_asked(c, at)) return ask_hole(c, at, expect);
    Ty t = expect.value_or(unknown_ty());
    if (!t.is(K::Unknown)) {
        c.warn_help(Rule::expr_hole_1, at, "hole: expected " + c.show(t) + "; in scope: " + scope_names(c),
                  "replace `todo` with a value of type " + c.show(t));
        // The hole counts as having the expected type, so the place that wanted it raises no
        // mismatch.
        return t;
    }
    c.warn_help(Rule::expr_hole_1, at, "hole: the expected type isn't known here; in scope: " + scope_names(c),
              "replace `todo` with an expression");
    return unknown_ty();
}

Ty ask_hole(Checker& c, ast::Pos at, const std::optional<Ty>& expect) {
    Ty t = expect.value_or(unknown_ty());
    // With no value type to aim at, there is nothing to rank against, so the names in scope are
    // listed instead.
    if (t.is(K::Unknown) || t.is(K::Unit) || t.is(K::Never)) {
        c.warn_help(Rule::expr_hole_3, at, "uhwhatnow?: the expected type isn't known here; in scope: " + scope_names(c),
                  "give the place a type (a parameter, a return type or `x: T`) so candidates can be ranked");
        return unknown_ty();
    }
    std::vector<Fit> fits = ranked_fits(c, t, at);
    if (fits.empty()) {
        c.warn_help(Rule::expr_hole_3, at,
                  "uhwhatnow?: expected " + c.show(t) + "; nothing in scope fits; in scope: " + scope_names(c),
                  "replace `uhwhatnow?` with a value of type " + c.show(t));
        return t;
    }
    Diag d = Diag::new_(rules::code(Rule::expr_hole_3), at,
                        "uhwhatnow?: expected " + c.show(t) + "; best fit: `" + fits[0].text + "`")
                 .with_help("replace `uhwhatnow?` with one of these, best first");
    for (size_t k = 0; k < fits.size(); ++k) {
        // At most eight candidates are written out, each with its own fix. Ten fits give notes 1
        // to 8 and then "and 2 more".
        if (k >= 8) {
            d = d.with_note(at, "and " + std::to_string(fits.size() - 8) + " more");
            break;
        }
        d = d.with_note(at, std::to_string(k + 1) + ". `" + fits[k].text + "`: " + fits[k].why)
                .with_fix("write `" + fits[k].text + "`", {fix::replace(at, "uhwhatnow?", fits[k].text)});
    }
    c.push(std::move(d));
    return t;
}

std::vector<Fit> ranked_fits(const Checker& c, const Ty& want, ast::Pos at) {
    std::vector<Fit> fits;
    std::vector<std::string> seen;
    int64_t k = 0;
    // Walks from the newest local to the oldest, and `k` becomes the order among locals, so the
    // nearest comes first. It also counts skipped locals, which leaves gaps but keeps the order
    // right.
    for (auto it = c.locals.rbegin(); it != c.locals.rend(); ++it, ++k) {
        const Local& l = *it;
        if (std::count(seen.begin(), seen.end(), l.name)) continue;
        // The name is recorded before its type is tested: an inner `x` of the wrong type still
        // hides an outer `x` that would fit, because writing `x` here means the inner one.
        seen.push_back(l.name);
        if (fits_type(want, l.ty)) fits.push_back(Fit{l.name, local_role(l) + " of type `" + c.ty_name(l.ty) + "`", 0, k});
        field_fits(c, want, l, l.kind == 3, at, fits);
        method_fits(c, want, l, at, fits);
    }
    fn_fits(c, want, at, fits);
    std::stable_sort(fits.begin(), fits.end(), [](const Fit& a, const Fit& b) {
        // Rank decides first, then nearness, which only locals set; fields and calls all have
        // order 0, so equal ranks among them fall back to their text.
        return std::tie(a.rank, a.order, a.text) < std::tie(b.rank, b.order, b.text);
    });
    return fits;
}

void field_fits(const Checker& c, const Ty& want, const Local& l, bool is_self, ast::Pos at, std::vector<Fit>& fits) {
    // A struct with type arguments is skipped, because `field_types` is looked up by the
    // declaration's index alone and takes no account of those arguments.
    if (!l.ty.is(K::Struct) || !l.ty.args.empty()) return;
    const auto& s = c.prog.structs[size_t(l.ty.index)];
    const auto& types = c.field_types[size_t(l.ty.index)];
    for (size_t i = 0; i < s.fields.size(); ++i) {
        // The bound on `types` matters because it is a separate table from the declared fields and
        // is indexed by the same `i`.
        if (in_other_module(c, s.fields[i].pos, at) || i >= types.size() || !fits_type(want, types[i])) continue;
        if (is_self)
            fits.push_back(Fit{s.fields[i].name, "a field of `self`", 1, 0});
        else
            fits.push_back(Fit{l.name + "." + s.fields[i].name, "a field of `" + l.name + "`", 2, 0});
    }
}

void method_fits(const Checker& c, const Ty& want, const Local& l, ast::Pos at, std::vector<Fit>& fits) {
    if ((!l.ty.is(K::Struct) && !l.ty.is(K::Enum)) || !l.ty.args.empty()) return;
    const std::string& n = l.ty.is(K::Struct) ? c.prog.structs[size_t(l.ty.index)].name : c.prog.enums[size_t(l.ty.index)].name;
    std::vector<std::pair<std::string, int64_t>> keys;
    for (const auto& [key, i] : c.methods)
        if (key.rfind(n + ".", 0) == 0) keys.emplace_back(key, i);
    std::sort(keys.begin(), keys.end());
    for (const auto& [key, i] : keys) {
        const Sig& sig = c.sigs[size_t(i)];
        // Without a receiver the function can't be called on the local, and a generic one would
        // need type arguments that aren't worked out here.
        if (!sig.receiver || !sig.generics.empty() || in_other_module(c, c.prog.fns[size_t(i)].pos, at)) continue;
        if (auto f = call_fit(c, want, sig, l.name + "." + c.prog.fns[size_t(i)].name, i)) fits.push_back(*f);
    }
}

void fn_fits(const Checker& c, const Ty& want, ast::Pos at, std::vector<Fit>& fits) {
    std::vector<std::pair<std::string, int64_t>> keys;
    for (const auto& [key, i] : c.fns) keys.emplace_back(key, i);
    std::sort(keys.begin(), keys.end());
    for (const auto& [key, i] : keys) {
        const auto& f = c.prog.fns[size_t(i)];
        bool test = std::any_of(f.attrs.begin(), f.attrs.end(), [](const ast::Attr& a) { return a.name == "test"; });
        // Functions with an owner are left to method_fits; `main`, tests, generic functions and
        // those not visible from the hole's module are no use as answers.
        if (f.owner || f.name == "main" || test || in_other_module(c, f.pos, at) || !c.sigs[size_t(i)].generics.empty())
            continue;
        if (auto fit = call_fit(c, want, c.sigs[size_t(i)], f.name, i)) fits.push_back(*fit);
    }
}

std::optional<Fit> call_fit(const Checker& c, const Ty& want, const Sig& sig, const std::string& text, int64_t i) {
    bool failable = false;
    if (!fits_type(want, sig.ret)) {
        // A call that can fail still counts when its value fits once the failure is dealt with;
        // the text added below does that.
        if (!sig.ret.is(K::Res) || !fits_type(want, sig.ret.inner())) return std::nullopt;
        failable = true;
    }
    std::string args;
    int64_t open = 0;
    for (size_t k = 0; k < sig.params.size(); ++k) {
        // A parameter without a recorded name is looked up as an empty name, which leaves the
        // choice to its type alone.
        std::string a = arg_for(c, sig.params[k], k < sig.names.size() ? sig.names[k] : "");
        if (a.empty()) {
            a = "todo";
            ++open;
        }
        args += (k ? ", " : "") + a;
    }
    Fit f{text + "(" + args + ")", "a call that gives `" + c.ty_name(want) + "`", 4 + 2 * open, 0};
    if (failable) {
        // `?` is written only where the current function can fail itself; elsewhere the failure
        // needs a fallback on the spot.
        f.text += c.cur_ret.is(K::Res) ? "?" : " else todo";
        f.rank += 1;
    }
    // Calling the function being written is rarely the answer, so it drops by 3, below a call with
    // one more open argument.
    if (i == c.cur_fn) f.rank += 3;
    return f;
}

std::string arg_for(const Checker& c, const Ty& ty, const std::string& pname) {
    std::string first;
    for (auto it = c.locals.rbegin(); it != c.locals.rend(); ++it) {
        // The type must be the same here, without the step from `T` to `T?` that fits_type allows.
        if (it->ty.is(K::Unknown) || !same(it->ty, ty)) continue;
        if (it->name == pname) return it->name;
        if (first.empty()) first = it->name;
    }
    return first;
}

}  // namespace zyl::check
