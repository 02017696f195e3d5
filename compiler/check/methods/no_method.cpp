// A method call that names no method of its receiver: the error, and the
// help that says what to write instead (a conversion other languages need,
// a free function, a near name, the arguments a method takes).
#include <algorithm>
#include <map>
#include <set>

#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/calls/args.hpp"
#include "check/methods/builtins.hpp"
#include "check/conc/conc.hpp"
#include "check/calls/keyfn.hpp"
#include "check/calls/member.hpp"
#include "check/methods/methods.hpp"
#include "check/stdlib/net.hpp"
#include "check/stdlib/regex_method.hpp"
#include "check/stdlib/stdlib.hpp"
#include "check/stdlib/tensor.hpp"
#include "check/stdlib/ui.hpp"
#include "check/ffi/unsafety.hpp"
#include "check/checker.hpp"
#include "check/testing/assert.hpp"
#include "check/body/body.hpp"
#include "check/late/lateext.hpp"
#include "check/late/lateknow.hpp"
#include "check/body/shadow.hpp"
#include "check/body/unused.hpp"
#include "check/core/uses.hpp"
#include "check/match/nested.hpp"
#include "check/own/ownership.hpp"
#include "check/types/assoc.hpp"
#include "check/types/distinct.hpp"
#include "check/types/enumref.hpp"
#include "check/types/impls.hpp"
#include "check/types/traitcall.hpp"
#include "check/types/traits.hpp"
#include "fix/resolvers.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

const std::vector<std::string>& CONVERSION_NAMES() {
    static const std::vector<std::string> t{"iter",   "into_iter", "iter_mut", "stream", "collect",
                                            "to_vec", "cloned",    "copied",   "to_owned", "to_list"};
    return t;
}

// `n.to_int()` on an `int` (what `n as i64` becomes): the value is already
// what the call asks for.
static bool same_type_conversion(const Ty& t, const std::string& name) {
    return (t.is(K::Int) && (name == "to_int" || name == "to_i64")) ||
           (t.is(K::Float) && (name == "to_float" || name == "to_f64"));
}

bool is_noop_conversion(const Ty& t, const std::string& name) {
    return ((t.is(K::ListOf) || t.is(K::SetOf)) &&
            std::count(CONVERSION_NAMES().begin(), CONVERSION_NAMES().end(), name)) ||
           same_type_conversion(t, name);
}

bool is_pad_name(const std::string& n) {
    return n.find("pad") != std::string::npos || n.find("zfill") != std::string::npos ||
           n.find("zero_fill") != std::string::npos || n == "rjust" || n == "ljust";
}

bool chain_reported(const Checker& c, ast::Pos at) {
    for (const char* opener : {"iter", "into_iter", "iter_mut", "stream"})
        for (const auto& d : c.diags)
            if (d.rule == rules::code(Rule::expr_name_1) && d.pos.line == at.line && d.pos.col < at.col &&
                text::ends_with(d.message, std::string("has no method `") + opener + "`"))
                return true;
    return false;
}

std::optional<std::vector<fix::Edit>> free_call_edits(const Checker& c, const Ty& rt, const std::string& name, ast::Pos at) {
    const int64_t* f = c.fns.find(name);
    if (!f) return std::nullopt;
    const Sig& s = c.sigs[size_t(*f)];
    if (s.receiver || s.params.empty() || !(s.params[0] == rt)) return std::nullopt;
    return std::vector<fix::Edit>{fix::method_call_fix(at, name)};
}

// Whether the program's own trait `tr` is one the receiver's type
// implements or is the object of.
static bool own_trait_of(const Checker& c, const Ty& rt, size_t tr) {
    if (rt.is(K::AnyOf) && size_t(rt.index) == tr) return true;
    std::vector<std::string> seen;
    return !ast::in_prelude(c.prog.traits[tr].pos) && implements_in(c, rt, int64_t(tr), seen);
}

// The names a receiver of the type answers to.
std::vector<std::string> known_methods(const Checker& c, const Ty& rt) {
    std::vector<std::string> out;
    std::string tn = type_name_of(c, rt);
    if (!tn.empty()) {
        for (const auto& [key, idx] : c.methods)
            if (text::starts_with(key, tn + ".")) out.push_back(key.substr(tn.size() + 1));
    } else {
        out = builtin_method_names(rt);
    }
    // The methods of the program's traits that the type implements, or is
    // the object of; the standard traits' `eq`, `cmp` and `to_str`, which
    // every value has, would crowd out the type's own methods.
    for (size_t tr = 0; tr < c.prog.traits.size(); ++tr) {
        if (!own_trait_of(c, rt, tr)) continue;
        for (int64_t f : c.prog.traits[tr].methods)
            if (std::find(out.begin(), out.end(), c.prog.fns[size_t(f)].name) == out.end())
                out.push_back(c.prog.fns[size_t(f)].name);
    }
    return out;
}

// A known name that the written one starts with, or that starts with it,
// sharing three characters or more: `lenght` is near `len`.
static std::optional<std::string> prefix_near(const std::string& name, const std::vector<std::string>& known) {
    std::optional<std::string> best;
    for (const auto& k : known) {
        size_t common = 0;
        while (common < k.size() && common < name.size() && k[common] == name[common]) ++common;
        if (common < 3 || (common != k.size() && common != name.size())) continue;
        if (!best || k.size() > best->size()) best = k;
    }
    return best;
}

// Whether renaming another language's method keeps what the call does:
// `strip(chars)` strips given characters where `trim()` strips blanks, and
// `substr(pos, len)` counts a length where `slice(lo, hi)` takes an end.
bool rename_keeps_meaning(const std::string& name, int64_t argc) {
    if (name == "strip" || name == "lstrip" || name == "rstrip") return argc == 0;
    // C#'s `Substring(start, length)` counts a length too.
    if (name == "substr" || name == "substring" || name == "Substring") return argc == 1;
    // `indexOf` gives -1 for an absent one, `find` and `index_of` give
    // `none`: printed, the renamed call would show `none` instead of -1.
    if (name == "indexOf" || name == "IndexOf" || name == "lastIndexOf" || name == "LastIndexOf") return false;
    // Kotlin's `toInt()` throws on text that is no number, where `to_int()`
    // gives `none`.
    if (name == "toInt" || name == "toLong" || name == "toDouble") return false;
    return true;
}

