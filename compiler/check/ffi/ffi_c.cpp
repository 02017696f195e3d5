// What may cross into C by value: scalars, raw pointers, plain structs of
// those, and callbacks that are declared functions of C types.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/calls/args.hpp"
#include "check/ffi/ffi_c.hpp"
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

// Two structs that hold each other are followed no deeper than this.
constexpr int64_t C_STRUCT_DEPTH = 16;
// The error texts in this file spell these two limits out as 6 and 8, and check_variadic compares
// with plain numbers, so a change here must be made there as well.
constexpr int64_t C_MAX_INTS = 6;
constexpr int64_t C_MAX_FLOATS = 8;

// Unit and Unknown are left out on purpose: callers accept Unit only as a result, and test for
// Unknown themselves so that a type that isn't known draws no complaint about its layout.
bool is_c_scalar(const Ty& t) {
    return t.is(K::Int) || t.is(K::Sized) || t.is(K::Float) || t.is(K::Bool) || t.is(K::PtrOf);
}

// An `f32` is a Sized type like `i32`, so only its name shows that it belongs with the floats.
// Every other sized number counts as integer-like.
bool is_float_like(const Ty& t) { return t.is(K::Float) || (t.is(K::Sized) && t.name == "f32"); }

const char* STRUCT_HELP =
    "give the struct only fields of C types (`int`, `float`, `bool`, sized numbers, raw pointers, other such "
    "structs), or pass a raw pointer `*T`";
const char* CALLBACK_HELP =
    "use `int`, `float`, `bool`, sized numbers and raw pointers; pass other data through a `*u8` user-data pointer";

}  // namespace

bool is_fn_ty(const Ty& t) { return t.is(K::FnTy); }

// Gives the first reason found, as text for an error message, or nothing when the struct may
// cross. `t.index` selects both the declaration and its row in `field_types`, so the two tables
// must keep the same order.
std::optional<std::string> c_struct_why(const Checker& c, const Ty& t, int64_t d) {
    if (!t.is(K::Struct)) return std::string("it isn't a struct");
    const ast::StructDecl& s = c.prog.structs[size_t(t.index)];
    std::string n = "`" + s.name + "`";
    // Depth is the only guard against a cycle. Callers start at 0, so a struct that holds itself
    // is entered at depths 0 to 16 and refused at 17. The test must stay ahead of the loop over
    // the fields, or the recursion would not end.
    if (d > C_STRUCT_DEPTH) return n + " contains itself";
    if (!s.generics.empty()) return n + " has type parameters";
    if (s.is_unique || s.is_error) return n + " is a unique or error type";
    if (!s.invariants.empty()) return n + " has invariants, which a value made by C would skip";
    if (s.fields.empty()) return n + " has no fields";
    const auto& types = c.field_types[size_t(t.index)];
    // The table of types may have fewer entries than the declaration has fields; a field without a
    // type is passed over rather than read out of range.
    for (size_t k = 0; k < std::min(s.fields.size(), types.size()); ++k) {
        const Ty& ft = types[k];
        if (ft.is(K::Struct)) {
            // The reason is handed up as it is, so it names the inner struct that fails and not
            // the one the caller asked about.
            if (auto why = c_struct_why(c, ft, d + 1)) return why;
        } else if (!is_c_scalar(ft) && !ft.is(K::Unknown)) {
            return "field `" + s.fields[k].name + "` of " + n + " is " + c.show(ft) + ", which has no C layout";
        }
    }
    return std::nullopt;
}

// A function type keeps its parameters first and its result last in `args`. For `fn(int, float) ->
// bool` there are three entries: the loop looks at 0 and 1, and back() is the result. An empty
// list has no result to read and is refused first.
bool c_callback_ty(const Ty& t) {
    if (!t.is(K::FnTy) || t.args.empty()) return false;
    int64_t ints = 0, floats = 0;
    for (size_t k = 0; k + 1 < t.args.size(); ++k) {
        const Ty& p = t.args[k];
        if (!is_c_scalar(p) && !p.is(K::Unknown)) return false;
        // The conditional picks which counter to raise: an `i32` or a pointer adds to `ints`, a
        // `float` or an `f32` to `floats`.
        ++(is_float_like(p) ? floats : ints);
    }
    // Each limit stands alone: six integers together with eight floats pass, while seven integers
    // and no float fail.
    if (ints > C_MAX_INTS || floats > C_MAX_FLOATS) return false;
    const Ty& r = t.args.back();
    return r.is(K::Unit) || r.is(K::Unknown) || is_c_scalar(r);
}

