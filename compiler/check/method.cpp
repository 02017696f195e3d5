// Method calls: a head name (a type, `bytes`, `char`) before the dot, else a
// receiver value whose candidates are its built-in methods, its own methods
// and the methods of traits; a name that matches nothing is reported with
// help of its own.
#include <algorithm>

#include "check/checker.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Runs once the call itself can't be typed. Each argument is still typed and passed to `move_arg`,
// so errors inside the arguments are reported and their moves are seen by the code that follows.
void Checker::type_args_after_error(const std::vector<ast::Arg>& args) {
    // A function literal among them can't learn its parameter types, and
    // that is not its fault.
    ++fn_lits.after_error;
    for (const auto& a : args) {
        expr(a.value);
        move_arg(a, a.moved);
    }
    // The mark is a count, not a flag: an argument may hold a call that ends here as well, and its
    // decrement must leave the outer call's mark standing.
    --fn_lits.after_error;
}

// Gives the empty string for anything but a struct or an enum. `method_call` relies on that to
// skip the lookups under a `Type.name` key.
std::string Checker::type_name_of(const Ty& t) const {
    if (t.is(K::Struct)) return prog.structs[size_t(t.index)].name;
    if (t.is(K::Enum)) return prog.enums[size_t(t.index)].name;
    return "";
}

// Pairs parameter ids with types by position and stops at the shorter list, so a surplus id stays
// unbound. With ids 4 and 5 and the one type `int`, only 4 is bound.
std::vector<Bind> zip_binds(const std::vector<int64_t>& ids, const std::vector<Ty>& types) {
    std::vector<Bind> out;
    for (size_t k = 0; k < ids.size() && k < types.size(); ++k) out.push_back(Bind{ids[k], types[k]});
    return out;
}

// Whether some trait has a method of the name; its calls need the impl
// table to resolve, so they stay unmodelled.
bool Checker::trait_has_method(const std::string& name) const {
    for (const auto& t : prog.traits)
        for (int64_t f : t.methods)
            if (prog.fns[size_t(f)].name == name) return true;
    return false;
}

// Whether an `impl` for the named type declares a function of the name.
bool Checker::impl_has_fn(const std::string& type, const std::string& name) const {
    // Several impls can name the same type, so a miss in one goes on to the next. Only the
    // target's name is compared, not its type arguments.
    for (const auto& im : prog.impls) {
        if (im.target.name != type) continue;
        for (int64_t f : im.methods)
            if (prog.fns[size_t(f)].name == name) return true;
    }
    return false;
}

// Checks a call of a type's own method on a value. `receiver` has three states: empty for an
// associated function, false for a plain `self`, true for `mut self`. The first is refused here,
// with the arguments typed and an unknown type given back.
Ty Checker::inherent_call(int64_t f, const ast::Expr& recv, const Ty& rt, const std::string& name, ast::Pos at,
                          const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    const Sig& s = sigs[size_t(f)];
    std::string tn = type_name_of(rt);
    if (!s.receiver) {
        args_only(args);
        err_help(Rule::trait_method_4, at, "`" + name + "` is an associated function, not a method",
                 "call it as `" + tn + "." + name + "(...)`");
        return unknown_ty();
    }
    if (*s.receiver) require_mutable(recv, Rule::trait_method_3, "the receiver of a `mut self` method");
    symbols[check::pos_key(at)] = "method:" + tn + "." + name;
    // The gap is noted and its result dropped, so the call is still checked against the signature
    // below.
    if (gapped_fns.count(f) && s.ret.is(K::Res) && s.ret.errs_inferred) gap("calls a gapped method");
    // The first `owner` generics of a signature belong to the type, the rest to the method. With
    // generics 7, 8, 9, an owner count of 2 and a receiver of arguments `int` and `str`, 7 and 8
    // are bound here and 9 is left to `check_call`. The `min` keeps the range inside the list.
    std::vector<int64_t> owner(s.generics.begin(), s.generics.begin() + std::min<int64_t>(s.owner, int64_t(s.generics.size())));
    return check_call(name, s, zip_binds(owner, rt.args), args, &recv, at, want);
}

