// The program's `impl Trait for Type` declarations and the one question the
// rest of the checker asks about traits: does a type implement a trait?
#include <algorithm>
#include <cctype>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

const std::vector<std::string>& FOREIGN_OPERATOR_TRAITS() {
    static const std::vector<std::string> t{"Index",     "IndexMut",  "PartialEq", "PartialOrd", "Pow",
                                            "Not",       "BitAnd",    "BitOr",     "BitXor",     "Shl",
                                            "Shr",       "AddAssign", "SubAssign", "MulAssign",  "DivAssign",
                                            "RemAssign", "Deref",     "DerefMut",  "Call",       "Assign",
                                            "Concat"};
    return t;
}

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
    if (line >= ast::PRELUDE_BASE) return line - ast::PRELUDE_BASE;
    int64_t base = 0;
    for (const auto& f : p.files)
        if (f.base < line) base = f.base;
    return line - base;
}

std::string impl_lookup_key(int64_t tr, const std::string& key) { return std::to_string(tr) + ":" + key; }

std::vector<Bind> binds_of(const std::vector<int64_t>& params, const std::vector<Ty>& args) {
    std::vector<Bind> out;
    for (size_t k = 0; k < std::min(params.size(), args.size()); ++k) out.push_back(Bind{params[k], args[k]});
    return out;
}

bool mentions(const Ty& t, int64_t param) {
    if (t.is(K::Param) && t.index == param) return true;
    for (const auto& a : t.args)
        if (mentions(a, param)) return true;
    for (const auto& e : t.errs)
        if (mentions(e, param)) return true;
    return false;
}

std::optional<int64_t> Checker::prelude_trait(const std::string& name) const {
    const int64_t* k = trait_ids.find(name);
    if (!k || !ast::in_prelude(prog.traits[size_t(*k)].pos)) return std::nullopt;
    return *k;
}

bool Checker::is_to_json(int64_t tr) const {
    auto k = prelude_trait("ToJson");
    return k && *k == tr;
}

bool Checker::provides(int64_t b, int64_t tr) const {
    if (b == tr) return true;
    const auto& s = supers[size_t(b)];
    return std::find(s.begin(), s.end(), tr) != s.end();
}

std::vector<int64_t> Checker::owner_params(const std::vector<int64_t>& declared, const ast::Owner& owner) {
    std::vector<std::string> names;
    for (int64_t d : declared) names.push_back(tparams[size_t(d)].name);
    bool ok = true;
    if (owner.params) {
        ok = owner.params->size() == names.size();
        for (size_t k = 0; ok && k < names.size(); ++k) ok = (*owner.params)[k].name == names[k];
    }
    if (!ok) {
        std::string has = names.empty() ? "` has no type parameters" : "` has the type parameters " + list_names(names);
        std::string joined;
        for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
        err_help(Rule::gen_method_2, owner.pos,
                 "`" + owner.name + has + "; a method or `impl` names them in order, to add constraints",
                 "write `" + owner.name + "` alone, or e.g. `" + owner.name + "[" + joined + " Ord]`");
    }
    std::vector<int64_t> out;
    for (size_t k = 0; k < declared.size(); ++k) {
        TParam p = tparams[size_t(declared[k])];
        if (owner.params && ok && !p.is_const)
            for (const auto& b : (*owner.params)[k].bounds)
                if (auto t = trait_named(b.name, b.pos, Rule::gen_bound_1))
                    if (std::find(p.bounds.begin(), p.bounds.end(), *t) == p.bounds.end()) p.bounds.push_back(*t);
        if (owner.params && owner.params->size() == names.size()) p.name = (*owner.params)[k].name;
        tparams.push_back(p);
        out.push_back(int64_t(tparams.size()) - 1);
    }
    return out;
}

// Struct keys are "s" and enum keys "e" followed by the index; "str" is not.
static bool decl_key(const std::string& key, char c) {
    return key.size() > 1 && key[0] == c && std::isdigit(static_cast<unsigned char>(key[1]));
}

static bool prelude_type_key(const Checker& c, const std::string& key) {
    if (decl_key(key, 's')) return ast::in_prelude(c.prog.structs[size_t(std::stoll(key.substr(1)))].pos);
    if (decl_key(key, 'e')) return ast::in_prelude(c.prog.enums[size_t(std::stoll(key.substr(1)))].pos);
    return true;
}

