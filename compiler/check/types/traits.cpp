// The program's `impl Trait for Type` declarations and the one question the
// rest of the checker asks about traits: does a type implement a trait?
#include <algorithm>
#include <cctype>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/core/collect.hpp"
#include "check/types/distinct.hpp"
#include "check/types/impls.hpp"
#include "check/types/optrait.hpp"
#include "check/calls/args.hpp"
#include "check/types/traits.hpp"
#include "check/types/types.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// `collect_impls` looks here after the name was found to be neither a trait nor a type, so a
// program that declares its own trait `Index` is not refused.
const std::vector<std::string>& FOREIGN_OPERATOR_TRAITS() {
    static const std::vector<std::string> t{"Index",     "IndexMut",  "PartialEq", "PartialOrd", "Pow",
                                            "Not",       "BitAnd",    "BitOr",     "BitXor",     "Shl",
                                            "Shr",       "AddAssign", "SubAssign", "MulAssign",  "DivAssign",
                                            "RemAssign", "Deref",     "DerefMut",  "Call",       "Assign",
                                            "Concat"};
    return t;
}

// Other languages' names of the trait that gives a value its text.
static const std::vector<std::string>& FOREIGN_TEXT_TRAITS() {
    // Consulted when `suggest` finds no similar trait name, so a close spelling of a declared
    // trait takes precedence over the hint about `ToStr`.
    static const std::vector<std::string> t{"Display", "Debug", "Show", "Stringer", "ToString", "Printable", "Str"};
    return t;
}

// Names a type without its arguments, so `List[int]` and `List[str]` both give `list`, and struct
// 3 gives `s3` whatever it is applied to. One trait can therefore have one impl per type
// constructor. No value means that the type can't be looked up in `impl_index`, as for tuples,
// type parameters and `any` values.
std::optional<std::string> impl_type_key(const Ty& t) {
    switch (t.kind) {
        case K::Int: return "int";
        case K::Float: return "float";
        case K::Str: return "str";
        case K::Bytes: return "bytes";
        case K::Char: return "char";
        case K::Bool: return "bool";
        case K::ListOf: return "list";
        case K::Struct: return "s" + std::to_string(t.index);
        case K::Enum: return "e" + std::to_string(t.index);
        default: return std::nullopt;
    }
}

// A program-wide line as its own file numbers it, which is what a reader
// of the help sees in the file.
int64_t file_line(const ast::Program& p, int64_t line) {
    // Prelude lines are numbered from a base of their own and don't belong to a file in `p.files`.
    if (line >= ast::PRELUDE_BASE) return line - ast::PRELUDE_BASE;
    int64_t base = 0;
    for (const auto& f : p.files)
        if (f.base < line) base = f.base;
    return line - base;
}

// Trait 2 on struct 3 gives `2:s3`. The same strings serve as keys of `impl_index` and as entries
// of `seen`, so both must be built here.
std::string impl_lookup_key(int64_t tr, const std::string& key) { return std::to_string(tr) + ":" + key; }

// Pairs by position and stops at the shorter list. A parameter without an argument gets no
// binding, so a wrong number of arguments does not read past the end.
std::vector<Bind> binds_of(const std::vector<int64_t>& params, const std::vector<Ty>& args) {
    std::vector<Bind> out;
    for (size_t k = 0; k < std::min(params.size(), args.size()); ++k) out.push_back(Bind{params[k], args[k]});
    return out;
}

// Searches nested types as well, so `T` is found inside a list of optionals of `T` and among the
// error types of a result.
bool mentions(const Ty& t, int64_t param) {
    if (t.is(K::Param) && t.index == param) return true;
    for (const auto& a : t.args)
        if (mentions(a, param)) return true;
    for (const auto& e : t.errs)
        if (mentions(e, param)) return true;
    return false;
}

// Traits are found by name, so the position test matters: a program's own trait called `Add` must
// not give its types the operator `+`.
std::optional<int64_t> prelude_trait(const Checker& c, const std::string& name) {
    const int64_t* k = c.trait_ids.find(name);
    if (!k || !ast::in_prelude(c.prog.traits[size_t(*k)].pos)) return std::nullopt;
    return *k;
}