// Resolves a name after a type: an enum's variants first, then the type's own functions, then
// those of impls, and last the report of an unknown name. `given` holds the type arguments written
// in brackets and is empty when there were none.
Ty Checker::associated(const TypeDef& d, const std::optional<std::vector<Bind>>& given, const std::string& name,
                       ast::Pos at, const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    std::string tn = d.kind == TypeDef::Kind::DStruct ? prog.structs[size_t(d.index)].name : prog.enums[size_t(d.index)].name;
    if (d.kind == TypeDef::Kind::DEnum) {
        const auto& vs = prog.enums[size_t(d.index)].variants;
        for (size_t v = 0; v < vs.size(); ++v)
            if (vs[v].name == name) {
                symbols[check::pos_key(at)] = "variant:" + tn + "." + name;
                return variant_literal(d.index, int64_t(v), given, args, at, want);
            }
    }
    const int64_t* f = methods.find(tn + "." + name);
    if (!f) {
        // An impl's function is tried before anything is reported. If it can't be resolved but an
        // impl or trait has the name, or the type is distinct, the call becomes a gap instead of
        // an error, because the name may well exist.
        if (auto t = impl_assoc_call(d, given, name, at, args, want)) return *t;
        if (impl_has_fn(tn, name) || trait_has_method(name) || is_distinct_type(d)) {
            type_args_after_error(args);
            return gap("an associated function of an impl");
        }
        args_only(args);
        std::vector<std::string> known;
        // The dot belongs to the prefix: without it, `Box` would also collect the functions of
        // `Boxed`. The key `Box.new` yields `new`.
        for (const auto& [key, idx] : methods)
            if (text::starts_with(key, tn + ".")) known.push_back(key.substr(tn.size() + 1));
        if (d.kind == TypeDef::Kind::DEnum)
            for (const auto& v : prog.enums[size_t(d.index)].variants) known.push_back(v.name);
        Diag diag = Diag::new_(rules::code(Rule::expr_name_1), at, "`" + tn + "` has no associated function `" + name + "`");
        // Three kinds of help, in order: a close spelling becomes a fix, a type with no names is
        // told how to declare one, and otherwise the known names are listed.
        if (auto near = suggest(name, known)) {
            diag = diag.replace_fix(name, *near);
        } else if (known.empty()) {
            diag = diag.with_help("`" + tn + "` has no associated functions; declare one with `fn " + tn + "." + name +
                                  "(...)`");
        } else {
            // Variants were appended after the functions, so the sort is what gives the message
            // one alphabetical list.
            std::sort(known.begin(), known.end());
            diag = diag.with_help("`" + tn + "` has " + list_names(known) + "; `zyl api FILE` lists each signature");
        }
        push(std::move(diag));
        return unknown_ty();
    }
    const Sig& s = sigs[size_t(*f)];
    // The mirror of the check in `inherent_call`: a function with a receiver can't be called on
    // the type's name.
    if (s.receiver) {
        args_only(args);
        err_help(Rule::trait_method_4, at, "`" + name + "` is a method, so it's called on a value",
                 "call it as `x." + name + "(...)` where `x` is a `" + tn + "`");
        return unknown_ty();
    }
    std::vector<Bind> b;
    // Without brackets no parameter is bound beforehand, and `check_call` starts from an empty
    // list. With them, the owner's parameters are fixed to the written types before the arguments
    // are looked at.
    if (given) {
        std::vector<int64_t> owner(s.generics.begin(),
                                   s.generics.begin() + std::min<int64_t>(s.owner, int64_t(s.generics.size())));
        std::vector<Ty> types;
        for (const auto& x : *given) types.push_back(x.ty);
        b = zip_binds(owner, types);
    }
    symbols[check::pos_key(at)] = "method:" + tn + "." + name;
    if (gapped_fns.count(*f) && s.ret.is(K::Res) && s.ret.errs_inferred) gap("calls a gapped associated function");
    return check_call(tn + "." + name, s, b, args, nullptr, at, want);
}

