// Calls of `hash`, `random` and `crypto`: checked against the runtime's own
// declaration of "rt." + module + "_" + function, with the range checks the
// runtime entries rely on, and `random.shuffle`, which works on the list in
// place.
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"
#include "rules/rules.hpp"

namespace zyl::mir {

// Arguments are lowered in order and converted to the declared parameter types, then the range
// checks are emitted ahead of the runtime call, so a bad value traps before the runtime sees it.
// `shuffle` branches off first because it needs the mutable argument that the general path
// refuses. The crypto checks go through crypto_range to trap_unless, which leaves lowering in the
// block where the condition held. A unit result carries the id -1, and an argument that can't be
// lowered ends the call with no value.
OptVal lower_std_call(Lower& lw, const std::string& module, const std::string& function, const ast::Pos& pos,
                             const std::vector<ast::Arg>& args) {
    if (module == "random" && function == "shuffle") return lower_shuffle(lw, pos, args);
    std::string key = "rt." + module + "_" + function;
    const Sig* found = lw.sigs.find(key);
    if (!found) return lw.unsupported(pos, "`" + module + "." + function + "`");
    Sig sig = *found;
    std::string refusal = "this call of `" + module + "." + function + "`";
    if (args.size() != sig.params.size()) return lw.unsupported(pos, refusal);
    Ids vs;
    for (size_t k = 0; k < args.size(); k++) {
        const ast::Arg& a = args[k];
        if (a.label || a.mutable_) return lw.unsupported(pos, refusal);
        auto v = lw.lower_value(a.value, sig.params[k]);
        if (!v) return std::nullopt;
        Val x = *v;
        // Bytes go wherever the runtime declares text, unchanged.
        if (x.ty.tag == TyTag::Bytes && sig.params[k].tag == TyTag::Str) x = Val{lw.op(Opcode::Copy, {x.id}, Ty::Str()), Ty::Str()};
        vs.push_back(lw.convert(x, sig.params[k], expr_pos(a.value)));
    }
    if (module == "random" && function == "int") {
        // Equal bounds pass: `int(5, 5)` goes on, `int(6, 5)` traps. The trap is spelled out here
        // because its message prints both numbers, known only at run time, while trap_unless takes
        // a fixed text.
        int64_t cont = check_branch(lw, lw.op(Opcode::Le, {vs[0], vs[1]}, Ty::Bool()));
        trap_open(lw, rules::code(Rule::std_random_2), pos);
        say(lw, "`int` needs lo <= hi, but lo is ");
        lw.call("rt.out_int", {vs[0]}, Ty::Unit());
        say(lw, " and hi is ");
        lw.call("rt.out_int", {vs[1]}, Ty::Unit());
        trap_close(lw, pos);
        lw.cur = cont;
    }
    if (module == "crypto") crypto_checks(lw, function, pos, vs);
    int64_t r = lw.call_at(key, vs, sig.ret, pos);
    // The runtime declares these results as text; the copy gives the word the type bytes.
    if (module == "crypto" && sig.ret.tag == TyTag::Str) return Val{lw.op(Opcode::Copy, {r}, Ty::Bytes()), Ty::Bytes()};
    return Val{sig.ret.is_unit() ? -1 : r, sig.ret};
}

OptVal lower_shuffle(Lower& lw, const ast::Pos& pos, const std::vector<ast::Arg>& args) {
    if (args.size() != 1 || !args[0].mutable_ || args[0].label) return lw.unsupported(pos, "this call of `random.shuffle`");
    auto v = lw.lower_value(args[0].value, std::nullopt);
    if (!v) return std::nullopt;
    if (v->ty.tag != TyTag::List) return lw.unsupported(pos, "`random.shuffle` of a `" + v->ty.name() + "`");
    lw.call("rt.random_shuffle", {v->id, lw.konst(v->ty.t().elem_bytes(), Ty::Int())}, Ty::Unit());
    return Val{-1, Ty::Unit()};
}

void crypto_checks(Lower& lw, const std::string& function, const ast::Pos& pos, const Ids& vs) {
    // One limit on one argument: `arg` counts from 1, and `lo` and `hi` are both allowed values. A
    // function may have several rows, as `pbkdf2_sha256` does.
    struct Range {
        const char* fn;
        size_t arg;
        int64_t lo, hi;
        Rule rule;
    };
    static const Range t[] = {
        {"random_bytes", 1, 0, 1073741824, Rule::std_crypto_2},
        {"hkdf_sha256", 4, 0, 8160, Rule::std_crypto_3},
        {"pbkdf2_sha256", 3, 1, 4611686018427387904, Rule::std_crypto_4},
        {"pbkdf2_sha256", 4, 0, 1048576, Rule::std_crypto_4},
    };
    for (const auto& r : t)
        if (function == r.fn && r.arg <= vs.size()) crypto_range(lw, rules::code(r.rule), function, pos, vs[r.arg - 1], r.lo, r.hi);
}

// Two traps in a row with the same message, the lower bound first. For 0 to 8160 a value of 8161
// passes 0 <= 8161 and traps at 8161 <= 8160.
void crypto_range(Lower& lw, const std::string& rule, const std::string& function, const ast::Pos& pos, int64_t v,
                         int64_t lo, int64_t hi) {
    std::string msg = "`" + function + "` needs a value from " + std::to_string(lo) + " to " + std::to_string(hi);
    trap_unless(lw, lw.op(Opcode::Le, {lw.konst(lo, Ty::Int()), v}, Ty::Bool()), rule, pos, msg);
    trap_unless(lw, lw.op(Opcode::Le, {v, lw.konst(hi, Ty::Int())}, Ty::Bool()), rule, pos, msg);
}

void trap_unless(Lower& lw, int64_t cond, const std::string& rule, const ast::Pos& pos, const std::string& message) {
    // The message is emitted in the failing branch; moving `cur` to `cont` afterwards keeps the
    // caller's next instructions out of the trap.
    int64_t cont = check_branch(lw, cond);
    trap_open(lw, rule, pos);
    say(lw, message);
    trap_close(lw, pos);
    lw.cur = cont;
}

}  // namespace zyl::mir