void Checker::collect_impls() {
    auto known = [&](const char* n) {
        const int64_t* k = trait_ids.find(n);
        return k && ast::in_prelude(prog.traits[size_t(*k)].pos) ? *k : -1;
    };
    eq = known("Eq");
    ord = known("Ord");
    to_str = known("ToStr");
    std_hash = known("Hash");
    std::vector<std::string> trait_names;
    for (const auto& [k, v] : trait_ids) trait_names.push_back(k);
    for (size_t i = 0; i < prog.impls.size(); ++i) {
        const auto& imp = prog.impls[i];
        std::optional<int64_t> t;
        const std::string& tn = imp.trait_name;
        if (const int64_t* k = trait_ids.find(tn)) {
            t = *k;
        } else if (type_defs.has(tn) || is_builtin_type_name(tn)) {
            err_help(Rule::trait_impl_1, imp.trait_pos, "`" + tn + "` is a type, not a trait",
                     "a constraint or `impl` names a trait, e.g. `Ord`");
        } else if (std::count(FOREIGN_OPERATOR_TRAITS().begin(), FOREIGN_OPERATOR_TRAITS().end(), tn)) {
            err_help(Rule::trait_op_2, imp.trait_pos,
                     "`" + tn + "` would define an operator, and no operator beyond those of `" +
                         rules::code(Rule::trait_op_1) + "` can be defined",
                     "the operator traits are `Eq` (`==` and `!=`), `Ord` (`<`, `<=`, `>` and `>=`), `Add`, `Sub`, "
                     "`Mul`, `Div`, `Rem` (`+ - * / %`) and `Neg` (unary `-`); for anything else write a named method "
                     "and call it as `a.name(b)`");
        } else {
            Diag d = Diag::new_(rules::code(Rule::expr_name_1), imp.trait_pos, "unknown trait `" + tn + "`");
            if (auto s = suggest(tn, trait_names)) d = d.replace_fix(tn, *s);
            push(std::move(d));
        }
        const std::string& n = imp.target.name;
        std::optional<std::string> key;
        std::vector<int64_t> declared;
        if (n == "int" || n == "i64") key = "int";
        else if (n == "float" || n == "f64") key = "float";
        else if (n == "str" || n == "char" || n == "bool") key = n;
        else if (n == "List") {
            key = "list";
            declared = {list_param};
        } else if (const TypeDef* d = type_defs.find(n)) {
            bool s = d->kind == TypeDef::Kind::DStruct;
            key = (s ? "s" : "e") + std::to_string(d->index);
            declared = s ? struct_params[size_t(d->index)] : enum_params[size_t(d->index)];
        } else if (trait_ids.has(n)) {
            err_help(Rule::trait_impl_1, imp.target.pos,
                     "`" + n + "` is a trait; `impl Trait for Type` names a type after `for`",
                     "write the type that implements the trait");
        } else {
            unknown_type(n, imp.target.pos);
        }
        std::vector<int64_t> params = owner_params(declared, imp.target);
        std::vector<Ty> args;
        for (int64_t p : params) args.push_back(Ty::indexed(K::Param, p));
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
        if (t && *t == std_hash) {
            bool field_list = !imp.uses.empty() && imp.methods.empty() && key && decl_key(*key, 's') && params.empty();
            if (!field_list) {
                err_help(Rule::trait_auto_5, imp.pos,
                         "`Hash` can't be implemented by methods: every type whose `==` is automatic is `Hash` already",
                         "for a struct with its own `fn eq`, write `impl Hash for T` and one indented line `uses a, b` "
                         "naming the fields to hash (" + rules::code(Rule::trait_hash_1) + ")");
                impl_info.push_back(ImplInfo{std::nullopt, unknown_ty(), {}});
                continue;
            }
        }
        if (t && key) {
            bool builtin_pair = ast::in_prelude(prog.traits[size_t(*t)].pos) && prelude_type_key(*this, *key) &&
                                !ast::in_prelude(imp.pos);
            std::string lk = impl_lookup_key(*t, *key);
            if (builtin_pair) {
                err(Rule::trait_impl_4, imp.pos,
                    "`" + tn + "` and `" + n + "` are both built in, so this program can't implement one for the other");
            } else if (const int64_t* other = impl_index.find(lk)) {
                err_help(Rule::trait_impl_6, imp.pos, "`" + n + "` already implements `" + tn + "`",
                         "see line " + std::to_string(file_line(prog, prog.impls[size_t(*other)].pos.line)) +
                             "; a type implements a trait at most once");
            } else {
                impl_index.set(lk, int64_t(impl_info.size()));
            }
        }
        impl_info.push_back(ImplInfo{t, target, params});
    }
}

bool Checker::implements(const Ty& t, int64_t tr) const {
    std::vector<std::string> seen;
    return implements_in(t, tr, seen);
}

