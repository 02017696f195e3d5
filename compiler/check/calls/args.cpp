// Calls and the arguments they take: what a call names, in a fixed order
// of precedence; the matching of arguments to a signature with the
// inference of its type parameters; `print`; struct and variant literals
// (whose fields literals.cpp matches).
#include <algorithm>
#include <cctype>
#include <functional>

#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/core/collect.hpp"
#include "check/calls/args.hpp"
#include "check/conc/conc.hpp"
#include "check/ffi/ffi_c.hpp"
#include "check/calls/fnvalue.hpp"
#include "check/types/types.hpp"
#include "check/calls/literals.hpp"
#include "check/calls/tuples.hpp"
#include "check/ffi/unsafety.hpp"
#include "check/checker.hpp"
#include "check/testing/fixtures.hpp"
#include "check/testing/assert.hpp"
#include "check/body/body.hpp"
#include "check/expr/expr.hpp"
#include "check/body/gen.hpp"
#include "check/late/lateext.hpp"
#include "check/late/lateknow.hpp"
#include "check/body/unused.hpp"
#include "check/match/nested.hpp"
#include "check/match/patterns_ops.hpp"
#include "check/own/overlap.hpp"
#include "check/own/ownership.hpp"
#include "check/types/traits.hpp"
#include "check/types/distinct.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

namespace {

// A type's text as `show` gives it, without its backticks, to stand inside a
// quoted signature.
std::string unquoted(std::string t) {
    if (t.size() >= 2 && t.front() == '`' && t.back() == '`') return t.substr(1, t.size() - 2);
    return t;
}

// Whether t holds a list, or a map's values, of the type parameter `param`.
bool holds_list_of(const Ty& t, int64_t param) {
    if ((t.is(Ty::Kind::ListOf) || t.is(Ty::Kind::MapOf)) && !t.args.empty() && t.args.back().is(Ty::Kind::Param) &&
        t.args.back().index == param)
        return true;
    return std::any_of(t.args.begin(), t.args.end(), [&](const Ty& a) { return holds_list_of(a, param); });
}

}  // namespace

using K = Ty::Kind;

std::string was_were(int64_t n) { return n == 1 ? "1 was" : std::to_string(n) + " were"; }

// Two arguments each of the other's parameter's type: the likely slip is
// their order, whatever conversion the type alone would suggest.
static void swapped_args(Checker& c, bool swapped, size_t first, size_t second, const std::string& name) {
    if (!swapped) return;
    const std::string help = "these two arguments are in each other's places: swap them, as `" + name +
                             "` takes them in the other order";
    for (size_t k : {first, second}) {
        c.diags[k] = c.diags[k].with_help(help);
        c.diags[k].fixes.clear();  // a conversion of each would mend neither
    }
}

Sig plain_sig(std::optional<bool> receiver, std::vector<Ty> params, Ty ret) {
    Sig s;
    s.receiver = receiver;
    s.has_self = receiver.has_value();
    s.mutables.assign(params.size(), false);
    s.required = int64_t(params.size());
    s.params = std::move(params);
    s.ret = std::move(ret);
    return s;
}

bool has_unknown(const Ty& t) {
    if (t.is(K::Unknown)) return true;
    return std::any_of(t.args.begin(), t.args.end(), [](const Ty& a) { return has_unknown(a); }) ||
           std::any_of(t.errs.begin(), t.errs.end(), [](const Ty& a) { return has_unknown(a); });
}

static const Ty* bound_to(const std::vector<Bind>& b, int64_t param) {
    for (const auto& x : b)
        if (x.param == param) return &x.ty;
    return nullptr;
}

static Ty substituted(const Ty& t, const std::vector<Bind>& b, bool open_unknown, const std::vector<int64_t>* only) {
    if (t.is(K::Param)) {
        if (const Ty* to = bound_to(b, t.index)) return *to;
        bool ours = !only || std::count(only->begin(), only->end(), t.index);
        return open_unknown && ours ? unknown_ty() : t;
    }
    Ty out = t;
    for (auto& a : out.args) a = substituted(a, b, open_unknown, only);
    for (auto& e : out.errs) e = substituted(e, b, open_unknown, only);
    return out;
}

Ty subst(const Ty& t, const std::vector<Bind>& b) { return substituted(t, b, false, nullptr); }

Ty subst_unknown(const Ty& t, const std::vector<Bind>& b) { return substituted(t, b, true, nullptr); }

void bind(const Ty& decl, const Ty& got, std::vector<Bind>& b) {
    if (decl.is(K::Param)) {
        if (!bound_to(b, decl.index) && !has_unknown(got) && !got.is(K::Never) && !got.is(K::Unit))
            b.push_back(Bind{decl.index, got});
        return;
    }
    if (decl.is(K::Opt) && !got.is(K::Opt)) return bind(decl.inner(), got, b);
    if (decl.is(K::Res) && !got.is(K::Res)) return bind(decl.inner(), got, b);
    if (decl.kind != got.kind || decl.args.size() != got.args.size()) return;
    if ((decl.is(K::Struct) || decl.is(K::Enum) || decl.is(K::AnyOf)) && decl.index != got.index) return;
    for (size_t k = 0; k < decl.args.size(); ++k) bind(decl.args[k], got.args[k], b);
}

void args_only(Checker& c, const std::vector<ast::Arg>& args) {
    for (const auto& a : args) c.expr(a.value);
}

namespace {

// Whether marking the local `name` moved at `at` keeps the function sound:
// no mention of it follows, and no loop or function literal around the call
// began after it was declared (the next round would use the moved value).
bool movable_here(const Checker& c, const std::string& name, ast::Pos at) {
    auto l = c.local(name);
    if (l && !c.loops.empty() && (!l->decl || check::pos_key(*l->decl) < c.loops.back().key)) return false;
    // A function literal may run more than once: moving a captured local there repeats the move.
    if (l && c.fn_lits.first >= 0) {
        auto it = std::find_if(c.locals.rbegin(), c.locals.rend(), [&](const Local& x) { return x.name == name; });
        if (it != c.locals.rend() && int64_t(c.locals.rend() - it - 1) < c.fn_lits.first) return false;
    }
    const auto& f = c.prog.fns[size_t(c.cur_fn)];
    if (!f.body) return true;
    int64_t after = check::pos_key(at);
    std::function<bool(const ast::Expr&)> ex;
    std::function<bool(const ast::Stmt&)> st;
    ex = [&](const ast::Expr& e) -> bool {
        if (auto* n = std::get_if<ast::Expr::Name>(&e.v); n && n->name == name && check::pos_key(n->pos) > after)
            return true;
        if (auto* l = std::get_if<ast::Expr::Closure>(&e.v))  // a parameter of the same name is another value
            for (const auto& p : l->params)
                if (p.name == name) return false;
        return ast::for_each_child(e, ex, st);
    };
    st = [&](const ast::Stmt& s) -> bool { return ast::for_each_child(s, ex, st); };
    return std::none_of(f.body->begin(), f.body->end(), [&](const ast::Stmt& s) { return st(s); });
}

}  // namespace