// True means that the type is a struct or a function and has been dealt with here, even when an
// error was reported. False means that nothing was checked, and the caller still has to test for a
// scalar.
bool c_param_type(Checker& c, const Ty& t, ast::Pos at, bool is_result) {
    if (t.is(K::Struct)) {
        if (auto why = c_struct_why(c, t, 0))
            c.err_help(Rule::ffi_struct_1, at, c.show(t) + " can't be passed to C by value: " + *why, STRUCT_HELP);
        return true;
    }
    if (!is_fn_ty(t)) return false;
    // As a result, a function type is refused outright, without asking whether C could call it.
    if (is_result)
        c.err_help(Rule::ffi_cb_1, at, "a C function can't return a callback", "return a raw pointer `*u8` instead");
    else if (!c_callback_ty(t))
        c.err_help(Rule::ffi_cb_1, at,
                 "a C callback takes and returns only C types, at most six integer-like and eight float arguments, "
                 "but this is " + c.show(t),
                 CALLBACK_HELP);
    return true;
}

// Stays silent while both counts are within their limits. The rule and the wording come from the
// caller, so `extern` declarations and exports share the test but report under their own rules.
void too_many_c_args(Checker& c, Rule r, const ast::FnDecl& f, int64_t ints, int64_t floats, const std::string& what,
                              const std::string& help) {
    if (ints <= C_MAX_INTS && floats <= C_MAX_FLOATS) return;
    c.err_help(r, f.pos,
             "`" + f.name + "` takes " + std::to_string(ints) + " integer-like and " + std::to_string(floats) +
                 " float arguments; " + what + " takes at most 6 and 8",
             help);
}

// Goes over the parameters first, then their number, then the result. Errors don't stop the walk,
// so one declaration can draw several.
void check_extern(Checker& ck, const ast::FnDecl& f, const Sig& s) {
    int64_t ints = 0, floats = 0;
    // The declaration gives the positions for messages and the signature gives the types; the
    // shorter of the two bounds the loop.
    for (size_t k = 0; k < std::min(f.params.size(), s.params.size()); ++k) {
        const ast::Param& p = f.params[k];
        const Ty& t = s.params[k];
        if (p.mutable_)
            ck.err_help(Rule::ffi_decl_3, p.pos, "an `extern c fn` parameter is passed by value, not `mut`",
                     "pass a raw pointer `*T` to let C write to memory");
        if (t.is(K::Struct)) {
            c_param_type(ck, t, p.ty.pos, false);
            continue;
        }
        if (is_fn_ty(t)) {
            c_param_type(ck, t, p.ty.pos, false);
            // A callback travels as a code address, so it takes an integer place.
            ++ints;
            continue;
        }
        if (!is_c_scalar(t) && !t.is(K::Unknown))
            ck.err_help(Rule::ffi_decl_3, p.ty.pos,
                     ck.show(t) + " has no C layout, so it can't be a parameter of an `extern c fn`",
                     "use `int`, `float`, `bool`, a sized number such as `i32` or `u8`, a raw pointer `*T`, a struct "
                     "of those, or a `fn(...)` callback");
        // A parameter that was just refused is still counted, as is one of unknown type, which
        // goes to the integers. The total reported later therefore includes them.
        ++(is_float_like(t) ? floats : ints);
    }
    too_many_c_args(ck, Rule::ffi_decl_3, f, ints, floats, "a C call",
                    "declare a smaller wrapper, or pass a pointer to a struct-like buffer");
    // Without a written result type there is no place of its own to point at, so the error falls
    // back to the function.
    ast::Pos at = f.ret ? f.ret->pos : f.pos;
    // A struct or callback result is finished at this point; going on would report it a second
    // time as having no C layout.
    if (c_param_type(ck, s.ret, at, true)) return;
    if (!is_c_scalar(s.ret) && !s.ret.is(K::Unknown) && !s.ret.is(K::Unit))
        ck.err_help(Rule::ffi_decl_3, at, ck.show(s.ret) + " has no C layout, so it can't be the result of an `extern c fn`",
                 "return `int`, `float`, `bool`, a sized number, a raw pointer or a struct of those, or nothing");
}

