// The built-in methods of numbers, `str`, `bytes`, `char` and the three
// collections: which exist with what signature, and the checks of a call of
// one beyond what its signature says.
#include <algorithm>

#include "check/calls/args.hpp"
#include "check/methods/builtins.hpp"
#include "check/calls/keyfn.hpp"
#include "check/methods/vocab.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/own/ownership.hpp"
#include "check/types/impls.hpp"
#include "check/types/traits.hpp"
#include "host/num.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

bool one_of(const std::string& n, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* x) { return n == x; });
}

Ty t_of(K k) { return Ty::of(k); }
Ty opt(Ty t) { return Ty::wrap(K::Opt, std::move(t)); }
Ty list(Ty t) { return Ty::wrap(K::ListOf, std::move(t)); }
Ty set(Ty t) { return Ty::wrap(K::SetOf, std::move(t)); }
// A map keeps its key type in `args[0]` and its value type in `args[1]`; `map_sig` reads them in
// that order.
Ty map(Ty k, Ty v) {
    Ty m = Ty::of(K::MapOf);
    m.args = {std::move(k), std::move(v)};
    return m;
}

// Shorthand for a method that leaves its receiver unchanged and asks nothing of the element type.
// `mut_sig` and `needs` each change one of the two.
BuiltinSig pure(std::vector<Ty> params, Ty ret) { return method_sig(false, std::move(params), std::move(ret), ElemNeed::Nothing); }
BuiltinSig mut_sig(std::vector<Ty> params, Ty ret) {
    return method_sig(true, std::move(params), std::move(ret), ElemNeed::Nothing);
}
BuiltinSig needs(std::vector<Ty> params, Ty ret, ElemNeed n) { return method_sig(false, std::move(params), std::move(ret), n); }

// A placeholder: the method exists, and its call is typed by rules of its own.
BuiltinSig vocab_sig() { return pure({}, unknown_ty()); }

// The names depend on the receiver: `find` and `count` are vocabulary on a list but ordinary
// methods with a fixed signature on a `str`. `builtin_call` and `builtin_takes` must ask this
// before they use a signature, because the placeholder's empty parameter list isn't the real one.
bool is_vocab(const Ty& t, const std::string& n) {
    if (t.is(K::ListOf))
        return is_list_fn_name(n) || one_of(n, {"count", "fold", "flat_map", "take_while", "skip_while", "zip"});
    if (t.is(K::MapOf)) return one_of(n, {"any", "all", "count", "fold", "filter", "map", "flat_map", "map_values"});
    if (t.is(K::SetOf))
        return one_of(n, {"any", "all", "find", "filter", "map", "group_by", "count", "fold", "flat_map", "take_while",
                          "skip_while", "zip"});
    return false;
}

// Gates `abs` and the negations in `sized_sig`, which exist only for these three types.
bool is_small_signed(const std::string& s) { return s == "i8" || s == "i16" || s == "i32"; }

std::optional<BuiltinSig> int_sig(const std::string& n) {
    const Ty i = t_of(K::Int);
    // The checked forms give `int?`, while the wrapping and saturating ones below give a plain
    // `int`.
    if (one_of(n, {"checked_add", "checked_sub", "checked_mul", "checked_div", "checked_rem"})) return pure({i}, opt(i));
    if (n == "checked_neg") return pure({}, opt(i));
    if (one_of(n, {"wrapping_neg", "abs"})) return pure({}, i);
    if (one_of(n, {"bit_and", "bit_or", "bit_xor", "shl", "shr"})) return pure({i}, i);
    if (n == "bit_not") return pure({}, i);
    if (n == "pow") return pure({i}, i);
    if (one_of(n, {"wrapping_add", "wrapping_sub", "wrapping_mul", "saturating_add", "saturating_sub", "saturating_mul"}))
        return pure({i}, i);
    if (n == "to_float") return pure({}, t_of(K::Float));
    if (n == "to_hex" || n == "to_str") return pure({}, t_of(K::Str));
    // Conversions to sized types come last and are matched by name: `to_u8` gives `u8`. A name
    // that isn't one of them has no signature at all.
    if (auto s = sized_target(n)) return pure({}, Ty::sized(*s));
    return std::nullopt;
}