// A `move` parameter takes an argument marked `move`, and only such a
// parameter does; a moved local is a move site. The mark is offered only
// where the local is not used again, so the fix never trades this error for
// a use after the move.
void move_arg(Checker& c, const ast::Arg& a, bool moves) {
    ast::Pos at = expr_pos(a.value);
    if (moves && !a.moved) {
        Diag d = Diag::new_(rules::code(Rule::own_move_2), at, "this parameter is `move`, so the argument must be marked `move`")
                     .with_help("write `move` before the argument; the value can't be used after the call");
        if (auto* n = std::get_if<ast::Expr::Name>(&a.value.v); n && movable_here(c, n->name, at))
            d = d.with_fix("mark the argument `move`", {fix::insert(at, "move ")});
        c.push(std::move(d));
    } else if (!moves && a.moved) {
        c.err_help(Rule::own_move_2, at, "this parameter isn't `move`", "remove the `move`");
    }
    if (a.moved && moves) take(c, a.value, Rule::own_move_2);
}

std::optional<std::vector<size_t>> arg_slots(Checker& c, const std::string& name, const Sig& s,
                                                      const std::vector<ast::Arg>& args, ast::Pos at) {
    const size_t np = s.params.size();
    const size_t req = size_t(std::min<int64_t>(s.required, int64_t(np)));
    const bool defaults = req < np;
    std::string count = "`" + name + "` takes " + plural(int64_t(np), "argument") + ", but " +
                        was_were(int64_t(args.size())) + " given";
    auto first_label = std::find_if(args.begin(), args.end(), [](const ast::Arg& a) { return a.label.has_value(); });
    auto default_named = [&](ast::Pos p) {
        c.err_help(Rule::expr_call_4, p,
                 "`" + name + "`'s parameter `" + s.names[req] + "` has a default, so it is passed by name",
                 "write `" + s.names[req] + ": value`");
    };
    std::vector<size_t> slots;
    if (first_label == args.end()) {
        if (defaults && args.size() == req) {
            for (size_t k = 0; k < args.size(); ++k) slots.push_back(k);
            return slots;
        }
        if (defaults && args.size() > req && args.size() <= np) {
            // Each argument past the required ones takes its parameter's name.
            std::vector<fix::Edit> edits;
            for (size_t k = req; k < args.size() && s.names.size() == np; ++k)
                edits.push_back(fix::insert(expr_pos(args[k].value), s.names[k] + ": "));
            Diag d = Diag::new_(rules::code(Rule::expr_call_4), expr_pos(args[req].value),
                                "`" + name + "`'s parameter `" + s.names[req] + "` has a default, so it is passed by name")
                         .with_help("write `" + s.names[req] + ": value`");
            if (!edits.empty()) d = d.with_fix("name the arguments", edits);
            c.push(std::move(d));
            return std::nullopt;
        }
        if (args.size() != np) {
            Diag d = Diag::new_(rules::code(Rule::expr_call_1), at, count);
            if (s.names.size() == np && np > 0) {
                std::vector<std::string> ps;
                for (size_t k = 0; k < np; ++k) ps.push_back(s.names[k] + " " + unquoted(c.show(s.params[k])));
                d = d.with_help("`" + name + "` is `" + name + "(" + text::join(ps, ", ") + ")`; pass one value for each");
            } else if (np == 0) {
                d = d.with_help("`" + name + "` takes no arguments: write `" + name + "()`");
            } else {
                // Built-in methods and standard functions have no parameter
                // names: their types still say what to pass, when known.
                std::vector<std::string> ps;
                bool known = true;
                for (size_t k = 0; k < np; ++k) {
                    std::string t = unquoted(c.show(s.params[k]));
                    known = known && t.find('?') == std::string::npos;
                    ps.push_back(t);
                }
                if (known)
                    d = d.with_help("`" + name + "` is `" + name + "(" + text::join(ps, ", ") + ")`; pass one value for each");
                // JavaScript's `xs.push(a, b)` adds each in order, as a list's `extend` does.
                if (name == "push" && np == 1 && args.size() > 1)
                    d = d.with_help("`push` adds one value; `xs.extend([a, b])` adds several, in order")
                            .with_sure_fix("write `extend([...])`", {fix::call_fix(at, "push", "extend([$a])")});
            }
            c.push(std::move(d));
            return std::nullopt;
        }
        for (size_t k = 0; k < args.size(); ++k) slots.push_back(k);
        return slots;
    }
    if (s.names.size() != np || np == 0) {
        c.err_help(Rule::expr_call_3, first_label->label->pos, "`" + name + "` doesn't take named arguments",
                 "pass the arguments by position");
        return std::nullopt;
    }
    std::vector<int64_t> filled(np, -1);
    bool well = true;
    const size_t first = size_t(first_label - args.begin());
    for (size_t i = 0; i < args.size(); ++i) {
        const ast::Arg& a = args[i];
        size_t slot = i;
        if (a.label) {
            auto it = std::find(s.names.begin(), s.names.end(), a.label->name);
            if (it == s.names.end()) {
                Diag d = Diag::new_(rules::code(Rule::expr_call_3), a.label->pos,
                                    "`" + name + "` has no parameter `" + a.label->name + "`");
                if (auto near = suggest(a.label->name, s.names)) {
                    d = d.did_you_mean(*near).with_fix("replace `" + a.label->name + "` with `" + *near + "`",
                                                       {fix::replace(a.label->pos, a.label->name, *near)});
                } else {
                    std::vector<std::string> quoted;
                    for (const auto& n : s.names) quoted.push_back("`" + n + "`");
                    d = d.with_help("its parameters are " + text::join(quoted, ", ") + "; name one of them");
                }
                c.push(std::move(d));
                well = false;
                continue;
            }
            slot = size_t(it - s.names.begin());
        } else if (defaults && i >= req) {
            default_named(expr_pos(a.value));
            well = false;
            continue;
        } else if (i > first) {
            ast::Pos p = expr_pos(a.value);
            Diag d = Diag::new_(rules::code(Rule::expr_call_3), p, "a positional argument can't follow a named one")
                         .with_help("name this argument too, or move it before the named ones");
            bool named_elsewhere = i < s.names.size() && std::any_of(args.begin(), args.end(), [&](const ast::Arg& b) {
                                       return b.label && b.label->name == s.names[i];
                                   });
            if (i < s.names.size() && !named_elsewhere)
                d = d.with_fix("name it `" + s.names[i] + ":`", {fix::insert(p, s.names[i] + ": ")});
            c.push(std::move(d));
            well = false;
            continue;
        }
        if (slot >= np) {
            c.err(Rule::expr_call_1, at, count);
            return std::nullopt;
        }
        if (filled[slot] >= 0) {
            c.err_help(Rule::expr_call_3, a.label->pos, "parameter `" + s.names[slot] + "` is given more than once",
                     "pass each parameter once: remove one of the two arguments");
            well = false;
            continue;
        }
        filled[slot] = int64_t(i);
    }
    if (!well) return std::nullopt;
    std::vector<std::string> missing;
    for (size_t k = 0; k < req; ++k)
        if (filled[k] < 0) missing.push_back(s.names[k]);
    if (!missing.empty()) {
        c.err(Rule::expr_call_1, at, "`" + name + "` is missing " + list_names(missing));
        return std::nullopt;
    }
    for (int64_t f : filled)
        if (f >= 0) slots.push_back(size_t(f));
    return slots;
}