// Stricter than check_extern: structs and callbacks get no branch of their own here, so both fail
// the scalar test and are refused as parameters and as results.
void check_export(Checker& c, const ast::FnDecl& f, const Sig& s) {
    if (!f.generics.empty() || f.owner || f.receiver) {
        c.err_help(Rule::ffi_export_2, f.pos,
                 "`" + f.name + "` is exported to C, so it is a plain function: no type, `self` or type parameters",
                 "export a plain wrapper that calls the generic function or method");
        // Nothing further is checked for a method or a generic function, so it gets this one error
        // alone.
        return;
    }
    int64_t ints = 0, floats = 0;
    for (size_t k = 0; k < std::min(f.params.size(), s.params.size()); ++k) {
        const ast::Param& p = f.params[k];
        const Ty& t = s.params[k];
        if (p.mutable_)
            c.err_help(Rule::ffi_export_2, p.pos, "an exported parameter is passed by value, not `mut`",
                     "take a raw pointer `*T` to let the C caller see writes");
        if (!is_c_scalar(t) && !t.is(K::Unknown))
            c.err_help(Rule::ffi_export_2, p.ty.pos,
                     c.show(t) + " has no C layout, so it can't be a parameter of an exported function",
                     "use `int`, `float`, `bool`, a sized number such as `i32` or `u8`, or a raw pointer `*T`");
        ++(is_float_like(t) ? floats : ints);
    }
    too_many_c_args(c, Rule::ffi_export_2, f, ints, floats, "an export",
                    "pass a pointer to a buffer instead of the extra arguments");
    // Unit passes because a function may return nothing. `never` is a different kind, so it is
    // refused, with its name written out for the message.
    if (!is_c_scalar(s.ret) && !s.ret.is(K::Unknown) && !s.ret.is(K::Unit))
        c.err_help(Rule::ffi_export_2, f.ret ? f.ret->pos : f.pos,
                 (s.ret.is(K::Never) ? std::string("`never`") : c.show(s.ret)) +
                     " has no C layout, so it can't be the result of an exported function",
                 "return `int`, `float`, `bool`, a sized number or a raw pointer, or nothing");
}

void check_externs(Checker& ck) {
    // Functions and signatures are matched by index, so both lists must keep the same order. The
    // second bound guards against a signature list that is shorter.
    for (size_t i = 0; i < ck.prog.fns.size() && i < ck.sigs.size(); ++i) {
        const ast::FnDecl& f = ck.prog.fns[i];
        if (ast::in_prelude(f.pos)) continue;
        if (f.ext) check_extern(ck, f, ck.sigs[i]);
        // The attribute's name is the whole text `export c`, space included. This test is separate
        // from the one for `ext`, so a function with both marks goes through both checks.
        if (std::any_of(f.attrs.begin(), f.attrs.end(), [](const ast::Attr& a) { return a.name == "export c"; }))
            check_export(ck, f, ck.sigs[i]);
    }
}

// The ordinary call check runs first and gives the result type. A second pass then looks at the
// arguments passed for function-typed parameters, since having the right type isn't enough for a
// callback.
Ty check_c_call(Checker& c, const std::string& n, const Sig& s, std::vector<Bind> b, const std::vector<ast::Arg>& args,
                         ast::Pos at, const std::optional<Ty>& want) {
    Ty out = check_call(c, n, s, std::move(b), args, nullptr, at, want);
    // Arguments and parameters are paired by position, and the shorter list bounds the loop when a
    // call has the wrong number of arguments.
    for (size_t k = 0; k < std::min(args.size(), s.params.size()); ++k)
        if (is_fn_ty(s.params[k])) cb_name(c, args[k].value, Rule::ffi_cb_2);
    return out;
}