// `f32` shares the `Sized` kind with the small integers but has a float's methods, so it is
// answered in full first. Past that block, `t` is treated as an integer type.
std::optional<BuiltinSig> sized_sig(const Ty& t, const std::string& n) {
    const std::string& s = t.name;
    if (s == "f32") {
        if (one_of(n, {"abs", "floor", "ceil", "round", "sqrt"})) return pure({}, t);
        if (n == "to_int") return pure({}, t_of(K::Int));
        if (n == "to_float") return pure({}, t_of(K::Float));
        return std::nullopt;
    }
    if (one_of(n, {"checked_add", "checked_sub", "checked_mul", "checked_div", "checked_rem"})) return pure({t}, opt(t));
    // An unsigned type gets no signature here, so `checked_neg` on a `u8` counts as a method that
    // doesn't exist rather than as a bad call.
    if (n == "checked_neg") return is_small_signed(s) ? std::optional(pure({}, opt(t))) : std::nullopt;
    if (one_of(n, {"wrapping_neg", "abs"})) return is_small_signed(s) ? std::optional(pure({}, t)) : std::nullopt;
    if (one_of(n, {"wrapping_add", "wrapping_sub", "wrapping_mul", "saturating_add", "saturating_sub", "saturating_mul"}))
        return pure({t}, t);
    if (n == "to_int") return pure({}, t_of(K::Int));
    if (n == "to_float") return pure({}, t_of(K::Float));
    if (n == "to_hex" || n == "to_str") return pure({}, t_of(K::Str));
    // A conversion to the type itself has no signature: `to_u8` exists on a `u16` but not on a
    // `u8`.
    if (auto target = sized_target(n); target && *target != s) return pure({}, Ty::sized(*target));
    return std::nullopt;
}

// `to_f32` is the only sized conversion of a `float`; the way to a small integer goes through
// `to_int`.
std::optional<BuiltinSig> float_sig(const std::string& n) {
    const Ty f = t_of(K::Float);
    if (one_of(n, {"abs", "floor", "ceil", "round", "sqrt", "sin", "cos", "tan", "atan", "exp", "ln", "log10", "cbrt"}))
        return pure({}, f);
    if (one_of(n, {"atan2", "pow", "hypot"})) return pure({f}, f);
    if (n == "to_int") return pure({}, t_of(K::Int));
    if (n == "to_f32") return pure({}, Ty::sized("f32"));
    return std::nullopt;
}

// Each name has one signature here, its main form. The other forms, such as a `char` in place of
// the `str`, a start for `find` or a radix for `to_int`, are accepted by `hand_checked`, which
// reuses the return type given here.
std::optional<BuiltinSig> str_sig(const std::string& n) {
    const Ty s = t_of(K::Str), i = t_of(K::Int), b = t_of(K::Bool), c = t_of(K::Char);
    if (n == "split") return pure({s}, list(s));
    if (n == "to_int") return pure({}, opt(i));
    if (n == "to_float") return pure({}, opt(t_of(K::Float)));
    if (n == "chars") return pure({}, list(c));
    if (one_of(n, {"trim", "trim_start", "trim_end", "to_lower", "to_upper"})) return pure({}, s);
    if (n == "words") return pure({}, list(s));
    if (n == "count") return pure({s}, i);
    if (n == "rfind") return pure({s}, opt(i));
    if (n == "slice") return pure({i, i}, s);
    if (n == "find") return pure({s}, opt(i));
    if (n == "replace") return pure({s, s}, s);
    if (n == "char_at") return pure({i}, opt(c));
    if (one_of(n, {"starts_with", "ends_with", "contains"})) return pure({s}, b);
    if (one_of(n, {"strip_prefix", "strip_suffix"})) return pure({s}, opt(s));
    if (n == "repeat") return pure({i}, s);
    if (one_of(n, {"pad_left", "pad_right", "center"})) return pure({i, c}, s);
    if (n == "lines") return pure({}, list(s));
    if (n == "is_empty") return pure({}, b);
    if (n == "len" || n == "byte_len") return pure({}, i);
    if (n == "to_bytes") return pure({}, t_of(K::Bytes));
    return std::nullopt;
}

std::optional<BuiltinSig> bytes_sig(const std::string& n) {
    const Ty by = t_of(K::Bytes), s = t_of(K::Str);
    if (n == "len") return pure({}, t_of(K::Int));
    // `to_str` can fail and gives `str?`; the three names on the next line give a plain `str`.
    if (n == "to_str") return pure({}, opt(s));
    if (one_of(n, {"text", "hex", "base64"})) return pure({}, s);
    if (n == "to_list") return pure({}, list(Ty::sized("u8")));
    if (n == "concat") return pure({by}, by);
    if (n == "find") return pure({by}, opt(t_of(K::Int)));
    if (one_of(n, {"starts_with", "ends_with", "contains"})) return pure({by}, t_of(K::Bool));
    return std::nullopt;
}

std::optional<BuiltinSig> char_sig(const std::string& n) {
    if (one_of(n, {"is_digit", "is_alpha", "is_alnum", "is_space", "is_upper", "is_lower"})) return pure({}, t_of(K::Bool));
    if (one_of(n, {"to_upper", "to_lower"})) return pure({}, t_of(K::Char));
    if (n == "code") return pure({}, t_of(K::Int));
    if (n == "to_digit") return pure({t_of(K::Int)}, opt(t_of(K::Int)));
    return std::nullopt;
}