// The parameter an argument fills: by its label, else by its place.
static size_t param_of(const Sig& s, const ast::Arg& a, size_t i) {
    if (a.label) {
        auto it = std::find(s.names.begin(), s.names.end(), a.label->name);
        if (it != s.names.end()) return size_t(it - s.names.begin());
    }
    return i;
}

void finish(Checker& c, const std::string& name, const std::vector<int64_t>& ids, std::vector<Bind>& b, ast::Pos at,
                     bool reported) {
    std::vector<int64_t> open;
    for (int64_t id : ids)
        if (!bound_to(b, id) && !std::count(open.begin(), open.end(), id)) open.push_back(id);
    if (!open.empty() && !reported) {
        std::vector<std::string> names;
        for (int64_t id : open) names.push_back(c.tparams[size_t(id)].name);
        size_t dot = name.find('.');
        std::string example = dot == std::string::npos ? name + "[...](...)"
                                                        : name.substr(0, dot) + "[...]." + name.substr(dot + 1) + "(...)";
        c.err_help(Rule::gen_infer_1, at,
                 "the type of " + list_names(names) + " for `" + name +
                     "` can't be inferred from the arguments or the expected type",
                 "write the type arguments, e.g. `" + example + "`");
    }
    for (int64_t id : open) b.push_back(Bind{id, unknown_ty()});
    for (int64_t id : ids) {
        if (std::count(c.trait_self.begin(), c.trait_self.end(), id)) continue;
        const Ty* t = bound_to(b, id);
        Ty ty = t ? *t : unknown_ty();
        const TParam& p = c.tparams[size_t(id)];
        for (int64_t tr : p.bounds)
            require(c, ty, tr, at, "the type parameter `" + p.name + "` of `" + name + "`");
    }
}

static bool unsettled_none(const Ty& t);
static std::optional<ast::Pos> bare_none(const ast::Expr& e);

// A type parameter that only a bare `none` gave a type (`wrap(none)`,
// `s.map(|x| none)`) leaves the build without one: the `none` is refused
// where it stands, a function literal's result included.
static void untyped_none_arg(Checker& c, const Sig& s, const std::vector<Bind>& b, const std::vector<ast::Arg>& args,
                             const std::vector<size_t>& slots) {
    bool open = std::any_of(s.generics.begin(), s.generics.end(), [&](int64_t id) {
        const Ty* t = bound_to(b, id);
        return !t || unsettled_none(*t);
    });
    if (!open) return;
    for (size_t i : slots) {
        const ast::Expr* v = &args[i].value;
        if (auto* f = std::get_if<ast::Expr::Closure>(&v->v)) v = &*f->body;
        if (auto at = bare_none(*v)) return refuse_untyped_none(c, *at);
    }
    // An empty `[]` or `{}` for `List[T]` or `Map[K, V]` takes its element
    // types from the parameter, which nothing else gave (`pair("a", {})`).
    for (size_t i : slots) {
        const ast::Expr* v = &args[i].value;
        if (auto* f = std::get_if<ast::Expr::Closure>(&v->v)) v = &*f->body;
        if (auto* l = std::get_if<ast::Expr::ListLit>(&v->v); l && l->items.empty())
            return c.err_help(Rule::type_coll_3, l->pos, "the element type of this empty list isn't known",
                              "use `[]` where a `List[...]` is expected, e.g. as an argument or struct field");
        if (auto* m = std::get_if<ast::Expr::MapLit>(&v->v); m && m->entries.empty())
            return c.err_help(Rule::type_coll_3, m->pos, "the type of this empty `{}` isn't known",
                              "use `{}` where a map or set is expected, or write `Map[K, V]()` or `Set[T]()`");
    }
}

bool errors_since(const Checker& c, size_t before) {
    return std::any_of(c.diags.begin() + std::ptrdiff_t(std::min(before, c.diags.size())), c.diags.end(),
                       [](const Diag& d) { return !d.warning; });
}

// An argument with an unsettled part (`none`, `[none]`, `|x| none`) was
// judged while its type parameter was still open; a later argument or the
// result may have bound it since (`pair(none, 3)` makes T `int`), and the
// build takes that binding: it is judged again, as it would have been in
// the other order. A function literal's bare `none` result is named itself.
void judge_open_args(Checker& c, const std::vector<OpenArg>& open, const std::vector<Bind>& b,
                     const std::function<void(const OpenArg&, const Ty&)>& refuse) {
    for (const auto& o : open) {
        Ty wanted = subst_unknown(*o.decl, b);
        if (c.accepts(wanted, o.got)) continue;
        const ast::Expr* v = o.value;
        if (auto* f = std::get_if<ast::Expr::Closure>(&v->v); f && wanted.is(K::FnTy) && o.got.is(K::FnTy)) {
            if (auto at = bare_none(*f->body)) {
                c.type_mismatch(Rule::type_fn_4, *at, wanted.args.back(), o.got.args.back());
                continue;
            }
        }
        refuse(o, wanted);
    }
}

