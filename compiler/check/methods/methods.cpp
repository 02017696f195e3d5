// Method calls: a head name (a type, `bytes`, `char`) before the dot, else a
// receiver value whose candidates are its built-in methods, its own methods
// and the methods of traits; a name that matches nothing is reported with
// help of its own.
#include <algorithm>
#include <set>

#include "ast/lines.hpp"
#include "check/calls/args.hpp"
#include "check/methods/builtins.hpp"
#include "check/conc/conc.hpp"
#include "check/calls/keyfn.hpp"
#include "check/calls/member.hpp"
#include "check/methods/methods.hpp"
#include "check/expr/expr.hpp"
#include "check/stdlib/net.hpp"
#include "check/stdlib/regex_method.hpp"
#include "check/stdlib/stdlib.hpp"
#include "check/stdlib/tensor.hpp"
#include "check/stdlib/ui.hpp"
#include "check/ffi/unsafety.hpp"
#include "check/checker.hpp"
#include "check/testing/assert.hpp"
#include "check/testing/fixtures.hpp"
#include "check/body/body.hpp"
#include "check/core/decls.hpp"
#include "check/late/lateext.hpp"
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
#include "host/text.hpp"
#include "rules/rules.hpp"
#include "stdfn/modules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// The arguments of a method that doesn't exist: a function literal among
// them has no parameter types to learn, which is not its own error.
static void args_without_types(Checker& c, const std::vector<ast::Arg>& args) {
    ++c.fn_lits.after_error;
    args_only(c, args);
    --c.fn_lits.after_error;
}

void type_args_after_error(Checker& c, const std::vector<ast::Arg>& args) {
    // A function literal among them can't learn its parameter types, and
    // that is not its fault.
    ++c.fn_lits.after_error;
    for (const auto& a : args) {
        c.expr(a.value);
        move_arg(c, a, a.moved);
    }
    --c.fn_lits.after_error;
}

// A type of the standard library (declared in the prelude or a `std`
// module), as opposed to one of the program's own modules.
bool std_declared(const Checker& c, const Ty& t) {
    ast::Pos at = t.is(K::Struct) ? c.prog.structs[size_t(t.index)].pos : t.is(K::Enum) ? c.prog.enums[size_t(t.index)].pos : ast::Pos{};
    return ast::in_prelude(at) || type_name_of(c, t).starts_with("std.");
}

std::string type_name_of(const Checker& c, const Ty& t) {
    if (t.is(K::Struct)) return c.prog.structs[size_t(t.index)].name;
    if (t.is(K::Enum)) return c.prog.enums[size_t(t.index)].name;
    return "";
}

std::vector<Bind> zip_binds(const std::vector<int64_t>& ids, const std::vector<Ty>& types) {
    std::vector<Bind> out;
    for (size_t k = 0; k < ids.size() && k < types.size(); ++k) out.push_back(Bind{ids[k], types[k]});
    return out;
}

// Whether an `impl` for the named type declares a function of the name.
bool impl_has_fn(const Checker& c, const std::string& type, const std::string& name) {
    for (const auto& im : c.prog.impls) {
        if (im.target.name != type) continue;
        for (int64_t f : im.methods)
            if (c.prog.fns[size_t(f)].name == name) return true;
    }
    return false;
}

Ty inherent_call(Checker& c, int64_t f, const ast::Expr& recv, const Ty& rt, const std::string& name, ast::Pos at,
                          const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    private_fn(c, f, at);
    const Sig& s = c.sigs[size_t(f)];
    std::string tn = type_name_of(c, rt);
    if (!s.receiver) {
        args_only(c, args);
        c.err_help(Rule::trait_method_4, at, "`" + name + "` is an associated function, not a method",
                 "call it as `" + tn + "." + name + "(...)`");
        return unknown_ty();
    }
    if (*s.receiver) require_mutable(c, recv, Rule::trait_method_3, "the receiver of a `mut self` method");
    move_receiver(c, f, recv);
    c.symbols[check::pos_key(at)] = "method:" + tn + "." + name;
    note_deprecated(c, f, at);
    note_unsafe_call(c, f, at);
    if (c.gapped_fns.count(f) && s.ret.is(K::Res) && s.ret.errs_inferred) c.gap("calls a gapped method");
    c.impl_targets[check::pos_key(at)] = f;
    std::vector<int64_t> owner(s.generics.begin(), s.generics.begin() + std::min<int64_t>(s.owner, int64_t(s.generics.size())));
    return check_call(c, name, s, zip_binds(owner, rt.args), args, &recv, at, want);
}

static bool base_has_assoc(const Checker& c, const Ty& base, const std::string& name);