bool is_to_json(const Checker& c, int64_t tr) {
    auto k = prelude_trait(c, "ToJson");
    return k && *k == tr;
}

// True when a bound on trait `b` also gives `tr`, either directly or because `tr` is listed among
// the supertraits of `b`. It does not recurse, so just what `c.supers` holds for `b` counts.
bool provides(const Checker& c, int64_t b, int64_t tr) {
    if (b == tr) return true;
    const auto& s = c.supers[size_t(b)];
    return std::find(s.begin(), s.end(), tr) != s.end();
}

// Gives a method or impl its own copies of the type's parameters, with any added constraints. The
// copies keep an impl's bound from reaching the type itself: `impl Add for V2[T Add]` adds `Add`
// to the new `T`, and the one in the declaration of `V2` stays as it was. The result matches
// `declared` position by position, even after an error.
std::vector<int64_t> owner_params(Checker& c, const std::vector<int64_t>& declared, const ast::Owner& owner) {
    std::vector<std::string> names;
    for (int64_t d : declared) names.push_back(c.tparams[size_t(d)].name);
    // Leaving the parameters out is allowed; writing them requires the same count, names and order
    // as in the declaration.
    bool ok = true;
    if (owner.params) {
        ok = owner.params->size() == names.size();
        for (size_t k = 0; ok && k < names.size(); ++k) ok = (*owner.params)[k].name == names[k];
    }
    if (!ok) {
        std::string has = names.empty() ? "` has no type parameters" : "` has the type parameters " + list_names(names);
        std::string joined;
        for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
        c.err_help(Rule::gen_method_2, owner.pos,
                 "`" + owner.name + has + "; a method or `impl` names them in order, to add constraints",
                 names.empty() ? "write `" + owner.name + "` alone"
                               : "write `" + owner.name + "` alone, or e.g. `" + owner.name + "[" + joined + " Ord]`");
    }
    std::vector<int64_t> out;
    for (size_t k = 0; k < declared.size(); ++k) {
        // This has to be a copy, not a reference: the bounds are changed below, and the later
        // `push_back` may move the vector's elements.
        TParam p = c.tparams[size_t(declared[k])];
        // Written bounds are added to the declared ones, and one that is already there is not
        // repeated. After a mismatch they are ignored, since position `k` could then belong to
        // another parameter.
        if (owner.params && ok && !p.is_const)
            for (const auto& b : (*owner.params)[k].bounds)
                if (auto t = trait_named(c, b.name, b.pos, Rule::gen_bound_1))
                    if (std::find(p.bounds.begin(), p.bounds.end(), *t) == p.bounds.end()) p.bounds.push_back(*t);
        // A misnamed parameter keeps the written name so the body's uses of
        // it resolve, but a type written there (`Wrap[int]`) stays that type:
        // as a parameter it would hide `int` from the whole body.
        if (owner.params && owner.params->size() == names.size()) {
            const std::string& w = (*owner.params)[k].name;
            if (!base_type_named(w) && !c.type_defs.find(w)) p.name = w;
        }
        c.tparams.push_back(p);
        out.push_back(int64_t(c.tparams.size()) - 1);
    }
    return out;
}

// Struct keys are "s" and enum keys "e" followed by the index; "str" is not.
static bool decl_key(const std::string& key, char c) {
    // The digit test is what tells `s12` from `str`, since both begin with `s`.
    return key.size() > 1 && key[0] == c && std::isdigit(static_cast<unsigned char>(key[1]));
}

// Keys that are not a struct's or an enum's name built-in types, hence the final true.
static bool prelude_type_key(const Checker& c, const std::string& key) {
    if (decl_key(key, 's')) return ast::in_prelude(c.prog.structs[size_t(std::stoll(key.substr(1)))].pos);
    if (decl_key(key, 'e')) return ast::in_prelude(c.prog.enums[size_t(std::stoll(key.substr(1)))].pos);
    return true;
}

