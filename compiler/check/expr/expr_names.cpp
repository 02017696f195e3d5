// Names in expressions: spelling suggestions, names that denote nothing,
// and enum variants written without their enum.
#include <algorithm>
#include "check/calls/args.hpp"
#include "check/calls/calls.hpp"
#include "check/conc/conc.hpp"
#include "check/calls/fnvalue.hpp"
#include "check/calls/index.hpp"
#include "check/calls/literals.hpp"
#include "check/calls/member.hpp"
#include "check/methods/builtins.hpp"
#include "check/methods/methods.hpp"
#include "check/stdlib/std_names.hpp"
#include "check/stdlib/tensor.hpp"
#include "check/calls/tuples.hpp"
#include "check/checker.hpp"
#include "check/expr/ask.hpp"
#include "check/body/body.hpp"
#include "check/body/comp.hpp"
#include "check/expr/expr.hpp"
#include "check/body/gen.hpp"
#include "check/testing/fixtures.hpp"
#include "check/habits/habits.hpp"
#include "check/late/late_settle.hpp"
#include "check/late/lateknow.hpp"
#include "check/body/unused.hpp"
#include "check/errors/try_op.hpp"
#include "check/match/nested.hpp"
#include "check/match/patterns_ops.hpp"
#include "check/own/ownership.hpp"
#include "check/types/distinct.hpp"
#include "check/types/enumref.hpp"
#include "check/types/impls.hpp"
#include "check/types/optrait.hpp"
#include "check/types/traits.hpp"
#include "check/types/types.hpp"
#include "host/num.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

std::string list_names(const std::vector<std::string>& names) {
    std::string out;
    for (size_t k = 0; k < names.size(); ++k) {
        if (k) out += k + 1 == names.size() ? " and " : ", ";
        out += "`" + names[k] + "`";
    }
    return out;
}

std::string plural(int64_t n, const std::string& word) {
    return n == 1 ? "1 " + word : std::to_string(n) + " " + word + "s";
}

// Whether `none` checks where `want` is expected: a plain type such as the
// `str` of `s == null` can't be absent.
static bool none_fits(const std::optional<Ty>& want) {
    if (!want) return true;
    static const K plain[] = {K::Int,  K::Sized, K::Float,  K::Str,   K::Bytes, K::Char,  K::Bool,
                              K::Struct, K::Enum, K::ListOf, K::MapOf, K::SetOf, K::Tuple, K::FnTy};
    if (want->is(K::Res) && !want->args.empty()) return none_fits(want->args[0]);
    return std::find(std::begin(plain), std::end(plain), want->kind) == std::end(plain);
}

// Python's `sorted(xs, key=f)`, `max(xs, key=f)`: the key goes to the
// method's `by:`. A sorted copy keeps equal keys in order as Python's does;
// `max`/`min` give an optional, so that rewrite is only offered.
static std::optional<Diag> keyed_call(const Diag& d, const std::string& name, ast::Pos at,
                                      const std::vector<ast::Arg>& args) {
    if (name != "sorted" && name != "max" && name != "min") return std::nullopt;
    if (args.size() != 2 || args[0].label || !args[1].label || args[1].label->name != "key") return std::nullopt;
    std::string written = "xs." + name + "(by: f)";
    std::string help = "`" + name + "` is a method whose key goes after `by:`: write `" + written + "`" +
                       (name == "sorted" ? "" : ", which gives `none` for an empty list");
    fix::Edit e = fix::call_fix(at, name, "$r1." + name + "(by: $v2)");
    std::string title = "write `" + written + "`";
    return name == "sorted" ? d.with_help(help).with_sure_fix(title, {e}) : d.with_help(help).with_fix(title, {e});
}