Ty associated(Checker& c, const TypeDef& d, const std::optional<std::vector<Bind>>& given, const std::string& name,
                       ast::Pos at, const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    std::string tn = d.kind == TypeDef::Kind::DStruct ? c.prog.structs[size_t(d.index)].name : c.prog.enums[size_t(d.index)].name;
    if (d.kind == TypeDef::Kind::DEnum) {
        const auto& vs = c.prog.enums[size_t(d.index)].variants;
        for (size_t v = 0; v < vs.size(); ++v)
            if (vs[v].name == name) {
                c.symbols[check::pos_key(at)] = "variant:" + tn + "." + name;
                return variant_literal(c, d.index, int64_t(v), given, args, at, want);
            }
    }
    const int64_t* f = c.methods.find(tn + "." + name);
    if (!f && d.kind == TypeDef::Kind::DEnum)
        if (auto t = enum_static(c, d.index, name, at, args)) return *t;
    if (!f) {
        if (auto t = impl_assoc_call(c, d, given, name, at, args, want)) return *t;
        if (auto t = distinct_assoc(c, d, name, at, args, want)) return *t;
        // A trait's associated function is one of the type only through an
        // impl of the trait for it.
        std::optional<int64_t> wanted_trait;
        bool impl_gives = false;
        for (size_t t = 0; t < c.prog.traits.size(); ++t) {
            if (!assoc_fn(c, int64_t(t), name) && !trait_method(c, int64_t(t), name)) continue;
            if (!wanted_trait) wanted_trait = int64_t(t);
            for (const auto& im : c.prog.impls) {
                const int64_t* k = c.trait_ids.find(im.trait_name);
                impl_gives = impl_gives || (k && *k == int64_t(t) && im.target.name == tn);
            }
        }
        // The build erases a distinct type to its base, so its associated
        // functions are the base's: `Meters.true()` is `int.true()`.
        if (is_distinct_type(c, d) && !impl_has_fn(c, tn, name) && !impl_gives)
            if (auto b = distinct_base(c, Ty::indexed(K::Struct, d.index)); b && !base_has_assoc(c, *b, name)) {
                args_only(c, args);
                c.err_help(Rule::expr_name_1, at, "`" + tn + "` has no associated function `" + name + "`",
                           "`" + tn + "` is a distinct " + c.show(*b) + " and has the associated functions of `" +
                               c.ty_name(*b) + "`, which has no `" + name + "`; a value is made with `" + tn + "(x)`");
                return unknown_ty();
            }
        if (impl_has_fn(c, tn, name) || impl_gives || is_distinct_type(c, d)) {
            type_args_after_error(c, args);
            return c.gap("an associated function of an impl");
        }
        args_only(c, args);
        if (wanted_trait && assoc_fn(c, *wanted_trait, name)) {
            Ty self = Ty::indexed(d.kind == TypeDef::Kind::DStruct ? K::Struct : K::Enum, d.index);
            c.err_help(Rule::expr_name_1, at, "`" + tn + "` has no associated function `" + name + "`",
                       "`" + name + "` comes with the trait `" + c.prog.traits[size_t(*wanted_trait)].name + "`: " +
                           impl_help(c, self, *wanted_trait));
            return unknown_ty();
        }
        std::vector<std::string> known;
        for (const auto& [key, idx] : c.methods)
            if (text::starts_with(key, tn + ".")) known.push_back(key.substr(tn.size() + 1));
        if (d.kind == TypeDef::Kind::DEnum)
            for (const auto& v : c.prog.enums[size_t(d.index)].variants) known.push_back(v.name);
        Diag diag = Diag::new_(rules::code(Rule::expr_name_1), at, "`" + tn + "` has no associated function `" + name + "`");
        // A variant-like name is near only a variant, a function's name only a
        // function: `Json.Int(x)` is not `Json.int(x)`, a key lookup.
        std::vector<std::string> alike;
        auto upper = [](const std::string& s) { return !s.empty() && s[0] >= 'A' && s[0] <= 'Z'; };
        for (const auto& k : known)
            if (upper(k) == upper(name)) alike.push_back(k);
        bool number_word = name == "Int" || name == "Integer" || name == "Float" || name == "Number" || name == "Double";
        // JavaScript's `JSON.parse`, Python's `json.loads`, Rust's `from_str`.
        static const std::set<std::string> json_reads{"parse", "loads", "decode", "from_str", "from_string",
                                                      "from_text", "deserialize", "unmarshal", "read"};
        if (tn == "Json" && json_reads.count(name)) {
            std::string written = tn + "." + name;
            diag = diag.with_help("a JSON text is read by the function `parse_json(text)`, which gives a `Json` or fails")
                       .with_fix("write `parse_json`",
                                 {fix::replace(ast::Pos{at.line, at.col - int64_t(tn.size()) - 1}, written, "parse_json")});
        } else if (number_word && std::count(known.begin(), known.end(), "Num")) {
            diag = diag.with_help("a number of `" + tn + "` is the variant `Num`, which holds a `float`: `" + tn +
                                  ".Num(x.to_float())`");
        } else if (auto near = suggest(name, alike)) {
            const int64_t* g = c.methods.find(tn + "." + *near);
            diag = rename_or_hint(diag, name, *near, g ? sig_misfit(c.sigs[size_t(*g)], args) : std::string());
        } else if (known.empty()) {
            diag = diag.with_help("`" + tn + "` has no associated functions; declare one with `fn " + tn + "." + name +
                                  "(...)`");
        } else {
            text::sort(known);
            diag = diag.with_help("`" + tn + "` has " + list_names(known) + "; `zyl api FILE` lists each signature");
        }
        c.push(std::move(diag));
        return unknown_ty();
    }
    private_fn(c, *f, at);
    const Sig& s = c.sigs[size_t(*f)];
    if (s.receiver) {
        args_only(c, args);
        c.err_help(Rule::trait_method_4, at, "`" + name + "` is a method, so it's called on a value",
                 "call it as `x." + name + "(...)` where `x` is a `" + tn + "`");
        return unknown_ty();
    }
    std::vector<Bind> b;
    if (given) {
        std::vector<int64_t> owner(s.generics.begin(),
                                   s.generics.begin() + std::min<int64_t>(s.owner, int64_t(s.generics.size())));
        std::vector<Ty> types;
        for (const auto& x : *given) types.push_back(x.ty);
        b = zip_binds(owner, types);
    }
    note_deprecated(c, *f, at);
    note_unsafe_call(c, *f, at);
    c.symbols[check::pos_key(at)] = "method:" + tn + "." + name;
    if (c.gapped_fns.count(*f) && s.ret.is(K::Res) && s.ret.errs_inferred) c.gap("calls a gapped associated function");
    c.impl_targets[check::pos_key(at)] = *f;
    return check_call(c, tn + "." + name, s, b, args, nullptr, at, want);
}

