// Operations allowed only inside `unsafe`, and the permission a program
// needs to reach hardware.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/calls/args.hpp"
#include "check/ffi/ffi_c.hpp"
#include "check/ffi/unsafety.hpp"
#include "check/checker.hpp"
#include "check/late/lateknow.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

namespace {

const char* WRAP_HELP = "wrap the call in `unsafe`, ideally inside a safe ZYL function that checks the preconditions";

}  // namespace

// Reports and returns, without stopping the caller, which goes on to type the operation. Any depth
// above zero will do, so nested `unsafe` blocks are no special case.
void unsafe_op(Checker& c, const std::string& what, ast::Pos at) {
    if (c.unsafe_depth > 0) return;
    c.err_help(Rule::unsafe_op_1, at, what + " is an unsafe operation, allowed only inside an `unsafe` block",
             "wrap it in `unsafe`, ideally inside a safe ZYL function that checks the preconditions");
}

// The package of a line: a dependency declared by a `dep` line when the
// module's first segment names one, else the program's own ("").
std::string package_at(const Checker& c, ast::Pos at) {
    if (ast::in_prelude(at)) return "";
    std::string m = module_of(c.prog, at.line);
    // For a module `json.parse` this gives `json`. A name without a dot makes find return npos,
    // and substr then takes the whole name.
    std::string head = m.substr(0, m.find('.'));
    // The program's own grant is skipped, so a module whose first segment matches it still counts
    // as the program's own and gives the empty name.
    for (const auto& g : c.prog.grants)
        if (!g.own && g.package == head) return head;
    return "";
}

// With no list at all there is no restriction. A list that is present but empty is different: it
// allows no package, not even the program's own, which is looked up under the empty name.
void require_unsafe_allow(Checker& c, ast::Pos at) {
    if (!c.prog.unsafe_allowed || ast::in_prelude(at)) return;
    std::string pkg = package_at(c, at);
    const auto& ok = *c.prog.unsafe_allowed;
    if (std::find(ok.begin(), ok.end(), pkg) != ok.end()) return;
    std::string who = pkg.empty() ? "this package" : "dependency `" + pkg + "`";
    c.err_help(Rule::unsafe_block_3, at, who + " contains `unsafe` code, which its manifest doesn't allow",
             "add `unsafe allow` to the `package` line (or the `dep` line) of `zyl.pkg`, or remove the `unsafe` code");
}

// Hardware needs two permissions when there is a list for `unsafe`: the package must be on that
// list and also on the driver list. Without the first list, only the driver list decides.
void hw_allowed(Checker& c, const std::string& what, ast::Pos at) {
    if (ast::in_prelude(at)) return;
    const std::string pkg = package_at(c, at);
    // These words fit a program without a list of allowed packages; both are replaced below when
    // there is one.
    std::string who = "this program";
    std::string help = "run or build it with `--unsafe driver`, or give it an `zyl.pkg` that says `unsafe driver`";
    if (c.prog.unsafe_allowed) {
        const auto& ok = *c.prog.unsafe_allowed;
        // A package that may not use `unsafe` at all is passed over in silence, because
        // require_unsafe_allow has its own error for that. Asking for the driver permission too
        // would only repeat the complaint.
        if (std::find(ok.begin(), ok.end(), pkg) == ok.end()) return;
        who = pkg.empty() ? "this package" : "dependency `" + pkg + "`";
        help = pkg.empty() ? "write `unsafe driver` on the `package` line of `zyl.pkg`"
                           : "write `unsafe driver` on the `dep` line that grants it";
    }
    const auto& drivers = c.prog.driver_allowed;
    // This list is asked in both cases, and the program's own code is looked up under the empty
    // name here too.
    if (std::find(drivers.begin(), drivers.end(), pkg) != drivers.end()) return;
    c.err_help(Rule::unsafe_hw_1, at, what + " reaches hardware, which " + who + " isn't allowed to do", help);
}