// Element and list types are built from the receiver's own type, so for a `List[str]` `first`
// gives `str?` and `take` gives `List[str]`. An empty answer means the list has no such method.
std::optional<BuiltinSig> list_sig(const Ty& t, const std::string& n) {
    const Ty& e = t.inner();
    const Ty i = t_of(K::Int), u = t_of(K::Unit);
    // Vocabulary names must be caught before the table: they take functions, and no fixed
    // parameter list describes them.
    if (is_vocab(t, n)) return vocab_sig();
    if (n == "skip" || n == "take") return pure({i}, t);
    if (n == "slice") return pure({i, i}, t);
    if (n == "is_empty") return pure({}, t_of(K::Bool));
    if (n == "len") return pure({}, i);
    if (n == "push") return mut_sig({e}, u);
    if (n == "swap") return mut_sig({i, i}, u);
    if (n == "pop") return mut_sig({}, opt(e));
    if (n == "last" || n == "first") return pure({}, opt(e));
    if (n == "get") return pure({i}, opt(e));
    if (n == "concat") return pure({t}, t);
    // Pairs an index with each element: a `List[str]` gives a list of `(int, str)`.
    if (n == "enumerate") {
        Ty tup = Ty::of(K::Tuple);
        tup.args = {i, e};
        return pure({}, list(tup));
    }
    if (n == "chunks" || n == "windows") return pure({i}, list(t));
    // Exists only on a list of lists, where the element type is already the answer:
    // `List[List[int]]` gives `List[int]`. On a `List[int]` the method isn't there.
    if (n == "flatten") return e.is(K::ListOf) ? std::optional(pure({}, e)) : std::nullopt;
    if (n == "counts") return needs({}, map(e, i), ElemNeed::Hash);
    // On lists these three give a set, hence the need for elements that can be hashed. The
    // argument is a list like the receiver.
    if (one_of(n, {"union", "intersect", "difference"})) return needs({t}, set(e), ElemNeed::Hash);
    if (n == "insert") return mut_sig({i, e}, u);
    // Gives the element itself, where `pop`, `first`, `last` and `get` give an optional one.
    if (n == "remove_at") return mut_sig({i}, e);
    if (n == "extend") return mut_sig({t}, u);
    if (n == "clear" || n == "reverse") return mut_sig({}, u);
    if (n == "reversed") return pure({}, t);
    if (n == "contains") return needs({e}, t_of(K::Bool), ElemNeed::Eq);
    if (n == "index_of") return needs({e}, opt(i), ElemNeed::Eq);
    if (n == "join") return pure({t_of(K::Str)}, t_of(K::Str));
    // The sum has the element's own type, so summing a `List[u8]` is typed `u8`, not `int`.
    if (n == "sum") return needs({}, e, ElemNeed::Num);
    if (n == "min" || n == "max") return needs({}, opt(e), ElemNeed::Ord);
    if (n == "sorted") return needs({}, t, ElemNeed::Ord);
    // Built with `method_sig` directly because `sort` both changes its receiver and needs ordered
    // elements, and neither `mut_sig` nor `needs` sets both.
    if (n == "sort") return method_sig(true, {}, u, ElemNeed::Ord);
    return std::nullopt;
}

// Expects a map type that has both its arguments, since they are read without a check. None of the
// signatures asks for an element trait; `builtin_call` depends on that, as it has no element type
// for a map.
std::optional<BuiltinSig> map_sig(const Ty& t, const std::string& n) {
    const Ty& k = t.args[0];
    const Ty& v = t.args[1];
    if (is_vocab(t, n)) return vocab_sig();
    if (n == "is_empty") return pure({}, t_of(K::Bool));
    if (n == "len") return pure({}, t_of(K::Int));
    if (n == "get") return pure({k}, opt(v));
    if (n == "get_or") return pure({k, v}, v);
    if (n == "contains") return pure({k}, t_of(K::Bool));
    if (n == "remove") return mut_sig({k}, opt(v));
    if (n == "keys") return pure({}, list(k));
    if (n == "values") return pure({}, list(v));
    // `top` and `push` depend on the value type: `top` needs `int` values and `push` needs list
    // values. On a `Map[str, List[int]]`, `push` takes a `str` and an `int`, the list's element
    // and not the list.
    if (n == "top") return v.is(K::Int) ? std::optional(pure({t_of(K::Int)}, list(k))) : std::nullopt;
    if (n == "push") return v.is(K::ListOf) ? std::optional(mut_sig({k, v.inner()}, t_of(K::Unit))) : std::nullopt;
    return std::nullopt;
}

std::optional<BuiltinSig> set_sig(const Ty& t, const std::string& n) {
    const Ty& e = t.inner();
    if (is_vocab(t, n)) return vocab_sig();
    // These give a list, as `sorted` and `to_list` do, while `union`, `intersect` and `difference`
    // keep the set type.
    if (n == "take" || n == "skip") return pure({t_of(K::Int)}, list(e));
    if (n == "to_list") return pure({}, list(e));
    if (n == "enumerate") {
        Ty tup = Ty::of(K::Tuple);
        tup.args = {t_of(K::Int), e};
        return pure({}, list(tup));
    }
    if (n == "sum") return needs({}, e, ElemNeed::Num);
    if (n == "min" || n == "max") return needs({}, opt(e), ElemNeed::Ord);
    if (n == "is_empty") return pure({}, t_of(K::Bool));
    if (n == "len") return pure({}, t_of(K::Int));
    // Both answer with a `bool`, unlike a list's `push`, which gives the unit type.
    if (n == "add" || n == "remove") return mut_sig({e}, t_of(K::Bool));
    if (n == "contains") return pure({e}, t_of(K::Bool));
    if (n == "sorted") return needs({}, list(e), ElemNeed::Ord);
    if (n == "is_subset") return pure({t}, t_of(K::Bool));
    if (one_of(n, {"union", "intersect", "difference"})) return needs({t}, t, ElemNeed::Hash);
    return std::nullopt;
}

}  // namespace

