// Declarations at the boundary to C: an `extern c fn` takes and returns only
// values with a C layout, within what a C call passes in registers.
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

static bool c_scalar(const Ty& t) {
    return t.is(K::Int) || t.is(K::Sized) || t.is(K::Float) || t.is(K::Bool) || t.is(K::PtrOf);
}

static bool float_like(const Ty& t) { return t.is(K::Float) || (t.is(K::Sized) && t.name == "f32"); }

void Checker::check_extern(int64_t i, const ast::FnDecl& f) {
    const Sig& sig = sigs[size_t(i)];
    int64_t ints = 0, floats = 0;
    for (size_t k = 0; k < f.params.size() && k < sig.params.size(); ++k) {
        const ast::Param& p = f.params[k];
        const Ty& t = sig.params[k];
        if (p.mutable_)
            err_help(Rule::ffi_decl_3, p.pos, "an `extern c fn` parameter is passed by value, not `mut`",
                     "pass a raw pointer `*T` to let C write to memory");
        // A struct travels in memory and counts toward neither limit; a
        // callback is one integer-like argument.
        if (t.is(K::Struct)) continue;
        if (!t.is(K::FnTy) && !c_scalar(t) && !t.is(K::Unknown))
            err_help(Rule::ffi_decl_3, p.ty.pos, show(t) + " has no C layout, so it can't be a parameter of an `extern c fn`",
                     "use `int`, `float`, `bool`, a sized number such as `i32` or `u8`, a raw pointer `*T`, a struct of "
                     "those, or a `fn(...)` callback");
        ++(float_like(t) ? floats : ints);
    }
    if (ints > 6 || floats > 8)
        err_help(Rule::ffi_decl_3, f.pos,
                 "`" + f.name + "` takes " + std::to_string(ints) + " integer-like and " + std::to_string(floats) +
                     " float arguments; a C call takes at most 6 and 8",
                 "declare a smaller wrapper, or pass a pointer to a struct-like buffer");
    const Ty& ret = sig.ret;
    if (!c_scalar(ret) && !ret.is(K::Unknown) && !ret.is(K::Unit) && !ret.is(K::Struct) && !ret.is(K::FnTy))
        err_help(Rule::ffi_decl_3, f.ret ? f.ret->pos : f.pos,
                 show(ret) + " has no C layout, so it can't be the result of an `extern c fn`",
                 "return `int`, `float`, `bool`, a sized number, a raw pointer or a struct of those, or nothing");
}

}  // namespace zyl::check