// `i` is an index into the program's functions and must be valid, since it isn't checked. Inside
// `unsafe` the function returns before it is used.
void note_unsafe_call(Checker& c, int64_t i, ast::Pos at) {
    if (c.unsafe_depth > 0) return;
    const ast::FnDecl& f = c.prog.fns[size_t(i)];
    if (!f.unsafe_fn && !f.ext) return;
    const char* tail = ", and calling one is an unsafe operation, allowed only inside an `unsafe` block";
    // C functions are tested first, so one that is also marked `unsafe fn` is reported once, under
    // the rule for C calls.
    if (f.ext)
        c.err_help(Rule::ffi_call_1, at, "`" + f.name + "` is a C function" + tail, WRAP_HELP);
    else
        c.err_help(Rule::unsafe_block_2, at, "`" + f.name + "` is an `unsafe fn`" + tail, WRAP_HELP);
}

}  // namespace zyl::check

namespace zyl::check {

using K = Ty::Kind;

// Structs, functions and strings fall through to the error. Unknown passes, so a type that
// couldn't be worked out draws no message here. A pointer to a pointer is accepted without a look
// at what the inner one points to.
void ptr_target(Checker& c, const Ty& t, ast::Pos at) {
    if (t.is(K::Int) || t.is(K::Sized) || t.is(K::Float) || t.is(K::Bool) || t.is(K::Unknown) || t.is(K::PtrOf)) return;
    c.err_help(Rule::unsafe_ptr_1, at, "a raw pointer can't point to " + c.show(t) + ", which has no fixed C layout",
             "point to `int`, `float`, `bool`, a sized number such as `u8`, or another pointer");
}

// No result means that the name isn't one of those handled here, and the caller has to look
// elsewhere. `f` is the bare name, such as `alloc`; the `mem.` prefix is added only for messages.
std::optional<Ty> mem_generic(Checker& c, const std::string& f, const std::vector<ast::Arg>& args, ast::Pos at,
                                       const std::optional<Ty>& want) {
    if (f == "c_fn") return mem_c_fn(c, args, at, want);
    if (f != "alloc" && f != "cast" && f != "free") return std::nullopt;
    // `alloc` and `cast` take a second argument whose type becomes the target of the resulting
    // pointer; `free` has only the pointer.
    size_t count = f == "free" ? 1 : 2;
    std::vector<Ty> ts;
    // These functions have no fixed signature: it is built below from the types of the arguments,
    // so the types must be known before check_call runs.
    for (const auto& a : args) ts.push_back(quiet_type(c, a.value));
    std::string name = "mem." + f;
    if (args.size() != count)
        return check_call(c, name, plain_sig(std::nullopt, std::vector<Ty>(count, unknown_ty()), unknown_ty()), {}, args,
                          nullptr, at, want);
    // This stays for `alloc`, whose first argument is an integer. For the other two the parameter
    // takes the type of the argument itself, so a pointer to any target fits.
    Ty first = Ty::of(K::Int);
    if (f != "alloc") {
        first = ts[0];
        if (!first.is(K::Unknown) && !first.is(K::PtrOf)) {
            c.err_help(Rule::unsafe_ptr_1, expr_pos(args[0].value),
                     "`" + name + "` takes a raw pointer, but this is " + c.show(first),
                     "a raw pointer is `*T`, such as the result of `mem.alloc` or `mem.cstr`");
            // The bad type has been reported by now. Making the parameter unknown keeps the call
            // check from measuring the argument against it again.
            first = unknown_ty();
        }
    }
    // `free` has to leave here, because the lines below read a second argument that it doesn't
    // have.
    if (f == "free") return check_call(c, name, plain_sig(std::nullopt, {first}, Ty::of(K::Unit)), {}, args, nullptr, at, want);
    const Ty& ex = ts[1];
    ptr_target(c, ex, expr_pos(args[1].value));
    // A second argument of type `u8` gives `*u8`. An unknown one gives an unknown result rather
    // than a pointer to something unknown.
    Ty ret = ex.is(K::Unknown) ? unknown_ty() : Ty::wrap(K::PtrOf, ex);
    return check_call(c, name, plain_sig(std::nullopt, {first, ex}, ret), {}, args, nullptr, at, want);
}

// Built like `mem.alloc` above: an integer comes first, and the type of the second argument
// decides what the pointer points to.
Ty hw_at(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want) {
    std::vector<Ty> ts;
    for (const auto& a : args) ts.push_back(quiet_type(c, a.value));
    // With any other number of arguments `ts[1]` might not exist, so the call check gets a
    // signature of two unknowns and the function ends here.
    if (args.size() != 2)
        return check_call(c, "hw.at", plain_sig(std::nullopt, {unknown_ty(), unknown_ty()}, unknown_ty()), {}, args,
                          nullptr, at, want);
    const Ty& ex = ts[1];
    ptr_target(c, ex, expr_pos(args[1].value));
    Ty ret = ex.is(K::Unknown) ? unknown_ty() : Ty::wrap(K::PtrOf, ex);
    return check_call(c, "hw.at", plain_sig(std::nullopt, {Ty::of(K::Int), ex}, ret), {}, args, nullptr, at, want);
}

}  // namespace zyl::check