// On a list these six go to `list_fn_call`, and the rest of the vocabulary goes to `vocab_call`.
// On a set the names they share go to `vocab_call` too.
bool is_list_fn_name(const std::string& n) { return one_of(n, {"any", "all", "find", "filter", "map", "group_by"}); }

BuiltinSig method_sig(bool mutates, std::vector<Ty> params, Ty ret, ElemNeed needs) {
    return BuiltinSig{mutates, std::move(params), std::move(ret), needs};
}

// Matches the whole name, so `to_u8` gives `u8`, while a bare `u8` or a longer name gives nothing.
std::optional<std::string> sized_target(const std::string& n) {
    for (const auto& s : SIZED_NAMES())
        if (n == "to_" + s) return s;
    return std::nullopt;
}

// The one question of whether a built-in method exists and with what signature; an empty answer
// sends `method_call` on to its other candidates. A reference must be removed beforehand, since it
// has no case here and would seem to have no methods.
std::optional<BuiltinSig> builtin_sig(const Ty& t, const std::string& n) {
    switch (t.kind) {
        case K::Int: return int_sig(n);
        case K::Sized: return sized_sig(t, n);
        case K::Float: return float_sig(n);
        case K::Str: return str_sig(n);
        case K::Bytes: return bytes_sig(n);
        case K::Char: return char_sig(n);
        case K::ListOf: return list_sig(t, n);
        case K::MapOf: return map_sig(t, n);
        case K::SetOf: return set_sig(t, n);
        default: return std::nullopt;
    }
}

// Names for a kind of receiver, kept by hand beside the signature tables: a method added to one
// must be added to the other. A listed name may still be missing on a particular type, as
// `flatten` is on a `List[int]` and `checked_neg` on a `u8`, so `builtin_sig` decides whether a
// call is possible.
std::vector<std::string> builtin_method_names(const Ty& t) {
    static const std::vector<std::string> ints{
        "bit_and",        "bit_or",         "bit_xor",        "bit_not",      "shl",          "shr",
        "checked_add",    "checked_sub",    "checked_mul",    "checked_div",  "checked_neg",  "checked_rem",
        "wrapping_neg",   "wrapping_add",   "wrapping_sub",   "wrapping_mul", "saturating_add", "saturating_sub",
        "saturating_mul", "abs",            "pow",            "to_float",     "to_hex",       "to_str",
        "to_i8",          "to_i16",         "to_i32",         "to_u8",        "to_u16",       "to_u32",
        "to_u64",         "to_f32"};
    static const std::vector<std::string> sized{
        "checked_add", "checked_sub", "checked_mul", "checked_div", "checked_rem", "checked_neg", "wrapping_add",
        "wrapping_sub", "wrapping_mul", "wrapping_neg", "saturating_add", "saturating_sub", "saturating_mul", "abs",
        "to_int", "to_float", "to_hex", "to_str", "to_i8", "to_i16", "to_i32", "to_u8", "to_u16", "to_u32", "to_u64",
        "to_f32"};
    static const std::vector<std::string> f32{"abs", "floor", "ceil", "round", "sqrt", "to_int", "to_float"};
    static const std::vector<std::string> floats{"abs", "floor", "ceil", "round", "sqrt", "sin",   "cos", "tan",    "atan",
                                                 "atan2", "exp", "ln",   "log10", "pow",  "hypot", "cbrt", "to_int", "to_f32"};
    static const std::vector<std::string> strs{
        "split", "to_int", "to_float", "chars", "trim", "slice", "to_lower", "to_upper", "find", "replace",
        "char_at", "starts_with", "ends_with", "strip_prefix", "strip_suffix", "contains", "repeat", "pad_left",
        "pad_right", "center", "words", "trim_start", "trim_end", "count", "rfind", "lines", "len", "is_empty",
        "byte_len", "to_bytes"};
    static const std::vector<std::string> bytes{"len",        "to_str",    "text",     "to_list", "concat", "find",
                                                "starts_with", "ends_with", "contains", "hex",     "base64"};
    static const std::vector<std::string> chars{"is_digit", "is_alpha", "is_alnum", "is_space", "is_upper",
                                                "is_lower", "to_upper", "to_lower", "code",     "to_digit"};
    static const std::vector<std::string> lists{
        "len", "push", "swap", "pop", "last", "first", "insert", "remove_at", "extend", "clear", "reverse", "reversed",
        "contains", "index_of", "join", "sum", "min", "max", "sorted", "sort", "take", "union", "intersect",
        "difference", "chunks", "windows", "counts", "flatten", "is_empty", "enumerate", "any", "all", "find", "filter",
        "map", "group_by", "count", "fold", "flat_map", "take_while", "skip_while", "skip", "zip", "slice", "get",
        "concat"};
    static const std::vector<std::string> maps{"len",  "is_empty", "get", "get_or", "contains", "remove",
                                               "keys", "values",   "top", "any",    "all",      "count",
                                               "fold", "filter",   "map", "flat_map", "map_values"};
    static const std::vector<std::string> sets{
        "len", "is_empty", "add", "remove", "contains", "sorted", "is_subset", "union", "intersect", "difference",
        "any", "all", "find", "filter", "map", "group_by", "count", "fold", "flat_map", "take_while", "skip_while",
        "take", "skip", "zip", "enumerate", "sum", "min", "max", "to_list"};
    switch (t.kind) {
        case K::Int: return ints;
        // The kind alone isn't enough here, because `f32` is `Sized` and has its own short list.
        case K::Sized: return t.name == "f32" ? f32 : sized;
        case K::Float: return floats;
        case K::Str: return strs;
        case K::Bytes: return bytes;
        case K::Char: return chars;
        case K::ListOf: return lists;
        case K::MapOf: return maps;
        case K::SetOf: return sets;
        default: return {};
    }
}