// Whether a call habit's method (`sorted(m)` as `m.sorted()`) is one the
// first argument's built-in type lacks: Python's `sorted` of a map sorts
// its keys, of a text its characters, and the rewrite would only trade the
// error for another. Known for a local or a text literal, and for any value
// of a struct or enum of the program.
static bool lacks_habit_method(Checker& c, const CallHabit& h, const std::vector<ast::Arg>* args) {
    const std::string& p = h.pattern;
    if (!args || args->empty() || !text::starts_with(p, "$r1.")) return false;
    size_t open = p.find('(');
    if (open == std::string::npos) return false;
    std::string method = p.substr(4, open - 4);
    std::optional<Ty> ty;
    const ast::Expr& first = (*args)[0].value;
    if (auto* n = std::get_if<ast::Expr::Name>(&first.v)) {
        if (auto l = c.local(n->name)) ty = l->ty;
    } else if (std::holds_alternative<ast::Expr::Str>(first.v) || std::holds_alternative<ast::Expr::Interp>(first.v)) {
        ty = Ty::of(Ty::Kind::Str);
    }
    using K = Ty::Kind;
    const int64_t rest = int64_t(args->size()) - 1;
    if (!ty)
        if (Ty q = quiet_type(c, first); q.is(K::Struct) || q.is(K::Enum)) ty = q;
    if (!ty) return false;
    // A value of a type of the program has the method only as its own, of
    // that many arguments: `len(s)` of a record whose `len` is a field or
    // takes an argument would not check as `s.len()`.
    if (ty->is(K::Struct) || ty->is(K::Enum)) {
        const std::string& tn =
            ty->is(K::Struct) ? c.prog.structs[size_t(ty->index)].name : c.prog.enums[size_t(ty->index)].name;
        const int64_t* f = c.methods.find(tn + "." + method);
        if (!f) return true;
        const Sig& sig = c.sigs[size_t(*f)];
        return !sig.has_self || rest < sig.required || rest > int64_t(sig.params.size());
    }
    if (!(ty->is(K::Int) || ty->is(K::Sized) || ty->is(K::Float) || ty->is(K::Str) || ty->is(K::Bytes) ||
          ty->is(K::Char) || ty->is(K::Bool) || ty->is(K::ListOf) || ty->is(K::MapOf) || ty->is(K::SetOf)))
        return false;
    return !builtin_takes(*ty, method, rest);
}

// `max(1, 2.5)` as `(1).max(2.5)` hands an `int` method a `float`, and
// `min(2.5, 1)` as `(2.5).min(1)` gives `1.0` where it gave `1`: a method
// of the first of two arguments is certain only where both are of one type.
static bool mixed_pair(Checker& c, const CallHabit& h, const std::vector<ast::Arg>* args) {
    if (!args || args->size() != 2 || h.pattern.find("($2)") == std::string::npos) return false;
    Ty a = quiet_type(c, (*args)[0].value), b = quiet_type(c, (*args)[1].value);
    return a.is(Ty::Kind::Unknown) || !same(a, b);
}

// Python's `map(f, xs)` as `xs.map(f)`: certain for a literal of one
// parameter over a list or a set; a named function may be a Python one
// (`str`, `int`) that isn't a function here.
static bool foreign_map_unsure(Checker& c, const std::string& name, const std::vector<ast::Arg>* args) {
    if (name != "map" && name != "filter") return false;
    if (!args || args->size() != 2 || (*args)[0].label || (*args)[1].label) return true;
    const auto* lit = std::get_if<ast::Expr::Closure>(&(*args)[0].value.v);
    Ty t = quiet_type(c, (*args)[1].value);
    return !lit || lit->params.size() != 1 || !(t.is(Ty::Kind::ListOf) || t.is(Ty::Kind::SetOf));
}

// Whether the call named at `at` is the receiver of a method call.
static bool called_on(const Checker& c, ast::Pos at) {
    const auto& path = c.expr_path;
    for (size_t i = path.size(); i-- > 1;) {
        const auto* call = std::get_if<ast::Expr::Call>(&path[i]->v);
        const auto* callee = call ? std::get_if<ast::Expr::Name>(&call->callee->v) : nullptr;
        if (!callee || callee->pos != at) continue;
        const auto* m = std::get_if<ast::Expr::Method>(&path[i - 1]->v);
        return m && &*m->recv == path[i];
    }
    return false;
}

// Whether the call named at `at` is the iterable of the `for` header being
// checked: Python's `range(n)` is `0..n` there, and `reversed(range(n))` or
// `r := range(n)` would hold a range nothing else takes.
static bool iterated_here(const Checker& c, ast::Pos at) {
    const auto* call = c.for_iterable ? std::get_if<ast::Expr::Call>(&c.for_iterable->v) : nullptr;
    const auto* callee = call ? std::get_if<ast::Expr::Name>(&call->callee->v) : nullptr;
    return callee && callee->pos == at;
}

