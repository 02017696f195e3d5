// Drop functions: a value of a unique type is dropped by a call of the
// generated "drop." function of its type, which runs the type's own `drop`
// first and then drops the unique values it holds, last part first.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// Decides from the type alone whether a value needs a drop call. Containers answer for what they
// hold: a list or optional for its element, a map for its values only, a tuple as soon as one part
// is unique. Structs and enums are looked up by name in uniq_types, so their fields aren't walked
// here.
bool Lower::is_uniq(const Ty& t) const {
    switch (t.tag) {
        case TyTag::Struct:
        case TyTag::Enum: return uniq_types.has(t.n);
        case TyTag::List:
        case TyTag::Opt: return is_uniq(t.ts[0]);
        case TyTag::Map: return is_uniq(t.v());
        case TyTag::Tuple:
            for (const Ty& e : t.ts)
                if (is_uniq(e)) return true;
            return false;
        default: return false;
    }
}

// The drop function of t, queued for generation on first use.
std::string Lower::drop_fn(const Ty& t) {
    // The signature is recorded before a body exists, and that ends the cycle for a type that
    // holds itself: its body finds the name in sigs and simply calls it. The same test keeps a
    // type from being queued twice.
    std::string name = "drop." + t.name();
    if (!sigs.has(name)) {
        sigs.set(name, Sig{{t}, Ty::Unit(), false});
        drop_tys.set(name, t);
    }
    return name;
}

void Lower::drop_call(int64_t v, const Ty& t) { call(drop_fn(t), {v}, Ty::Unit()); }

// Generating one body can queue further types through drop_call: the drop of a list of a unique
// struct asks for that struct's function.
void Lower::gen_drops() {
    drain(drop_tys, drops_done, [&](const std::string& name, const Ty& t) { gen_drop(name, t); });
}

void Lower::gen_drop(const std::string& name, const Ty& t) {
    Ids ps = begin_fn(name, Ty::Unit(), {t});
    int64_t x = ps[0];
    auto own_drop = [&](const std::string& key) {
        if (sigs.has(key + ".drop")) call(key + ".drop", {x}, Ty::Unit());
    };
    switch (t.tag) {
        case TyTag::List: {
            // Last element first.
            int64_t head = new_block();
            // The counter is head's block parameter, set on each incoming edge. With 3 elements it
            // takes 2, 1, 0 and leaves at -1; an empty list enters with -1 and goes straight to
            // out.
            int64_t i = new_value(Ty::Int(), "");
            blocks[head].params.push_back(i);
            jump(head, {op(Opcode::Sub, {op(Opcode::Len, {x}, Ty::Int()), konst(1, Ty::Int())}, Ty::Int())});
            cur = head;
            int64_t body = new_block(), out = new_block();
            branch(op(Opcode::Ge, {i, konst(0, Ty::Int())}, Ty::Bool()), body, {}, out, {});
            cur = body;
            drop_call(op(Opcode::Get, {x, i}, t.e()), t.e());
            jump(head, {op(Opcode::Sub, {i, konst(1, Ty::Int())}, Ty::Int())});
            cur = out;
            break;
        }
        case TyTag::Opt: {
            if (!is_shared_ty(t.t()) && t.t().tag != TyTag::Enum) {
                problem({0, 0}, "dropping a `" + t.name() + "` isn't in the native subset yet");
                break;
            }
            // A present optional of an object is the object itself.
            int64_t some = new_block(), done_b = new_block();
            branch(op(Opcode::Eq, {x, konst(0, Ty::Int())}, Ty::Bool()), done_b, {}, some, {});
            cur = some;
            drop_call(x, t.t());
            jump(done_b, {});
            cur = done_b;
            break;
        }
        case TyTag::Map: {
            // Every live entry's value; keys are never unique.
            int64_t n = call("rt.map_used", {x}, Ty::Int());
            index_loop(n, [&](int64_t i) {
                int64_t e = call("rt.map_live", {x, i}, Ty::Int());
                int64_t live = new_block(), next = new_block();
                branch(op(Opcode::Ne, {e, konst(0, Ty::Int())}, Ty::Bool()), live, {}, next, {});
                seal(live);
                cur = live;
                drop_call(entry_value(e, t.v()), t.v());
                jump(next, {});
                // next has two incoming edges, from the test and from live, so it is sealed only
                // after the jump has added the second.
                seal(next);
                cur = next;
            });
            break;
        }
        case TyTag::Tuple:
            for (size_t k = t.ts.size(); k-- > 0;)
                if (is_uniq(t.ts[k])) drop_call(load(x, (int64_t)k, t.ts[k]), t.ts[k]);
            break;
        case TyTag::Struct: {
            own_drop(t.n);
            const auto slots = structs.get_or(t.n, {});
            for (size_t k = slots.size(); k-- > 0;) {
                const Ty& st = slots[k].second;
                if (is_uniq(st)) drop_call(load(x, (int64_t)k, st), st);
                // A Group doesn't count as unique in is_uniq, so a struct releases such a field
                // here, at its place in the reverse order.
                if (st.tag == TyTag::Group) call("rt.group_release", {load(x, (int64_t)k, st)}, Ty::Unit());
            }
            break;
        }
        case TyTag::Enum: {
            own_drop(t.n);
            // A flat enum's value is the tag itself, not an object, so there is no slot to load.
            if (is_flat(t.n)) break;
            int64_t tag = load(x, 0, Ty::Int());
            const auto cases = enums.get_or(t.n, {});
            for (size_t c = 0; c < cases.size(); c++) {
                bool any = false;
                for (const auto& f : cases[c].fields)
                    any = any || is_uniq(f.ty);
                if (!any) continue;
                int64_t here = new_block(), next = new_block();
                branch(op(Opcode::Eq, {tag, konst((int64_t)c, Ty::Int())}, Ty::Bool()), here, {}, next, {});
                cur = here;
                for (size_t j = cases[c].fields.size(); j-- > 0;) {
                    const Ty& ft = cases[c].fields[j].ty;
                    // Slot 0 holds the tag, so field j sits in slot j + 1.
                    if (is_uniq(ft)) drop_call(load(x, (int64_t)j + 1, ft), ft);
                }
                jump(next, {});
                cur = next;
            }
            break;
        }
        default: problem({0, 0}, "dropping a `" + t.name() + "` isn't in the native subset yet"); break;
    }
    finish(return_of(-1));
    // The list, optional and enum cases leave their blocks unsealed. They hand on x and the
    // counter as plain values or block parameters, not through read_var, so setting the flag is
    // enough.
    for (size_t b = 0; b < sealed.size(); b++)
        sealed[b] = true;
    end_fn(name, {0, 0});
}

}  // namespace zyl::mir