// Resolves the trait and target of each impl and fills `impl_info` and `impl_index`, which
// `implements_in` relies on. Every pass of the loop adds exactly one entry to `impl_info`, errors
// included, so an index found in `impl_index` is valid for both `impl_info` and `c.prog.impls`.
void collect_impls(Checker& c) {
    auto known = [&](const char* n) {
        const int64_t* k = c.trait_ids.find(n);
        // The value -1 equals no real trait index, so comparisons with `c.eq` and the others fail
        // when the prelude trait is absent, and `implements_in` answers false for it.
        return k && ast::in_prelude(c.prog.traits[size_t(*k)].pos) ? *k : -1;
    };
    c.eq = known("Eq");
    c.ord = known("Ord");
    c.to_str = known("ToStr");
    c.std_hash = known("Hash");
    std::vector<std::string> trait_names;
    for (const auto& [k, v] : c.trait_ids) trait_names.push_back(k);
    for (size_t i = 0; i < c.prog.impls.size(); ++i) {
        const auto& imp = c.prog.impls[i];
        std::optional<int64_t> t;
        const std::string& tn = imp.trait_name;
        // After an unknown trait the loop goes on with `t` empty, so that mistakes in the target
        // are reported in the same run.
        if (const int64_t* k = c.trait_ids.find(tn)) {
            t = *k;
        } else if (c.type_defs.has(tn) || is_builtin_type_name(tn)) {
            c.err_help(Rule::trait_impl_1, imp.trait_pos, "`" + tn + "` is a type, not a trait",
                     "a constraint or `impl` names a trait, e.g. `Ord`");
        } else if (std::count(FOREIGN_OPERATOR_TRAITS().begin(), FOREIGN_OPERATOR_TRAITS().end(), tn)) {
            c.err_help(Rule::trait_op_2, imp.trait_pos,
                     "`" + tn + "` would define an operator, and no operator beyond those of `" +
                         rules::code(Rule::trait_op_1) + "` can be defined",
                     "the operator traits are `Eq` (`==` and `!=`), `Ord` (`<`, `<=`, `>` and `>=`), `Add`, `Sub`, "
                     "`Mul`, `Div`, `Rem` (`+ - * / %`) and `Neg` (unary `-`); for anything else write a named method "
                     "and call it as `a.name(b)`");
        } else {
            Diag d = Diag::new_(rules::code(Rule::expr_name_1), imp.trait_pos, "unknown trait `" + tn + "`");
            // Renamed to a trait the type already implements, the block
            // would be its second impl: only named then.
            if (auto s = suggest(tn, trait_names)) {
                bool twice = false;
                for (const auto& other : c.prog.impls)
                    twice = twice || (other.trait_name == *s && other.target.name == imp.target.name);
                d = twice ? d.did_you_mean(*s) : d.replace_fix(tn, *s);
            } else if (std::count(FOREIGN_TEXT_TRAITS().begin(), FOREIGN_TEXT_TRAITS().end(), tn)) {
                d = d.with_help("a value's text, as `print` and `\"{x}\"` show it, comes from the standard trait "
                                "`ToStr`: write `impl ToStr for " + imp.target.name + "` with `fn to_str(self) str`")
                        .with_fix("write `ToStr`", {fix::replace(imp.trait_pos, tn, "ToStr")});
            }
            c.push(std::move(d));
        }
        const std::string& n = imp.target.name;
        std::optional<std::string> key;
        std::vector<int64_t> declared;
        // Both spellings share one key, so `impl Tr for int` and `impl Tr for i64` are caught
        // below as two impls for the same type.
        if (n == "int" || n == "i64") key = "int";
        else if (n == "float" || n == "f64") key = "float";
        else if (n == "str" || n == "char" || n == "bool") key = n;
        else if (n == "List") {
            // The list's element parameter plays the part of a declared one, which lets `impl Tr
            // for List[T Ord]` add a bound to it.
            key = "list";
            declared = {c.list_param};
        } else if (const TypeDef* d = c.type_defs.find(n)) {
            bool s = d->kind == TypeDef::Kind::DStruct;
            key = (s ? "s" : "e") + std::to_string(d->index);
            declared = s ? c.struct_params[size_t(d->index)] : c.enum_params[size_t(d->index)];
        } else if (c.trait_ids.has(n)) {
            c.err_help(Rule::trait_impl_1, imp.target.pos,
                     "`" + n + "` is a trait; `impl Trait for Type` names a type after `for`",
                     "write the type that implements the trait");
        } else if (is_builtin_type_name(n)) {
            // A known type that takes no impls: "unknown type" would send
            // the reader looking for a missing declaration.
            c.err_help(Rule::expr_name_1, imp.target.pos,
                       "`" + n + "` can't take an `impl`: only `int`, `float`, `str`, `char`, `bool`, `List` and the "
                       "program's own structs and enums can",
                       "wrap the value in a struct of one field and implement the trait for the struct");
        } else {
            unknown_type(c, n, imp.target.pos);
        }
        // From here on the impl uses its own parameter copies; the target and the `ImplInfo` must
        // both refer to these, or bounds would be looked up on the wrong parameters.
        std::vector<int64_t> params = owner_params(c, declared, imp.target);
        std::vector<Ty> args;
        for (int64_t p : params) args.push_back(Ty::indexed(K::Param, p));
        // `impl Add for Wrap[int]` (already refused): the body is checked
        // for the type written, so that its `+` on ints is not refused too.
        if (imp.target.params && imp.target.params->size() == args.size())
            for (size_t k = 0; k < args.size(); ++k)
                if (auto b = base_type_named((*imp.target.params)[k].name)) args[k] = *b;
        // Stays unknown when the target could not be resolved, so that checks against it raise no
        // further trait errors.
        Ty target = unknown_ty();
        if (key) {
            if (*key == "int") target = Ty::of(K::Int);
            else if (*key == "float") target = Ty::of(K::Float);
            else if (*key == "str") target = Ty::of(K::Str);
            else if (*key == "char") target = Ty::of(K::Char);
            else if (*key == "bool") target = Ty::of(K::Bool);
            else if (*key == "list") target = Ty::wrap(K::ListOf, args.empty() ? unknown_ty() : args[0]);
            else target = Ty::indexed(decl_key(*key, 's') ? K::Struct : K::Enum, std::stoll(key->substr(1)), args);
        }
        if (t && *t == c.std_hash) {
            // The one accepted form is a list of fields on a struct without type parameters, and
            // with no methods beside it.
            bool field_list = !imp.uses.empty() && imp.methods.empty() && key && decl_key(*key, 's') && params.empty();
            if (!field_list) {
                c.err_help(Rule::trait_auto_5, imp.pos,
                         "`Hash` can't be implemented by methods: every type whose `==` is automatic is `Hash` already",
                         "for a struct with its own `fn eq`, write `impl Hash for T` and one indented line `uses a, b` "
                         "naming the fields to hash (" + rules::code(Rule::trait_hash_1) + ")");
                // A refused `Hash` impl still needs its entry. Without it, the indexes of the
                // impls that follow would be off by one against `c.prog.impls`. The empty trait
                // makes `clash_names` pass over it.
                c.impl_info.push_back(ImplInfo{std::nullopt, unknown_ty(), {}});
                continue;
            }
        }
        if (t && key) {
            // At least one side must belong to the program, whether the trait or the type. Impls
            // in the prelude itself are exempt, as they are where such pairs are defined.
            bool builtin_pair = ast::in_prelude(c.prog.traits[size_t(*t)].pos) && prelude_type_key(c, *key) &&
                                !ast::in_prelude(imp.pos);
            std::string lk = impl_lookup_key(*t, *key);
            if (builtin_pair) {
                c.err(Rule::trait_impl_4, imp.pos,
                    "`" + tn + "` and `" + n + "` are both built in, so this program can't implement one for the other");
            } else if (const int64_t* other = c.impl_index.find(lk)) {
                // The first impl keeps its place in the index; the later one is reported and is
                // not used for lookups.
                c.err_help(Rule::trait_impl_6, imp.pos, "`" + n + "` already implements `" + tn + "`",
                         "see line " + std::to_string(file_line(c.prog, c.prog.impls[size_t(*other)].pos.line)) +
                             "; a type implements a trait at most once");
            } else {
                // The size before the `push_back` below is the index this impl is about to get, so
                // nothing may be added to `impl_info` in between.
                c.impl_index.set(lk, int64_t(c.impl_info.size()));
            }
        }
        c.impl_info.push_back(ImplInfo{t, target, params});
    }
}