Ty check_call(Checker& c, const std::string& name, const Sig& s, std::vector<Bind> b, const std::vector<ast::Arg>& args,
                       const ast::Expr* recv, ast::Pos at, const std::optional<Ty>& want) {
    auto slots = arg_slots(c, name, s, args, at);
    if (!slots) {
        args_only(c, args);
        return substituted(s.ret, b, true, &s.generics);
    }
    size_t before = c.diags.size();
    bool untyped = false;
    std::vector<OpenArg> open;
    std::vector<std::vector<Ty>>* untyped_seen = nullptr;
    if (!c.untyped_args.empty()) {
        const int64_t* f = recv ? c.methods.find(name) : c.fns.find(name);
        if (f)
            if (auto u = c.untyped_args.find(*f); u != c.untyped_args.end()) untyped_seen = &u->second;
    }
    // The arguments of the wrong type: two given in each other's places
    // are named as such.
    struct Miss {
        size_t diag;
        const ast::Arg* arg;
        Ty wanted, got;
    };
    std::vector<Miss> misses;
    for (size_t i : *slots) {
        const ast::Arg& a = args[i];
        size_t p = param_of(s, a, i);
        const Ty& decl = s.params[p];
        Ty hint = subst_unknown(decl, b);
        std::optional<Ty> h;
        if (!hint.is(K::Unknown)) h = hint;
        Ty t = c.expr(a.value, h);
        if (untyped_seen && p < untyped_seen->size() && decl.is(K::Unknown)) (*untyped_seen)[p].push_back(t);
        // A value the checker couldn't type fixes nothing, and is no reason
        // to blame the call.
        untyped = untyped || has_unknown(t);
        move_arg(c, a, p < s.moves.size() && s.moves[p]);
        check::bind(decl, t, b);
        Ty wanted = subst_unknown(decl, b);
        bool mut_param = p < s.mutables.size() && s.mutables[p];
        ast::Pos ap = expr_pos(a.value);
        if (mut_param && !a.mutable_) {
            Diag d = Diag::new_(rules::code(Rule::own_param_2), ap, "this parameter is `mut`, so the argument must be marked `mut`")
                         .with_help("write `mut` before the argument");
            // A value that is no variable can't be marked: the parameter
            // was likely meant as a local that changes.
            if (!place_root(a.value))
                d = Diag::new_(rules::code(Rule::own_param_2), ap,
                               "this parameter is `mut`, so its argument must be a variable marked `mut`, not a value")
                        .with_help("a `mut` parameter changes the caller's variable: bind the value first (`mut x := "
                                   "...`, then pass `mut x`); or, to change a copy inside the function only, drop the "
                                   "parameter's `mut` and bind a local there (`mut n := p`)");
            if (std::holds_alternative<ast::Expr::Name>(a.value.v))
                d = d.with_sure_fix("mark the argument `mut`", {fix::insert(ap, "mut ")});
            else if (const ast::Expr::Name* root = place_root(a.value))
                // An element or field: its root may not be `mut`, so only offered.
                d = d.with_fix("mark the argument `mut`", {fix::insert(root->pos, "mut ")});
            c.push(std::move(d));
        } else if (mut_param) {
            require_mutable(c, a.value, Rule::own_param_2, "passed `mut`");
        } else if (a.mutable_) {
            c.err_help(Rule::own_param_2, ap, "this parameter isn't `mut`", "remove the `mut`");
        }
        if (!c.accepts(wanted, t)) {
            size_t at_first = c.diags.size();
            c.type_mismatch(Rule::expr_call_2, ap, wanted, t);
            offer_conversion(c, at_first, wanted, t, a.value);
            if (c.diags.size() == at_first + 1) misses.push_back(Miss{at_first, &a, wanted, t});
        } else if (has_unknown(t) && has_unknown(wanted)) open.push_back(OpenArg{&decl, &a.value, t});
    }
    swapped_args(c, misses.size() == 2 && !misses[0].arg->label && !misses[1].arg->label &&
                        c.accepts(misses[0].wanted, misses[1].got) && c.accepts(misses[1].wanted, misses[0].got),
                 misses.empty() ? 0 : misses[0].diag, misses.size() == 2 ? misses[1].diag : 0, name);
    if (want && std::any_of(s.generics.begin(), s.generics.end(), [&](int64_t id) { return !bound_to(b, id); }))
        check::bind(s.ret, *want, b);
    if (!errors_since(c, before))
        judge_open_args(c, open, b, [&](const OpenArg& o, const Ty& wanted) {
            c.type_mismatch(Rule::expr_call_2, expr_pos(*o.value), wanted, o.got);
        });
    if (c.diags.size() == before) untyped_none_arg(c, s, b, args, *slots);
    finish(c, name, s.generics, b, at, c.diags.size() != before || untyped);
    if (!errors_since(c, before)) refuse_task_binds(c, name, s, b, at);
    // A call, not a literal: what its body makes of the parameters is built
    // for these types (refuse_opt_any_binds).
    for (int64_t id : s.generics)
        if (const Ty* t = bound_to(b, id)) {
            // A list or map of the parameter in the signature is, built for
            // a pointer, a list of pointers written out, which has no build.
            if (t->is(K::PtrOf) && !ast::in_prelude(at) &&
                (holds_list_of(s.ret, id) ||
                 std::any_of(s.params.begin(), s.params.end(), [&](const Ty& p) { return holds_list_of(p, id); })))
                c.err(Rule::native_subset_1, at,
                      "not in the native subset yet: `" + name + "` takes a list of `" + c.tparams[size_t(id)].name +
                          "`, here a list of " + c.show(*t));
            if (t->is(K::Param)) c.param_flows.insert({id, t->index});
            if (t->is(K::AnyOf) || no_optional_handle(*t))
                c.any_binds.push_back(AnyBind{at, id, name, c.show(*t), !t->is(K::AnyOf)});
            if (!t->is(K::Param) && (channel_refuses(*t) || mutex_refuses(*t)))
                c.held_binds.push_back(AnyBind{at, id, name, c.show(*t), false, channel_refuses(*t), mutex_refuses(*t)});
        }
    if (!s.generics.empty()) {
        const int64_t* f = recv ? nullptr : c.fns.find(name);
        auto m = recv ? c.impl_targets.find(check::pos_key(at)) : c.impl_targets.end();
        if (m != c.impl_targets.end()) f = &m->second;
        if (f) note_generic_call(c, *f, b);
    }
    overlapping_mut_args(c, s, args, *slots, recv);
    return subst(s.ret, b);
}

void no_value_call(Checker& c, const std::string& name, ast::Pos at, const std::string& to) {
    Diag d = Diag::new_(rules::code(Rule::mod_main_3), at, "`" + name + "` returns nothing, so there is no value " + to)
                 .with_help("if `" + name + "` should give a value, declare its type after the `)`: `fn " + name +
                            "(...) int`");
    // Ruby's last expression is the result: offered, as it may be a value
    // the function computes only for its effect.
    const int64_t* f = c.fns.find(name);
    auto t = f ? c.tail_values.find(*f) : c.tail_values.end();
    if (t != c.tail_values.end())
        d = d.with_fix("declare the result type `" + c.ty_name(t->second) + "`",
                       {fix::at_line_end(c.prog.fns[size_t(*f)].pos, " " + c.ty_name(t->second))});
    c.push(std::move(d));
}