bool is_distinct_type(const Checker& c, const TypeDef& d) {
    return d.kind == TypeDef::Kind::DStruct && c.prog.structs[size_t(d.index)].is_distinct;
}

Ty bytes_assoc(Checker& c, const std::string& name, ast::Pos at, const std::vector<ast::Arg>& args) {
    const Ty u8s = Ty::wrap(K::ListOf, Ty::sized("u8"));
    const Ty by = Ty::of(K::Bytes);
    std::optional<Sig> s;
    if (name == "from_list") s = plain_sig(std::nullopt, {u8s}, by);
    else if (name == "from_hex" || name == "from_base64") s = plain_sig(std::nullopt, {Ty::of(K::Str)}, Ty::wrap(K::Opt, by));
    else if (name == "zeros") s = plain_sig(std::nullopt, {Ty::of(K::Int)}, by);
    if (s) return check_call(c, "bytes." + name, *s, {}, args, nullptr, at, std::nullopt);
    args_only(c, args);
    Diag d = Diag::new_(rules::code(Rule::type_bytes_13), at, "`bytes` has no associated function `" + name + "`")
                 .with_help("they are `from_list`, `from_hex`, `from_base64` and `zeros`");
    auto bare = [](std::string x) { return text::replace_all(x, "_", ""); };
    for (const char* known : {"from_list", "from_hex", "from_base64", "zeros"})
        if (bare(name) == bare(known)) {
            d = d.with_fix(std::string("write `") + known + "`", {fix::replace(at, name, known)});
            break;
        }
    c.push(std::move(d));
    return unknown_ty();
}

// The modules of the standard function table, in its order.
const std::vector<std::string>& STD_MODULES() { return stdfn::module_names(); }

// Whether a name before a dot is something other than a value: a module, a
// type parameter, a trait or a built-in type.
bool names_module_or_kind(const Checker& c, const std::string& head) {
    if (std::count(STD_MODULES().begin(), STD_MODULES().end(), head) || c.trait_ids.has(head) ||
        is_builtin_type_name(head) || head.find('.') != std::string::npos)
        return true;
    for (const auto& s : c.scope)
        if (s.name == head) return true;
    for (const auto& u : c.prog.uses)
        if ((u.alias && u.alias->name == head) || (!u.path.empty() && u.path.back().name == head)) return true;
    return false;
}

// `int.parse(s)`: a base type before the dot that no impl gives an
// associated function of that name is typed as a value, which it isn't.
static bool base_type_value(const Checker& c, const std::string& head, const std::string& name) {
    if (!is_builtin_type_name(head) || c.trait_ids.has(head)) return false;
    const auto& given = PRELUDE_ASSOC_FNS();
    if (std::count(given.begin(), given.end(), head + "." + name)) return false;
    for (const auto& s : c.scope)
        if (s.name == head) return false;
    for (const auto& u : c.prog.uses)
        if ((u.alias && u.alias->name == head) || (!u.path.empty() && u.path.back().name == head)) return false;
    auto ty = base_type_named(head);
    auto key = ty ? impl_type_key(*ty) : std::nullopt;
    if (!key) return false;
    for (size_t t = 0; t < c.prog.traits.size(); ++t)
        if (assoc_fn(c, int64_t(t), name) && c.impl_index.has(impl_lookup_key(int64_t(t), *key))) return false;
    return true;
}

static bool sized_type_head(const Checker& c, const std::string& head) {
    auto ty = base_type_named(head);
    if (!ty || !ty->is(K::Sized) || c.trait_ids.has(head)) return false;
    for (const auto& s : c.scope)
        if (s.name == head) return false;
    for (const auto& u : c.prog.uses)
        if ((u.alias && u.alias->name == head) || (!u.path.empty() && u.path.back().name == head)) return false;
    return true;
}

// Whether `B.name(...)` names an associated function of the base type B,
// by the rules the calls written on B follow below.
static bool base_has_assoc(const Checker& c, const Ty& base, const std::string& name) {
    std::string head = c.ty_name(base);
    if (base.is(K::Sized))
        return std::any_of(c.prog.fns.begin(), c.prog.fns.end(),
                           [&](const ast::FnDecl& f) { return f.owner && f.owner->name == head && f.name == name; });
    if (base.is(K::Char)) return name == "from_code";
    if (base.is(K::Bytes)) return name == "from_list" || name == "from_hex" || name == "from_base64" || name == "zeros";
    if (!is_builtin_type_name(head)) return true;
    return impl_has_fn(c, head, name) || !base_type_value(c, head, name);
}

