// Atomics: an 8-byte cell that only the atomic primitives touch. `add` is a
// compare-and-swap loop around an addition that traps on overflow before
// the cell changes.
#include "host/text.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/conc/tasks.hpp"

namespace zyl::mir {

namespace {

// Heap kind of pointer-free data.
constexpr int64_t RAW_KIND = 11;

const std::string& RULE_ATOMIC_ADD = rules::code(Rule::conc_atomic_5);

}  // namespace

OptVal lower_atomic_new(Lower& lw, const std::vector<ast::TypeRef>* ts, const std::vector<ast::Arg>& args,
                        const ast::Pos& pos) {
    if (args.size() != 1 || args[0].label) return lw.unsupported(pos, "this `Atomic`");
    std::optional<Ty> want;
    // A written type guides how the argument is lowered and is compared with the result below;
    // without one, the argument's own type decides.
    if (ts) {
        if (ts->size() != 1) return lw.unsupported(pos, "this `Atomic`");
        want = lw.type_of((*ts)[0]);
        if (!want) return lw.unsupported(pos, "this `Atomic`");
    }
    auto v = lw.lower_value(args[0].value, want);
    if (!v) return std::nullopt;
    if (v->ty.tag != TyTag::Int && v->ty.tag != TyTag::Bool)
        return lw.unsupported(pos, "`Atomic` of `" + v->ty.name() + "`");
    if (want && want->name() != v->ty.name())
        return lw.unsupported(pos, "expected `" + want->name() + "`, found `" + v->ty.name() + "`");
    // The cell is filled before it becomes an `Atomic` value. The final copy keeps the same
    // address and only changes its type.
    int64_t cell = lw.call("rt.alloc", {lw.konst(8, Ty::Int()), lw.konst(RAW_KIND, Ty::Int())}, Ty::Int());
    prim_op(lw, Prim::AtomicStore, {cell, v->id}, Ty::Unit());
    Ty t = Ty::Atomic(v->ty);
    return Val{lw.op(Opcode::Copy, {cell}, t), t};
}

OptVal lower_atomic_method(Lower& lw, int64_t cell, const Ty& e, const std::string& name, const ast::Pos& pos,
                           const std::vector<ast::Arg>& args) {
    Ids vs;
    for (const auto& a : args) {
        if (a.mutable_) return lw.unsupported(pos, "this method call");
        if (a.label) {
            // The back ends give every atomic one fixed ordering.
            if (a.label->name == "order") continue;
            return lw.unsupported(pos, "this method call");
        }
        auto v = lw.lower_value(a.value, e);
        if (!v) return std::nullopt;
        vs.push_back(lw.convert(*v, e, pos));
    }
    // A build for the seeded random schedule gives the scheduler a turn
    // before every atomic method.
    if (lw.opts.random_schedule()) lw.call("rt.det_yield", {}, Ty::Unit());
    // The race hook comes after an access that reads and before one that writes, with its flags
    // swapped; `cas` and `add` do both and so call it on each side.
    if (name == "load" && vs.empty()) {
        int64_t v = prim_op(lw, Prim::AtomicLoad, {cell}, e);
        race_hook(lw, cell, true, false);
        return Val{v, e};
    }
    if (name == "store" && vs.size() == 1) {
        race_hook(lw, cell, false, true);
        prim_op(lw, Prim::AtomicStore, {cell, vs[0]}, Ty::Unit());
        return Val{-1, Ty::Unit()};
    }
    if (name == "cas" && vs.size() == 2) {
        race_hook(lw, cell, false, true);
        // The primitive returns what the cell held, so the swap took place exactly when that
        // equals the expected value. With 5 in the cell, `cas(5, 9)` gives true and `cas(4, 9)`
        // gives false.
        int64_t got = prim_op(lw, Prim::AtomicCas, {cell, vs[0], vs[1]}, Ty::Int());
        race_hook(lw, cell, true, false);
        return Val{lw.op(Opcode::Eq, {got, vs[0]}, Ty::Bool()), Ty::Bool()};
    }
    if (name == "add" && vs.size() == 1 && e.tag == TyTag::Int) {
        race_hook(lw, cell, false, true);
        // Each round loads afresh. If the cell holds 5, `add(3)` tries to swap 5 for 8; if another
        // task has made it 6 meanwhile, the swap returns 6, and the next round tries 6 to 9. The
        // result is the value before the addition, here 6.
        int64_t head = lw.new_block(), done = lw.new_block();
        lw.jump(head, {});
        lw.cur = head;
        int64_t old = prim_op(lw, Prim::AtomicLoad, {cell}, Ty::Int());
        int64_t site = lw.add_site(RULE_ATOMIC_ADD, SiteKind::Arith, "+", pos);
        int64_t next = lw.checked(Opcode::Add, {old, vs[0]}, site, Ty::Int());
        int64_t got = prim_op(lw, Prim::AtomicCas, {cell, old, next}, Ty::Int());
        lw.branch(lw.op(Opcode::Eq, {got, old}, Ty::Bool()), done, {}, head, {});
        // `head` is sealed only now because the branch above is its second way in, the retry edge.
        lw.seal(head);
        lw.seal(done);
        lw.cur = done;
        race_hook(lw, cell, true, false);
        return Val{old, Ty::Int()};
    }
    return lw.unsupported(pos, "`." + name + "()` on `" + Ty::Atomic(e).name() + "`");
}

}  // namespace zyl::mir
