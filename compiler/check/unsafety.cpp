// Operations allowed only inside `unsafe`, and the permission a program
// needs to reach hardware.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

namespace {

const char* WRAP_HELP = "wrap the call in `unsafe`, ideally inside a safe ZYL function that checks the preconditions";

}  // namespace

void Checker::unsafe_op(const std::string& what, ast::Pos at) {
    if (unsafe_depth > 0) return;
    err_help(Rule::unsafe_op_1, at, what + " is an unsafe operation, allowed only inside an `unsafe` block",
             "wrap it in `unsafe`, ideally inside a safe ZYL function that checks the preconditions");
}

// The loader doesn't record packages yet, so every line is the root
// package's.
void Checker::hw_allowed(const std::string& what, ast::Pos at) {
    if (ast::in_prelude(at)) return;
    const std::string pkg;
    std::string who = "this program";
    std::string help = "run or build it with `--unsafe driver`, or give it an `zyl.pkg` that says `unsafe driver`";
    if (prog.unsafe_allowed) {
        const auto& ok = *prog.unsafe_allowed;
        if (std::find(ok.begin(), ok.end(), pkg) == ok.end()) return;
        who = "this package";
        help = "write `unsafe driver` on the `package` line of `zyl.pkg`";
    }
    const auto& drivers = prog.driver_allowed;
    if (std::find(drivers.begin(), drivers.end(), pkg) != drivers.end()) return;
    err_help(Rule::unsafe_hw_1, at, what + " reaches hardware, which " + who + " isn't allowed to do", help);
}

void Checker::note_unsafe_call(int64_t i, ast::Pos at) {
    if (unsafe_depth > 0) return;
    const ast::FnDecl& f = prog.fns[size_t(i)];
    if (!f.unsafe_fn && !f.ext) return;
    const char* tail = ", and calling one is an unsafe operation, allowed only inside an `unsafe` block";
    if (f.ext)
        err_help(Rule::ffi_call_1, at, "`" + f.name + "` is a C function" + tail, WRAP_HELP);
    else
        err_help(Rule::unsafe_block_2, at, "`" + f.name + "` is an `unsafe fn`" + tail, WRAP_HELP);
}

}  // namespace zyl::check

namespace zyl::check {

using K = Ty::Kind;

void Checker::ptr_target(const Ty& t, ast::Pos at) {
    if (t.is(K::Int) || t.is(K::Sized) || t.is(K::Float) || t.is(K::Bool) || t.is(K::Unknown) || t.is(K::PtrOf)) return;
    err_help(Rule::unsafe_ptr_1, at, "a raw pointer can't point to " + show(t) + ", which has no fixed C layout",
             "point to `int`, `float`, `bool`, a sized number such as `u8`, or another pointer");
}

std::optional<Ty> Checker::mem_generic(const std::string& f, const std::vector<ast::Arg>& args, ast::Pos at,
                                       const std::optional<Ty>& want) {
    if (f == "c_fn") return mem_c_fn(args, at, want);
    if (f != "alloc" && f != "cast" && f != "free") return std::nullopt;
    size_t count = f == "free" ? 1 : 2;
    std::vector<Ty> ts;
    for (const auto& a : args) ts.push_back(quiet_type(a.value));
    std::string name = "mem." + f;
    if (args.size() != count)
        return check_call(name, plain_sig(std::nullopt, std::vector<Ty>(count, unknown_ty()), unknown_ty()), {}, args,
                          nullptr, at, want);
    Ty first = Ty::of(K::Int);
    if (f != "alloc") {
        first = ts[0];
        if (!first.is(K::Unknown) && !first.is(K::PtrOf)) {
            err_help(Rule::unsafe_ptr_1, expr_pos(args[0].value),
                     "`" + name + "` takes a raw pointer, but this is " + show(first),
                     "a raw pointer is `*T`, such as the result of `mem.alloc` or `mem.cstr`");
            first = unknown_ty();
        }
    }
    if (f == "free") return check_call(name, plain_sig(std::nullopt, {first}, Ty::of(K::Unit)), {}, args, nullptr, at, want);
    const Ty& ex = ts[1];
    ptr_target(ex, expr_pos(args[1].value));
    Ty ret = ex.is(K::Unknown) ? unknown_ty() : Ty::wrap(K::PtrOf, ex);
    return check_call(name, plain_sig(std::nullopt, {first, ex}, ret), {}, args, nullptr, at, want);
}

Ty Checker::hw_at(const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want) {
    std::vector<Ty> ts;
    for (const auto& a : args) ts.push_back(quiet_type(a.value));
    if (args.size() != 2)
        return check_call("hw.at", plain_sig(std::nullopt, {unknown_ty(), unknown_ty()}, unknown_ty()), {}, args,
                          nullptr, at, want);
    const Ty& ex = ts[1];
    ptr_target(ex, expr_pos(args[1].value));
    Ty ret = ex.is(K::Unknown) ? unknown_ty() : Ty::wrap(K::PtrOf, ex);
    return check_call("hw.at", plain_sig(std::nullopt, {Ty::of(K::Int), ex}, ret), {}, args, nullptr, at, want);
}

}  // namespace zyl::check