// `int.default()` where no trait of the program gives it (the prelude's
// `Default` isn't named): the plain value, as the build makes it. A
// `from_json` without its trait is reported. Gives none for any other call.
static std::optional<Ty> unloaded_prelude_fn(Checker& c, const std::string& head, const Ty& ty, const std::string& name,
                                             ast::Pos at, const std::vector<ast::Arg>& args) {
    const auto& given = PRELUDE_ASSOC_FNS();
    if (!std::count(given.begin(), given.end(), head + "." + name)) return std::nullopt;
    for (size_t t = 0; t < c.prog.traits.size(); ++t)
        if (assoc_fn(c, int64_t(t), name)) return std::nullopt;
    if (name == "default") return check_call(c, head + ".default", plain_sig(std::nullopt, {}, ty), {}, args, nullptr, at, std::nullopt);
    args_only(c, args);
    c.err_help(Rule::expr_name_1, at,
               "`" + head + "` has no associated function `" + name + "` here: it comes with the `FromJson` trait, which this program doesn't name",
               "name the trait where it is wanted, e.g. `[T FromJson]`");
    return unknown_ty();
}

// A program module named in a file that doesn't import it: another file's
// `use` makes the name known, but each file imports what it reads. Reports
// it with the fix that adds the line, and says whether it did.
static bool missing_module_use(Checker& c, const std::string& head, const ast::Expr& recv) {
    ast::Pos at = expr_pos(recv);
    if (ast::in_prelude(at) || c.local(head)) return false;
    const ast::SourceFile* file = nullptr;
    for (const auto& f : c.prog.files)
        if (f.base < at.line) file = &f;
    if (!file || file->path.starts_with("gen:") || file->module == head) return false;
    const ast::Use* other = nullptr;
    for (const auto& u : c.prog.uses) {
        if (u.path.empty() || u.path[0].name == "std") continue;
        const std::string& bound = u.alias ? u.alias->name : u.path.back().name;
        if (bound != head) continue;
        if (file_path_at(c, u.pos) == file->path) return false;
        other = &u;
    }
    if (!other) return false;
    std::vector<std::string> names;
    for (const auto& p : other->path) names.push_back(p.name);
    std::string line = "use " + text::join(names, ".") + (other->alias ? " as " + other->alias->name : "");
    c.push(Diag::new_(rules::code(Rule::expr_name_1), at, "`" + head + "` is a module this file doesn't import")
               .with_help("each file imports the modules it reads: add `" + line + "` at the top of this file")
               .with_sure_fix("add `" + line + "`", {fix::insert(ast::Pos{file->base + 1, 1}, line + "\n")}));
    return true;
}

// Whether a method of the name may run on a standard type: one it
// declares, one of an impl for it or of a prelude trait. Any other name is
// refused here, or the build would be the first to say so.
static bool std_may_have(const Checker& c, const Ty& rt, const std::string& tn, const std::string& name) {
    if (c.methods.has(tn + "." + name) || impl_has_fn(c, tn, name)) return true;
    // A JSON form only through an impl, a cleanup only of a unique type.
    if (name == "to_json") {
        auto tj = prelude_trait(c, "ToJson");
        return tj && implements(c, rt, *tj);
    }
    if (name == "drop") return is_unique(c, rt);
    if (rt.is(K::Enum)) return true;
    for (const auto& tr : c.prog.traits)
        for (int64_t f : tr.methods)
            if (c.prog.fns[size_t(f)].name == name) return true;
    return false;
}

// `(a..b).to_list()` and `(a..b).reversed()`: a range isn't a list, and the
// comprehension is what was meant (Rust's `collect` and `to_vec` too).
bool range_to_list(Checker& c, const ast::Expr::Method& m) {
    bool rev = m.name == "rev" || m.name == "reversed" || m.name == "reverse";
    bool listed = m.name == "to_list" || m.name == "collect" || m.name == "to_vec";
    auto* r = std::get_if<ast::Expr::Range>(&m.recv->v);
    if (!r || !r->lo || !r->hi || !m.args.empty() || (!rev && !listed)) return false;
    range_bounds(c, r->lo, r->hi);
    if (rev)
        c.push(Diag::new_(rules::code(Rule::expr_loop_3), r->pos, "a range `a..b` has no `" + m.name + "`: it isn't a list")
                   .with_help("count down over a reversed list: `for i in [i for i in a..b].reversed()`")
                   .with_sure_fix("write a reversed comprehension", {fix::range_list_method_fix(m.name_pos, m.name)}));
    else
        c.push(Diag::new_(rules::code(Rule::expr_loop_3), r->pos, "a range `a..b` isn't a list")
                   .with_help("write the values as a comprehension: `[i for i in a..b]`")
                   .with_sure_fix("write a comprehension", {fix::range_list_method_fix(m.name_pos, m.name)}));
    return true;
}