// Python's `list(x)`: a list is copied where it is bound, a text's
// characters, a set's and a map's keys in their order.
static std::optional<Diag> foreign_list_call(Checker& c, const Diag& d, ast::Pos at, const std::vector<ast::Arg>& args) {
    if (args.size() != 1 || args[0].label) return std::nullopt;
    using K = Ty::Kind;
    Ty t = quiet_type(c, args[0].value);
    const char* pattern = t.is(K::ListOf) ? "$1" : t.is(K::Str) ? "$r1.chars()" : t.is(K::SetOf) ? "$r1.to_list()"
                          : t.is(K::MapOf) ? "$r1.keys()" : nullptr;
    if (!pattern) return std::nullopt;
    std::string what = t.is(K::ListOf) ? "a list is copied where it is bound or passed: write the list itself"
                       : t.is(K::Str)  ? "a text's characters are `s.chars()`"
                       : t.is(K::SetOf) ? "a set's elements in a list are `s.to_list()`"
                                        : "a map's keys in their order are `m.keys()`";
    std::string title = t.is(K::ListOf) ? "drop `list(...)`" : std::string("write `") + (pattern + 3) + "`";
    Diag x = d.with_help(what);
    // Python's characters are one-letter texts, these are `char`s.
    return t.is(K::Str) ? x.with_fix(title, {fix::call_fix(at, "list", pattern)})
                        : x.with_sure_fix(title, {fix::call_fix(at, "list", pattern)});
}

// `Some(x)` of a value that may itself be absent: the nested optional it
// builds is not the value alone, and `Some(None)` is no `none`.
static bool optional_wrapped(Checker& c, const std::string& name, const std::vector<ast::Arg>* args) {
    if (name != "Some" && name != "Just" && name != "some") return false;
    if (!args || args->size() != 1) return true;
    Ty t = quiet_type(c, (*args)[0].value);
    return t.is(Ty::Kind::Opt) || t.is(Ty::Kind::Unknown) || std::holds_alternative<ast::Expr::NoneLit>((*args)[0].value.v);
}

// Python's `range(a, b, k)`: the range's values whose distance from `a`
// k divides. Certain for a step written as a whole number of at least 1
// and a start of one literal or name; a step below zero counts down, and
// one held in a name may be either.
static Diag stepped_range(const Diag& d, ast::Pos at, const std::vector<ast::Arg>& args) {
    auto digits = [](const ast::Expr& e) {
        const auto* n = std::get_if<ast::Expr::Int>(&e.v);
        return n && !n->value.empty() && std::all_of(n->value.begin(), n->value.end(), [](char ch) { return ch >= '0' && ch <= '9'; })
                   ? std::optional<std::string>(n->value)
                   : std::nullopt;
    };
    const ast::Expr& a = args[0].value;
    auto start = digits(a);
    const auto* an = std::get_if<ast::Expr::Name>(&a.v);
    auto step = digits(args[2].value);
    bool up = step && step->find_first_not_of('0') != std::string::npos;
    bool named = std::holds_alternative<ast::Expr::Name>(args[2].value.v);
    Diag out = d.with_help("a range has no step: its values k apart are a comprehension, `[v for v in a..b if (v - a) % k == 0]`; "
                           "a step below zero counts down over the reversed list, `[v for v in b + 1..=a if (a - v) % -k == 0].reversed()`");
    bool labelled = std::any_of(args.begin(), args.end(), [](const ast::Arg& x) { return bool(x.label); });
    if (labelled || !(up || named) || !(start || (an && an->name != "v"))) return out;
    std::string lead = start && start->find_first_not_of('0') == std::string::npos ? "v" : "(v - $1)";
    fix::Edit e = fix::call_fix(at, "range", step && *step == "1" ? "$1..$2" : "[v for v in $1..$2 if " + lead + " % $3 == 0]");
    std::string title = "keep the range's values `step` apart";
    return up ? out.with_sure_fix(title, {e}) : out.with_fix(title + " (Python counts down for a step below zero)", {e});
}