namespace zyl::check {

// The methods of a raw pointer `*T`; all but `is_null` are unsafe, and the
// volatile ones reach hardware.
Ty ptr_method(Checker& c, const Ty& ptr, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                       const std::optional<Ty>& want) {
    static const std::vector<std::string> METHODS{"is_null", "offset", "read", "read_volatile", "write",
                                                  "write_volatile"};
    // The name is settled before the target type, so a misspelt method is reported even on a
    // pointer whose target is unknown.
    if (std::find(METHODS.begin(), METHODS.end(), n) == METHODS.end()) {
        args_only(c, args);
        c.err_help(Rule::unsafe_ptr_3, at, "a raw pointer has no method `" + n + "`", "its methods are " + list_names(METHODS));
        return unknown_ty();
    }
    const Ty& t = ptr.inner();
    // An unusable or unknown target gives an unknown result without a message, as ptr_target is
    // the place that reports bad targets.
    if (!(t.is(K::Int) || t.is(K::Sized) || t.is(K::Float) || t.is(K::Bool) || t.is(K::PtrOf))) {
        args_only(c, args);
        return unknown_ty();
    }
    // The position is recorded only after both early returns, so it stands for a known method on a
    // pointer with a usable target.
    c.lib_calls.insert(check::pos_key(at));
    std::string what = "`" + n + "` on a raw pointer";
    if (n != "is_null") unsafe_op(c, what, at);
    // This is separate from the `unsafe` test, so one `read_volatile` can draw two errors: one for
    // standing outside `unsafe`, one for the missing hardware permission.
    if (n.ends_with("_volatile")) hw_allowed(c, what, at);
    // The starting signature is that of `is_null`: no arguments and a `bool`. The branches below
    // replace it for the rest. On a `*u8`, `read` gives `u8`, `write` takes a `u8` and gives
    // nothing, and `offset` takes an `int` and gives `*u8` again. A new method needs a branch here
    // as well as a place in METHODS, or it is typed like `is_null`.
    Sig s = plain_sig(std::nullopt, {}, Ty::of(K::Bool));
    if (n == "read" || n == "read_volatile") s = plain_sig(std::nullopt, {}, t);
    else if (n == "write" || n == "write_volatile") s = plain_sig(std::nullopt, {t}, Ty::of(K::Unit));
    else if (n == "offset") s = plain_sig(std::nullopt, {Ty::of(K::Int)}, ptr);
    return check_call(c, "ptr." + n, s, {}, args, nullptr, at, want);
}

}  // namespace zyl::check