// Another language's 64-bit number types are `int` and `float` here: an
// `i32`'s `to_i64()` is its `to_int()`, an `f32`'s `to_f64()` its
// `to_float()`. `usize` is no type here, an index or a length is an `int`;
// nor is there a 128-bit integer.
static std::optional<Diag> number_word_help(const Checker& c, const Diag& d, const Ty& rt, const std::string& w,
                                            const std::string& name, ast::Pos dot, const std::string& call) {
    bool to_int = w == "i64" || w == "isize" || w == "long" || w == "int64" || w == "int";
    bool to_float = w == "f64" || w == "double" || w == "float64" || w == "float";
    if (to_int || to_float) {
        std::string here = to_int ? "int" : "float";
        if (rt.is(to_int ? K::Int : K::Float))
            return d.with_help("the value is already `" + here + "`: drop the call")
                .with_sure_fix("drop `." + name + "()`", {fix::replace(dot, call, "")});
        // A `u64` at 2^63 or above traps in `to_int()`, where another
        // language's cast wraps; a `float`'s fraction goes.
        bool exact = to_float || !(rt.is(K::Float) || (rt.is(K::Sized) && rt.name == "u64"));
        std::string caveat = exact           ? ""
                             : rt.is(K::Float) ? " (toward zero; a value out of its range stops the program)"
                                               : " (it stops the program at 2^63 and above, where a cast wraps)";
        Diag x = d.with_help("`" + w + "` is `" + here + "` here: write `.to_" + here + "()`" + caveat);
        std::vector<fix::Edit> edits{fix::replace(dot, call, ".to_" + here + "()")};
        return exact ? x.with_sure_fix("write `.to_" + here + "()`", edits)
                     : x.with_fix("write `.to_" + here + "()`", edits);
    }
    if (w == "usize" || w == "uint")
        return d.with_help("an index or a length is an `int` here" +
                           std::string(rt.is(K::Int) ? ", as the value is already: drop the call"
                                                     : ": write `.to_int()`") +
                           "; a negative value stays negative where `" + w + "` would wrap");
    if (w == "i128" || w == "u128")
        return d.with_help("there is no 128-bit integer: `int` holds 64 bits (`u64` unsigned), and `bigint` any size");
    (void)c;
    return std::nullopt;
}

bool sig_takes(const Sig& s, int64_t argc) {
    int64_t np = int64_t(s.params.size());
    return argc >= std::min(s.required, np) && argc <= np;
}

static std::string count_misfit(int64_t argc) { return "It doesn't take " + plural(argc, "argument"); }

// The first label of the call that `takes` refuses, as a misfit; empty when
// every label is taken.
template <class F> static std::string label_misfit(const std::vector<ast::Arg>& args, F takes) {
    for (const auto& a : args)
        if (a.label && !takes(a.label->name)) return "It has no parameter `" + a.label->name + "`";
    return "";
}

std::string sig_misfit(const Sig& s, const std::vector<ast::Arg>& args) {
    int64_t argc = int64_t(args.size());
    if (!sig_takes(s, argc)) return count_misfit(argc);
    return label_misfit(args, [&](const std::string& l) {
        return s.names.size() == s.params.size() && std::find(s.names.begin(), s.names.end(), l) != s.names.end();
    });
}

// The type a conversion such as `to_i64` or `to_usize` names, when it
// names a number type of this language or of another.
static std::optional<std::string> number_target(const std::string& name) {
    static const std::vector<std::string> words{"i8",  "i16",  "i32",   "i64",  "i128", "u8",     "u16",  "u32",
                                                "u64", "u128", "usize", "isize", "f32",  "f64",    "int",  "float",
                                                "double", "long", "short", "byte", "uint", "ulong", "int64", "float64"};
    if (!text::starts_with(name, "to_")) return std::nullopt;
    std::string w = name.substr(3);
    if (std::find(words.begin(), words.end(), w) == words.end()) return std::nullopt;
    return w;
}

// Functions of other languages' maths whose nearest name here is another
// function (`tanh` is near `tan`, `log2` near `log10`, `asin` near `sin`):
// how each is written here instead. `log` is the natural logarithm there.
static std::optional<std::string> other_math(const std::string& name) {
    static const std::vector<std::pair<std::string, std::string>> forms{
        {"log", "the natural logarithm is `x.ln()`"},
        {"log2", "`x.ln() / 2.0.ln()`"},
        {"log1p", "`(1.0 + x).ln()`"},
        {"exp2", "`2.0.pow(x)`"},
        {"expm1", "`x.exp() - 1.0`"},
        {"sinh", "`(x.exp() - (-x).exp()) / 2.0`"},
        {"cosh", "`(x.exp() + (-x).exp()) / 2.0`"},
        {"tanh", "`(2.0 * x).exp()` as `e`, then `(e - 1.0) / (e + 1.0)`"},
        {"asin", "`x.atan2((1.0 - x * x).sqrt())`"},
        {"acos", "`(1.0 - x * x).sqrt().atan2(x)`"},
        {"asinh", "`(x + (x * x + 1.0).sqrt()).ln()`"},
        {"acosh", "`(x + (x * x - 1.0).sqrt()).ln()`"},
        {"atanh", "`((1.0 + x) / (1.0 - x)).ln() / 2.0`"},
    };
    for (const auto& [n, form] : forms)
        if (n == name) return form;
    return std::nullopt;
}

Diag rename_or_hint(const Diag& d, const std::string& name, const std::string& near, const std::string& misfit) {
    // Renamed, the call would still check and compute another function.
    if (auto form = other_math(name); form && near != "ln")
        return d.with_help("`" + near + "` is another function than `" + name + "`: " + *form);
    // Rust's `get_mut` lends the element to change in place; `get` gives a
    // copy, so a change through it would be lost: no rename is written.
    if (misfit.empty() && name == near + "_mut")
        return d.with_help("did you mean `" + near + "`? It gives a copy of the element: change the copy and store it "
                           "back (`m[k] = v`, `xs[i] = v`), or change the element in place (`m[k].field += 1`)");
    // A conversion near another converts to another type: `to_f64` is near
    // `to_u64`, `to_i128` near `to_i16`, which traps where it didn't fit.
    if (misfit.empty() && number_target(name) && number_target(near))
        return d.with_help("did you mean `" + near + "`? It converts to another type than `" + name +
                           "` names, so check which type the value needs");
    // A name that is the near one and more (`find_index`, `pop_front`,
    // `find_last`) asks for something the near one doesn't do: renamed, the
    // call would still check and give the element, the back or the first.
    if (misfit.empty() && name.size() > near.size() + 1 && text::starts_with(name, near) && name[near.size()] == '_')
        return d.with_help("did you mean `" + near + "`? `" + name + "` asks for more than `" + near +
                           "` does, so check that it gives what the call needs");
    if (misfit.empty()) return d.replace_fix(name, near);
    return d.with_help("did you mean `" + near + "`? " + misfit + ", so check what the call should pass");
}

Diag rename_or_hint(const Diag& d, const std::string& name, const std::string& near, bool fits, int64_t argc) {
    return rename_or_hint(d, name, near, fits ? std::string() : count_misfit(argc));
}

// The method `name` of a trait the receiver's type implements, or is the
// object of.
static std::optional<int64_t> trait_method(const Checker& c, const Ty& rt, const std::string& name) {
    for (size_t tr = 0; tr < c.prog.traits.size(); ++tr) {
        if (!own_trait_of(c, rt, tr)) continue;
        for (int64_t f : c.prog.traits[tr].methods)
            if (c.prog.fns[size_t(f)].name == name) return f;
    }
    return std::nullopt;
}

// Why the known method `name` of the receiver's type doesn't take the
// call's arguments, empty when it does; a method the tables can't tell
// about counts as not taking them.
static std::string method_misfit(const Checker& c, const Ty& rt, const std::string& name,
                                 const std::vector<ast::Arg>& args) {
    int64_t argc = int64_t(args.size());
    std::string tn = type_name_of(c, rt);
    if (!tn.empty()) {
        if (const int64_t* f = c.methods.find(tn + "." + name)) return sig_misfit(c.sigs[size_t(*f)], args);
    } else if (builtin_sig(rt, name)) {
        if (!builtin_takes(rt, name, argc)) return count_misfit(argc);
        // Of the built-in methods only the keyed ones take a label, `by:`.
        bool keyed = name == "sorted" || name == "sort" || name == "min" || name == "max";
        // `max_by(|x| key)` renamed to `max(|x| key)` would still not check.
        if (keyed && std::any_of(args.begin(), args.end(), [](const ast::Arg& a) { return !a.label; }))
            return "It takes a key function by name, `" + name + "(by: |x| key)`";
        return label_misfit(args, [&](const std::string& l) { return l == "by" && keyed; });
    }
    if (auto f = trait_method(c, rt, name)) return sig_misfit(c.sigs[size_t(*f)], args);
    return count_misfit(argc);
}