// What an element type certainly lacks: without the impl table, a program
// type is taken to have the trait.
static bool lacks(const Ty& t, ElemNeed need) {
    switch (need) {
        case ElemNeed::Nothing: return false;
        // An unknown element passes, so an element type that already failed to check brings no
        // second error about `sum`, `min` or the like.
        case ElemNeed::Num: return !(t.is(K::Int) || t.is(K::Float) || t.is(K::Unknown) || t.is(K::Sized));
        case ElemNeed::Eq: return t.is(K::FnTy);
        case ElemNeed::Ord:
            // A list is ordered if its elements are, so the test goes down through nested lists:
            // `List[List[int]]` passes level by level, while `List[bool]` fails at its `bool`.
            return t.is(K::FnTy) || t.is(K::MapOf) || t.is(K::SetOf) || t.is(K::Bool) || t.is(K::Bytes) ||
                   (t.is(K::ListOf) && lacks(t.inner(), need));
        // Structs, enums, type parameters and `AnyOf` pass at this point, and `elem_lacks` then
        // asks the impl table about them. Everything else is settled by `hashable_type`.
        case ElemNeed::Hash: return !t.is(K::Struct) && !t.is(K::Enum) && !t.is(K::Param) && !t.is(K::AnyOf) && !hashable_type(t);
    }
    return false;
}

// Gives -1 for `Num` and `Nothing`, which no trait stands for. Callers test for a negative id
// before they use it to look up an impl or to write help.
int64_t need_trait(const Checker& c, ElemNeed need) {
    switch (need) {
        case ElemNeed::Eq: return c.eq;
        case ElemNeed::Ord: return c.ord;
        case ElemNeed::Hash: return c.std_hash;
        default: return -1;
    }
}

// With the impl table: a conditional impl (`impl Ord for Box[T Named]`) or
// a struct with no `impl Ord` lacks the trait as the operators see it.
bool elem_lacks(const Checker& c, const Ty& t, ElemNeed need) {
    int64_t tr = need_trait(c, need);
    // With no trait to look up, the type alone decides. For `Nothing` the answer is then false for
    // every type, which lets receivers without an element type pass.
    if (tr < 0) return lacks(t, need);
    return lacks(t, need) || !implements(c, t, tr);
}

// The text continues a sentence, after "needs". `Nothing` never reaches the message, because
// `elem_lacks` is false for it.
static const char* need_text(ElemNeed n) {
    switch (n) {
        case ElemNeed::Eq: return "elements that can be compared with `==` (`Eq`)";
        case ElemNeed::Ord: return "elements that can be ordered (`Ord`)";
        case ElemNeed::Hash: return "elements that can be hashed (`Hash`)";
        case ElemNeed::Num: return "`int` or `float` elements";
        case ElemNeed::Nothing: return "";
    }
    return "";
}

// True only for a literal of exactly one space or tab. The last comparison matches a value that
// still holds the backslash and the `t` as two characters. A variable, a longer string or a
// newline gives false, so the trim help doesn't claim that the argument is needless.
bool blank_literal(const ast::Expr& e) {
    std::string text;
    if (auto* s = std::get_if<ast::Expr::Str>(&e.v)) text = s->value;
    else if (auto* c = std::get_if<ast::Expr::Char>(&e.v)) text = c->value;
    else return false;
    return text == " " || text == "\t" || text == "\\t";
}

// `f32` must be left out by name, as it has the same kind as the sized integers; without that, a
// radix would be accepted for its `to_str`.
static bool is_int_like(const Ty& t) { return t.is(K::Int) || (t.is(K::Sized) && t.name != "f32"); }