bool Checker::is_distinct_type(const TypeDef& d) const {
    return d.kind == TypeDef::Kind::DStruct && prog.structs[size_t(d.index)].is_distinct;
}

// These four functions have no entry in `methods`, so their signatures are built here. The two
// that decode text give `bytes?`; the others give `bytes`.
Ty Checker::bytes_assoc(const std::string& name, ast::Pos at, const std::vector<ast::Arg>& args) {
    const Ty u8s = Ty::wrap(K::ListOf, Ty::sized("u8"));
    const Ty by = Ty::of(K::Bytes);
    std::optional<Sig> s;
    if (name == "from_list") s = plain_sig(std::nullopt, {u8s}, by);
    else if (name == "from_hex" || name == "from_base64") s = plain_sig(std::nullopt, {Ty::of(K::Str)}, Ty::wrap(K::Opt, by));
    else if (name == "zeros") s = plain_sig(std::nullopt, {Ty::of(K::Int)}, by);
    if (s) return check_call("bytes." + name, *s, {}, args, nullptr, at, std::nullopt);
    args_only(args);
    Diag d = Diag::new_(rules::code(Rule::type_bytes_13), at, "`bytes` has no associated function `" + name + "`")
                 .with_help("they are `from_list`, `from_hex`, `from_base64` and `zeros`");
    // Names are compared with their underscores removed, so `fromhex` and `from_hex` both become
    // `fromhex` and the fix writes the known spelling. Any other misspelling gets only the list of
    // names.
    auto bare = [](std::string x) { return text::replace_all(x, "_", ""); };
    for (const char* known : {"from_list", "from_hex", "from_base64", "zeros"})
        if (bare(name) == bare(known)) {
            d = d.with_fix(std::string("write `") + known + "`", {fix::replace(at, name, known)});
            break;
        }
    push(std::move(d));
    return unknown_ty();
}

const std::vector<std::string>& STD_MODULES() {
    static const std::vector<std::string> t{"compress", "crypto", "env",    "fs",     "hash", "hw",   "mem",
                                            "io",       "net",    "os",     "path",   "proc", "random", "regex",
                                            "tensor",   "task",   "time",   "tz",     "ui"};
    return t;
}

// Whether a name before a dot is something other than a value: a module, a
// type parameter, a trait or a built-in type.
bool Checker::names_module_or_kind(const std::string& head) const {
    // A dotted head such as `a.b` counts as a module path without any lookup.
    if (std::count(STD_MODULES().begin(), STD_MODULES().end(), head) || trait_ids.has(head) ||
        is_builtin_type_name(head) || head.find('.') != std::string::npos)
        return true;
    for (const auto& s : scope)
        if (s.name == head) return true;
    // A `use` answers to its alias and to the last part of its path; an empty path is skipped
    // before `back()` is called.
    for (const auto& u : prog.uses)
        if ((u.alias && u.alias->name == head) || (!u.path.empty() && u.path.back().name == head)) return true;
    return false;
}