Ty method_call(Checker& c, const ast::Expr::Method& m, const std::optional<Ty>& want) {
    if (auto* r = std::get_if<ast::Expr::Name>(&m.recv->v))
        if (auto l = c.local(r->name); l && l->decl) note_read(c, *l->decl);
    if (auto t = pending_method(c, m)) return *t;
    if (range_to_list(c, m)) return Ty::wrap(K::ListOf, Ty::of(K::Int));
    literal_call_trap(c, m);
    const ast::Expr& recv = *m.recv;
    const std::string& name = m.name;
    ast::Pos at = m.name_pos;
    const auto& args = m.args;
    if (hidden_module(c, recv, name, at)) {
        args_only(c, args);
        return unknown_ty();
    }
    // Java's `System.out.println(x)` is a print.
    if (auto* mem = std::get_if<ast::Expr::Member>(&recv.v))
        if (auto* sys = std::get_if<ast::Expr::Name>(&mem->recv->v);
            sys && sys->name == "System" && !c.local("System") && !c.type_defs.find("System") && mem->name == "out" &&
            name == "println") {
            args_only(c, args);
            Diag d = Diag::new_(rules::code(Rule::expr_name_1), sys->pos, "unknown name `System`")
                         .with_help("`System.out.println` is written `print` in ZYL: `print(value)` writes a value and a "
                                    "newline; text with values is interpolated: `print(\"n is {n}\")`");
            if (args.size() == 1 && !args[0].label)
                d = d.with_sure_fix("write `print`", {fix::replace(sys->pos, "System.out.println", "print")});
            c.push(std::move(d));
            return unknown_ty();
        }
    std::string head;
    const std::vector<ast::TypeRef>* targs = nullptr;
    if (auto* n = std::get_if<ast::Expr::Name>(&recv.v); n && !c.local(n->name)) head = n->name;
    if (auto* ta = std::get_if<ast::Expr::TypeArgs>(&recv.v)) {
        head = ta->name;
        targs = &ta->args;
    }
    if (self_variant(c, recv, name)) {
        args_only(c, args);
        return unknown_ty();
    }
    // `Self.f()` inside a method names the method's own type.
    if (head == "Self" && c.self_ty && (c.self_ty->is(K::Struct) || c.self_ty->is(K::Enum)))
        head = c.self_ty->is(K::Struct) ? c.prog.structs[size_t(c.self_ty->index)].name : c.prog.enums[size_t(c.self_ty->index)].name;
    if (!head.empty() && !c.const_ids.has(head)) {
        if (!targs)
            if (auto t = param_assoc_call(c, head, name, at, args, want)) return *t;
        if (const TypeDef* d = c.type_defs.find(head)) {
            std::optional<std::vector<Bind>> given;
            if (targs)
                given = explicit_args(c, head,
                                      d->kind == TypeDef::Kind::DStruct ? c.struct_params[size_t(d->index)]
                                                                        : c.enum_params[size_t(d->index)],
                                      *targs, at);
            return associated(c, *d, given, name, at, args, want);
        }
        if (head == "List" && targs && targs->size() == 1) {
            if (auto t = builtin_assoc_call(c, Ty::wrap(K::ListOf, c.resolve_type((*targs)[0])), name, at, args, want))
                return *t;
            if (auto t = unloaded_prelude_fn(c, head, Ty::wrap(K::ListOf, c.resolve_type((*targs)[0])), name, at, args))
                return *t;
        }
        if (head == "bytes" && !targs) return bytes_assoc(c, name, at, args);
        if (!targs && (head == "int" || head == "float" || head == "bool" || head == "str")) {
            Ty base = Ty::of(head == "int" ? K::Int : head == "float" ? K::Float : head == "bool" ? K::Bool : K::Str);
            if (auto t = builtin_assoc_call(c, base, name, at, args, want)) return *t;
            if (auto t = unloaded_prelude_fn(c, head, base, name, at, args)) return *t;
        }
        // With type arguments too: `List[int].with_capacity(n)` is no call of
        // the build's either. A function the program declares for the type
        // is refused where it is declared, and its calls pass quietly.
        bool declared = std::any_of(c.prog.fns.begin(), c.prog.fns.end(), [&](const ast::FnDecl& f) {
            return f.owner && f.owner->name == head && f.name == name;
        });
        // Java's and Kotlin's `List.of(a, b)`, `Set.of(a, b)`: the literal.
        bool listed = !args.empty() && std::none_of(args.begin(), args.end(), [](const ast::Arg& a) {
            return a.label || a.mutable_ || a.moved;
        });
        if (!targs && name == "of" && (head == "List" || head == "Set") && listed) {
            args_only(c, args);
            std::string lit = head == "List" ? "[a, b]" : "{a, b}";
            Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, "`" + head + "` has no associated function `of`")
                         .with_help("a " + text::to_lower(head) + " is written as a literal: `" + lit + "`");
            std::vector<fix::Edit> e{fix::call_fix(expr_pos(recv), head + ".of", head == "List" ? "[$a]" : "{$a}")};
            // A set literal refuses an element written twice, which `Set.of` throws on when it runs.
            c.push(head == "List" ? d.with_sure_fix("write `" + lit + "`", e) : d.with_fix("write `" + lit + "`", e));
            return unknown_ty();
        }
        if ((head == "List" || head == "Map" || head == "Set") && !(targs && declared)) {
            args_only(c, args);
            c.err_help(Rule::expr_name_1, at, "`" + head + "` has no associated function `" + name + "`",
                       head == "List" ? "a list of `n` equal elements is `[x for _ in 0..n]`; an empty one is `List[T]()`"
                                      : "an empty one is `" + head + (head == "Map" ? "[K, V]" : "[T]") + "()`");
            return unknown_ty();
        }
        // No impl is made for a sized number, so it has no associated
        // functions; the build would take the name for a value.
        if (!targs && sized_type_head(c, head) && !declared) {
            args_only(c, args);
            c.err_help(Rule::expr_name_1, at, "`" + head + "` has no associated function `" + name + "`",
                       "a `" + head + "` is made from another number: `n.to_" + head + "()`");
            return unknown_ty();
        }
        // C#'s `Task.Run(...)` passed here while the build took `Task` for a value.
        if (head == "Task" && !declared) {
            args_only(c, args);
            Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, "`Task` has no associated function `" + name + "`")
                         .with_help("a task is started with `spawn`: `t := spawn f(x)`, then `t.wait()?` gives its value");
            // `Task.Run(|| f(x))` is `spawn f(x)`.
            auto* lit = name == "Run" && args.size() == 1 && !args[0].label
                            ? std::get_if<ast::Expr::Closure>(&args[0].value.v) : nullptr;
            if (lit && lit->params.empty() && (std::holds_alternative<ast::Expr::Call>(lit->body->v) ||
                                               std::holds_alternative<ast::Expr::Method>(lit->body->v)))
                d = d.with_sure_fix("write `spawn`", {fix::call_fix(expr_pos(recv), "Task.Run", "spawn $b1")});
            c.push(std::move(d));
            return unknown_ty();
        }
        if ((head == "Channel" || head == "Mutex" || head == "Atomic" || head == "TaskGroup") && !declared) {
            args_only(c, args);
            c.err_help(Rule::expr_name_1, at, "`" + head + "` has no associated function `" + name + "`",
                       std::string("make one by calling the type: ") +
                           (head == "Channel" ? "`Channel[int](8)`, with its capacity"
                            : head == "TaskGroup" ? "`TaskGroup()`"
                                                  : "`" + head + "(0)`, with the value it starts with"));
            return unknown_ty();
        }
        if (head == "char" && !targs) {
            if (name == "from_code")
                return check_call(c, "char.from_code",
                                  plain_sig(std::nullopt, {Ty::of(K::Int)}, Ty::wrap(K::Opt, Ty::of(K::Char))), {}, args,
                                  nullptr, at, std::nullopt);
            args_only(c, args);
            c.err_help(Rule::expr_name_1, at, "`char` has no associated function `" + name + "`",
                       "a character is made from its code point with `char.from_code(n)`, which gives `char?`; "
                       "`c.code()` is the other way");
            return unknown_ty();
        }
        if (!targs)
            if (const int64_t* tr = c.trait_ids.find(head)) return qualified(c, *tr, name, at, args);
        if (!targs)
            if (auto t = std_call(c, head, name, at, args, want)) return *t;
        // Modules, `List[T]`, type parameters and traits before the dot
        // have call rules of their own; any other name is a value.
        if (!targs && missing_module_use(c, head, recv)) {
            type_args_after_error(c, args);
            return unknown_ty();
        }
        if (targs || (names_module_or_kind(c, head) && !base_type_value(c, head, name))) {
            type_args_after_error(c, args);
            // A type parameter, trait or built-in type runs a method of that
            // name; a module function nobody typed may do anything.
            c.blind_calls[check::pos_key(at)] = !(targs || is_builtin_type_name(head) || c.trait_ids.has(head) ||
                                                std::any_of(c.scope.begin(), c.scope.end(),
                                                            [&](const Scoped& s) { return s.name == head; }));
            return c.gap("an associated or module call");
        }
    }
    Ty rt = c.expr(recv);
    if (failable_fallback(c, rt, name, at, recv, args) || failable_result_method(c, rt, name, at, recv, args)) {
        type_args_after_error(c, args);
        return unknown_ty();
    }
    if (c.unhandled_receiver(rt, expr_pos(recv), ast::Pos{at.line, at.col - 1}) || rt.is(K::Unknown)) {
        // Without the receiver's type any method of that name may run.
        if (rt.is(K::Unknown)) c.blind_calls.emplace(check::pos_key(at), false);
        type_args_after_error(c, args);
        return unknown_ty();
    }
    // `c.get()`, `c.set(v)` of other languages' cells: a `ref` cell here is
    // its value, changed where its type lets a value change.
    static const std::set<std::string> cell_words{"get", "set", "borrow", "borrow_mut", "load", "store",
                                                  "value", "update", "replace", "swap", "deref"};
    if (rt.is(K::RefOf) && cell_words.count(name) && !has_method_named(c, rt.inner(), name)) {
        args_without_types(c, args);
        c.err_help(Rule::expr_name_1, at, c.show(rt) + " has no method `" + name + "`",
                   "a `ref` cell reads as its value: print or pass the cell itself; it changes through a `mut self` method of its value's "
                   "type: share a struct, `c := ref Counter(n: 0)`, and call `c.add(1)` with `fn Counter.add(mut self, "
                   "k int)`");
        return unknown_ty();
    }
    if (rt.is(K::RefOf)) rt = rt.inner();
    // `s.slice(40, 0)`, its bounds swapped: it traps whenever it runs.
    if (name == "slice" && args.size() == 2 && (rt.is(K::Str) || rt.is(K::ListOf)) && !args[0].label && !args[1].label)
        if (auto a = literal_int(args[0].value), b = literal_int(args[1].value); a && b && *a >= 0 && *b >= 0 && *a > *b)
            c.warn_help(rt.is(K::Str) ? Rule::type_str_13 : Rule::type_coll_4, at,
                        "slice(" + std::to_string(*a) + ", " + std::to_string(*b) +
                            ") ends before it starts, so this traps whenever it runs",
                        "`slice(a, b)` takes the start, then the end, which is left out: `slice(" + std::to_string(*b) + ", " +
                            std::to_string(*a) + ")`");
    // `join` writes each element's text, as `print` does: a `none` nothing
    // gave a type (`xs.map(|v| none).join(",")`) has none to write.
    if (rt.is(K::ListOf) && name == "join" && refuse_textless(c, rt.inner(), recv, Rule::mod_main_3, "to join")) {
        args_only(c, args);
        return Ty::of(K::Str);
    }
    if (rt.is(K::Conc)) {
        ++c.effect_marks;
        (rt.name == "Atomic" ? c.atomic_sites : c.sync_sites).insert(check::pos_key(at));
    }
    std::string tn = type_name_of(c, rt);
    if (is_tensor(c, rt)) return tensor_method(c, recv, rt, name, at, args, want);
    if (tn == "ui.Window" && rt.is(K::Struct)) return ui_method(c, recv, name, at, args, want);
    if (tn == "ui.KeyCode" && rt.is(K::Enum)) return key_method(c, recv, name, at, args, want);
    if (tn == "regex.Regex" && rt.is(K::Struct)) return regex_method(c, recv, name, at, args, want);
    if (tn == "regex.RegexError" && rt.is(K::Struct) && name == "text") return regex_error_text(c, recv, at, args, want);
    if (tn == "proc.Output" && rt.is(K::Struct)) return output_method(c, name, at, args);
    if (rt.is(K::Struct) && tn.rfind("net.", 0) == 0)
        if (auto t = net_method(c, recv, tn.substr(4), name, at, args, want)) return *t;
    if (rt.is(K::PtrOf)) return ptr_method(c, rt, name, at, args, want);
    if (rt.is(K::Conc)) {
        // Concurrency handles only block.
        c.blind_calls[check::pos_key(at)] = false;
        // `ch << v`: said of the operator written, not of `shl`.
        if (!bit_operator(c, name, at, recv, args).empty()) {
            no_method(c, rt, name, at, recv, false, args);
            return unknown_ty();
        }
        return conc_method(c, rt.name, rt.inner(), name, at, args, want);
    }
    // A method the standard type declares is typed by its signature below.
    if (tn.find('.') != std::string::npos && std_declared(c, rt) && !c.methods.has(tn + "." + name) &&
        std_may_have(c, rt, tn, name)) {
        type_args_after_error(c, args);
        // The standard types may do anything.
        c.blind_calls[check::pos_key(at)] = !tn.starts_with("regex.");
        return c.gap("a method of a standard type");
    }
    // A key function on a collection that lacks the method is still a
    // keyed call, with its own report.
    if ((rt.is(K::SetOf) || rt.is(K::MapOf)) && !builtin_sig(rt, name) && wants_key(args, name))
        return keyed_call(c, recv, rt, name, at, args);
    if (explicit_drop_call(c, rt, name, at)) {
        args_only(c, args);
        return unknown_ty();
    }
    if (auto t = candidate_call(c, recv, rt, name, at, args, want)) return *t;
    if (auto t = enum_name_method(c, rt, name, at, args)) return *t;
    // Ord's methods on a type the implementation test knows to be unordered.
    if (c.ord >= 0 && trait_method(c, c.ord, name) && !c.methods.has(tn + "." + name) &&
        (rt.is(K::Bool) || rt.is(K::MapOf) || rt.is(K::SetOf) || rt.is(K::Opt) || rt.is(K::FnTy) ||
         rt.is(K::Struct) || rt.is(K::Enum) || rt.is(K::Tuple) || rt.is(K::ListOf)) &&
        !implements(c, rt, c.ord)) {
        args_only(c, args);
        std::string message = "`" + name + "` is a method of `Ord`, and " + c.show(rt) + " doesn't implement `Ord`";
        if (auto h = how_to_implement(c, rt, c.ord))
            c.err_help(Rule::gen_bound_3, at, message, *h);
        else
            c.err(Rule::gen_bound_3, at, message);
        return unknown_ty();
    }
    // What the implementation test doesn't know yet: the prelude traits'
    // methods on other types, impls of refused traits, unions.
    // A built-in type has its operators as operators, not as methods of
    // the operator traits (`3.add(4)` is `3 + 4`).
    bool builtin = rt.is(K::Int) || rt.is(K::Float) || rt.is(K::Sized) || rt.is(K::Str) || rt.is(K::Bool) ||
                   rt.is(K::Char) || rt.is(K::Bytes) || rt.is(K::ListOf) || rt.is(K::MapOf) || rt.is(K::SetOf) ||
                   rt.is(K::Tuple) || rt.is(K::Opt);
    static const std::set<std::string> operator_traits{"Eq", "Add", "Sub", "Mul", "Div", "Rem", "Neg"};
    // A type of the program's own has a JSON form only through an impl; a
    // built-in one only where the prelude gives it one.
    bool own_json = name == "to_json" && (rt.is(K::Struct) || rt.is(K::Enum)) &&
                    (!std_declared(c, rt) || !std_may_have(c, rt, tn, name));
    // Nor has a function value, nor an `any` value unless its trait asks for one.
    if (name == "to_json" && (builtin || rt.is(K::FnTy) || rt.is(K::AnyOf)))
        if (auto tj = prelude_trait(c, "ToJson"); tj && !implements(c, rt, *tj)) {
            args_only(c, args);
            std::string how = rt.is(K::SetOf)                       ? "; write it as a list: `s.sorted().to_json()`"
                              : rt.is(K::Sized) && rt.name == "f32" ? "; widen it first: `x.to_float().to_json()`"
                              : rt.is(K::Sized)                     ? "; widen it first: `n.to_int().to_json()`"
                                                                    : "";
            c.err_help(Rule::expr_name_1, at, c.show(rt) + " has no method `to_json`",
                       "it has no JSON form: `int`, `float`, `bool`, `str`, `Json`, lists, maps and optionals of "
                       "those, and types with `impl ToJson` have one" + how);
            return unknown_ty();
        }
    // Only a unique type has a cleanup (and it runs by itself); `Drop`'s
    // method is no method of any other value.
    bool own_drop = !tn.empty() && impl_has_fn(c, tn, name);
    for (size_t t = 0; t < c.prog.traits.size(); ++t)
        own_drop = own_drop || (!ast::in_prelude(c.prog.traits[t].pos) && trait_method(c, int64_t(t), name));
    if (name == "drop" && !is_unique(c, rt) && !own_drop) {
        args_only(c, args);
        // Kotlin's and Rust's `xs.drop(n)` leaves out the first n.
        bool count = args.size() == 1 && (rt.is(K::ListOf) || rt.is(K::Str));
        c.err_help(Rule::expr_name_1, at, c.show(rt) + " has no method `drop`",
                   !count ? "a value is freed by itself once nothing holds it; only a `unique` type has a cleanup, "
                            "which runs by itself too"
                   : rt.is(K::ListOf) ? "the elements after the first `n` are `xs.skip(n)`, or the slice `xs[n..]`"
                                    : "the text after the first `n` characters is `s.slice(n)`");
        return unknown_ty();
    }
    // A method of `impl Tr for Box[T Tr]` on a `Box` whose type arguments
    // don't meet the impl's bounds: the impl gives it no such method.
    if (!tn.empty())
        for (size_t i = 0; i < c.prog.impls.size() && i < c.impl_info.size(); ++i) {
            const auto& tr = c.impl_info[i].tr;
            if (c.prog.impls[i].target.name != tn || !tr || !trait_method(c, *tr, name) || implements(c, rt, *tr))
                continue;
            args_only(c, args);
            Diag d = Diag::new_(rules::code(Rule::gen_bound_3), at,
                                c.show(rt) + " doesn't implement `" + c.prog.traits[size_t(*tr)].name + "`, so it has no `" +
                                    name + "`");
            if (auto h = how_to_implement(c, rt, *tr)) d = d.with_help(*h);
            c.push(std::move(d));
            return unknown_ty();
        }
    // An operator trait's method on a struct or enum that doesn't implement
    // the trait: `p.add(q)` needs `impl Add for P` as `p + q` does, and
    // `p.eq(q)` fields that `==` compares.
    if (rt.is(K::Struct) || rt.is(K::Enum))
        for (size_t t = 0; t < c.prog.traits.size(); ++t) {
            const auto& tr = c.prog.traits[t];
            if (!ast::in_prelude(tr.pos) || !operator_traits.count(tr.name) ||
                !trait_method(c, int64_t(t), name) || implements(c, rt, int64_t(t)))
                continue;
            args_only(c, args);
            Diag d = Diag::new_(rules::code(Rule::gen_bound_3), at,
                                c.show(rt) + " doesn't implement `" + tr.name + "`, so it has no `" + name + "`");
            if (auto h = how_to_implement(c, rt, int64_t(t))) d = d.with_help(*h);
            c.push(std::move(d));
            return unknown_ty();
        }
    bool prelude_method = false;
    for (const auto& tr : c.prog.traits)
        if (ast::in_prelude(tr.pos) && !(builtin && operator_traits.count(tr.name)) && !(own_json && tr.name == "ToJson"))
            for (int64_t f : tr.methods) prelude_method = prelude_method || c.prog.fns[size_t(f)].name == name;
    if (prelude_method || (!tn.empty() && impl_has_fn(c, tn, name)) || rt.is(K::Union)) {
        type_args_after_error(c, args);
        c.blind_calls[check::pos_key(at)] = false;
        return c.gap("a trait method");
    }
    if (distinct_base(c, rt)) {
        args_without_types(c, args);
        distinct_no_method(c, rt, name, at, bit_operator(c, name, at, recv, args));
        return unknown_ty();
    }
    bool swapped_join = false;
    if (rt.is(K::Str) && name == "join" && args.size() == 1 && !args[0].label) {
        swapped_join = c.expr(args[0].value).is(K::ListOf);
    } else {
        args_without_types(c, args);
    }
    bool noop = args.empty() && is_noop_conversion(rt, name);
    if (!(noop && chain_reported(c, at))) no_method(c, rt, name, at, recv, swapped_join, args);
    if (noop && rt.is(K::SetOf) && (name == "to_vec" || name == "collect")) return Ty::wrap(K::ListOf, rt.inner());
    return noop ? rt : unknown_ty();
}

}  // namespace zyl::check