// One argument of a hand-checked form: its `mut` mark refused, its value
// typed; answers the type, or none when the value is quiet about it.
Ty hand_arg(Checker& c, const ast::Arg& a, const std::optional<Ty>& want) {
    if (a.mutable_) c.err_help(Rule::own_param_2, expr_pos(a.value), "this parameter isn't `mut`", "remove the `mut`");
    return c.expr(a.value, want);
}

// Whether a hand-checked argument's type is wrong and not already reported.
bool hand_wrong(Checker& c, const Ty& t, std::initializer_list<K> fine, ast::Pos at) {
    if (t.is(K::Unknown) || t.is(K::Never)) return false;
    if (std::any_of(fine.begin(), fine.end(), [&](K k) { return t.is(k); })) return false;
    // Asked last, and only for a type outside the accepted kinds. When the failure is the real
    // trouble the answer is false, so the caller adds no complaint about the type.
    return !c.unhandled_failure(t, at);
}

// A hand-checked form takes its arguments by position only, as the
// signature's forms do: the build has no labelled form to lower.
static void hand_unlabelled(Checker& c, const std::string& n, const std::vector<ast::Arg>& args) {
    for (const auto& a : args)
        if (a.label) {
            c.err_help(Rule::expr_call_3, a.label->pos, "`" + n + "` doesn't take named arguments",
                       "pass the arguments by position");
            // One report for the call is enough, however many arguments carry a label.
            return;
        }
}