bool Checker::implements_in(const Ty& t, int64_t tr, std::vector<std::string>& seen) const {
    if (tr < 0) return false;
    if (tr == to_str) return !t.is(K::Res) && !t.is(K::Unit);
    if (auto b = distinct_base(t)) return ast::in_prelude(prog.traits[size_t(tr)].pos) && implements_in(*b, tr, seen);
    auto all = [&](const std::vector<Ty>& ts) {
        return std::all_of(ts.begin(), ts.end(), [&](const Ty& x) { return implements_in(x, tr, seen); });
    };
    switch (t.kind) {
        case K::Sized:
            if (tr == eq || tr == ord) return true;
            return tr == std_hash && t.name != "f32";
        case K::Unit: return false;
        case K::Never:
        case K::Unknown: return true;
        case K::MapOf:
            if (is_to_json(tr)) return implements_in(t.args[1], tr, seen);
            return tr == eq && implements_in(t.args[0], eq, seen) && implements_in(t.args[1], eq, seen);
        case K::SetOf: return tr == eq && implements_in(t.inner(), eq, seen);
        case K::Opt:
            if (tr == eq || tr == std_hash || is_to_json(tr)) return implements_in(t.inner(), tr, seen);
            return false;
        case K::Res: return false;
        case K::Union: return tr == eq || tr == std_hash;
        case K::Param:
            if (size_t(t.index) >= tparams.size()) return false;
            for (int64_t b : tparams[size_t(t.index)].bounds)
                if (provides(b, tr) || (tr == eq && (b == ord || b == std_hash))) return true;
            return false;
        case K::AnyOf: return t.index == tr && whole_trait_through_any(tr);
        case K::RefOf:
        case K::PtrOf: return tr == eq;
        case K::Tuple: return (tr == eq || tr == ord || tr == std_hash) && all(t.args);
        default: break;
    }
    auto con = impl_type_key(t);
    if (!con) return false;
    if (const int64_t* i = impl_index.find(impl_lookup_key(tr, *con))) return impl_applies(*i, t, *con, seen);
    if (tr == eq) return auto_derives(t, *con, eq, seen);
    if (tr == std_hash) return !custom_eq(t) && !t.is(K::Float) && auto_derives(t, *con, std_hash, seen);
    if (tr == ord) {
        if (t.is(K::Int) || t.is(K::Float) || t.is(K::Str) || t.is(K::Bytes) || t.is(K::Char)) return true;
        if (t.is(K::ListOf)) return implements_in(t.inner(), ord, seen);
    }
    return false;
}

// The type arguments an impl's parameters stand for.
static std::vector<Ty> type_args(const Ty& t) {
    if (t.is(K::Struct) || t.is(K::Enum)) return t.args;
    if (t.is(K::ListOf)) return {t.inner()};
    return {};
}

bool Checker::impl_applies(int64_t i, const Ty& t, const std::string& con, std::vector<std::string>& seen) const {
    auto tr = impl_info[size_t(i)].tr;
    if (!tr) return true;
    std::string key = impl_lookup_key(*tr, con);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return true;
    seen.push_back(key);
    std::vector<Ty> args = type_args(t);
    const auto& params = impl_info[size_t(i)].params;
    bool ok = true;
    for (size_t k = 0; ok && k < std::min(args.size(), params.size()); ++k)
        for (int64_t b : tparams[size_t(params[k])].bounds) {
            ok = implements_in(args[k], b, seen);
            if (!ok) break;
        }
    if (!seen.empty()) seen.pop_back();
    return ok;
}

bool Checker::auto_derives(const Ty& t, const std::string& con, int64_t tr, std::vector<std::string>& seen) const {
    switch (t.kind) {
        case K::Int:
        case K::Str:
        case K::Bytes:
        case K::Char:
        case K::Bool: return true;
        case K::Float: return tr == eq;
        case K::Struct:
        case K::Enum: {
            std::string key = impl_lookup_key(tr, con);
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) return true;
            seen.push_back(key);
            bool ok = true;
            for (const auto& f : field_types_of(t))
                if (!(ok = implements_in(f, tr, seen))) break;
            seen.pop_back();
            return ok;
        }
        case K::ListOf: return implements_in(t.inner(), tr, seen);
        default: return false;
    }
}

bool Checker::custom_eq(const Ty& t) const {
    return (t.is(K::Struct) || t.is(K::Enum)) && custom_eq_con(t);
}

bool Checker::custom_eq_con(const Ty& t) const {
    auto con = impl_type_key(t);
    if (!con || eq < 0) return false;
    const int64_t* i = impl_index.find(impl_lookup_key(eq, *con));
    return i && !prog.impls[size_t(*i)].methods.empty();
}

std::vector<Ty> Checker::field_types_of(const Ty& t) const {
    std::vector<Ty> out;
    if (t.is(K::Struct) && size_t(t.index) < field_types.size()) {
        auto b = binds_of(struct_params[size_t(t.index)], t.args);
        for (const auto& f : field_types[size_t(t.index)]) out.push_back(subst(f, b));
    } else if (t.is(K::Enum) && size_t(t.index) < variant_types.size()) {
        auto b = binds_of(enum_params[size_t(t.index)], t.args);
        for (const auto& v : variant_types[size_t(t.index)])
            for (const auto& f : v) out.push_back(subst(f, b));
    }
    return out;
}

}  // namespace zyl::check