// Whether a method the tables know of refuses the call's arguments; one
// they can't tell about (`to_str` of every value) is taken to fit.
static bool known_misfit(const Checker& c, const Ty& rt, const std::string& name, const std::vector<ast::Arg>& args) {
    std::string tn = type_name_of(c, rt);
    if (!tn.empty())
        if (const int64_t* f = c.methods.find(tn + "." + name)) return !sig_misfit(c.sigs[size_t(*f)], args).empty();
    if (tn.empty() && builtin_sig(rt, name)) return !method_misfit(c, rt, name, args).empty();
    return false;
}

// Names, literals without holes, fields and lists of them: reading them
// runs no code, so the order they are read in can't matter.
static bool runs_nothing(const ast::Expr& e) {
    using EK = ast::Expr::Kind;
    switch (e.kind()) {
        case EK::Str:
        case EK::Int:
        case EK::Float:
        case EK::Char:
        case EK::Bool:
        case EK::Name: return true;
        case EK::Member: return runs_nothing(*std::get<ast::Expr::Member>(e.v).recv);
        case EK::ListLit: {
            const auto& items = std::get<ast::Expr::ListLit>(e.v).items;
            return std::all_of(items.begin(), items.end(), [](const ast::Expr& x) { return runs_nothing(x); });
        }
        default: return false;
    }
}

std::string bit_operator(const Checker& c, const std::string& name, ast::Pos at, const ast::Expr& recv,
                         const std::vector<ast::Arg>& args) {
    static const std::map<std::string, std::string> symbols{{"bit_and", "&"}, {"bit_or", "|"}, {"bit_xor", "^"},
                                                            {"shl", "<<"},    {"shr", ">>"},   {"bit_not", "~"}};
    auto s = symbols.find(name);
    if (s == symbols.end()) return "";
    // Where an operand starts; a literal, a bracketed or an operator
    // expression gives only its own position, which is never before it.
    auto start = [](const ast::Expr& e) {
        ast::Pos p = ast::expr_start(e);
        return p.line > 0 ? p : expr_pos(e);
    };
    if (name == "bit_not") {  // `~x` stands before its operand, `x.bit_not()` after it
        ast::Pos r = start(recv);
        return args.empty() && (r.line > at.line || (r.line == at.line && r.col > at.col)) ? "~" : "";
    }
    if (args.size() != 1 || args[0].label) return "";
    if (c.bit_assign_at && *c.bit_assign_at == at) return s->second + "=";
    // Written with its name, the argument follows `name(`; an operator
    // leaves other room before it. `x << (y)` puts `y` where `x.shl(y)`
    // does, and is taken as the operator, the form a user writes.
    ast::Pos a = start(args[0].value);
    if (a.line != at.line || a.col <= at.col) return "";
    int64_t gap = a.col - at.col, named = int64_t(name.size()) + 1;
    return gap != named || s->second.size() + 2 == size_t(named) ? s->second : "";
}

// A bit operator on a type that has none: said of the operator written,
// not of the method it stands for.
static void no_bit_operator(Checker& c, const Ty& rt, const std::string& op, ast::Pos at, const ast::Expr& recv) {
    std::string help = "the bit operators `&`, `|`, `^`, `<<`, `>>` and `~` work on `int`";
    std::string base = op.substr(0, op.size() > 1 && op.back() == '=' ? op.size() - 1 : op.size());
    if (rt.is(K::Bool) && (base == "&" || base == "|" || base == "^"))
        help = base == "&"   ? "`bool` values combine with `and`: write `a and b`"
               : base == "|" ? "`bool` values combine with `or`: write `a or b`"
                             : "two `bool` values differ when `a != b`: write that for their exclusive or";
    else if (rt.is(K::Sized) && c.ty_name(rt) == "u64")
        help = "`u64` has no bit operators; `int` has them over all 64 bits: keep the bits in an `int` "
               "(`wrapping_add` and `wrapping_mul` wrap as a 64-bit word does, `>>` copies the top bit), as "
               "`x.to_int()` traps for a `u64` of 2^63 and above";
    else if (rt.is(K::Sized) && c.ty_name(rt) != "f32")
        help += ": convert the operands with `.to_int()` first and the result back with `.to_" + c.ty_name(rt) + "()`";
    else if (rt.is(K::Conc) && rt.name == "Channel" && base == "<<")
        help = "a channel sends with its method: write `ch.send(v)`";
    else if (base == "<<" && (rt.is(K::ListOf) || rt.is(K::Str)))
        // Ruby's and C++'s `xs << x`, `s << t`: an append.
        help = rt.is(K::Str) ? "a text grows with `+=`: write `s += t` on a `mut` text"
                             : "a list grows with `push`: write `xs.push(x)` on a `mut` list";
    else if (rt.is(K::Opt))
        help = "a value that can be `none` has no operators yet: get the value first, `v := " +
               short_text(recv).value_or("x") + " else default`, then write `v " + base + " ...`";
    c.push(Diag::new_(rules::code(Rule::expr_name_1), at, "`" + op + "` is not defined for " + c.show(rt)).with_help(help));
}

bool failable_fallback(Checker& c, const Ty& rt, const std::string& name, ast::Pos at, const ast::Expr& recv,
                       const std::vector<ast::Arg>& args) {
    if (!rt.is(K::Res) || !is_fallback_method(name) || args.size() != 1 || args[0].label || args[0].mutable_)
        return false;
    // `r.unwrap_or(d)` means `r else d`: passing the error on with `?`
    // would change what the program does when `r` fails.
    std::string x = short_text(recv).value_or("x");
    Diag d = Diag::new_(rules::code(Rule::err_use_1), expr_pos(recv), "this can fail, and the failure isn't handled")
                 .with_help("a failable result takes its fallback with `else`: write `" + x + " else d` in place of `" + x +
                            "." + name + "(d)`, in parentheses inside a larger expression");
    ast::Pos dot{at.line, std::max<int64_t>(0, at.col - 1)};
    std::vector<fix::Edit> edits{fix::insert(ast::expr_start(recv), "("), fix::call_fix(dot, "." + name, " else $p)")};
    std::string title = "write `" + short_text(recv).value_or("...") + " else ...`";
    // After `else` the fallback runs only on a failure: one that may run
    // code is only shown.
    c.push(runs_nothing(args[0].value) ? d.with_sure_fix(title, edits) : d.with_fix(title, edits));
    return true;
}