// Numbers have the arithmetic operators of their own, though no impl of the
// operator traits, so a bound such as `[T Mul]` takes an int, as the
// operators inside the body do; floats have no `%` and unsigned numbers
// no unary `-`.
static bool number_operator(const Checker& c, const Ty& t, int64_t tr) {
    if (!(t.is(K::Int) || t.is(K::Float) || t.is(K::Sized))) return false;
    // `f32` is a sized type but behaves like `float` here, so both lack `%`.
    bool fractional = t.is(K::Float) || (t.is(K::Sized) && t.name == "f32");
    // `int` and `float` are not sized types and count as signed; among the sized ones, a name not
    // listed here is taken as unsigned.
    bool is_signed = !t.is(K::Sized) || t.name == "i8" || t.name == "i16" || t.name == "i32" || t.name == "f32";
    for (const char* op : {"Add", "Sub", "Mul", "Div", "Rem", "Neg"})
        if (auto p = prelude_trait(c, op); p && *p == tr) {
            std::string o = op;
            // For `u8` this gives true for `Add` and false for `Neg`; for `f32` it gives true for
            // `Neg` and false for `Rem`.
            return !(fractional && o == "Rem") && !(!is_signed && o == "Neg");
        }
    return false;
}

// Bounds must be tested through this function and not through `implements` alone, which says no
// for `int` and `Mul` because no impl exists.
bool meets_bound(const Checker& c, const Ty& t, int64_t tr, std::vector<std::string>& seen) {
    return number_operator(c, t, tr) || implements_in(c, t, tr, seen);
}