// Built-in calls take their arguments by position only.
void refuse_label(Checker& c, const ast::Ident& label) {
    c.err_help(Rule::bootstrap_unsupported, label.pos,
             "this call takes no named arguments (" + rules::code(Rule::expr_call_3) +
                 ": only functions and methods you declare do)",
             "pass the arguments positionally: `f(a, b)`");
}

// Whether the struct or enum named n gives its own text.
static bool has_own_to_str(const Checker& c, const std::string& n) {
    if (c.methods.has(n + ".to_str")) return true;
    for (const auto& im : c.prog.impls)
        if (im.target.name == n)
            for (int64_t f : im.methods)
                if (c.prog.fns[size_t(f)].name == "to_str") return true;
    return false;
}

// The part of a type that has no text, so that printing a value of it can't
// build: a function, a raw pointer, a channel, a mutex or a task group. A
// type with its own `to_str` has text.
static std::optional<Ty> no_text_part(const Checker& c, const Ty& t, std::vector<int64_t>& seen) {
    switch (t.kind) {
        case K::FnTy:
        case K::PtrOf: return t;
        // A task's handle has a rule of its own (it can only be waited).
        case K::Conc:
            return t.name == "Channel" || t.name == "Mutex" || t.name == "TaskGroup" ? std::optional<Ty>(t) : std::nullopt;
        case K::RefOf:
        case K::Opt: return t.args.empty() ? std::nullopt : no_text_part(c, t.args[0], seen);
        case K::ListOf:
        case K::SetOf:
        case K::MapOf:
        case K::Tuple:
            for (const auto& a : t.args)
                if (auto g = no_text_part(c, a, seen)) return g;
            return std::nullopt;
        case K::Struct: {
            if (std::count(seen.begin(), seen.end(), t.index)) return std::nullopt;
            seen.push_back(t.index);
            if (has_own_to_str(c, c.prog.structs[size_t(t.index)].name)) return std::nullopt;
            for (const auto& f : struct_fields(c, t))
                if (auto g = no_text_part(c, f, seen)) return g;
            return std::nullopt;
        }
        case K::Enum: {
            // Seen apart from the structs: the two number their types alike.
            int64_t key = -1 - t.index;
            if (std::count(seen.begin(), seen.end(), key) || size_t(t.index) >= c.variant_types.size())
                return std::nullopt;
            seen.push_back(key);
            if (has_own_to_str(c, c.prog.enums[size_t(t.index)].name)) return std::nullopt;
            for (size_t v = 0; v < c.variant_types[size_t(t.index)].size(); v++)
                for (const auto& f : variant_fields(c, t, int64_t(v)))
                    if (auto g = no_text_part(c, f, seen)) return g;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

bool has_text(const Checker& c, const Ty& t) {
    std::vector<int64_t> seen;
    return !no_text_part(c, t, seen);
}

static bool unsettled_none(const Ty& t) {
    if (t.is(K::Opt)) return t.args.empty() || t.args[0].is(K::Unknown) || unsettled_none(t.args[0]);
    if (t.is(K::ListOf) || t.is(K::SetOf) || t.is(K::MapOf) || t.is(K::Tuple))
        return std::any_of(t.args.begin(), t.args.end(), [](const Ty& a) { return unsettled_none(a); });
    return false;
}

static std::optional<ast::Pos> bare_none(const ast::Expr& e) {
    if (auto* n = std::get_if<ast::Expr::NoneLit>(&e.v)) return n->pos;
    const std::vector<ast::Expr>* items = nullptr;
    if (auto* t = std::get_if<ast::Expr::TupleLit>(&e.v)) items = &t->items;
    else if (auto* l = std::get_if<ast::Expr::ListLit>(&e.v)) items = &l->items;
    else if (auto* st = std::get_if<ast::Expr::SetLit>(&e.v)) items = &st->items;
    if (items)
        for (const auto& x : *items)
            if (auto p = bare_none(x)) return p;
    return std::nullopt;
}

ast::Pos none_place(const ast::Expr& e) { return bare_none(e).value_or(expr_pos(e)); }

// A `none` that nothing gave a type (`print(none)`, `xs := [none]`) leaves
// the build without one; after another error an unknown part is that error's.
bool refuse_unsettled_none(Checker& c, const Ty& t, ast::Pos at) {
    bool clean = std::none_of(c.diags.begin(), c.diags.end(), [](const Diag& d) { return !d.warning; });
    if (!clean || !unsettled_none(t)) return false;
    refuse_untyped_none(c, at);
    return true;
}

void refuse_untyped_none(Checker& c, ast::Pos at, const std::optional<Ty>& want) {
    if (!want || want->is(K::Unit) || want->is(K::Never)) {
        c.err_help(Rule::type_opt_4, at, "the type of `none` isn't known here",
                   "give `none` an optional type from where it goes: a `T?` return type, parameter or field "
                   "(`label str? = none`), `mut x := none` assigned later, or `if c then v else none`");
        return;
    }
    std::string name = c.ty_name(*want);
    c.err_help(Rule::type_opt_4, at, "the type of `none` isn't known here",
               c.show(*want) + " is expected here, and it can't be `none`: make the type `" + name +
                   "?` (for a return value, `fn f() " + name + "?`), or give a value");
}

// Refuses a value whose type has no text where its text is wanted (`to`
// says where: "to print", "to put in a string"); says whether it did.
bool refuse_textless(Checker& c, const Ty& t, const ast::Expr& v, Rule rule, const std::string& to) {
    if (refuse_unsettled_none(c, t, none_place(v))) return true;
    ast::Pos at = expr_pos(v);
    std::vector<int64_t> seen;
    auto g = no_text_part(c, t, seen);
    if (!g) return false;
    std::string what = c.show(t) == c.show(*g) ? "a value of " + c.show(t) + " has no text " + to
                                               : c.show(t) + " holds " + c.show(*g) + ", which has no text " + to;
    c.err_help(rule, at, what,
               to == "to print" ? "print the parts that have one, for example its fields: `print(v.x)`"
                                : "put the parts that have one in the string, for example its fields: `\"{v.x}\"`");
    return true;
}

Ty print_call(Checker& ck, const std::vector<ast::Arg>& args, ast::Pos at) {
    bool marked = false;
    for (const auto& a : args) {
        if (a.label) refuse_label(ck, *a.label);
        if (a.mutable_)
            ck.err_help(Rule::own_param_2, expr_pos(a.value), "`print`'s parameter isn't `mut`", "remove the `mut`");
        marked = marked || a.label || a.mutable_;
    }
    if (args.size() != 1) {
        args_only(ck, args);
        Diag d = Diag::new_(rules::code(Rule::mod_main_3), at,
                            "`print` takes exactly one argument, but " + was_were(int64_t(args.size())) + " given")
                     .with_help("print one string that interpolates the values: `print(\"{a} {b}\")`");
        // The second fix settles where the first can't: a part holding a quote.
        if (args.size() >= 2 && !marked)
            d = d.with_fix("print one interpolated string", {fix::call_fix(at, "print", "print($*)")})
                    .with_fix("bind the quoted part to a name and print one interpolated string", {fix::print_parts_fix(at)});
        ck.push(std::move(d));
        return Ty::of(K::Unit);
    }
    const ast::Expr& v = args[0].value;
    Ty t = ck.expr(v);
    if (t.is(K::Unit)) {
        const auto* c = std::get_if<ast::Expr::Call>(&v.v);
        const auto* n = c ? std::get_if<ast::Expr::Name>(&c->callee->v) : nullptr;
        if (n && ck.fns.has(n->name) && !ck.local(n->name))
            no_value_call(ck, n->name, expr_pos(v), "to print");
        else
            ck.err(Rule::mod_main_3, expr_pos(v), "this expression produces no value to print");
    } else if (!ck.unhandled_failure(t, expr_pos(v))) {
        refuse_textless(ck, t, v, Rule::mod_main_3, "to print");
    }
    return Ty::of(K::Unit);
}

std::vector<Bind> explicit_args(Checker& c, const std::string& name, const std::vector<int64_t>& ids,
                                         const std::vector<ast::TypeRef>& targs, ast::Pos at) {
    std::vector<Bind> out;
    if (targs.size() != ids.size()) {
        if (ids.empty())
            c.err(Rule::gen_infer_2, at, "`" + name + "` takes no type arguments");
        else
            c.err(Rule::gen_infer_2, at,
                "`" + name + "` takes " + plural(int64_t(ids.size()), "type argument") + ", but " +
                    was_were(int64_t(targs.size())) + " given");
        for (int64_t id : ids) out.push_back(Bind{id, unknown_ty()});
        return out;
    }
    for (size_t k = 0; k < ids.size(); ++k) out.push_back(Bind{ids[k], c.resolve_type(targs[k])});
    return out;
}

Ty collection_constructor(Checker& c, const std::string& name, const std::vector<ast::TypeRef>& targs, ast::Pos at) {
    size_t want = name == "Map" ? 2 : 1;
    if (targs.size() != want) {
        c.err_help(Rule::gram_generic_1, at,
                 "`" + name + "` takes " + plural(int64_t(want), "type argument") + ", but " +
                     was_were(int64_t(targs.size())) + " given",
                 "write e.g. `" + name + (name == "Map" ? "[str, int]" : "[int]") + "()`");
        return unknown_ty();
    }
    Ty first = c.resolve_type(targs[0]);
    // A list of handles is what a comprehension of spawns makes, not a call.
    if (name == "List" && writes_task(c, targs[0]))
        c.err_help(Rule::native_subset_1, at, "not in the native subset yet: this list type",
                   "start one task per element with `[spawn f(x) for x in xs]`, or add them to a `TaskGroup[T]`");
    if (name == "List") return refuse_unbuilt_list(c, first, at) ? unknown_ty() : Ty::wrap(K::ListOf, first);
    require_key(c, first, at);
    if (name == "Set") return Ty::wrap(K::SetOf, first);
    Ty m = Ty::of(K::MapOf);
    m.args = {first, c.resolve_type(targs[1])};
    require_map_value(c, first, m.args[1], at);
    return m;
}

// The type arguments of an expected type of the same struct or enum, when
// they are all known.
static std::vector<Bind> expected_binds(const Ty& want, K kind, int64_t index, const std::vector<int64_t>& ids) {
    std::vector<Bind> out;
    Ty w = want.is(K::Opt) ? want.inner() : want;
    if (!w.is(kind) || w.index != index || w.args.size() != ids.size()) return out;
    for (size_t k = 0; k < ids.size(); ++k)
        if (!has_unknown(w.args[k])) out.push_back(Bind{ids[k], w.args[k]});
    return out;
}

static std::vector<Ty> args_of(const std::vector<int64_t>& ids, const std::vector<Bind>& b) {
    std::vector<Ty> out;
    for (int64_t id : ids) {
        const Ty* t = bound_to(b, id);
        out.push_back(t ? *t : unknown_ty());
    }
    return out;
}

// A type parameter of a struct or variant that only a bare `none` gave a
// type (`One(v: none)`) leaves the build without one, as for a call.
static void untyped_none_field(Checker& c, const std::vector<int64_t>& ids, const std::vector<Bind>& b,
                               const std::vector<ast::Arg>& args) {
    bool open = std::any_of(ids.begin(), ids.end(), [&](int64_t id) {
        const Ty* t = bound_to(b, id);
        return !t || unsettled_none(*t);
    });
    if (!open) return;
    for (const auto& a : args) {
        const ast::Expr* v = &a.value;
        if (auto* f = std::get_if<ast::Expr::Closure>(&v->v)) v = &*f->body;
        if (auto at = bare_none(*v)) return refuse_untyped_none(c, *at);
    }
}

Ty struct_literal(Checker& c, int64_t index, const std::optional<std::vector<Bind>>& given,
                           const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want) {
    const ast::StructDecl& sd = c.prog.structs[size_t(index)];
    if (sd.is_distinct) return distinct_literal(c, index, args, at);
    const auto& ids = c.struct_params[size_t(index)];
    std::vector<Bind> b = given ? *given : want ? expected_binds(*want, K::Struct, index, ids) : std::vector<Bind>{};
    size_t before = c.diags.size();
    bool untyped = fields_literal(c, sd.name, sd.fields, c.field_types[size_t(index)], b, args, at);
    if (c.diags.size() == before) untyped_none_field(c, ids, b, args);
    finish(c, sd.name, ids, b, at, c.diags.size() != before || untyped);
    return Ty::indexed(K::Struct, index, args_of(ids, b));
}

Ty variant_literal(Checker& c, int64_t e, int64_t v, const std::optional<std::vector<Bind>>& given,
                            const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want) {
    const ast::EnumDecl& ed = c.prog.enums[size_t(e)];
    const ast::Variant& var = ed.variants[size_t(v)];
    const auto& ids = c.enum_params[size_t(e)];
    if (var.fields.empty()) {
        args_only(c, args);
        c.err_help(Rule::type_enum_6, at, "the variant `" + var.name + "` carries no data",
                 "write `" + var.name + "` without parentheses");
        std::vector<Bind> b = given ? *given : std::vector<Bind>{};
        return Ty::indexed(K::Enum, e, args_of(ids, b));
    }
    std::vector<Bind> b = given ? *given : want ? expected_binds(*want, K::Enum, e, ids) : std::vector<Bind>{};
    size_t before = c.diags.size();
    std::string label = ed.name + "." + var.name;
    bool untyped = fields_literal(c, label, var.fields, c.variant_types[size_t(e)][size_t(v)], b, args, at);
    if (c.diags.size() == before) untyped_none_field(c, ids, b, args);
    finish(c, label, ids, b, at, c.diags.size() != before || untyped);
    return Ty::indexed(K::Enum, e, args_of(ids, b));
}

// A prelude type yields its name to the one variant of that name among the
// enums the expected type admits, so a program's own `Fail` variant wins
// over the prelude's `Fail` where that enum is expected.
static std::optional<std::pair<int64_t, int64_t>> prelude_type_yields(const Checker& c, const TypeDef& d,
                                                                      const std::string& name,
                                                                      const std::optional<Ty>& want) {
    ast::Pos at = d.kind == TypeDef::Kind::DStruct ? c.prog.structs[size_t(d.index)].pos : c.prog.enums[size_t(d.index)].pos;
    if (!ast::in_prelude(at) || !want) return std::nullopt;
    std::vector<std::pair<int64_t, int64_t>> found;
    for (int64_t e : expected_enums(c, *want))
        if (auto v = variant_index(c, e, name)) found.emplace_back(e, *v);
    if (found.size() != 1) return std::nullopt;
    return found[0];
}

// The source form of a type written where a value goes (`str`,
// `List[int]`, `geo.Rect`), or none.
static std::optional<std::string> type_arg_text(const ast::Expr& e) {
    if (auto* n = std::get_if<ast::Expr::Name>(&e.v)) return n->name;
    if (auto* ta = std::get_if<ast::Expr::TypeArgs>(&e.v)) {
        std::vector<std::string> parts;
        for (const auto& a : ta->args) {
            std::string w = written_type(a);
            if (w.empty()) return std::nullopt;
            parts.push_back(w);
        }
        return ta->name + "[" + text::join(parts, ", ") + "]";
    }
    if (auto* m = std::get_if<ast::Expr::Member>(&e.v)) {
        auto r = type_arg_text(*m->recv);
        if (r) return *r + "." + m->name;
    }
    return std::nullopt;
}

// `Box.new[int](x)`: the type arguments of a generic type's associated
// function written after the function, where they read as an index;
// they belong after the type's name. Says whether it reported.
static bool misplaced_type_args(Checker& ck, const ast::Expr::Call& c) {
    auto* ix = std::get_if<ast::Expr::Index>(&c.callee->v);
    auto* mb = ix ? std::get_if<ast::Expr::Member>(&ix->recv->v) : nullptr;
    auto* tn = mb ? std::get_if<ast::Expr::Name>(&mb->recv->v) : nullptr;
    if (!tn || ck.local(tn->name) || pending_of(ck, tn->name)) return false;
    const TypeDef* d = ck.type_defs.find(tn->name);
    if (!d) return false;
    const auto& owner = d->kind == TypeDef::Kind::DStruct ? ck.prog.structs[size_t(d->index)].generics
                                                          : ck.prog.enums[size_t(d->index)].generics;
    const int64_t* f = ck.methods.find(tn->name + "." + mb->name);
    if (owner.empty() || !f) return false;
    if (ck.sigs[size_t(*f)].has_self || !ck.prog.fns[size_t(*f)].generics.empty()) return false;
    std::vector<const ast::Expr*> items;
    if (auto* tl = std::get_if<ast::Expr::TupleLit>(&ix->index->v))
        for (const auto& x : tl->items) items.push_back(&x);
    else
        items.push_back(&*ix->index);
    std::vector<std::string> parts;
    for (const ast::Expr* x : items)
        if (auto t = type_arg_text(*x)) parts.push_back(*t);
    bool fits = parts.size() == items.size() && parts.size() == owner.size();
    if (!fits) {
        parts.clear();
        for (const auto& g : owner) parts.push_back(g.name);
    }
    std::string want = tn->name + "[" + text::join(parts, ", ") + "]." + mb->name;
    Diag dg = Diag::new_(rules::code(Rule::type_struct_6), ix->pos,
                         "the type arguments of `" + tn->name + "` follow the type's name, not its function `" +
                             mb->name + "`")
                  .with_help("write `" + want + "(...)`" +
                             (fits ? "" : ", a type for each of `" + tn->name + "`'s parameters"));
    // The brackets move as a whole when each argument reads back and their
    // count is the type's.
    if (fits && ix->pos.line == c.pos.line && tn->pos.line == c.pos.line)
        dg = dg.with_sure_fix("move the type arguments",
                              {fix::replace(tn->pos, tn->name + "." + mb->name, want), fix::delete_(ix->pos, c.pos)});
    ck.push(std::move(dg));
    args_only(ck, c.args);
    return true;
}

Ty call(Checker& ck, const ast::Expr::Call& c, const std::optional<Ty>& want) {
    std::string name;
    ast::Pos at;
    const std::vector<ast::TypeRef>* targs = nullptr;
    if (auto* n = std::get_if<ast::Expr::Name>(&c.callee->v)) {
        name = n->name;
        at = n->pos;
    } else if (auto* ta = std::get_if<ast::Expr::TypeArgs>(&c.callee->v)) {
        name = ta->name;
        at = ta->pos;
        targs = &ta->args;
    } else {
        // `Vec[int]()`, `Chan[int](4)`: another language's generic type,
        // which reads as an index, named as the type it is.
        if (auto* ix = std::get_if<ast::Expr::Index>(&c.callee->v))
            if (auto* n = std::get_if<ast::Expr::Name>(&ix->recv->v);
                n && !ck.local(n->name) && !ck.fns.has(n->name) && !ck.type_defs.find(n->name))
                if (auto w = type_words(n->name); w && std::isupper((unsigned char)(*w)[0])) {
                    std::string title = "write `" + *w + "`";
                    ck.push(Diag::new_(rules::code(Rule::expr_name_1), n->pos, "unknown type `" + n->name + "`")
                                .with_help(title)
                                .with_fix(title, {fix::replace(n->pos, n->name, *w)}));
                    args_only(ck, c.args);
                    return unknown_ty();
                }
        if (misplaced_type_args(ck, c)) return unknown_ty();
        Ty f = ck.expr(*c.callee);
        return call_value(ck, "this value", f, c.args, expr_pos(*c.callee));
    }
    const auto& args = c.args;
    if (!targs) {
        if (auto k = pending_of(ck, name)) {
            read_pending(ck, *k, at, std::nullopt);
            args_only(ck, args);
            return unknown_ty();
        }
        if (auto l = ck.local(name)) {
            if (l->decl) note_read(ck, *l->decl);
            return call_value(ck, name, l->ty, args, at);
        }
    }
    if (name == "print") return print_call(ck, args, at);
    if (name == "yield") return yield_call(ck, args, at);
    if (name == "unreachable") {
        if (args.empty()) {
            ck.push(Diag::new_(rules::code(Rule::expr_call_1), at,
                            "`unreachable` takes 1 argument, the message, but 0 were given")
                     .with_help("say why the line is never reached: `unreachable(\"no such case\")`")
                     .with_sure_fix("add a message", {fix::call_fix(at, "unreachable", "unreachable(\"unreachable\")")}));
        } else {
            check_call(ck, "unreachable", plain_sig(std::nullopt, {Ty::of(K::Str)}, Ty::of(K::Unit)), {}, args, nullptr,
                       at, std::nullopt);
        }
        return Ty::of(K::Never);
    }
    if (name == "assert" || name == "assert_eq" || name == "assert_err" || name == "assert_near")
        return assert_call(ck, name, args, at);
    if (name == "zip" && !targs && !ck.fns.has("zip")) return zip_call(ck, args, at);
    if (name == "Task" || name == "TaskGroup" || name == "Channel" || name == "Mutex" || name == "Atomic")
        return conc_constructor(ck, name, targs, args, at, want);
    if (targs && (name == "List" || name == "Set" || name == "Map")) {
        Ty t = collection_constructor(ck, name, *targs, at);
        if (!args.empty()) {
            // The one argument is typed as the collection, so that a list
            // literal of `any` values isn't also reported for its mixed elements.
            for (const auto& a : args)
                ck.expr(a.value, args.size() == 1 ? std::optional<Ty>(t) : std::nullopt);
            // The literal of the collection asked for: a list's brackets
            // would make the wrong kind for a set or a map.
            std::string help = name == "Set"   ? "write the elements as a literal, e.g. `{1, 2}`, or gather a list's: `{x for x in xs}`"
                               : name == "Map" ? "write the entries as a literal, e.g. `{\"a\": 1}`, or gather them: `{p.0: p.1 for p in pairs}`"
                                               : "write the elements as a literal, e.g. `[1, 2]`";
            // A literal's elements share one type, so `any` ones are pushed.
            if (name == "List" && t.is(K::ListOf) && t.inner().is(K::AnyOf))
                help = "a list of `" + ck.ty_name(t.inner()) + "` values starts as `" + ck.ty_name(t) +
                       "()` and grows with `push`";
            ck.err_help(Rule::type_coll_8, at, "`" + name + "[...]()` makes an empty collection and takes no arguments", help);
        }
        return t;
    }
    if (const TypeDef* d = ck.type_defs.find(name)) {
        if (auto v = prelude_type_yields(ck, *d, name, want); v && !targs)
            return variant_literal(ck, v->first, v->second, std::nullopt, args, at, want);
        if (d->kind == TypeDef::Kind::DStruct) {
            ck.symbols[check::pos_key(at)] = "type:" + name;
            private_literal(ck, d->index, at);
            std::optional<std::vector<Bind>> given;
            if (targs) given = explicit_args(ck, name, ck.struct_params[size_t(d->index)], *targs, at);
            return struct_literal(ck, d->index, given, args, at, want);
        }
        args_only(ck, args);
        const auto& vs = ck.prog.enums[size_t(d->index)].variants;
        ck.err_help(Rule::expr_name_1, at, "`" + name + "` is an enum, not a function",
                 vs.empty() ? "an enum without variants has no values"
                            : "use one of its variants, e.g. `" + name + "." + vs[0].name + "`");
        return unknown_ty();
    }
    if (const int64_t* f = ck.fns.find(name)) {
        ck.call_marks.insert(check::pos_key(at));
        ck.symbols[check::pos_key(at)] = "fn:" + name;
        Sig s = ck.sigs[size_t(*f)];
        const ast::FnDecl& fd = ck.prog.fns[size_t(*f)];
        reject_test_call(ck, *f, at);
        private_fn(ck, *f, at);
        note_deprecated(ck, *f, at);
        note_unsafe_call(ck, *f, at);
        bool test = std::any_of(fd.attrs.begin(), fd.attrs.end(), [](const ast::Attr& a) { return a.name == "test"; });
        if (test && !fd.ret) s.ret = Ty::of(K::Unit);
        if (ck.gapped_fns.count(*f) && s.ret.is(K::Res) && s.ret.errs_inferred) ck.gap("calls a gapped function");
        std::vector<Bind> b;
        if (targs) {
            size_t from = size_t(std::min<int64_t>(s.owner, int64_t(s.generics.size())));
            size_t to = size_t(std::min<int64_t>(s.owner + s.declared, int64_t(s.generics.size())));
            b = explicit_args(ck, name, std::vector<int64_t>(s.generics.begin() + int64_t(from), s.generics.begin() + int64_t(to)),
                              *targs, at);
        }
        if (std::any_of(fd.attrs.begin(), fd.attrs.end(), [](const ast::Attr& a) { return a.name == "variadic c"; })) {
            return check_variadic(ck, name, s, args, at, want);
        }
        if (fd.ext) return check_c_call(ck, name, s, b, args, at, want);
        return check_call(ck, name, s, b, args, nullptr, at, want);
    }
    // A base type called on a value of a distinct type unwraps it.
    if (auto t = distinct_unwrap(ck, name, args, at)) return *t;
    bool distinct = std::any_of(ck.prog.structs.begin(), ck.prog.structs.end(), [](const ast::StructDecl& s) { return s.is_distinct; });
    if ((distinct && is_builtin_type_name(name)) || name.find('.') != std::string::npos) {
        args_only(ck, args);
        return ck.gap("a conversion or module call");
    }
    if (auto found = bare_variant(ck, name, at, want))
        return variant_literal(ck, found->first, found->second, std::nullopt, args, at, want);
    // The arguments of another language's call form stay as written; its
    // rewrite carries them.
    if (ck.trait_ids.has(name) || !call_habits(name, int64_t(args.size()))) args_only(ck, args);
    if (ck.trait_ids.has(name)) {
        ck.err_help(Rule::expr_name_1, at, "`" + name + "` is a trait, not a function",
                 "call a method of it, e.g. `" + name + ".method(x)`");
        return unknown_ty();
    }
    // A variant of some enum was reported by `bare_variant`.
    if (variant_owners(ck, name).empty()) unknown_name(ck, name, at, int64_t(args.size()), &args);
    return unknown_ty();
}

}  // namespace zyl::check