// Rust's `r.unwrap()` and `r.is_ok()`, Kotlin's `r.getOrThrow()`, of a
// call that can fail: its success value has no such method, so a `?`
// before the dot would leave a program that doesn't check.
bool failable_result_method(Checker& c, const Ty& rt, const std::string& name, ast::Pos at, const ast::Expr& recv,
                            const std::vector<ast::Arg>& args) {
    static const std::set<std::string> stops{"unwrap", "expect", "unwrap_unchecked", "getOrThrow", "orElseThrow"};
    static const std::set<std::string> others{"is_ok", "is_err", "is_ok_and", "is_err_and", "ok", "err", "unwrap_err",
                                              "expect_err", "map_err", "and_then", "or_else", "unwrap_or_else",
                                              "unwrap_or_default", "isSuccess", "isFailure", "getOrNull", "getOrElse",
                                              "exceptionOrNull", "onSuccess", "onFailure"};
    if (!rt.is(K::Res) || (!stops.count(name) && !others.count(name)) || has_method_named(c, rt.inner(), name))
        return false;
    auto shown = short_text(recv);
    std::string x = shown.value_or("f()");
    Diag d = Diag::new_(rules::code(Rule::err_use_1), expr_pos(recv), "this can fail, and the failure isn't handled");
    bool expect = name == "expect" && args.size() == 1 && !args[0].label && !args[0].mutable_;
    if (stops.count(name) && (args.empty() || expect)) {
        d = d.with_help("a call that can fail has no `" + name + "`: pass the error on with `" + x + "?`, or stop the program on a "
                        "failure as `" + name + "` does with `" + x + " else unreachable(\"why\")`");
        ast::Pos dot{at.line, std::max<int64_t>(0, at.col - 1)};
        std::string why = expect ? "$p" : shown ? "\"" + text::replace_all(*shown, "\"", "'") + " failed\"" : "\"the call failed\"";
        std::vector<fix::Edit> edits{fix::insert(ast::expr_start(recv), "("),
                                     fix::call_fix(dot, "." + name, " else unreachable(" + why + "))")};
        std::string title = "write `" + shown.value_or("...") + " else unreachable(...)`";
        // The message ran first; after `else` only on a failure.
        c.push(!expect || runs_nothing(args[0].value) ? d.with_sure_fix(title, edits) : d.with_fix(title, edits));
    } else {
        c.push(d.with_help("a call that can fail has no `" + name + "`: take a fallback with `" + x +
                           " else d`, handle the error `e` in a block with `v := " + x +
                           " else e` and the lines indented below, or pass it on with `" + x + "?`"));
    }
    return true;
}

// The fields a use at `at` may read, as a tail for the list of methods: a
// std struct's results (`p.rest` of `args.Parsed`) are often fields.
std::string readable_fields(const Checker& c, const Ty& rt, ast::Pos at) {
    if (!rt.is(K::Struct)) return "";
    const ast::StructDecl& decl = c.prog.structs[size_t(rt.index)];
    bool home = module_of(c.prog, decl.pos.line) == module_of(c.prog, at.line);
    std::vector<std::string> names;
    for (const auto& f : decl.fields)
        if (home || std::binary_search(c.prog.public_.begin(), c.prog.public_.end(), f.pos.line))
            names.push_back(f.name);
    if (names.empty()) return "";
    return names.size() == 1 ? "; its field (read without `()`) is " + list_names(names)
                             : "; its fields (read without `()`) are " + list_names(names);
}

// `m.insert(k, v)`, `m.put(k, v)` or `m.set(k, v)` on a map that is a
// place, as the whole of a statement whose value is dropped.
static bool statement_on_place(const Checker& c, const ast::Expr& recv);

static bool map_set_call(const Checker& c, const Ty& rt, const std::string& name, const ast::Expr& recv,
                         const std::vector<ast::Arg>& args) {
    if (!rt.is(K::MapOf) || (name != "insert" && name != "put" && name != "set") || args.size() != 2) return false;
    if (std::any_of(args.begin(), args.end(), [](const ast::Arg& a) { return a.label || a.mutable_; })) return false;
    return statement_on_place(c, recv);
}

// A method call on `recv` that is the whole of a statement whose value is
// dropped, `recv` a name or a field path of one.
static bool statement_on_place(const Checker& c, const ast::Expr& recv) {
    auto* stmt = c.dropped_expr ? std::get_if<ast::Expr::Method>(&c.dropped_expr->v) : nullptr;
    if (!stmt || &*stmt->recv != &recv) return false;
    const ast::Expr* place = &recv;
    while (auto* m = std::get_if<ast::Expr::Member>(&place->v)) place = &*m->recv;
    return std::holds_alternative<ast::Expr::Name>(place->v) && short_text(recv).has_value();
}

// Whether the place's root name can be given a new value once the fix is
// written: a binding of this function (a `mut` is added to a plain one),
// a `mut` parameter or a `mut self`. A read-only parameter, a loop's
// variable, a literal's copy or a module's constant would refuse the
// rewritten program.
static bool assignable_root(const Checker& c, const ast::Expr& recv) {
    const ast::Expr* place = &recv;
    while (auto* m = std::get_if<ast::Expr::Member>(&place->v)) place = &*m->recv;
    auto* n = std::get_if<ast::Expr::Name>(&place->v);
    auto l = n ? c.local(n->name) : std::nullopt;
    // A function literal's or local function's copy of a local can't be assigned.
    if (!l || is_captured(c, n->name)) return false;
    if (l->mutable_) return l->kind <= 1 || l->kind == 3;
    // A binding of `name := value` takes `mut` by a certain fix of its own;
    // a name a pattern or an `if` binds can't.
    return l->kind == 0 && l->decl && c.let_binds.count(check::pos_key(*l->decl)) &&
           !c.cond_binds.count(check::pos_key(*l->decl)) && !c.refused_names.count(l->name);
}


// C#'s LINQ over a list, a set or a map: the collection's own calls.
// Certain where they take the same function (a lambda of one parameter,
// of a key and a value over a map: Where's and Select's forms with the
// index take two) and give the same elements. The orders are only offered:
// C# compares texts by culture (`a A b B`), `sorted` by code point, and a
// descending order reversed after the sort puts equal keys the other way
// round. ToList of a list is the list, as are Java's and Kotlin's
// toList, toMutableList and toArray.
static std::optional<Diag> linq_call(const Checker& c, const Diag& d, const Ty& rt, const std::string& name,
                                     const std::vector<ast::Arg>& args, ast::Pos dot, const std::string& call) {
    bool list = rt.is(K::ListOf), map = rt.is(K::MapOf);
    if (!list && !map && !rt.is(K::SetOf)) return std::nullopt;
    static const std::set<std::string> copies{"ToList", "ToArray", "toList", "toMutableList", "toArray"};
    if (copies.count(name) && args.empty() && list)
        return d.with_help("`map`, `filter` and `sorted` give a list already: drop the call")
            .with_sure_fix("drop `." + name + "()`", {fix::replace(dot, call, "")});
    static const struct {
        const char *linq, *word, *pattern, *written;
    } rows[] = {
        {"Where", "filter", ".filter($1)", "xs.filter(f)"},
        {"Select", "map", ".map($1)", "xs.map(f)"},
        {"Any", "any", ".any($1)", "xs.any(f)"},
        {"All", "all", ".all($1)", "xs.all(f)"},
        {"Count", "count", ".count($1)", "xs.count(f)"},
        {"OrderBy", "sorted", ".sorted(by: $1)", "xs.sorted(by: f)"},
        {"OrderByDescending", "sorted", ".sorted(by: $1).reversed()", "xs.sorted(by: f).reversed()"},
    };
    for (const auto& r : rows) {
        if (name != r.linq || args.size() != 1 || args[0].label || args[0].mutable_) continue;
        std::vector<std::string> known = known_methods(c, rt);
        if ((map && text::starts_with(name, "OrderBy")) || std::find(known.begin(), known.end(), r.word) == known.end())
            return std::nullopt;
        const auto* lit = std::get_if<ast::Expr::Closure>(&args[0].value.v);
        bool one = !lit || lit->params.size() == (map ? 2u : 1u);
        bool order = text::starts_with(name, "OrderBy");
        bool sure = one && !order;
        Diag x = d.with_help("write `" + std::string(r.written) + "`" +
                             (name == "OrderByDescending" ? ": its equal keys come the other way round" : "") +
                             (order ? (name == "OrderByDescending" ? ", and " : ": ") +
                                          std::string("texts sort by code point, not by culture as in C#")
                                    : ""));
        if (!one && (name == "Select" || name == "Where"))
            x = x.with_help(map ? "write `" + std::string(r.written) + "` with a function of the key and the value, `|k, v|`"
                                : "write `" + std::string(r.written) + "`; the form with the index is a comprehension "
                                  "over `xs.enumerate()`: `[... for i, x in xs.enumerate()]`");
        fix::Edit e = fix::call_fix(dot, "." + name, r.pattern);
        std::string title = "write `" + std::string(r.written) + "`";
        return !one ? x : sure ? x.with_sure_fix(title, {e}) : x.with_fix(title, {e});
    }
    return std::nullopt;
}