// Reports when `t` does not meet a bound; `what` is the subject of the message. While
// `defer_bounds` is set it merely queues the question for `check_deferred_bounds`. An index
// outside the trait list, such as -1 for an absent prelude trait, asks for nothing.
void require(Checker& c, const Ty& t, int64_t tr, ast::Pos at, const std::string& what) {
    if (tr < 0 || size_t(tr) >= c.prog.traits.size()) return;
    if (c.defer_bounds) {
        c.pending_bounds.push_back(PendingBound{t, tr, at, what});
        return;
    }
    std::vector<std::string> seen;
    const std::string& name = c.prog.traits[size_t(tr)].name;
    // Meeting the bound is not enough for an operator trait: a struct may have a derived `Add`
    // that reaches an enum whose impl has no method, and that is refused as well.
    if (meets_bound(c, t, tr, seen)) {
        // The generic body's operator would call a method the build doesn't make.
        if (ast::in_prelude(c.prog.traits[size_t(tr)].pos))
            if (auto e = underived_operator(c, name, t))
                c.err_help(Rule::native_subset_1, at,
                           "not in the native subset yet: the derived `" + name + "` of `" + c.ty_name(*e) +
                               "`, which " + what + " needs",
                           "write the operator's method in the enum's `impl " + name + "`");
        return;
    }
    std::string message = what + " must implement `" + name + "`, but " + c.show(t) + " doesn't";
    if (auto help = how_to_implement(c, t, tr))
        c.err_help(Rule::gen_bound_3, at, message, *help);
    else
        c.err(Rule::gen_bound_3, at, message);
}

// Asks the queued questions for good. The flag has to be cleared first, or `require` would put
// each of them back in the queue.
void check_deferred_bounds(Checker& c) {
    c.defer_bounds = false;
    // Moving the queue out keeps the loop independent of `c.pending_bounds`; the `clear` then
    // makes sure that the moved-from vector is empty.
    std::vector<PendingBound> pending = std::move(c.pending_bounds);
    c.pending_bounds.clear();
    for (const PendingBound& b : pending) require(c, b.ty, b.trait_index, b.at, b.what);
}

// Starts a new query with an empty `seen`. The list must not be carried over from a query that
// ended in false, because its keys are read as "holds".
bool implements(const Checker& c, const Ty& t, int64_t tr) {
    std::vector<std::string> seen;
    return implements_in(c, t, tr, seen);
}