// Whether the name at `at` is a whole hole of a text none of whose holes
// is a local: `"stmt -> { prog }"` in a grammar or code text meant its
// braces as text, `"{a} {q}"` beside a local `a` a value.
static bool whole_hole(const Checker& c, ast::Pos at) {
    for (size_t k = c.expr_path.size(); k-- > 0;) {
        const auto* in = std::get_if<ast::Expr::Interp>(&c.expr_path[k]->v);
        if (!in) continue;
        bool found = false;
        for (const auto& part : in->parts) {
            if (part.kind() == ast::InterpPart::Kind::Lit) continue;
            const auto* h = std::get_if<ast::InterpPart::Hole>(&part.v);
            const auto* n = h ? std::get_if<ast::Expr::Name>(&h->value.v) : nullptr;
            if (n && n->pos == at) found = true;
            else if (!n || c.local(n->name)) return false;
        }
        return found;
    }
    return false;
}

void unknown_name(Checker& c, const std::string& name, ast::Pos at, std::optional<int64_t> argc,
                  const std::vector<ast::Arg>* args, const std::optional<Ty>& want) {
    // `Map()` names a type the program knows: what it lacks is the types
    // of what it holds.
    if (argc && (name == "List" || name == "Set" || name == "Map")) {
        bool map = name == "Map";
        Diag d = Diag::new_(rules::code(Rule::expr_name_1), at,
                            "`" + name + (*argc ? "(...)" : "()") + "` needs its " +
                                (map ? "key and value types" : "element type"));
        if (*argc) return c.push(d.with_help(type_call_words(name).value_or("")));
        std::string ex = map ? "Map[str, int]()" : name + "[int]()";
        return c.push(d.with_help(std::string(map ? "write them" : "write it") + " in square brackets, `" +
                                  (map ? "Map[K, V]()" : name + "[T]()") + "`, e.g. `" + ex +
                                  "`; where the type is known (an argument, a returned value, a field's default) the "
                                  "empty literal `" + (name == "List" ? "[]" : "{}") + "` says the same"));
    }
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, "unknown name `" + name + "`");
    if (auto w = literal_words(name)) {
        // `println(a, b)` as `print(a, b)` checks only once a second fix
        // makes the values one interpolated string.
        fix::Edit e = fix::replace(at, name, w->word);
        std::string title = "write `" + w->word + "`";
        // A local named `print` hides the function here.
        if (w->word == "print" && c.local("print")) return c.push(d.with_help(w->help));
        if (w->word == "print" && argc && *argc > 1) return c.push(d.with_help(w->help).with_fix(title, {e}));
        // Kotlin's `println("n is $n")`, Ruby's `puts "n is #{n}"`: renamed,
        // the text would show the `$n` or a `#`.
        if (w->word == "print")
            if (auto holes = template_edits(c, args, name == "puts")) return c.push(template_rename(d.with_help(w->help), title, e, *holes));
        // `this` becomes `self` only where there is one: in a method.
        if (w->word == "self" && !c.local("self")) return c.push(d.with_help(w->help));
        // `none` where a plain type is expected would not check either, nor
        // where nothing gives it a type (`print(null)`) but a `mut` binding.
        if (w->word == "none" && (!none_fits(want) || (!want && !c.none_may_stand)))
            return c.push(d.with_help(w->help).with_fix(title, {e}));
        return c.push(d.with_help(w->help).with_sure_fix(title, {e}));
    }
    if (args)
        if (auto m = keyed_call(d, name, at, *args)) return c.push(*m);
    // Go's `close(ch)`: a channel closes by its method.
    if (name == "close" && args && args->size() == 1) {
        const auto* n = std::get_if<ast::Expr::Name>(&(*args)[0].value.v);
        auto l = n ? c.local(n->name) : std::nullopt;
        if (l && l->ty.is(Ty::Kind::Conc) && l->ty.name == "Channel")
            return c.push(d.with_help("a channel is closed with its method: `ch.close()`; receivers take what it "
                                      "holds, then `none`")
                              .with_sure_fix("write `" + n->name + ".close()`", {fix::call_fix(at, name, "$r1.close()")}));
    }
    // Swift's `Double(n)`, Python's `float(n)`, Go's `float64(n)` and
    // `int(x)` of a number: its conversion method (a float truncates toward
    // zero in each).
    if (args && args->size() == 1 && !(*args)[0].label) {
        static const std::vector<std::string> to_float{"float", "Double", "Float", "float64"},
            to_int{"int", "Int", "int64"};
        bool f = std::find(to_float.begin(), to_float.end(), name) != to_float.end();
        bool i = std::find(to_int.begin(), to_int.end(), name) != to_int.end();
        Ty t = f || i ? quiet_type(c, (*args)[0].value) : unknown_ty();
        using K = Ty::Kind;
        const char* m = f && (t.is(K::Int) || t.is(K::Sized)) ? "to_float" : i && (t.is(K::Float) || t.is(K::Sized)) ? "to_int" : nullptr;
        if (m)
            return c.push(d.with_help("a number converts by its method: `n.to_float()`, `x.to_int()` (a `float` truncates toward zero)")
                              .with_sure_fix("write `." + std::string(m) + "()`", {fix::call_fix(at, name, "$r1." + std::string(m) + "()")}));
    }
    // Go's `int8(n)`, `uint8(n)` and Rust's habit `u8(n)`: the sized type's
    // conversion, offered only, since theirs wraps a value that doesn't fit
    // and this one traps.
    if (args && args->size() == 1 && !(*args)[0].label) {
        static const std::vector<std::pair<std::string, std::string>> sized{
            {"i8", "i8"},   {"int8", "i8"},   {"i16", "i16"},   {"int16", "i16"},   {"i32", "i32"},   {"int32", "i32"},
            {"u8", "u8"},   {"uint8", "u8"},  {"byte", "u8"},   {"u16", "u16"},     {"uint16", "u16"}, {"u32", "u32"},
            {"uint32", "u32"}, {"u64", "u64"}, {"uint64", "u64"}, {"f32", "f32"},   {"float32", "f32"}};
        auto hit = std::find_if(sized.begin(), sized.end(), [&](const auto& p) { return p.first == name; });
        if (hit != sized.end()) {
            using K = Ty::Kind;
            Ty t = quiet_type(c, (*args)[0].value);
            std::string m = "to_" + hit->second;
            Diag h = d.with_help("a number converts to a sized type by its method: `n." + m + "()`" +
                                 (hit->second == "f32" ? std::string(", the nearest `f32`")
                                                       : std::string(", which stops the program when the value doesn't fit")));
            if (t.is(K::Int) || t.is(K::Sized) || (hit->second == "f32" && t.is(K::Float)))
                h = h.with_fix("write `." + m + "()`", {fix::call_fix(at, name, "$r1." + m + "()")});
            return c.push(h);
        }
    }
    // Python's `bytes(xs)` and `bytes(s)`: a list of bytes and a text each
    // convert by their own call; only a count makes zero bytes.
    if (name == "bytes" && args && args->size() == 1 && !(*args)[0].label) {
        using K = Ty::Kind;
        Ty t = quiet_type(c, (*args)[0].value);
        if (t.is(K::ListOf) && !t.args.empty() && t.inner().is(K::Sized) && t.inner().name == "u8")
            return c.push(d.with_help("a `List[u8]` converts with `bytes.from_list(xs)`")
                              .with_sure_fix("write `bytes.from_list(...)`", {fix::call_fix(at, name, "bytes.from_list($1)")}));
        if (t.is(K::Str))
            return c.push(d.with_help("a text's UTF-8 bytes are `s.to_bytes()`")
                              .with_sure_fix("write `.to_bytes()`", {fix::call_fix(at, name, "$r1.to_bytes()")}));
        if (!t.is(K::Int) && !t.is(K::Unknown))
            return c.push(d.with_help("`bytes` is built by `bytes.from_list(xs)` of a `List[u8]`, `s.to_bytes()` of a "
                                      "text or `bytes.zeros(n)`"));
    }
    // `log(x)` of a number is the natural logarithm elsewhere, not a print.
    if (name == "log" && args && args->size() == 1 && !(*args)[0].label) {
        using K = Ty::Kind;
        Ty t = quiet_type(c, (*args)[0].value);
        if (t.is(K::Float))
            return c.push(d.with_help("the natural logarithm is a method: `x.ln()`; `x.log10()` for base 10")
                              .with_sure_fix("write `.ln()`", {fix::call_fix(at, name, "$r1.ln()")}));
        if (t.is(K::Int) || t.is(K::Sized))
            return c.push(d.with_help("the natural logarithm is a method of a float: `n.to_float().ln()`; "
                                      "`x.log10()` for base 10"));
    }
    if (name == "range" && args && args->size() == 3) return c.push(stepped_range(d, at, *args));
    if (name == "list" && args)
        if (auto x = foreign_list_call(c, d, at, *args)) return c.push(*x);
    if (argc)
        if (auto h = call_habits(name, *argc)) {
            fix::Edit e = fix::call_fix(at, name, h->pattern);
            // `round(x)` elsewhere may round a half to even and give an
            // integer; `x.round()` rounds it away from zero.
            // An empty literal may find nothing that gives its types.
            // `range(10).reversed()` written `0..10.reversed()` would call the
            // method on the bound; a range has none anyway.
            if (name == "range" && called_on(c, at)) return c.push(d.with_help(h->help));
            // Python's `reversed(x)` of a value whose type isn't known here
            // may be a text's, which has no `reversed`.
            bool typed = name != "reversed" || (args && args->size() == 1 && quiet_type(c, (*args)[0].value).is(Ty::Kind::ListOf));
            bool sure = name != "printf" && name != "round" && name != "strlen" && h->pattern != "[]" && h->pattern != "{}" && typed &&
                        !lacks_habit_method(c, *h, args) &&
                        !mixed_pair(c, *h, args) && !optional_wrapped(c, name, args) && !foreign_map_unsure(c, name, args) &&
                        (name != "range" || iterated_here(c, at));
            // `Some(41)` is `41`: the title names what is written, not the placeholder.
            std::string written = h->written;
            if (h->pattern == "$1" && args && args->size() == 1 && !(*args)[0].label)
                if (auto t = short_text((*args)[0].value)) written = *t;
            return c.push(sure ? d.with_help(h->help).with_sure_fix("write `" + written + "`", {e})
                               : d.with_help(h->help).with_fix("write `" + written + "`", {e}));
        }
    if (auto h = type_call_words(name)) {
        if (name == "append" && c.append_assign && c.append_assign->first == at)
            return c.push(d.with_help(*h).with_sure_fix(
                "write `.push`", {fix::delete_(c.append_assign->second, at), fix::call_fix(at, name, "$r1.push($2)")}));
        return c.push(d.with_help(*h));
    }
    // Go's and Rust's `panic(msg)` stops the program as `unreachable(msg)`
    // does; offered, since Go runs the deferred calls first.
    if (auto h = free_fn_words(name); h && name == "panic" && argc && args && args->size() == 1)
        return c.push(d.with_help(*h).with_fix("write `unreachable`", {fix::replace(at, "panic", "unreachable")}));
    if (auto h = free_fn_words(name)) return c.push(d.with_help(*h));
    if (size_t(c.cur_fn) < c.prog.fns.size()) {
        const ast::FnDecl& f = c.prog.fns[size_t(c.cur_fn)];
        const TypeDef* owner = f.owner ? c.type_defs.find(f.owner->name) : nullptr;
        if (owner && owner->kind == TypeDef::Kind::DStruct && !f.receiver &&
            field_index(c.prog.structs[size_t(owner->index)].fields, name) >= 0)
            return c.push(d.with_help("this function has no `self`, so the field `" + name +
                                    "` isn't in scope; add `self` as its first parameter")
                            .with_fix("add `self`", {fix::replace(f.pos, "(", f.params.empty() ? "(self" : "(self, ")}));
    }
    if (auto m = imported_item_help(c, d, name, at)) return c.push(*m);
    if (auto m = std_name_help(c, d, name, at, argc, args)) return c.push(*m);
    // `BigInt(3)` builds the standard big integer under another language's name.
    if (argc)
        if (auto m = bigint_help(c, d, name, at)) return c.push(*m);
    // Only the newest locals are scanned: in a function of thousands of locals a scan of all of them for every
    // unknown name made the check quadratic, and the nearest ones are the likely meant.
    const size_t near = 256;
    auto nearest = c.locals.begin() + int64_t(c.locals.size() > near ? c.locals.size() - near : 0);
    std::vector<std::string> cands;
    for (auto l = nearest; l != c.locals.end(); ++l) cands.push_back(l->name);
    for (const auto& [k, v] : c.fns) cands.push_back(k);
    for (const auto& b : BUILTIN_FN_NAMES()) cands.push_back(b);
    for (const auto& [k, v] : c.type_defs) cands.push_back(k);
    auto upper = [](const std::string& w) { return !w.empty() && w[0] >= 'A' && w[0] <= 'Z'; };
    auto s = suggest(name, cands);
    // `GREET("x")`, `Print(x)`: a name that differs only in case is meant,
    // however far the edit distance counts it.
    const std::string lower = text::to_lower(name);
    if (!s || text::to_lower(*s) != lower)
        for (const auto& k : cands)
            if (k != name && text::to_lower(k) == lower) s = k;
    // A capitalised call builds a value of a type; a function close in
    // spelling (`Point(1, 2)` and `print`) is not what was meant, unless
    // only the case differs (`Greet("x")` for `greet`).
    if (s && argc && upper(name) && !upper(*s) && lower != *s) s = std::nullopt;
    // Nor is a type the value a lower-case name meant: `accounts.insert(...)`
    // whose binding did not parse is no call of `Account`'s.
    if (s && !upper(name) && upper(*s) && c.type_defs.find(*s)) s = std::nullopt;
    if (s) {
        // A call renamed to a function of another parameter count would not check.
        const int64_t* f = argc && !c.local(*s) ? c.fns.find(*s) : nullptr;
        if (f && args) return c.push(rename_or_hint(d, name, *s, sig_misfit(c.sigs[size_t(*f)], *args)));
        return c.push(rename_or_hint(d, name, *s, !f || sig_takes(c.sigs[size_t(*f)], *argc), argc.value_or(0)));
    }
    // `contniue` alone on a line: a misspelt loop word read as a name.
    if (!argc)
        if (auto k = suggest(name, {"break", "continue", "return"}))
            return c.push(d.with_help("did you mean `" + *k + "`? `" + name + "` is not a keyword")
                              .with_fix("write `" + *k + "`", {fix::replace(at, name, *k)}));
    if (argc && upper(name))
        return c.push(d.with_help("no type or variant named `" + name +
                                "` is in scope here; declare it with `struct`, `enum` or `error enum`, or import its "
                                "module with `use`"));
    if (argc)
        return c.push(d.with_help("no function `" + name + "` is declared; declare it with `fn " + name +
                                "(...)`, or call a standard one through its module, e.g. `io.exit(1)` (`zyl ask std "
                                "WORDS` finds one)"));
    const std::string brace = whole_hole(c, at) ? "; if the braces around it are text, write `\\{` for each" : "";
    std::vector<std::string> listed;
    for (auto l = nearest; l != c.locals.end(); ++l)
        if (l->name != "_" && !l->name.empty() && l->name[0] != '$' &&
            std::find(listed.begin(), listed.end(), l->name) == listed.end())
            listed.push_back(l->name);
    text::sort(listed);
    if (listed.size() > 16) listed.resize(16);
    if (listed.empty())
        return c.push(d.with_help("nothing named `" + name +
                                "` is in scope here and this function has no locals yet; a new one is declared with `" +
                                name + " := value`" + brace));
    c.push(d.with_help("nothing named `" + name + "` is in scope here; the locals here are " + list_names(listed) +
                     "; a new one is declared with `" + name + " := value`" + brace));
}

