// Calls of `hash`, `random` and `crypto`: checked against the runtime's own
// declaration of "rt." + module + "_" + function, with the range checks the
// runtime entries rely on, and `random.shuffle`, which works on the list in
// place.
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"
#include "rules/rules.hpp"

namespace zyl::mir {

// Turns a module call into a runtime call in a fixed order: find the signature, lower and convert
// each argument from left to right, emit the value checks, then emit the call. A call that doesn't
// fit the signature is refused while compiling, whereas a value out of range traps when the
// program runs. Each check splits the current block and leaves `cur` on the passing side, so
// whatever is emitted next runs only if the check held.
OptVal Lower::lower_std_call(const std::string& module, const std::string& function, const ast::Pos& pos,
                             const std::vector<ast::Arg>& args) {
    if (module == "random" && function == "shuffle") return lower_shuffle(pos, args);
    std::string key = "rt." + module + "_" + function;
    const Sig* found = sigs.find(key);
    if (!found) return unsupported(pos, "`" + module + "." + function + "`");
    // A copy, because lowering the arguments can add signatures to `sigs` while this one is still
    // in use.
    Sig sig = *found;
    std::string refusal = "this call of `" + module + "." + function + "`";
    if (args.size() != sig.params.size()) return unsupported(pos, refusal);
    Ids vs;
    for (size_t k = 0; k < args.size(); k++) {
        const ast::Arg& a = args[k];
        if (a.label || a.mutable_) return unsupported(pos, refusal);
        auto v = lower_value(a.value, sig.params[k]);
        if (!v) return std::nullopt;
        Val x = *v;
        // Bytes go wherever the runtime declares text, unchanged.
        if (x.ty.tag == TyTag::Bytes && sig.params[k].tag == TyTag::Str) x = Val{op(Opcode::Copy, {x.id}, Ty::Str()), Ty::Str()};
        vs.push_back(convert(x, sig.params[k], expr_pos(a.value)));
    }
    // The signature can't express lo <= hi, so it is tested here. The message shows both run-time
    // values, which the fixed text of `trap_unless` can't do: `int(5, 2)` reports lo as 5 and hi
    // as 2, while equal bounds pass.
    if (module == "random" && function == "int") {
        int64_t cont = check_branch(op(Opcode::Le, {vs[0], vs[1]}, Ty::Bool()));
        trap_open(rules::code(Rule::std_random_2), pos);
        say("`int` needs lo <= hi, but lo is ");
        call("rt.out_int", {vs[0]}, Ty::Unit());
        say(" and hi is ");
        call("rt.out_int", {vs[1]}, Ty::Unit());
        trap_close(pos);
        cur = cont;
    }
    if (module == "crypto") crypto_checks(function, pos, vs);
    int64_t r = call(key, vs, sig.ret);
    // The reverse of the argument case above: the runtime declares bytes as text, so the result is
    // retyped and the program sees `Bytes`.
    if (module == "crypto" && sig.ret.tag == TyTag::Str) return Val{op(Opcode::Copy, {r}, Ty::Bytes()), Ty::Bytes()};
    // A unit result has no value, which the id -1 stands for.
    return Val{sig.ret.is_unit() ? -1 : r, sig.ret};
}

// Handled apart from the signature path because the argument must be marked `mut`, which that path
// refuses. The runtime gets the element size in bytes along with the list, since it can't tell
// from the list's static type.
OptVal Lower::lower_shuffle(const ast::Pos& pos, const std::vector<ast::Arg>& args) {
    if (args.size() != 1 || !args[0].mutable_ || args[0].label) return unsupported(pos, "this call of `random.shuffle`");
    auto v = lower_value(args[0].value, std::nullopt);
    if (!v) return std::nullopt;
    if (v->ty.tag != TyTag::List) return unsupported(pos, "`random.shuffle` of a `" + v->ty.name() + "`");
    call("rt.random_shuffle", {v->id, konst(v->ty.t().elem_bytes(), Ty::Int())}, Ty::Unit());
    return Val{-1, Ty::Unit()};
}

void Lower::crypto_checks(const std::string& function, const ast::Pos& pos, const Ids& vs) {
    struct Range {
        const char* fn;
        size_t arg;
        int64_t lo, hi;
        Rule rule;
    };
    // `arg` counts from 1, so 4 for `hkdf_sha256` reads `vs[3]`. Both bounds are inclusive, and a
    // function may have several rows, each checked in turn.
    static const Range t[] = {
        {"random_bytes", 1, 0, 1073741824, Rule::std_crypto_2},
        {"hkdf_sha256", 4, 0, 8160, Rule::std_crypto_3},
        {"pbkdf2_sha256", 3, 1, 4611686018427387904, Rule::std_crypto_4},
        {"pbkdf2_sha256", 4, 0, 1048576, Rule::std_crypto_4},
    };
    for (const auto& r : t)
        if (function == r.fn && r.arg <= vs.size()) crypto_range(rules::code(r.rule), function, pos, vs[r.arg - 1], r.lo, r.hi);
}

// Two separate signed comparisons with one shared message, so a negative value fails the first and
// never reaches the second.
void Lower::crypto_range(const std::string& rule, const std::string& function, const ast::Pos& pos, int64_t v,
                         int64_t lo, int64_t hi) {
    std::string msg = "`" + function + "` needs a value from " + std::to_string(lo) + " to " + std::to_string(hi);
    trap_unless(op(Opcode::Le, {konst(lo, Ty::Int()), v}, Ty::Bool()), rule, pos, msg);
    trap_unless(op(Opcode::Le, {v, konst(hi, Ty::Int())}, Ty::Bool()), rule, pos, msg);
}

// Must be called with `cur` on an open block; afterwards `cur` is the block where `cond` held.
void Lower::trap_unless(int64_t cond, const std::string& rule, const ast::Pos& pos, const std::string& message) {
    int64_t cont = check_branch(cond);
    trap_open(rule, pos);
    say(message);
    trap_close(pos);
    cur = cont;
}

}  // namespace zyl::mir