// Takes the forms that the plain signature can't express, and some common mistakes that deserve
// their own help. An empty answer means that no form applied and no argument was typed, so
// `builtin_call` goes on to the signature. Any type given back means the call is finished, even
// after an error, so the caller must not type the arguments again.
std::optional<Ty> hand_checked(Checker& c, const Ty& rt, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                                        const BuiltinSig& sig) {
    const size_t na = args.size();
    static const std::initializer_list<const char*> search{"contains", "starts_with", "ends_with", "split",
                                                           "find",     "rfind",       "count"};
    // Only `split` and `find` have a second argument, a limit and a start. A `contains` with two
    // arguments fails this test and gets the usual report on the number of arguments from the
    // signature check.
    if (rt.is(K::Str) && one_of(n, search) && (na == 1 || (na == 2 && (n == "split" || n == "find")))) {
        hand_unlabelled(c, n, args);
        // Typed without an expected type, because a `str` and a `char` are equally welcome.
        Ty t = c.expr(args[0].value);
        ast::Pos p = expr_pos(args[0].value);
        if (args[0].mutable_) c.err_help(Rule::own_param_2, p, "this parameter isn't `mut`", "remove the `mut`");
        if (hand_wrong(c, t, {K::Str, K::Char}, p))
            c.err(Rule::expr_call_2, p, "`" + n + "` takes a `str` or a `char`, not " + c.show(t));
        if (na == 2) {
            Ty u = c.expr(args[1].value);
            ast::Pos q = expr_pos(args[1].value);
            if (hand_wrong(c, u, {K::Int}, q))
                c.err(Rule::expr_call_2, q,
                    std::string("the ") + (n == "find" ? "start" : "limit") + " of `" + n + "` is an `int`, not " + c.show(u));
        }
        return sig.ret;
    }
    if (rt.is(K::Str) && n == "split" && na == 0) {
        // Python's `s.split()` cuts at runs of blanks, which is `words()`.
        c.push(Diag::new_(rules::code(Rule::expr_call_1), at,
                          "`split` takes " + plural(1, "argument") + ", but " + was_were(0) + " given")
                   .with_help("to split at runs of blanks, write `s.words()`; `split` takes the separator: "
                              "`s.split(\",\")`")
                   .with_fix("write `words()`", {fix::call_fix(at, "split", "words()")}));
        return sig.ret;
    }
    // Each argument is judged alone, so a `char` may be replaced by a `str` and the other way
    // round.
    if (rt.is(K::Str) && n == "replace" && na == 2) {
        hand_unlabelled(c, n, args);
        for (const auto& a : args) {
            Ty t = hand_arg(c, a, std::nullopt);
            ast::Pos p = expr_pos(a.value);
            if (hand_wrong(c, t, {K::Str, K::Char}, p))
                c.err(Rule::expr_call_2, p, "`replace` takes a `str` or a `char`, not " + c.show(t));
        }
        return sig.ret;
    }
    if ((n == "to_int" && rt.is(K::Str) && na == 1) || (n == "to_str" && na <= 1 && is_int_like(rt))) {
        hand_unlabelled(c, n, args);
        // Only `to_str` gets here without an argument, since the condition asks `to_int` for
        // exactly one.
        if (na == 0) return sig.ret;
        Ty t = hand_arg(c, args[0], Ty::of(K::Int));
        ast::Pos p = expr_pos(args[0].value);
        if (hand_wrong(c, t, {K::Int}, p)) c.err(Rule::expr_call_2, p, "the radix is an `int`, not " + c.show(t));
        // The range can be checked only for a literal; a computed radix passes with its type
        // alone. 1 and 37 are reported, 2 and 36 are accepted, and a literal that `parse_int`
        // can't read gets no range message here.
        if (auto* lit = std::get_if<ast::Expr::Int>(&args[0].value.v)) {
            auto r = num::parse_int(lit->value);
            if (r && (*r < 2 || *r > 36))
                c.err_help(Rule::type_str_20, p, "a radix is 2 to 36, found " + std::to_string(*r),
                         "use 2 for binary, 8 for octal, 16 for hexadecimal");
        }
        return sig.ret;
    }
    // No test of the receiver is needed: a signature was found for the name, and only `str` and
    // lists have a `slice`. The end is left out, so `xs.slice(2)` has the same type as the form
    // with both bounds.
    if (n == "slice" && na == 1) {
        hand_unlabelled(c, n, args);
        Ty t = hand_arg(c, args[0], Ty::of(K::Int));
        ast::Pos p = expr_pos(args[0].value);
        if (hand_wrong(c, t, {K::Int}, p)) c.err(Rule::expr_call_2, p, "the start of `slice` is an `int`, not " + c.show(t));
        return sig.ret;
    }
    if (rt.is(K::Bytes) && n == "hex" && na == 1) {
        hand_unlabelled(c, n, args);
        Ty t = hand_arg(c, args[0], std::nullopt);
        ast::Pos p = expr_pos(args[0].value);
        if (hand_wrong(c, t, {K::Str}, p)) c.err(Rule::expr_call_2, p, "the separator of `hex` is a `str`, not " + c.show(t));
        return sig.ret;
    }
    // The arguments are typed once, for their own errors, and aren't compared with the key and
    // value types.
    if (rt.is(K::MapOf) && n == "get" && na == 2) {
        args_only(c, args);
        // Python's `d.get(k, default)` is `get_or`.
        c.push(Diag::new_(rules::code(Rule::expr_call_1), at, "`m.get(k)` takes only the key, and gives a `V?`")
                   .with_help("for a default, write `m.get_or(k, default)` or `v := m.get(k) else default`")
                   .with_sure_fix("write `get_or`", {fix::replace(at, "get", "get_or")}));
        // Typed on as the `get_or` it becomes: `V?` would report its use too.
        return rt.args.size() == 2 ? rt.args[1] : sig.ret;
    }
    // Always an error, but the call keeps its `str` type so that the rest of a chain is checked.
    // The help depends on the argument and the name: a blank literal can simply go, and otherwise
    // the method for a suffix, a prefix or both is named.
    if (rt.is(K::Str) && one_of(n, {"trim", "trim_start", "trim_end"}) && na == 1) {
        args_only(c, args);
        Diag d = Diag::new_(rules::code(Rule::expr_call_1), at, "`" + n + "` takes no arguments, but one was given");
        // Offered, not written: a trim that takes the one character to
        // remove leaves the other blanks, which `trim()` removes too.
        if (blank_literal(args[0].value))
            d = d.with_help("`" + n + "()` already removes blanks: write `" + n + "()`")
                    .with_fix("drop the argument", {fix::call_fix(at, n, n + "()")});
        else if (n == "trim_end")
            d = d.with_help("`trim_end()` removes blanks only; to remove a suffix write `s.strip_suffix(p)`, which "
                            "gives a `str?`: `s.strip_suffix(p) else s`");
        else if (n == "trim_start")
            d = d.with_help("`trim_start()` removes blanks only; to remove a prefix write `s.strip_prefix(p)`, which "
                            "gives a `str?`: `s.strip_prefix(p) else s`");
        else
            d = d.with_help("`trim()` removes blanks only; to remove a prefix or a suffix write `s.strip_prefix(p)` or "
                            "`s.strip_suffix(p)`, which give a `str?`: `s.strip_prefix(p) else s`");
        c.push(std::move(d));
        return sig.ret;
    }
    return std::nullopt;
}

// Whether a call of the built-in method with `argc` arguments is one of its
// forms: the signature's, or one that `hand_checked` takes besides. A method
// typed by rules of its own takes a function, with `count` also bare.
bool builtin_takes(const Ty& rt, const std::string& n, int64_t argc) {
    auto sig = builtin_sig(rt, n);
    if (!sig) return false;
    // No upper limit is set here: `map` with no argument is refused, one or more is accepted, and
    // the typing rules of the method judge the rest.
    if (is_vocab(rt, n)) return argc >= 1 || n == "count";
    if (int64_t(sig->params.size()) == argc) return true;
    // These lines repeat the valid forms of `hand_checked` and must change with it. The forms it
    // recognises only to report them, such as `split()` or a `get` with a default, are left out
    // and give false.
    if (rt.is(K::Str) && argc == 1 &&
        one_of(n, {"contains", "starts_with", "ends_with", "split", "find", "rfind", "count", "to_int"}))
        return true;
    if (rt.is(K::Str) && argc == 2 && (n == "split" || n == "find")) return true;
    if (is_int_like(rt) && n == "to_str" && argc <= 1) return true;
    if (rt.is(K::Bytes) && n == "hex" && argc == 1) return true;
    if (n == "slice" && argc == 1) return true;
    // The one argument is a key function, which `keyed_call` handles.
    return one_of(n, {"sorted", "sort", "min", "max"}) && argc <= 1;
}

