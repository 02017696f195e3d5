// Drop functions: a value of a unique type is dropped by a call of the
// generated "drop." function of its type, which runs the type's own `drop`
// first and then drops the unique values it holds, last part first.
#include "mir/lower/data/enums.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"

namespace zyl::mir {

// Structs and enums are looked up by name in `uniq_types`; a container is unique through what it
// holds, so a list of optionals of a unique struct recurses twice and answers true. A map asks
// only about its value type, and a tuple needs just one unique part.
bool is_uniq(const Lower& lw, const Ty& t) {
    switch (t.tag) {
        case TyTag::Struct:
        case TyTag::Enum: return lw.uniq_types.has(t.n);
        case TyTag::List:
        case TyTag::Opt: return is_uniq(lw, t.ts[0]);
        case TyTag::Map: return is_uniq(lw, t.v());
        case TyTag::Tuple:
            for (const Ty& e : t.ts)
                if (is_uniq(lw, e)) return true;
            return false;
        default: return false;
    }
}

// The drop function of t, queued for generation on first use.
std::string drop_fn(Lower& lw, const Ty& t) {
    std::string name = "drop." + t.name();
    // The signature doubles as the mark that the type is already queued. It is set before a body
    // exists, so the drop function of a type that holds itself can call itself without queueing
    // the type again.
    if (!lw.sigs.has(name)) {
        lw.sigs.set(name, Sig{{t}, Ty::Unit(), false});
        lw.drop_tys.set(name, t);
    }
    return name;
}

void drop_call(Lower& lw, int64_t v, const Ty& t) { lw.call(drop_fn(lw, t), {v}, Ty::Unit()); }

void gen_drops(Lower& lw) {
    // Generating one body can queue further types, because `gen_drop` reaches the parts through
    // `drop_call` and so through `drop_fn`.
    drain(lw.drop_tys, lw.drops_done, [&](const std::string& name, const Ty& t) { gen_drop(lw, name, t); });
}

void gen_drop(Lower& lw, const std::string& name, const Ty& t) {
    Ids ps = lw.begin_fn(name, Ty::Unit(), {t});
    int64_t x = ps[0];
    // Emits nothing when the type has no `drop` of its own. Struct and enum call this before
    // dropping any field, so the method still finds its fields whole.
    auto own_drop = [&](const Ty& owner) {
        if (auto key = own_method(lw, owner, "drop")) lw.call(*key, {x}, Ty::Unit());
    };
    switch (t.tag) {
        case TyTag::List: {
            // Last element first.
            int64_t head = lw.new_block();
            int64_t i = lw.new_value(Ty::Int(), "");
            lw.blocks[head].params.push_back(i);
            // The counter starts at length minus one: three elements give 2, 1, 0, and then -1
            // leaves the loop. An empty list starts at -1, so the test in `head` fails at once and
            // no element is read.
            lw.jump(head, {lw.op(Opcode::Sub, {lw.op(Opcode::Len, {x}, Ty::Int()), lw.konst(1, Ty::Int())}, Ty::Int())});
            lw.cur = head;
            int64_t body = lw.new_block(), out = lw.new_block();
            lw.branch(lw.op(Opcode::Ge, {i, lw.konst(0, Ty::Int())}, Ty::Bool()), body, {}, out, {});
            lw.cur = body;
            drop_call(lw, lw.op(Opcode::Get, {x, i}, t.e()), t.e());
            lw.jump(head, {lw.op(Opcode::Sub, {i, lw.konst(1, Ty::Int())}, Ty::Int())});
            lw.cur = out;
            break;
        }
        case TyTag::Opt: {
            // The zero test below only suits optionals whose present value is the object itself;
            // other payloads are reported instead.
            if (!is_shared_ty(t.t()) && t.t().tag != TyTag::Enum) {
                lw.problem({0, 0}, "dropping a `" + t.name() + "` isn't in the native subset yet");
                break;
            }
            // A present optional of an object is the object itself.
            int64_t some = lw.new_block(), done_b = lw.new_block();
            lw.branch(lw.op(Opcode::Eq, {x, lw.konst(0, Ty::Int())}, Ty::Bool()), done_b, {}, some, {});
            lw.cur = some;
            drop_call(lw, x, t.t());
            lw.jump(done_b, {});
            lw.cur = done_b;
            break;
        }
        case TyTag::Map: {
            // Every live entry's value; keys are never unique.
            int64_t n = lw.call("rt.map_used", {x}, Ty::Int());
            index_loop(lw, n, [&](int64_t i) {
                int64_t e = lw.call("rt.map_live", {x, i}, Ty::Int());
                int64_t live = lw.new_block(), next = lw.new_block();
                // A zero from `rt.map_live` means this index has no entry to drop, so
                // `entry_value` is reached only with a nonzero `e`.
                lw.branch(lw.op(Opcode::Ne, {e, lw.konst(0, Ty::Int())}, Ty::Bool()), live, {}, next, {});
                lw.seal(live);
                lw.cur = live;
                drop_call(lw, entry_value(lw, e, t.v()), t.v());
                lw.jump(next, {});
                lw.seal(next);
                lw.cur = next;
            });
            break;
        }
        case TyTag::Tuple:
            // The test lowers `k` after comparing it, so the unsigned counter ends at zero without
            // wrapping, and an empty tuple runs no round.
            for (size_t k = t.ts.size(); k-- > 0;)
                if (is_uniq(lw, t.ts[k])) drop_call(lw, load(lw, x, (int64_t)k, t.ts[k]), t.ts[k]);
            break;
        case TyTag::Struct: {
            own_drop(t);
            const auto slots = lw.structs.get_or(t.n, {});
            for (size_t k = slots.size(); k-- > 0;) {
                const Ty& st = slots[k].second;
                if (is_uniq(lw, st)) drop_call(lw, load(lw, x, (int64_t)k, st), st);
                // `is_uniq` answers false for a group, so this release never doubles the drop
                // above. It keeps its place in the reverse field order.
                if (st.tag == TyTag::Group) lw.call("rt.group_release", {load(lw, x, (int64_t)k, st)}, Ty::Unit());
            }
            break;
        }
        case TyTag::Enum: {
            own_drop(t);
            // A flat enum stops here, before `x` is read as an object with its tag in slot 0.
            if (is_flat(lw, t.n)) break;
            // Loaded once, ahead of the chain of tests: after a matching case control goes on to
            // the later comparisons, which use this same value.
            int64_t tag = load(lw, x, 0, Ty::Int());
            const auto cases = lw.enums.get_or(t.n, {});
            for (size_t c = 0; c < cases.size(); c++) {
                bool any = false;
                for (const auto& f : cases[c].fields)
                    any = any || is_uniq(lw, f.ty);
                // A case without unique fields gets no test; its tag matches none of the others
                // and falls through to the end.
                if (!any) continue;
                int64_t here = lw.new_block(), next = lw.new_block();
                lw.branch(lw.op(Opcode::Eq, {tag, lw.konst((int64_t)c, Ty::Int())}, Ty::Bool()), here, {}, next, {});
                lw.cur = here;
                for (size_t j = cases[c].fields.size(); j-- > 0;) {
                    const Ty& ft = cases[c].fields[j].ty;
                    // Slot 0 is the tag, so field `j` lies in slot `j + 1`: a case with two unique
                    // fields drops slot 2, then slot 1.
                    if (is_uniq(lw, ft)) drop_call(lw, load(lw, x, (int64_t)j + 1, ft), ft);
                }
                lw.jump(next, {});
                lw.cur = next;
            }
            break;
        }
        default: lw.problem({0, 0}, "dropping a `" + t.name() + "` isn't in the native subset yet"); break;
    }
    lw.finish(return_of(-1));
    // By now every jump is emitted, so all blocks can be marked at once, including the list loop's
    // `head`, whose back edge comes only after its body.
    for (size_t b = 0; b < lw.sealed.size(); b++)
        lw.sealed[b] = true;
    lw.end_fn(name, {0, 0});
}

}  // namespace zyl::mir
