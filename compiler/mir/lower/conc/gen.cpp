// Generators: a function whose body yields becomes a step function over a
// frame (the body, resumable) and a constructor under the function's own
// name that fills the frame with the arguments and returns the `Seq[T]`.
#include "ast/walk.hpp"
#include "mir/genframe/genframe.hpp"
#include "mir/ir/verify.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"

namespace zyl::mir {

namespace {

// The function type of a `Seq` struct's one field, or none.
std::optional<Ty> seq_step(const Lower& lw, const Ty& t) {
    // The name prefix and the shape must both match: a struct called `Seq[...` with exactly one
    // field, of function type. Callers read the element type from the optional that this function
    // type returns.
    if (t.tag != TyTag::Struct || t.n.rfind("Seq[", 0) != 0) return std::nullopt;
    const auto* fields = lw.structs.find(t.n);
    if (!fields || fields->size() != 1 || (*fields)[0].second.tag != TyTag::Fn) return std::nullopt;
    return (*fields)[0].second;
}

// `j` counts the signature's parameters, where a receiver takes place 0. In a method, j = 2
// therefore means f.params[1]; without a receiver it means f.params[2].
bool gen_param_moved(const ast::FnDecl& f, size_t j) {
    if (f.receiver) {
        if (j == 0) return f.receiver->moved;
        j--;
    }
    return j < f.params.size() && f.params[j].moved;
}

// What the frame keeps of an argument: its own copy of anything the caller could still change.
int64_t gen_own(Lower& lw, const Val& v, bool moved) {
    // A moved or unique argument goes into the frame as it is. Tables and other mutable aggregates
    // are copied below, and whatever is left, such as a number or a string, is stored unchanged.
    if (moved || is_uniq(lw, v.ty)) return v.id;
    if (tag_in(v.ty, {TyTag::Map, TyTag::Set})) return copy_table(lw, v);
    if (tag_in(v.ty, {TyTag::List, TyTag::Struct, TyTag::Tuple, TyTag::Any})) return copy_value(lw, v);
    return v.id;
}

// Binds the step's incoming values to the names the body uses. `ps` follows the signature, so with
// a receiver ps[0] is `self` and the declared parameters start at ps[1].
void gen_params(Lower& lw, const ast::FnDecl& f, const Sig& sig, const Ids& ps, const std::string& owner) {
    lw.self_ty = f.owner ? owner : "";
    size_t k = 0;
    if (f.receiver) {
        declare_self(lw, *f.receiver, sig.params[0], ps[0]);
        lw.param_keys.add("self");
        k = 1;
    }
    for (size_t i = 0; i < f.params.size() && k + i < ps.size(); i++) {
        std::string pk = lw.declare(f.params[i].name, sig.params[k + i], ps[k + i]);
        uniq_declared(lw, f.params[i].name);
        lw.param_keys.add(pk);
    }
}

// The suffix of a generator's plain step function, which shows in traces
// as the step itself.
const char* const PLAIN_STEP = "$plain";

// Elements whose present optional is a box: a loop over the generator
// takes them plain from a second step function instead.
bool plain_elem(const Lower& lw, const Ty& t) {
    return tag_in(t, {TyTag::Int, TyTag::Char, TyTag::Sized, TyTag::Bool, TyTag::Float}) ||
           (t.tag == TyTag::Enum && is_flat(lw, t.n));
}


// The step function proper: the plain step, then the present optional of
// what it handed out unless the state word says the body has ended.
void gen_boxing_step(Lower& lw, const std::string& name, const Ty& elem, const ast::Pos& pos) {
    Ty o = Ty::Opt(elem);
    Ids ps = lw.begin_fn("gen." + name, o, {Ty::Int()});
    lw.fails = false;
    // The plain step has to run before the state word is read, because that call is what may end
    // the body. Once it has ended, `v` is no element, so it is boxed only on the `some` path; the
    // other path returns the zero word as the absent optional.
    int64_t v = lw.call("gen." + name + PLAIN_STEP, {ps[0]}, elem);
    int64_t some = lw.new_block(), none = lw.new_block();
    lw.branch(gen_ended(lw, ps[0]), none, {}, some, {});
    lw.seal(none);
    lw.cur = none;
    lw.finish(return_of(lw.konst(0, o)));
    lw.seal(some);
    lw.cur = some;
    lw.finish(return_of(present(lw, Val{v, elem}).id));
    lw.end_fn("gen." + name, pos);
}

}  // namespace

int64_t gen_ended(Lower& lw, int64_t frame) {
    // The state word is 0 in a new frame and -1 once the body has ended.
    int64_t st = load(lw, frame, GEN_STATE, Ty::Int());
    return lw.op(Opcode::Eq, {st, lw.konst(-1, Ty::Int())}, Ty::Bool());
}

// Gives a loop the step to call directly, looking the declaration up by name or, for an instance,
// through its generic function. The suffix is chosen by the same plain_elem test as in
// lower_gen_fn, so the name matches a step that is built there.
std::optional<GenStep> gen_loop_step(Lower& lw, const std::string& name) {
    if (lw.in_rt) return std::nullopt;
    const ast::FnDecl* f = lw.fn_decl.find(name);
    if (!f)
        if (const auto* inst = lw.gen.inst_of.find(name))
            if (const GenFn* g = lw.gen.fns.find(inst->first)) f = &g->decl;
    const Sig* sig = lw.sigs.find(name);
    if (!f || !sig || !f->body || !ast::has_yield(*f->body)) return std::nullopt;
    auto step_ty = seq_step(lw, sig->ret);
    if (!step_ty || step_ty->ret().tag != TyTag::Opt) return std::nullopt;
    const Ty elem = step_ty->ret().e();
    const bool plain = plain_elem(lw, elem);
    return GenStep{"gen." + name + (plain ? PLAIN_STEP : ""), elem, plain};
}

// False means that nothing was emitted and `f` is not handled as a generator here. True means it
// was dealt with, even when only a problem was reported. The signature is found by `key`, while
// the functions are emitted under `name`.
bool lower_gen_fn(Lower& lw, const ast::FnDecl& f, const std::string& name, const std::string& key,
                  const std::string& owner) {
    if (lw.in_rt || !f.body || !ast::has_yield(*f.body)) return false;
    const Sig* found = lw.sigs.find(key);
    if (!found) return false;
    const Sig sig = *found;
    auto step_ty = seq_step(lw, sig.ret);
    if (!step_ty || step_ty->ret().tag != TyTag::Opt) {
        lw.problem(f.pos, "a generator must return `Seq[T]`");
        return true;
    }
    const Ty elem = step_ty->ret().e();
    const bool plain = plain_elem(lw, elem);
    size_t mark = lw.problems.size();
    const std::string step = "gen." + name + (plain ? PLAIN_STEP : "");
    // The body is first lowered over the generator's own parameters with no result; gen_frame
    // turns it into the step over a frame further down.
    Ids ps = lw.begin_fn(step, Ty::Unit(), sig.params);
    lw.fails = false;
    gen_params(lw, f, sig, ps, owner);
    // These settings hold for this body only: gen_elem lets lower_yield accept a `yield`, and
    // marks_off makes fork_mark find no fork runs in it.
    auto saved_elem = lw.fk.gen_elem;
    bool saved_marks = lw.fk.marks_off, saved_plain = lw.fk.gen_plain;
    lw.fk.gen_elem = elem;
    lw.fk.gen_plain = plain;
    lw.fk.marks_off = true;
    lw.lower_block(*f.body, false);
    lw.fk.gen_elem = saved_elem;
    lw.fk.gen_plain = saved_plain;
    lw.fk.marks_off = saved_marks;
    if (!lw.done()) lw.finish(return_of(-1));
    size_t funcs_before = lw.funcs.size();
    lw.end_fn(step, f.pos);
    if (lw.funcs.size() > funcs_before) lw.clean_last();
    // Without a newly added function, funcs.back() would be some earlier one, and gen_frame would
    // rewrite that instead.
    if (lw.problems.size() > mark || lw.failing() || lw.funcs.size() == funcs_before) return true;
    GenFrame g = gen_frame(lw.funcs.back(), plain ? elem : Ty::Opt(elem));
    for (const auto& t : verify(g.step))
        lw.problems.push_back(Problem{RULE_BUILD, f.pos, "internal error: invalid generator MIR: " + t});
    // Has to happen before gen_boxing_step, which adds a function of its own and so changes what
    // funcs.back() is.
    lw.funcs.back() = std::move(g.step);
    if (plain) gen_boxing_step(lw, name, elem, f.pos);

    Ids cs = lw.begin_fn(name, sig.ret, sig.params);
    lw.fails = false;
    lw.self_ty = f.owner ? owner : "";
    // The frame points at "gen." + name for both kinds of element. For plain ones that is the
    // boxing step, so callers through the `Seq` still get an optional.
    int64_t code = lw.emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, "gen." + name, -1), Ty::Int());
    // Header words, one word per parameter, then the slots gen_frame asked for: 2 parameters and 3
    // slots take GEN_SLOT0 + 5 words of 8 bytes each.
    int64_t words = GEN_SLOT0 + (int64_t)cs.size() + g.slots;
    int64_t frame = lw.call("rt.obj_new", {lw.konst(8 * words, Ty::Int()), lw.konst(GEN_FRAME_KIND, Ty::Int())},
                            *step_ty);
    store(lw, frame, 0, code);
    store(lw, frame, GEN_STATE, lw.konst(0, Ty::Int()));
    for (size_t j = 0; j < cs.size(); j++)
        store(lw, frame, GEN_SLOT0 + (int64_t)j, gen_own(lw, Val{cs[j], sig.params[j]}, gen_param_moved(f, j)));
    int64_t seq = lw.call("rt.obj_new", {lw.konst(8, Ty::Int()), lw.konst(4, Ty::Int())}, sig.ret);
    store(lw, seq, 0, frame);
    lw.finish(return_of(seq));
    lw.end_fn(name, f.pos);
    return true;
}

OptVal lower_yield(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (!lw.fk.gen_elem) return lw.unsupported(pos, "`yield` outside a generator");
    if (args.size() != 1 || args[0].label) return lw.unsupported(pos, "this `yield`");
    const Ty t = *lw.fk.gen_elem;
    auto v = lw.lower_value(args[0].value, t);
    if (!v) return std::nullopt;
    int64_t w = lw.convert(*v, t, pos);
    w = lw.copy_if_place(args[0].value, Val{w, t});
    // Strings and plain elements go out unwrapped. An Int is boxed later by gen_boxing_step, or
    // not at all when a loop calls the plain step; a list is wrapped here.
    if (t.tag != TyTag::Str && !lw.fk.gen_plain) w = present(lw, Val{w, t}).id;
    lw.emit_void(packed(-1, Opcode::Call, {w}, 0, 0.0, GEN_YIELD, -1));
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir
