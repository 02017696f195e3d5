// A method call that names no method of its receiver: the error, and the
// help that says what to write instead.
#include <algorithm>

#include "check/checker.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Raises one error for a call whose method the receiver's type lacks, with help chosen by the
// likely cause. no_method collects the names the receiver does have through known_methods, then
// tries the causes one by one and stops at the first that fits, so the order of its tests decides
// what the user reads. Several causes also attach an edit that rewrites the call. chain_reported
// looks back through the errors already in diags and relies on the wording that no_method gives
// them.
const std::vector<std::string>& CONVERSION_NAMES() {
    static const std::vector<std::string> t{"iter",   "into_iter", "iter_mut", "stream", "collect",
                                            "to_vec", "cloned",    "copied",   "to_owned", "to_list"};
    return t;
}

bool is_noop_conversion(const Ty& t, const std::string& name) {
    return (t.is(K::ListOf) || t.is(K::SetOf)) &&
           std::count(CONVERSION_NAMES().begin(), CONVERSION_NAMES().end(), name);
}

// The substring tests are broad on purpose of the match: `lpad`, `pad2` and `padStart` all count,
// while `rjust` and `ljust` must match exactly.
bool is_pad_name(const std::string& n) {
    return n.find("pad") != std::string::npos || n.find("zfill") != std::string::npos ||
           n.find("zero_fill") != std::string::npos || n == "rjust" || n == "ljust";
}

// True when an earlier call on the same line, strictly left of `at`, was already reported for one
// of four iterator openers. In `xs.iter().foo()` the error at `iter` makes this true for `foo`. A
// chain broken over several lines does not match.
bool Checker::chain_reported(ast::Pos at) const {
    for (const char* opener : {"iter", "into_iter", "iter_mut", "stream"})
        for (const auto& d : diags)
            if (d.rule == rules::code(Rule::expr_name_1) && d.pos.line == at.line && d.pos.col < at.col &&
                text::ends_with(d.message, std::string("has no method `") + opener + "`"))
                return true;
    return false;
}

std::optional<std::vector<fix::Edit>> Checker::free_call_edits(const Ty& rt, const std::string& name, ast::Pos at) const {
    const int64_t* f = fns.find(name);
    if (!f) return std::nullopt;
    const Sig& s = sigs[size_t(*f)];
    // The first parameter's type must equal the receiver's type exactly, since the value is to
    // become that first argument. A function that has a receiver itself, or takes no parameters,
    // gives no edit.
    if (s.receiver || s.params.empty() || !(s.params[0] == rt)) return std::nullopt;
    return std::vector<fix::Edit>{fix::method_call_fix(at, name)};
}

// The names a receiver of the type answers to.
std::vector<std::string> Checker::known_methods(const Ty& rt) const {
    std::vector<std::string> out;
    std::string tn = type_name_of(rt);
    if (!tn.empty()) {
        // Keys have the form `Type.method`. The dot in the prefix keeps type `Set` from matching a
        // key such as `Settings.load`, and the substr drops both the type and the dot.
        for (const auto& [key, idx] : methods)
            if (text::starts_with(key, tn + ".")) out.push_back(key.substr(tn.size() + 1));
    } else {
        out = builtin_method_names(rt);
    }
    if (rt.is(K::AnyOf) && size_t(rt.index) < prog.traits.size())
        for (int64_t f : prog.traits[size_t(rt.index)].methods) out.push_back(prog.fns[size_t(f)].name);
    return out;
}

void Checker::no_method(const Ty& rt, const std::string& name, ast::Pos at, const ast::Expr& recv, bool swapped_join) {
    std::vector<std::string> known = known_methods(rt);
    // A field called like a method gets its own message and returns before the general error is
    // built.
    if (rt.is(K::Struct) && field_index(prog.structs[size_t(rt.index)].fields, name) >= 0) {
        err_help(Rule::expr_name_1, at, "`" + name + "` is a field of " + show(rt) + ", not a method", "remove the `()`");
        return;
    }
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, show(rt) + " has no method `" + name + "`");
    // `at` is the start of the method name, so the dot is one column to its left. Edits that
    // remove the whole call start there: `.is_some()` at the dot becomes ` != none`.
    ast::Pos dot{at.line, std::max<int64_t>(0, at.col - 1)};
    std::string call = "." + name + "()";
    auto done = [&](Diag x) { push(std::move(x)); };
    if (rt.is(K::Opt) && (name == "is_some" || name == "is_none"))
        return done(d.with_help("compare the value with `none`, e.g. `x != none`")
                        .with_sure_fix("compare with `none`",
                                       {fix::replace(dot, call, name == "is_some" ? " != none" : " == none")}));
    // Tested before the advice for particular types, so a declared function `center` whose first
    // parameter is an int is suggested ahead of the text padding help below.
    if (auto edits = free_call_edits(rt, name, at))
        return done(d.with_help("`" + name + "` is a function: call it with the value, `" + name + "(x)`, not as a method")
                        .with_sure_fix("write `" + name + "(x, ...)`", *edits));
    if (rt.is(K::MapOf) && (name == "items" || name == "entries"))
        return done(d.with_help("a map iterates as its entries: `for k, v in m`")
                        .with_sure_fix("drop `." + name + "()`", {fix::replace(dot, call, "")}));
    if (rt.is(K::Int) && (name == "pad_left" || name == "pad_right" || name == "center"))
        return done(d.with_help("`" + name + "` pads text, not a number: write the number as text first, `\"{x}\"." + name +
                                "(width, '0')`, or give a width in the interpolation, `\"{x:02}\"`")
                        .with_sure_fix("write the number as text first", {fix::int_text_fix(at)}));
    // Must follow the previous test: is_pad_name also matches `pad_left` and `pad_right`, which
    // have an edit there, while this case offers help text alone.
    if (rt.is(K::Int) && is_pad_name(name))
        return done(d.with_help("an `int` has no `" + name +
                                "`; zero-pad a number by giving a width in the interpolation, `\"{x:02}\"` (width 2), or "
                                "write it as text first, `\"{x}\".pad_left(2, '0')`; methods can't be added to `int`, "
                                "so a helper is a function, `fn pad2(x int) str`"));
    if ((rt.is(K::Int) || rt.is(K::Float)) && (name == "abs_val" || name == "absolute") &&
        std::count(known.begin(), known.end(), "abs"))
        return done(d.with_help("write `.abs()`").with_sure_fix("write `abs`", {fix::replace(at, name, "abs")}));
    if (is_noop_conversion(rt, name))
        return done(d.with_help("a list is iterable as it is")
                        .with_sure_fix("drop `." + name + "()`", {fix::replace(dot, call, "")}));
    if (swapped_join)
        return done(d.with_help("write `xs.join(sep)`: the list is the receiver and the separator is the argument")
                        .with_sure_fix("write `xs.join(sep)`", {fix::join_swap_fix(at)}));
    // A close spelling is tried after the special cases and before the general help, so a typo on
    // a type parameter still gets a direct replacement.
    if (auto near = suggest(name, known)) return done(d.replace_fix(name, *near));
    if (rt.is(K::Param))
        return done(d.with_help("a type parameter has only the methods of its constraints; add one, e.g. `[" +
                                tparams[size_t(rt.index)].name + " Trait]`"));
    if (rt.is(K::Opt)) {
        // The help quotes the receiver when it is a plain name; for a longer expression it falls
        // back to the placeholder `x`.
        auto* n = std::get_if<ast::Expr::Name>(&recv.v);
        std::string x = n ? n->name : "x";
        return done(d.with_help("a value that can be `none` has no methods yet: get the value first, `v := " + x +
                                " else default` or `v := " + x + " else return`, then call `v." + name +
                                "(...)`; or on one line `(" + x + " else default)." + name + "(...)`"));
    }
    if (!known.empty()) {
        // Sorting comes before the cut, so a type with 30 methods shows the first 24 in
        // alphabetical order followed by `...`.
        std::sort(known.begin(), known.end());
        bool more = known.size() > 24;
        if (more) known.resize(24);
        return done(d.with_help(show(rt) + " has " + list_names(known) + (more ? ", ..." : "") +
                                "; `zyl ask std \"WORDS\"` finds a method by what it does"));
    }
    done(d.with_help(show(rt) + " has no methods; `zyl ask std \"WORDS\"` finds a std function by what it does"));
}

}  // namespace zyl::check