// Enum values written without their enum: the enums an expected type admits,
// the type arguments it implies, and the variant a bare name denotes.


std::optional<int64_t> variant_index(const Checker& c, int64_t e, const std::string& n) {
    const auto& vs = c.prog.enums[size_t(e)].variants;
    for (size_t v = 0; v < vs.size(); ++v)
        if (vs[v].name == n) return int64_t(v);
    return std::nullopt;
}

std::vector<std::string> variant_owners(const Checker& c, const std::string& n) {
    std::vector<std::string> out;
    for (const auto& e : c.prog.enums)
        for (const auto& v : e.variants)
            if (v.name == n) out.push_back(e.name + "." + n);
    return out;
}

std::optional<std::vector<Ty>> expected_args(const Checker& c, TypeDef::Kind kind, int64_t index, const Ty& want) {
    switch (want.kind) {
        case K::Struct:
        case K::Enum:
            if ((want.is(K::Struct)) == (kind == TypeDef::Kind::DStruct) && want.index == index) return want.args;
            return std::nullopt;
        case K::Opt: return expected_args(c, kind, index, want.inner());
        case K::Res:
            if (auto a = expected_args(c, kind, index, want.inner())) return a;
            for (const auto& e : errs_of(c, want))
                if (auto a = expected_args(c, kind, index, e)) return a;
            return std::nullopt;
        case K::Union:
            for (const auto& m : want.args)
                if (auto a = expected_args(c, kind, index, m)) return a;
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::vector<int64_t> expected_enums(const Checker& c, const Ty& want) {
    std::vector<int64_t> out;
    switch (want.kind) {
        case K::Enum: out.push_back(want.index); break;
        case K::Opt: return expected_enums(c, want.inner());
        case K::Union:
            for (const auto& m : want.args)
                if (m.is(K::Enum)) out.push_back(m.index);
            break;
        case K::Res:
            out = expected_enums(c, want.inner());
            if (want.errs_inferred) {
                for (size_t e = 0; e < c.prog.enums.size(); ++e)
                    if (c.prog.enums[e].is_error) out.push_back(int64_t(e));
            } else {
                for (const auto& m : want.errs)
                    if (m.is(K::Enum)) out.push_back(m.index);
            }
            break;
        default: break;
    }
    return out;
}

std::optional<std::pair<int64_t, int64_t>> bare_variant(Checker& c, const std::string& n, ast::Pos at,
                                                                 const std::optional<Ty>& want) {
    std::vector<std::pair<int64_t, int64_t>> found;
    if (want)
        for (int64_t e : expected_enums(c, *want))
            if (auto v = variant_index(c, e, n)) found.push_back({e, *v});
    if (found.size() == 1) {
        c.weak_symbols[check::pos_key(at)] = "variant:" + c.prog.enums[size_t(found[0].first)].name + "." + n;
        return found[0];
    }
    // An expected type that isn't known is a context the checker doesn't
    // model: the name is not to blame.
    if (found.empty() && want && want->is(K::Unknown)) return std::nullopt;
    std::vector<std::string> owners;
    if (found.size() > 1)
        for (const auto& [e, v] : found) owners.push_back(c.prog.enums[size_t(e)].name + "." + n);
    else
        owners = variant_owners(c, n);
    if (owners.empty()) return std::nullopt;
    Diag d = Diag::new_(rules::code(Rule::type_enum_3), at,
                        found.size() > 1 ? "`" + n + "` is a variant of more than one possible enum here"
                                         : "the type isn't known here, so the variant `" + n + "` needs its enum name")
                 .with_help("write " + text::replace_all(list_names(owners), " and ", " or "));
    if (owners.size() == 1)
        d = d.with_sure_fix("write `" + owners[0] + "`", {fix::replace(at, n, owners[0])});
    c.push(std::move(d));
    return std::nullopt;
}

Ty enum_value(Checker& c, int64_t e, const std::optional<std::vector<Ty>>& args, const std::optional<Ty>& want, ast::Pos at,
                       const std::string& vn) {
    const auto& ids = c.enum_params[size_t(e)];
    if (ids.empty()) return Ty::indexed(K::Enum, e);
    if (args) return Ty::indexed(K::Enum, e, *args);
    if (want)
        if (auto a = expected_args(c, TypeDef::Kind::DEnum, e, *want)) return Ty::indexed(K::Enum, e, *a);
    const std::string& en = c.prog.enums[size_t(e)].name;
    c.err_help(Rule::gen_infer_1, at, "the type arguments of `" + en + "` aren't known here",
             "write them, e.g. `" + en + "[int]." + vn + "`");
    return Ty::indexed(K::Enum, e, std::vector<Ty>(ids.size(), unknown_ty()));
}

bool is_const_param(const Checker& c, const std::string& n) {
    for (auto it = c.scope.rbegin(); it != c.scope.rend(); ++it)
        if (it->name == n) return c.tparams[size_t(it->id)].is_const;
    return false;
}

// What a bare name denotes when it is no local or constant: an enum value
// the context expects, a constant type parameter, or none.
std::optional<Ty> variant_value(Checker& c, const std::string& n, ast::Pos at, const std::optional<Ty>& want) {
    if (auto found = bare_variant(c, n, at, want)) {
        const auto& var = c.prog.enums[size_t(found->first)].variants[size_t(found->second)];
        if (!var.fields.empty()) {
            std::vector<std::string> fs;
            for (const auto& f : var.fields) fs.push_back(f.name + ": ...");
            c.err_help(Rule::type_enum_6, at, "the variant `" + n + "` carries data",
                     "build it with `" + n + "(" + text::join(fs, ", ") + ")`");
            return unknown_ty();
        }
        return enum_value(c, found->first, std::nullopt, want, at, n);
    }
    if (!variant_owners(c, n).empty()) return unknown_ty();
    if (is_const_param(c, n)) return Ty::of(K::Int);
    return std::nullopt;
}

}  // namespace zyl::check