// The named parameters go through the ordinary call check; the arguments after them have no
// declared type, so the loop below checks each against what C can take.
Ty check_variadic(Checker& c, const std::string& n, const Sig& s, const std::vector<ast::Arg>& args, ast::Pos at,
                  const std::optional<Ty>& want) {
    size_t fixed = s.params.size();
    if (args.size() < fixed) {
        args_only(c, args);
        c.err_help(Rule::ffi_var_2, at,
                   "`" + n + "` takes at least " + plural(int64_t(fixed), "argument") + ", but " +
                       was_were(int64_t(args.size())) + " given",
                   "pass the named arguments first, then the variadic ones");
        // The declared result is returned even after the error, so the code around the call can
        // still be checked against it.
        return s.ret;
    }
    // Only the leading arguments are handed over, so their number matches the signature. With one
    // named parameter and three arguments, the first goes here and the loop takes numbers 1 and 2.
    Ty out = check_call(c, n, s, {}, std::vector<ast::Arg>(args.begin(), args.begin() + int64_t(fixed)), nullptr, at, want);
    auto is_float = [](const Ty& t) { return t.is(K::Float) || (t.is(K::Sized) && t.name == "f32"); };
    // The counts start from the declared parameters, because both groups of arguments share the
    // same limits. Whatever isn't a float is taken as integer-like.
    int64_t floats = std::count_if(s.params.begin(), s.params.end(), is_float);
    int64_t ints = int64_t(fixed) - floats;
    for (size_t k = fixed; k < args.size(); ++k) {
        const ast::Arg& a = args[k];
        ast::Pos pos = expr_pos(a.value);
        if (a.label || a.mutable_)
            c.err_help(Rule::ffi_var_2, a.label ? a.label->pos : pos,
                       "a variadic argument is passed by value, with no name and no `mut`", "write the plain value");
        Ty t = c.expr(a.value);
        // C promotes a variadic `float` to a double; everything else travels in an integer register.
        if (t.is(K::Float)) ++floats;
        else ++ints;
        // This must be asked before the general test below, which accepts any Sized type and so
        // would let an `f32` through.
        if (t.is(K::Sized) && t.name == "f32")
            c.err_help(Rule::ffi_var_3, pos, "C passes a variadic `float` argument as a `double`, so an `f32` can't be one",
                       "convert it to a `float` first");
        else if (!(t.is(K::Int) || t.is(K::Sized) || t.is(K::Float) || t.is(K::Bool) || t.is(K::PtrOf) || t.is(K::Unknown)))
            c.err_help(Rule::ffi_var_3, pos, c.show(t) + " has no C layout, so it can't be a variadic argument",
                       "pass `int`, `float`, `bool`, a sized number or a raw pointer `*T`; make a `str` into a C string "
                       "with `mem.cstr`");
    }
    // The totals cover named and variadic arguments together: four named integers and three
    // variadic ones make seven, and the call is refused.
    if (ints > 6 || floats > 8)
        c.err_help(Rule::ffi_var_2, at,
                   "this call to `" + n + "` passes " + std::to_string(ints) + " integer-like and " +
                       std::to_string(floats) + " float arguments; a C call takes at most 6 and 8",
                   "split the call, or pass the values through a buffer");
    return out;
}

// The lookup goes by the source position of the name, not its spelling. An expression of another
// form, or a name with no entry in `fn_values`, is refused. Both callers in this file check the
// argument's type before they come here; keep that order.
void cb_name(Checker& c, const ast::Expr& e, Rule rule) {
    if (auto* n = std::get_if<ast::Expr::Name>(&e.v); n && c.fn_values.count(check::pos_key(n->pos))) return;
    c.err_help(rule, expr_pos(e),
             "a C callback must be the name of a declared function, because C keeps only its code address",
             "write the function's name; pass state through a `*u8` user-data parameter");
}

// The result is `*u8` on every path that checks the argument here, so an error about the function
// doesn't spread to the code that uses the pointer.
Ty mem_c_fn(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want) {
    Ty ptr = Ty::wrap(K::PtrOf, Ty::sized("u8"));
    // A signature with one parameter of unknown type leaves it to the ordinary call check to deal
    // with the wrong number of arguments. It also keeps `args[0]` below from being read when there
    // is none.
    if (args.size() != 1)
        return check_call(c, "mem.c_fn", plain_sig(std::nullopt, {unknown_ty()}, ptr), {}, args, nullptr, at, want);
    const ast::Expr& v = args[0].value;
    Ty t = c.expr(v);
    cb_name(c, v, Rule::ffi_cb_3);
    // Only function types are judged here. Any other value is left to cb_name, so it isn't told
    // about its type as well.
    if (is_fn_ty(t) && !c_callback_ty(t))
        c.err_help(Rule::ffi_cb_3, expr_pos(v),
                 "`mem.c_fn` makes a C function pointer, but this function's type is " + c.show(t),
                 "take and return only `int`, `float`, `bool`, sized numbers and raw pointers");
    return ptr;
}

}  // namespace zyl::check