// Settles built-in shapes by rule, then looks for a written impl, then falls back on what is
// automatic. `seen` runs through the whole recursion, so the calls for fields, elements and
// arguments have to pass on the same list.
bool implements_in(const Checker& c, const Ty& t, int64_t tr, std::vector<std::string>& seen) {
    if (tr < 0) return false;
    // What `print` refuses has no text to give (a function, a channel, ...).
    if (tr == c.to_str) return !t.is(K::Res) && !t.is(K::Unit) && has_text(c, t);
    // A distinct type takes the prelude's traits from its base, but not the program's own: an
    // `impl` for the base does not carry over.
    if (auto b = distinct_base(c, t)) return ast::in_prelude(c.prog.traits[size_t(tr)].pos) && implements_in(c, *b, tr, seen);
    auto all = [&](const std::vector<Ty>& ts) {
        return std::all_of(ts.begin(), ts.end(), [&](const Ty& x) { return implements_in(c, x, tr, seen); });
    };
    switch (t.kind) {
        case K::Sized:
            // Arithmetic traits are not answered here, as `number_operator` covers them for
            // bounds.
            if (tr == c.eq || tr == c.ord) return true;
            return tr == c.std_hash && t.name != "f32";
        case K::Unit: return false;
        case K::Never:
        // An expression that already failed, or that yields no value, must not cause a second
        // error about a missing trait.
        case K::Unknown: return true;
        case K::MapOf:
            // For `ToJson` the value type alone decides here; the key type is not asked about.
            if (is_to_json(c, tr)) return implements_in(c, t.args[1], tr, seen);
            return tr == c.eq && implements_in(c, t.args[0], c.eq, seen) && implements_in(c, t.args[1], c.eq, seen);
        case K::SetOf: return tr == c.eq && implements_in(c, t.inner(), c.eq, seen);
        case K::Opt:
            if (tr == c.eq || tr == c.std_hash || is_to_json(c, tr)) return implements_in(c, t.inner(), tr, seen);
            return false;
        case K::Res: return false;
        case K::Union: return tr == c.eq || tr == c.std_hash;
        case K::Param:
            if (size_t(t.index) >= c.tparams.size()) return false;
            // A bound brings its supertraits, and `Ord` or `Hash` also brings `Eq`. With `[T Ord]`
            // a body may therefore use `==` on `T`, although `Eq` was not written.
            for (int64_t b : c.tparams[size_t(t.index)].bounds)
                if (provides(c, b, tr) || (tr == c.eq && (b == c.ord || b == c.std_hash))) return true;
            return false;
        // Unlike the lookup in `candidates`, this accepts neither supertraits nor a trait that is
        // just partly callable through `any`, since generic code may use the whole trait.
        case K::AnyOf: return t.index == tr && whole_trait_through_any(c, tr);
        case K::RefOf:
        case K::PtrOf: return tr == c.eq;
        case K::Tuple: return (tr == c.eq || tr == c.ord || tr == c.std_hash) && all(t.args);
        default: break;
    }
    auto con = impl_type_key(t);
    if (!con) return false;
    // A written impl decides alone: if its bounds fail, the answer is false and the automatic
    // rules below are not tried.
    if (const int64_t* i = c.impl_index.find(impl_lookup_key(tr, *con))) return impl_applies(c, *i, t, *con, seen);
    if (tr == c.eq) return auto_derives(c, t, *con, c.eq, seen);
    // Equal values must have equal hashes, which an automatic hash over the fields can't promise
    // once `==` is written by hand. Such a struct needs its own `impl Hash` with a field list,
    // found by the lookup above. The fields pass through this test in turn.
    if (tr == c.std_hash) return !custom_eq(c, t) && !t.is(K::Float) && auto_derives(c, t, *con, c.std_hash, seen);
    if (tr == c.ord) {
        // Ordering is automatic for these types and for lists of ordered elements. A struct, an
        // enum or a `bool` is not among them and needs an impl.
        if (t.is(K::Int) || t.is(K::Float) || t.is(K::Str) || t.is(K::Bytes) || t.is(K::Char)) return true;
        if (t.is(K::ListOf)) return implements_in(c, t.inner(), c.ord, seen);
    }
    return false;
}

// The type arguments an impl's parameters stand for.
static std::vector<Ty> type_args(const Ty& t) {
    // The order matches the parameters of the impl, as `impl_applies` pairs the two by position.
    if (t.is(K::Struct) || t.is(K::Enum)) return t.args;
    if (t.is(K::ListOf)) return {t.inner()};
    return {};
}