// The type parameters a receiver's type holds, each bound to itself: in a
// generic body the element type `T` of a `List[T]` is the body's own, not
// one the call may infer from its arguments (`out.push(5)` is no `T`).
static void rigid_params(const Ty& t, std::vector<Bind>& b) {
    if (t.is(K::Param)) {
        // A parameter that occurs twice, as in `Map[T, List[T]]`, is bound once.
        if (std::none_of(b.begin(), b.end(), [&](const Bind& x) { return x.param == t.index; })) b.push_back(Bind{t.index, t});
        return;
    }
    // Parameters can sit at any depth, so the arguments of the type are searched too:
    // `List[List[T]]` binds `T`.
    for (const auto& a : t.args) rigid_params(a, b);
}

// The order of the cases matters: vocabulary methods leave first because their signature is a
// placeholder, then the mistakes and keyed forms of sorting, then the hand-checked forms, and what
// remains is checked against the signature. Each branch that returns early has dealt with the
// arguments itself.
Ty builtin_call(Checker& c, const ast::Expr& recv, const Ty& rt, const std::string& n, ast::Pos at,
                         const std::vector<ast::Arg>& args) {
    auto sig = builtin_sig(rt, n);
    if (!sig) return unknown_ty();
    // Asked before any branch, so that it sees vocabulary and keyed calls too. Its flags are used
    // only by the signature check at the end.
    std::vector<bool> moves = unique_elem_method(c, rt, n, at, int64_t(sig->params.size()));
    // Functions of lists and the vocabulary methods have typing rules of
    // their own, as do keyed calls.
    if (is_vocab(rt, n)) return rt.is(K::ListOf) && is_list_fn_name(n) ? list_fn_call(c, rt, n, at, args) : vocab_call(c, rt, n, at, args);
    // Labels that people bring for a descending sort. They are looked for before the key forms, so
    // that a call with both a key and `reverse` gets this help.
    static const std::initializer_list<const char*> descending{"desc", "descending", "reverse", "reversed", "rev"};
    // For these four names an argument with `param` set is enough to make the call keyed. For
    // other methods only the label `by` does, and `keyed_call` then deals with it.
    bool keyed = one_of(n, {"sorted", "sort", "min", "max"});
    if ((n == "sorted" || n == "sort") &&
        std::any_of(args.begin(), args.end(), [&](const ast::Arg& a) { return a.label && one_of(a.label->name, descending); })) {
        args_only(c, args);
        c.err_help(Rule::expr_key_1, at, "`" + n + "` has no descending option",
                 "write `xs.sorted().reversed()` for descending order (type.coll.27), or `xs.sort()` then "
                 "`xs.reverse()` in place");
        return unknown_ty();
    }
    if (keyed && comparator_call(c, n, args)) return unknown_ty();
    if (std::any_of(args.begin(), args.end(), [&](const ast::Arg& a) {
            return (a.param && keyed) || (a.label && a.label->name == "by");
        })) {
        return keyed_call(c, recv, rt, n, at, args);
    }
    if (auto t = hand_checked(c, rt, n, at, args, *sig)) return *t;
    // Only lists and sets have an element type to judge. For other receivers it stays unknown,
    // which passes because none of their signatures needs anything of an element.
    Ty elem = rt.is(K::ListOf) || rt.is(K::SetOf) ? rt.inner() : unknown_ty();
    // The lack is reported without returning, so the arguments are still checked and the call
    // keeps its type. `sum` on a `List[str]` is reported here and still typed `str`.
    if (elem_lacks(c, elem, sig->needs)) {
        std::string message = "`" + n + "` needs " + need_text(sig->needs) + ", and " + c.show(rt) + " has " + c.show(elem);
        std::optional<std::string> help;
        // `Num` has no trait behind it, so no help on implementing one is offered for `sum`.
        if (int64_t tr = need_trait(c, sig->needs); tr >= 0) help = how_to_implement(c, elem, tr);
        if (help)
            c.err_help(Rule::gen_bound_3, at, message, *help);
        else
            c.err(Rule::gen_bound_3, at, message);
    }
    if (sig->mutates) require_mutable(c, recv, Rule::trait_method_3, "the receiver of `" + n + "`");
    // From here a built-in method is checked like a declared one: its signature is turned into a
    // `Sig`, with `mutates` in the place of the receiver's `mut`.
    Sig s = plain_sig(sig->mutates, sig->params, sig->ret);
    // A parameter that takes an element of a unique type takes it by move.
    if (std::any_of(moves.begin(), moves.end(), [](bool b) { return b; })) s.moves = moves;
    std::vector<Bind> rigid;
    // Must come before `check_call`, which gets these binds as already settled. A `List[int]`
    // holds no parameter and gives an empty list.
    rigid_params(rt, rigid);
    return check_call(c, n, s, std::move(rigid), args, &recv, at, std::nullopt);
}

}  // namespace zyl::check
