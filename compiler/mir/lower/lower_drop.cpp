// Drop functions: a value of a unique type is dropped by a call of the
// generated "drop." function of its type, which runs the type's own `drop`
// first and then drops the unique values it holds, last part first.
#include "mir/lower/lists.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/maps.hpp"

namespace zyl::mir {

bool Lower::is_uniq(const Ty& t) const {
    switch (t.tag) {
        case TyTag::Struct:
        case TyTag::Enum: return this->uniq_types.has(t.n);
        case TyTag::List:
        case TyTag::Opt: return this->is_uniq(t.ts[0]);
        case TyTag::Map: return this->is_uniq(t.v());
        case TyTag::Tuple:
            for (const Ty& e : t.ts)
                if (this->is_uniq(e)) return true;
            return false;
        default: return false;
    }
}

// The drop function of t, queued for generation on first use.
std::string Lower::drop_fn(const Ty& t) {
    std::string name = "drop." + t.name();
    if (!this->sigs.has(name)) {
        this->sigs.set(name, Sig{{t}, Ty::Unit(), false});
        this->drop_tys.set(name, t);
    }
    return name;
}

void Lower::drop_call(int64_t v, const Ty& t) { this->call(this->drop_fn(t), {v}, Ty::Unit()); }

void Lower::gen_drops() {
    drain(this->drop_tys, this->drops_done, [&](const std::string& name, const Ty& t) { this->gen_drop(name, t); });
}

void Lower::gen_drop(const std::string& name, const Ty& t) {
    Ids ps = this->begin_fn(name, Ty::Unit(), {t});
    int64_t x = ps[0];
    auto own_drop = [&](const std::string& key) {
        if (this->sigs.has(key + ".drop")) this->call(key + ".drop", {x}, Ty::Unit());
    };
    switch (t.tag) {
        case TyTag::List: {
            // Last element first.
            int64_t head = this->new_block();
            int64_t i = this->new_value(Ty::Int(), "");
            this->blocks[head].params.push_back(i);
            this->jump(head, {this->op("sub", {this->op("len", {x}, Ty::Int()), this->konst(1, Ty::Int())}, Ty::Int())});
            this->cur = head;
            int64_t body = this->new_block(), out = this->new_block();
            this->branch(this->op("ge", {i, this->konst(0, Ty::Int())}, Ty::Bool()), body, {}, out, {});
            this->cur = body;
            this->drop_call(this->op("get", {x, i}, t.e()), t.e());
            this->jump(head, {this->op("sub", {i, this->konst(1, Ty::Int())}, Ty::Int())});
            this->cur = out;
            break;
        }
        case TyTag::Opt: {
            if (!is_shared_ty(t.t()) && t.t().tag != TyTag::Enum) {
                this->problem({0, 0}, "dropping a `" + t.name() + "` isn't in the native subset yet");
                break;
            }
            // A present optional of an object is the object itself.
            int64_t some = this->new_block(), done_b = this->new_block();
            this->branch(this->op("eq", {x, this->konst(0, Ty::Int())}, Ty::Bool()), done_b, {}, some, {});
            this->cur = some;
            this->drop_call(x, t.t());
            this->jump(done_b, {});
            this->cur = done_b;
            break;
        }
        case TyTag::Map: {
            // Every live entry's value; keys are never unique.
            int64_t n = this->call("rt.map_used", {x}, Ty::Int());
            index_loop(*this, n, [&](int64_t i) {
                int64_t e = this->call("rt.map_live", {x, i}, Ty::Int());
                int64_t live = this->new_block(), next = this->new_block();
                this->branch(this->op("ne", {e, this->konst(0, Ty::Int())}, Ty::Bool()), live, {}, next, {});
                this->seal(live);
                this->cur = live;
                this->drop_call(entry_value(*this, e, t.v()), t.v());
                this->jump(next, {});
                this->seal(next);
                this->cur = next;
            });
            break;
        }
        case TyTag::Tuple:
            for (size_t k = t.ts.size(); k-- > 0;)
                if (this->is_uniq(t.ts[k])) this->drop_call(this->load(x, (int64_t)k, t.ts[k]), t.ts[k]);
            break;
        case TyTag::Struct: {
            own_drop(t.n);
            const auto slots = this->structs.get_or(t.n, {});
            for (size_t k = slots.size(); k-- > 0;) {
                const Ty& st = slots[k].second;
                if (this->is_uniq(st)) this->drop_call(this->load(x, (int64_t)k, st), st);
                if (st.tag == TyTag::Group) this->call("rt.group_release", {this->load(x, (int64_t)k, st)}, Ty::Unit());
            }
            break;
        }
        case TyTag::Enum: {
            own_drop(t.n);
            if (this->is_flat(t.n)) break;
            int64_t tag = this->load(x, 0, Ty::Int());
            const auto cases = this->enums.get_or(t.n, {});
            for (size_t c = 0; c < cases.size(); c++) {
                bool any = false;
                for (const auto& f : cases[c].fields)
                    any = any || this->is_uniq(f.ty);
                if (!any) continue;
                int64_t here = this->new_block(), next = this->new_block();
                this->branch(this->op("eq", {tag, this->konst((int64_t)c, Ty::Int())}, Ty::Bool()), here, {}, next, {});
                this->cur = here;
                for (size_t j = cases[c].fields.size(); j-- > 0;) {
                    const Ty& ft = cases[c].fields[j].ty;
                    if (this->is_uniq(ft)) this->drop_call(this->load(x, (int64_t)j + 1, ft), ft);
                }
                this->jump(next, {});
                this->cur = next;
            }
            break;
        }
        default: this->problem({0, 0}, "dropping a `" + t.name() + "` isn't in the native subset yet"); break;
    }
    this->finish(return_of(-1));
    for (size_t b = 0; b < this->sealed.size(); b++)
        this->sealed[b] = true;
    this->end_fn(name, {0, 0});
}

}  // namespace zyl::mir