// Decides whether a found impl holds for these type arguments, by testing the bounds on its
// parameters. For `impl Add for V2[T Add]`, `V2[int]` passes because `int` meets `Add`, and
// `V2[bool]` fails if `bool` has no impl of `Add`.
bool impl_applies(const Checker& c, int64_t i, const Ty& t, const std::string& con, std::vector<std::string>& seen) {
    auto tr = c.impl_info[size_t(i)].tr;
    if (!tr) return true;
    std::string key = impl_lookup_key(*tr, con);
    // Being met again means that the question is already being answered further up, or was
    // answered with true. Returning true ends the recursion for types that contain themselves.
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return true;
    seen.push_back(key);
    std::vector<Ty> args = type_args(t);
    const auto& params = c.impl_info[size_t(i)].params;
    bool ok = true;
    for (size_t k = 0; ok && k < std::min(args.size(), params.size()); ++k)
        for (int64_t b : c.tparams[size_t(params[k])].bounds) {
            // `impl Add for V2[T Add]` gives `V2[int]` its `+`.
            ok = meets_bound(c, args[k], b, seen);
            if (!ok) break;
        }
    // The key stays: a type met again answers as it did here, so a type
    // reached by many paths is looked into once. A `false` ends the query.
    return ok;
}

// Tells whether a type gets `Eq` or `Hash` without an impl, the two traits `implements_in` calls
// it for. A struct or enum does when all the types it holds do, so one with no fields qualifies at
// once.
bool auto_derives(const Checker& c, const Ty& t, const std::string& con, int64_t tr, std::vector<std::string>& seen) {
    switch (t.kind) {
        case K::Int:
        case K::Str:
        case K::Bytes:
        case K::Char:
        case K::Bool: return true;
        // Floats can be compared with `==` but have no automatic `Hash`, so a struct with a float
        // field has none either.
        case K::Float: return tr == c.eq;
        case K::Struct:
        case K::Enum: {
            std::string key = impl_lookup_key(tr, con);
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) return true;
            // Added before the fields are visited, as an enum `Tree` with a `Tree` inside would
            // otherwise recurse without end. The inner `Tree` counts as fine, and the other fields
            // decide.
            seen.push_back(key);
            bool ok = true;
            for (const auto& f : field_types_of(c, t))
                if (!(ok = implements_in(c, f, tr, seen))) break;
            return ok;
        }
        case K::ListOf: return implements_in(c, t.inner(), tr, seen);
        default: return false;
    }
}

bool custom_eq(const Checker& c, const Ty& t) {
    return (t.is(K::Struct) || t.is(K::Enum)) && custom_eq_con(c, t);
}

// Expects a struct or enum; `custom_eq` makes that test first.
bool custom_eq_con(const Checker& c, const Ty& t) {
    auto con = impl_type_key(t);
    if (!con || c.eq < 0) return false;
    const int64_t* i = c.impl_index.find(impl_lookup_key(c.eq, *con));
    // An `impl Eq` without methods leaves `==` to be derived from the fields, so it does not count
    // as custom and automatic `Hash` stays possible.
    return i && !c.prog.impls[size_t(*i)].methods.empty();
}

// Returns the field types with the type's arguments put in: a field `List[T]` of `Wrap[T]` becomes
// `List[int]` for `Wrap[int]`. The result is empty for other kinds of type and for an index not
// yet in the field tables.
std::vector<Ty> field_types_of(const Checker& c, const Ty& t) {
    std::vector<Ty> out;
    if (t.is(K::Struct) && size_t(t.index) < c.field_types.size()) {
        auto b = binds_of(c.struct_params[size_t(t.index)], t.args);
        for (const auto& f : c.field_types[size_t(t.index)]) out.push_back(subst(f, b));
    } else if (t.is(K::Enum) && size_t(t.index) < c.variant_types.size()) {
        auto b = binds_of(c.enum_params[size_t(t.index)], t.args);
        // The payloads of all variants end up in one flat list, which suits callers that ask
        // something of every part but does not show which variant a type came from.
        for (const auto& v : c.variant_types[size_t(t.index)])
            for (const auto& f : v) out.push_back(subst(f, b));
    }
    return out;
}

}  // namespace zyl::check