void no_method(Checker& c, const Ty& rt, const std::string& name, ast::Pos at, const ast::Expr& recv, bool swapped_join,
               const std::vector<ast::Arg>& args) {
    if (std::string op = bit_operator(c, name, at, recv, args); !op.empty()) return no_bit_operator(c, rt, op, at, recv);
    int64_t argc = int64_t(args.size());
    std::vector<std::string> known = known_methods(c, rt);
    if (int64_t fi = rt.is(K::Struct) ? field_index(c.prog.structs[size_t(rt.index)].fields, name) : -1; fi >= 0) {
        // A field that holds a function is called through parentheses.
        bool holds_fn = struct_fields(c, rt)[size_t(fi)].is(K::FnTy);
        auto* n = std::get_if<ast::Expr::Name>(&recv.v);
        std::string place = "(" + (n ? n->name : std::string("value")) + "." + name + ")(...)";
        Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, "`" + name + "` is a field of " + c.show(rt) + ", not a method")
                     .with_help(holds_fn ? "the field holds a function; call it with the field in parentheses: `" + place + "`"
                                         : "remove the `()`");
        ast::Pos from = ast::expr_start(recv);
        if (holds_fn && from.line == at.line)
            d = d.with_sure_fix("put the field in parentheses",
                                {fix::insert(from, "("), fix::insert(ast::Pos{at.line, at.col + int64_t(name.size())}, ")")});
        return c.push(std::move(d));
    }
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, c.show(rt) + " has no method `" + name + "`");
    ast::Pos dot{at.line, std::max<int64_t>(0, at.col - 1)};
    std::string call = "." + name + "()";
    auto done = [&](Diag x) { c.push(std::move(x)); };
    // Rust's `is_some`, Java's `isPresent`, C#'s `HasValue` and C++'s
    // `has_value`: a comparison with `none`, unless the value's own type
    // has a method of that name.
    static const std::set<std::string> present{"is_some", "isPresent", "HasValue", "hasValue", "has_value", "isDefined", "isSome"};
    static const std::set<std::string> absent{"is_none", "isNone"};
    bool presence = present.count(name) || absent.count(name);
    if (rt.is(K::Opt) && presence && args.empty() &&
        (name == "is_some" || name == "is_none" || !has_method_named(c, rt.inner(), name))) {
        std::string cmp = present.count(name) ? " != none" : " == none";
        std::vector<fix::Edit> edits{fix::replace(dot, call, cmp)};
        if (tight_operand(c, recv, true)) edits = {fix::insert(ast::expr_start(recv), "("), fix::replace(dot, call, cmp + ")")};
        return done(d.with_help("compare the value with `none`, e.g. `x != none`").with_sure_fix("compare with `none`", edits));
    }
    // Java's and C#'s `a.equals(b)` of texts, numbers, characters and bools:
    // `==` compares their values as `equals` does.
    if ((name == "equals" || name == "Equals") && args.size() == 1 && !args[0].label && !args[0].mutable_ &&
        (rt.is(K::Str) || rt.is(K::Int) || rt.is(K::Char) || rt.is(K::Bool)) && !has_method_named(c, rt, name) &&
        same(quiet_type(c, args[0].value), rt)) {
        bool tight = tight_operand(c, recv, true);
        std::vector<fix::Edit> edits{fix::call_fix(dot, "." + name, tight ? " == $1)" : " == $1")};
        if (tight) edits.insert(edits.begin(), fix::insert(ast::expr_start(recv), "("));
        return done(d.with_help("values are compared with `==`: `a == b`").with_sure_fix("write `==`", edits));
    }
    // Rust's `x.clamp(lo, hi)`, Kotlin's `coerceIn`: `max` and `min`, which
    // the list of the type's own methods leaves out. Offered: theirs stop
    // the program where `lo > hi`.
    if ((name == "clamp" || name == "coerceIn") && args.size() == 2 && !args[0].label && !args[1].label &&
        (rt.is(K::Int) || rt.is(K::Float) || rt.is(K::Sized)) && !has_method_named(c, rt, name))
        return done(d.with_help("bound it with `max` and `min`: `x.max(lo).min(hi)`")
                        .with_fix("write `.max(lo).min(hi)`", {fix::call_fix(dot, "." + name, ".max($1).min($2)")}));
    // `m.clear()` of a map or a set as a statement: the place given a new
    // empty one, which no other name shares.
    if ((name == "clear" || name == "Clear") && args.empty() && (rt.is(K::MapOf) || rt.is(K::SetOf))) {
        std::string empty = c.ty_name(rt) + "()";
        d = d.with_help("a map or a set is emptied by giving it a new one: `x = " + empty + "`");
        if (!statement_on_place(c, recv)) return done(d);
        std::string title = "write `" + *short_text(recv) + " = " + empty + "`";
        std::vector<fix::Edit> edits{fix::call_fix(dot, "." + name, " = " + empty)};
        return done(assignable_root(c, recv) ? d.with_sure_fix(title, edits) : d.with_fix(title, edits));
    }
    if (auto edits = free_call_edits(c, rt, name, at))
        return done(d.with_help("`" + name + "` is a function: call it with the value, `" + name + "(x)`, not as a method")
                        .with_sure_fix("write `" + name + "(x, ...)`", *edits));
    if (auto h = opt_fallback_help(rt, name, recv)) {
        Diag x = d.with_help(*h);
        // The call's argument ran first; after `else` it runs only when the
        // value is `none`: where it may run code, the rewrite is only shown.
        bool calm = std::all_of(args.begin(), args.end(), [](const ast::Arg& a) { return runs_nothing(a.value); });
        if (auto f = opt_method_fix(rt, name, recv, at))
            x = calm ? x.with_sure_fix(f->first, f->second) : x.with_fix(f->first, f->second);
        return done(x);
    }
    if (auto h = set_method_help(rt, name, recv, at)) {
        Diag x = d.with_help(h->help);
        if (!h->edits.empty()) x = x.with_sure_fix(h->title, h->edits);
        else if (map_set_call(c, rt, name, recv, args)) {
            // `m.insert(k, v)` as a statement sets the entry as `m[k] = v`
            // does; where its result is used (Rust's and Java's old value)
            // it is no assignment. Arguments that may run code could run in
            // another order.
            std::vector<fix::Edit> edits{fix::call_fix(dot, "." + name, "[$1] = $2")};
            bool calm = runs_nothing(args[0].value) && runs_nothing(args[1].value) && assignable_root(c, recv);
            std::string title = "write `" + *short_text(recv) + "[k] = v`";
            x = calm ? x.with_sure_fix(title, edits) : x.with_fix(title, edits);
        }
        return done(x);
    }
    // Only a loop over the call may drop it (the loop check says so); here
    // the code wants something a map is not.
    if (rt.is(K::MapOf) && (name == "items" || name == "entries")) {
        d = d.with_help("a map iterates as its entries: `for k, v in m`; a list of them is `[(k, v) for k, v in m]`");
        // Python's `sorted(m.items(), ...)`: the list of its entries, in the
        // map's order, with names no local of the function holds.
        std::string k = "k", v = "v";
        for (int n = 2; c.local(k) || c.local(v); ++n) k = "k" + std::to_string(n), v = "v" + std::to_string(n);
        if (args.empty())
            d = d.with_sure_fix("write the list of its entries",
                                {fix::insert(ast::expr_start(recv), "[(" + k + ", " + v + ") for " + k + ", " + v + " in "),
                                 fix::replace(dot, call, "]")});
        return done(d);
    }
    if (rt.is(K::Int) && (name == "pad_left" || name == "pad_right" || name == "center"))
        return done(d.with_help("`" + name + "` pads text, not a number: write the number as text first, `\"{x}\"." + name +
                                "(width, '0')`, or give a width in the interpolation, `\"{x:02}\"`")
                        .with_sure_fix("write the number as text first", {fix::int_text_fix(at)}));
    if (rt.is(K::Int) && is_pad_name(name))
        return done(d.with_help("an `int` has no `" + name +
                                "`; zero-pad a number by giving a width in the interpolation, `\"{x:02}\"` (width 2), or "
                                "write it as text first, `\"{x}\".pad_left(2, '0')`; methods can't be added to `int`, "
                                "so a helper is a function, `fn pad2(x int) str`"));
    // Kotlin's `toChar()`, Rust's `as char`: a number is no character here.
    if ((rt.is(K::Int) || rt.is(K::Sized)) && args.empty() &&
        (name == "to_char" || name == "as_char" || name == "char" || name == "chr" || name == "to_chr"))
        return done(d.with_help("a code becomes a character with `char.from_code(n)`, which gives a `char?`: `none` "
                                "for a number that is no code point, so take it with `else`"));
    if ((rt.is(K::Int) || rt.is(K::Float)) && (name == "abs_val" || name == "absolute") &&
        std::count(known.begin(), known.end(), "abs"))
        return done(d.with_help("write `.abs()`").with_sure_fix("write `abs`", {fix::replace(at, name, "abs")}));
    // A set made a list keeps being a set without the call, and prints and
    // indexes as one.
    if (rt.is(K::SetOf) && (name == "to_vec" || name == "collect"))
        return done(d.with_help("write `.to_list()`").with_sure_fix("write `to_list`", {fix::replace(at, name, "to_list")}));
    // A float reaches a sized integer through `int` (Rust's `x as i32`).
    static const std::vector<std::string> SIZED_INTS{"to_i8", "to_i16", "to_i32", "to_u8", "to_u16", "to_u32", "to_u64"};
    if (rt.is(K::Float) && args.empty() && std::count(SIZED_INTS.begin(), SIZED_INTS.end(), name))
        return done(d.with_help("a `float` becomes a sized integer through `int`: `.to_int()." + name +
                                "()` (toward zero)")
                        .with_sure_fix("write `.to_int()." + name + "()`", {fix::replace(dot, call, ".to_int()" + call)}));
    // `(a / b).floor()`: the quotient of two `int`s is whole already, but
    // rounded toward zero, where another language's floor goes down.
    if (rt.is(K::Int) && args.empty() && (name == "floor" || name == "ceil" || name == "round" || name == "trunc"))
        return done(d.with_help("an `int` is whole already: drop the call; `a / b` of two `int`s rounds toward zero "
                                "(`-7 / 2` is `-3`), and `(a.to_float() / b.to_float())." + name +
                                "()` rounds the float quotient")
                        .with_fix("drop `." + name + "()`", {fix::replace(dot, call, "")}));
    if (same_type_conversion(rt, name) && args.empty())
        return done(d.with_help("the value is already " + c.show(rt) + ": drop the call")
                        .with_sure_fix("drop `." + name + "()`", {fix::replace(dot, call, "")}));
    if (auto w = number_target(name); w && args.empty() && (rt.is(K::Sized) || rt.is(K::Int) || rt.is(K::Float)))
        if (auto x = number_word_help(c, d, rt, *w, name, dot, call)) return done(*x);
    // Go's `sb.String()` of a builder made a list of texts: their join.
    if (name == "String" && args.empty() && rt.is(K::ListOf) && !rt.args.empty() && rt.inner().is(K::Str))
        return done(d.with_help("the text of a list of parts is their join: `parts.join(\"\")`")
                        .with_sure_fix("write `.join(\"\")`", {fix::replace(dot, call, ".join(\"\")")}));
    // Rust's `.clone()`: a value is copied where it is bound or passed, so
    // the copy is already there (a `ref` cell, shared on purpose, aside).
    if ((name == "clone" || name == "to_owned") && args.empty() && !rt.is(K::RefOf) && !rt.is(K::PtrOf) &&
        !rt.is(K::Unknown) && !rt.is(K::Conc) && !rt.is(K::Param))
        return done(d.with_help("a value is copied where it is bound or passed: drop `." + name + "()`")
                        .with_sure_fix("drop `." + name + "()`", {fix::replace(dot, call, "")}));
    // Java's `.collect(Collectors.toList())` of what `map` and `filter`
    // gave: the list itself.
    if (name == "collect" && rt.is(K::ListOf) && args.size() == 1 && !args[0].label &&
        short_text(args[0].value) == "Collectors.toList()")
        return done(d.with_help("`map` and `filter` already give a list: drop `.collect(...)`")
                        .with_sure_fix("drop `.collect(...)`", {fix::call_fix(dot, ".collect", "")}));
    if (is_noop_conversion(rt, name)) {
        std::vector<fix::Edit> edits{fix::replace(dot, call, "")};
        // Rust's `xs.iter().map(f).collect()`: the `.collect()` ending the
        // chain goes with the `.iter()` that opened it, in one round.
        std::string title = "drop `." + name + "()`";
        bool opener = name == "iter" || name == "into_iter" || name == "iter_mut" || name == "stream";
        const auto& path = c.expr_path;
        size_t k = path.size();
        while (opener && k-- > 0) {
            const auto* m = std::get_if<ast::Expr::Method>(&path[k]->v);
            if (m && m->name == name && m->name_pos == at) break;
        }
        for (size_t j = k; opener && j > 0 && j < path.size(); --j) {
            const auto* outer = std::get_if<ast::Expr::Method>(&path[j - 1]->v);
            if (!outer || &*outer->recv != path[j]) break;
            if (outer->args.empty() && (outer->name == "collect" || outer->name == "to_vec" || outer->name == "to_list")) {
                ast::Pos odot{outer->name_pos.line, std::max<int64_t>(0, outer->name_pos.col - 1)};
                edits.push_back(fix::replace(odot, "." + outer->name + "()", ""));
                title += " and `." + outer->name + "()`";
                break;
            }
        }
        return done(d.with_help(dotted_method_help(rt, name).value_or("a list is iterable as it is"))
                        .with_sure_fix(title, edits));
    }
    // Kotlin's and Java's `"total %.2f".format(x)`: the values in holes.
    // Offered: a tie rounds to even here, half up there.
    if (rt.is(K::Str) && name == "format" && !args.empty())
        if (const auto* lit = std::get_if<ast::Expr::Str>(&recv.v);
            lit && lit->value.find('%') != std::string::npos && lit->value.find_first_of("\"\\{}\n\t") == std::string::npos) {
            std::vector<std::string> texts{"\"" + lit->value + "\""};
            for (const auto& a : args)
                if (auto t = short_text(a.value); t && !a.label) texts.push_back(*t);
            if (texts.size() == args.size() + 1)
                if (auto out = fix::printf_text(texts, true))
                    return done(d.with_help("write `" + *out + "`: each value inside its braces, a precision after a colon")
                                    .with_fix("write `" + *out + "` (a tie rounds to even)",
                                              {fix::replace(lit->pos, texts[0], *out), fix::call_fix(dot, ".format", "")}));
        }
    // JavaScript's `x.toFixed(2)` (Dart's `toStringAsFixed`, the guessed
    // `to_fixed`): a hole with two decimals. Offered: a tie such as 2.5
    // rounds to even here and away from zero there.
    if ((rt.is(K::Float) || rt.is(K::Int)) && fix::is_fixed_digits_name(name) && args.size() == 1 && !args[0].label)
        if (const auto* digits = std::get_if<ast::Expr::Int>(&args[0].value.v); digits && digits->value.size() <= 2)
            return done(d.with_help("write `\"{x:." + digits->value + "}\"`: a hole shows a number with that many decimals")
                            .with_fix("write `{x:." + digits->value + "}` (a tie rounds to even" + (name == "to_fixed" ? std::string(")") : ", where `" + name + "` rounds it up)"),
                                      {fix::fixed_digits_fix(at, digits->value)}));
    if (swapped_join) {
        d = d.with_help("write `xs.join(sep)`: the list is the receiver and the separator is the argument");
        // The swap evaluates the list first: where both sides may run code
        // the order would change, and the rewrite is only shown.
        bool calm = args.size() == 1 && (runs_nothing(recv) || runs_nothing(args[0].value));
        return done(calm ? d.with_sure_fix("write `xs.join(sep)`", {fix::join_swap_fix(at)}) : d);
    }
    // JavaScript's `xs.reduce((a, b) => a + b, 0)`, Kotlin's and Swift's
    // `xs.fold(0) {...}` aside: with a first value it is `fold`, its two
    // arguments the other way round. Without one it starts from the first
    // element, and an empty list throws: only named.
    if (name == "reduce" && (rt.is(K::ListOf) || rt.is(K::SetOf))) {
        d = d.with_help("write `xs.fold(first, |acc, x| ...)`: the first value, then the function");
        bool calm = args.size() == 2 && !args[0].label && !args[1].label && runs_nothing(args[1].value) &&
                    std::holds_alternative<ast::Expr::Closure>(args[0].value.v);
        if (calm) d = d.with_sure_fix("write `fold`", {fix::call_fix(dot, ".reduce", ".fold($2, $1)")});
        return done(d);
    }
    // Kotlin's `xs.sumOf { f(it) }` and C#'s `xs.Sum(x => f(x))`: the values
    // mapped, then summed.
    if ((name == "sumOf" || name == "sumBy" || name == "Sum") && (rt.is(K::ListOf) || rt.is(K::SetOf)) &&
        args.size() == 1 && !args[0].label && std::holds_alternative<ast::Expr::Closure>(args[0].value.v))
        return done(d.with_help("write `xs.map(f).sum()`: the values, then their sum")
                        .with_sure_fix("write `map(f).sum()`", {fix::call_fix(dot, "." + name, ".map($1).sum()")}));
    // Swift's `xs.joined(separator: s)`.
    if (name == "joined" && rt.is(K::ListOf) && args.size() == 1 && args[0].label && args[0].label->name == "separator")
        return done(d.with_help("write `xs.join(sep)`")
                        .with_sure_fix("write `join`", {fix::replace(at, name, "join"),
                                                        fix::delete_(args[0].label->pos, expr_pos(args[0].value))}));
    // Swift's `xs.append(contentsOf: ys)` adds a whole list: `push` would
    // add it as one element.
    if (name == "append" && rt.is(K::ListOf) && args.size() == 1 && args[0].label &&
        args[0].label->name == "contentsOf")
        return done(d.with_help("write `xs.extend(ys)`: it adds each element of `ys` at the end")
                        .with_sure_fix("write `extend`", {fix::replace(at, name, "extend"),
                                                          fix::delete_(args[0].label->pos, expr_pos(args[0].value))}));
    if (auto x = linq_call(c, d, rt, name, args, dot, call)) return done(*x);
    if (auto word = method_word_help(rt, name)) {
        // `rstrip("ms")` removes characters, not blanks: the renamed call
        // would refuse the argument, so the help names the calls that take one.
        bool strips = (name == "strip" || name == "lstrip" || name == "rstrip") && argc > 0;
        if (strips && name == "lstrip")
            return done(d.with_help("write `.trim_start()` for blanks; to remove a prefix write `s.strip_prefix(p) else s`"));
        if (strips && name == "rstrip")
            return done(d.with_help("write `.trim_end()` for blanks; to remove a suffix write `s.strip_suffix(p) else s`"));
        if (strips)
            return done(d.with_help("write `.trim()` for blanks; to remove a prefix or a suffix write "
                                    "`s.strip_prefix(p) else s` or `s.strip_suffix(p) else s`"));
        // C#'s `Substring(start, length)` and JavaScript's `substr` count a length.
        if ((name == "Substring" || name == "substr") && argc == 2)
            return done(d.with_help("`" + name + "(start, length)` counts a length, where `slice` takes the end: write "
                                    "`s.slice(start, start + length)`"));
        bool minus_one = name == "indexOf" || name == "IndexOf" || name == "lastIndexOf" || name == "LastIndexOf";
        bool throws = rt.is(K::Str) && (name == "toInt" || name == "toLong" || name == "toDouble");
        d = d.with_help("write `." + *word + "()`" +
                        (minus_one ? ", which gives an `int?`: `none` where `" + name + "` gives -1"
                         : throws  ? ", which gives an optional: `none` where `" + name + "` throws, so take the number "
                                     "with `else`, `s." + *word + "() else 0`"
                                   : ""));
        std::vector<fix::Edit> edits{fix::replace(at, name, *word)};
        // Where the renamed call would not check, or would do something
        // else (`strip(chars)`), the name is only shown: `zyl fix` applies
        // every fix it is given.
        // Python's `v := xs.append(x)` binds a value `push` doesn't give.
        auto sig = builtin_sig(rt, *word);
        const auto* stmt = c.dropped_expr ? std::get_if<ast::Expr::Method>(&c.dropped_expr->v) : nullptr;
        bool lost_value = sig && sig->ret.is(K::Unit) && !(stmt && &*stmt->recv == &recv);
        bool keeps = rename_keeps_meaning(name, argc) && label_misfit(args, [](const std::string&) { return false; }).empty() &&
                     !known_misfit(c, rt, *word, args) && !lost_value;
        return done(keeps ? d.with_sure_fix("write `" + *word + "`", edits) : d);
    }
    if ((name == "forEach" || name == "for_each" || name == "each") && argc == 1 &&
        (rt.is(K::ListOf) || rt.is(K::SetOf))) {
        auto* lit = std::get_if<ast::Expr::Closure>(&args[0].value.v);
        bool one = lit && lit->params.size() == 1 && !lit->params[0].ty;
        std::string x = one ? lit->params[0].name : "x";
        d = d.with_help("there is no `" + name + "`: loop over the elements, `for " + x +
                        " in xs`, with the body on the lines below");
        return done(one ? d.with_sure_fix("write a `for` loop", {fix::each_loop_fix(at)}) : d);
    }
    // Rust's counting line, `*m.entry(k).or_insert(0) += 1`, and its push
    // into a map of lists, `m.entry(k).or_default().push(x)`: the fix's
    // resolver takes only those shapes on their line.
    if (rt.is(K::MapOf) && rt.args.size() == 2 && name == "entry" && args.size() == 1) {
        const Ty& v = rt.args[1];
        bool lists = v.is(K::ListOf);
        std::string fallback = v.is(K::Int) || v.is(K::Sized) ? "0" : v.is(K::Float) ? "0.0" : v.is(K::Str) ? "\"\""
                               : lists ? "[]" : "";
        // `entry(word.to_string())` of a `str` word: the word is the key.
        std::string key;
        if (auto* km = std::get_if<ast::Expr::Method>(&args[0].value.v); km && km->args.empty() &&
            (km->name == "to_str" || km->name == "to_string" || km->name == "clone" || km->name == "to_owned"))
            if (auto* kn = std::get_if<ast::Expr::Name>(&km->recv->v))
                if (auto l = c.local(kn->name); l && l->ty.is(K::Str)) key = kn->name;
        return done(d.with_help(dotted_method_help(rt, name).value_or(""))
                        .with_sure_fix(lists ? "write `m.push(k, x)`" : "write `m[k] = m.get_or(k, v) + x`",
                                       {fix::entry_fix(at, fallback + "\n" + key)}));
    }
    if (auto h = dotted_method_help(rt, name)) return done(d.with_help(*h));
    // `b.to_u8()` on a `u8`: the nearest name (`to_i8`) would convert it.
    if (argc == 0 && text::starts_with(name, "to_") && c.show(rt) == "`" + name.substr(3) + "`")
        return done(d.with_help("the value is already " + c.show(rt) + ": drop the call")
                        .with_sure_fix("drop `." + name + "()`", {fix::replace(dot, call, "")}));
    // Rust's `get_mut` bound to a name: the element itself at each use,
    // so that its change stays in the collection.
    if (name == "get_mut" && argc == 1 && (rt.is(K::MapOf) || rt.is(K::ListOf)))
        d = d.with_sure_fix("change the element in place (`m[k]` at each use)",
                            {fix::get_mut_fix(at, rt.is(K::MapOf) ? "map" : "list")});
    if (auto near = suggest(name, known))
        return done(rename_or_hint(d, name, *near, method_misfit(c, rt, *near, args)));
    if (rt.is(K::Struct)) {
        std::vector<std::string> fields;
        for (const auto& f : c.prog.structs[size_t(rt.index)].fields) fields.push_back(f.name);
        if (auto near = suggest(name, fields); near || (near = prefix_near(name, fields))) {
            auto* n = std::get_if<ast::Expr::Name>(&recv.v);
            return done(d.with_help("did you mean the field `" + *near + "`? A field is read without `()`: `" +
                                    (n ? n->name : std::string("value")) + "." + *near + "`"));
        }
    }
    if (auto near = prefix_near(name, known))
        return done(rename_or_hint(d, name, *near, method_misfit(c, rt, *near, args)));
    bool is_error = (rt.is(K::Struct) && c.prog.structs[size_t(rt.index)].is_error) ||
                    (rt.is(K::Enum) && c.prog.enums[size_t(rt.index)].is_error);
    if (is_error && argc == 0 && (name == "text" || name == "message" || name == "msg" || name == "to_string" ||
                                  name == "what" || name == "description"))
        return done(d.with_help("an error's message is `" + short_text(recv).value_or("e") + ".to_str()`, or `\"{" +
                                short_text(recv).value_or("e") + "}\"` in a text")
                        .with_fix("write `to_str`", {fix::replace(at, name, "to_str")}));
    if (rt.is(K::Param)) {
        // The program's traits that declare the method, by name.
        std::vector<std::string> having;
        for (const auto& t : c.prog.traits)
            if (!ast::in_prelude(t.pos) &&
                std::any_of(t.methods.begin(), t.methods.end(), [&](int64_t f) { return c.prog.fns[size_t(f)].name == name; }))
                having.push_back(t.name);
        const std::string& p = c.tparams[size_t(rt.index)].name;
        auto decl = owner_declaring(c, p);
        std::string where = decl ? " where `" + decl->first + "` declares it, `" + decl->second + " " + decl->first + "[" : ", e.g. `[";
        return done(d.with_help("a type parameter has only the methods of its constraints; add one" + where + p + " " +
                                (having.size() == 1 ? having[0] : std::string("Trait")) + "]`" +
                                (having.size() > 1 ? " (`" + name + "` is declared by " + list_names(having) + ")" : "")));
    }
    if (rt.is(K::Opt)) {
        std::string x = short_text(recv).value_or("x");
        // Java's and C#'s `xs.get(i).m()` on a list: its index, which stops
        // the program out of range as theirs throws.
        if (const auto* g = std::get_if<ast::Expr::Method>(&recv.v); g && g->name == "get" && g->args.size() == 1 &&
                                                                    !g->args[0].label)
            if (const auto* nm = std::get_if<ast::Expr::Name>(&g->recv->v))
                if (auto l = c.local(nm->name); l && l->ty.is(K::ListOf))
                    return done(d.with_help("`get` gives `none` out of range; the index `" + nm->name +
                                            "[i]` gives the element (and stops the program out of range)")
                                    .with_sure_fix("index the list",
                                                   {fix::call_fix({g->name_pos.line, g->name_pos.col - 1}, ".get", "[$1]")}));
        return done(d.with_help("a value that can be `none` has no methods yet: get the value first, `v := " + x +
                                " else default` or `v := " + x + " else return`, then call `v." + name +
                                "(...)`; or on one line `(" + x + " else default)." + name + "(...)`"));
    }
    if (!known.empty()) {
        // A long list cut short keeps the closest names, shown in order.
        std::vector<std::pair<int64_t, std::string>> near;
        for (auto& k : known) near.emplace_back(edit_distance(name, k), std::move(k));
        std::sort(near.begin(), near.end());
        for (size_t k = 0; k < near.size(); ++k) known[k] = std::move(near[k].second);
        bool more = known.size() > 24;
        if (more) known.resize(24);
        text::sort(known);
        return done(d.with_help(c.show(rt) + " has " + list_names(known) + (more ? ", ..." : "") +
                                readable_fields(c, rt, at) +
                                "; `zyl ask std \"WORDS\"` finds a method by what it does"));
    }
    done(d.with_help(c.show(rt) + " has no methods" + readable_fields(c, rt, at) +
                     "; `zyl ask std \"WORDS\"` finds a std function by what it does"));
}

}  // namespace zyl::check