// Decides first whether the receiver is a name to look in or a value with a type. Every path that
// gives up on the call still types its arguments, and reports at the method's name, not at the
// receiver.
Ty Checker::method_call(const ast::Expr::Method& m, const std::optional<Ty>& want) {
    if (auto t = pending_method(m)) return *t;
    const ast::Expr& recv = *m.recv;
    const std::string& name = m.name;
    ast::Pos at = m.name_pos;
    const auto& args = m.args;
    std::string head;
    const std::vector<ast::TypeRef>* targs = nullptr;
    // A local hides a type or module of the same name: `head` stays empty for it and the receiver
    // is typed as a value.
    if (auto* n = std::get_if<ast::Expr::Name>(&recv.v); n && !local(n->name)) head = n->name;
    if (auto* ta = std::get_if<ast::Expr::TypeArgs>(&recv.v)) {
        head = ta->name;
        targs = &ta->args;
    }
    // A constant is a value too, so it skips the name lookups and is typed below.
    if (!head.empty() && !const_ids.has(head)) {
        if (!targs)
            if (auto t = param_assoc_call(head, name, at, args, want)) return *t;
        if (const TypeDef* d = type_defs.find(head)) {
            std::optional<std::vector<Bind>> given;
            if (targs)
                given = explicit_args(head,
                                      d->kind == TypeDef::Kind::DStruct ? struct_params[size_t(d->index)]
                                                                        : enum_params[size_t(d->index)],
                                      *targs, at);
            return associated(*d, given, name, at, args, want);
        }
        if (head == "bytes" && !targs) return bytes_assoc(name, at, args);
        if (head == "char" && !targs) {
            if (name == "from_code")
                return check_call("char.from_code",
                                  plain_sig(std::nullopt, {Ty::of(K::Int)}, Ty::wrap(K::Opt, Ty::of(K::Char))), {}, args,
                                  nullptr, at, std::nullopt);
            args_only(args);
            err(Rule::expr_name_1, at, "`char` has no associated function `" + name + "`");
            return unknown_ty();
        }
        // Modules, `List[T]`, type parameters and traits before the dot
        // have call rules of their own; any other name is a value.
        if (targs || names_module_or_kind(head)) {
            type_args_after_error(args);
            return gap("an associated or module call");
        }
    }
    Ty rt = expr(recv);
    // A receiver that failed to type, or whose failure is unhandled, ends the call here; looking
    // for the method on it would add a second error for the same cause.
    if (unhandled_failure(rt, expr_pos(recv)) || rt.is(K::Unknown)) {
        type_args_after_error(args);
        return unknown_ty();
    }
    // Only one level of reference is removed, so the lookups below see the type it refers to.
    if (rt.is(K::RefOf)) rt = rt.inner();
    std::string tn = type_name_of(rt);
    if (rt.is(K::Conc) || rt.is(K::PtrOf) || tn.find('.') != std::string::npos) {
        type_args_after_error(args);
        return gap("a method of a handle, pointer or standard type");
    }
    // The two lookups never both succeed: built-in signatures exist only for kinds that
    // `type_name_of` leaves unnamed, so the order of the two returns doesn't matter.
    bool builtin = builtin_sig(rt, name).has_value();
    const int64_t* inherent = tn.empty() ? nullptr : methods.find(tn + "." + name);
    if (builtin) return builtin_call(recv, rt, name, at, args);
    if (inherent) return inherent_call(*inherent, recv, rt, name, at, args, want);
    // Trait methods, the impls' methods and the prelude's need the impl table.
    if (trait_has_method(name) || (!tn.empty() && impl_has_fn(tn, name)) || rt.is(K::Param) || rt.is(K::AnyOf) ||
        rt.is(K::Union)) {
        type_args_after_error(args);
        return gap("a trait method");
    }
    // Catches `",".join(xs)`, where separator and list have changed places. The argument is typed
    // here to learn whether it is a list, and the other branch types the arguments, so neither
    // path types them twice.
    bool swapped_join = false;
    if (rt.is(K::Str) && name == "join" && args.size() == 1 && !args[0].label) {
        swapped_join = expr(args[0].value).is(K::ListOf);
    } else {
        args_only(args);
    }
    bool noop = args.empty() && is_noop_conversion(rt, name);
    // A conversion that changes nothing keeps the receiver's type, so the rest of a chain is still
    // checked. It goes unreported only when `chain_reported` answers for this position; an unknown
    // method is reported regardless.
    if (!(noop && chain_reported(at))) no_method(rt, name, at, recv, swapped_join);
    return noop ? rt : unknown_ty();
}

}  // namespace zyl::check
