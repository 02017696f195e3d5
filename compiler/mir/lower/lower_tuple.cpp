// Tuples: a record of one word per element; element k is word k whatever
// its type. Equality and ordering go element by element through generated
// "eq." and "lt." functions; printing writes the nested text of each part.
#include "mir/lower/equality.hpp"
#include "mir/lower/flat.hpp"
#include "mir/lower/generics.hpp"
#include "mir/lower/lists.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/strings.hpp"
#include "mir/lower/structs.hpp"

namespace zyl::mir {

namespace {

std::optional<size_t> element_index(const std::string& name) {
    if (name.empty() || name.size() > 4) return std::nullopt;
    size_t k = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        k = k * 10 + (size_t)(c - '0');
    }
    return k;
}

}  // namespace

Val Lower::new_tuple(const Ids& items, const Ty& t) {
    int64_t size = this->konst(8 * (int64_t)std::max<size_t>(items.size(), 1), Ty::Int());
    int64_t o = this->call("rt.obj_new", {size, this->konst(RECORD_KIND, Ty::Int())}, t);
    for (size_t k = 0; k < items.size(); k++)
        store(*this, o, (int64_t)k, items[k]);
    return Val{o, t};
}

OptVal Lower::lower_tuple_lit(const ast::Expr::TupleLit& t) { return this->lower_tuple_items(t, std::nullopt); }

OptVal Lower::lower_tuple_items(const ast::Expr::TupleLit& t, const std::optional<Ty>& want) {
    bool shaped = want && want->tag == TyTag::Tuple && want->ts.size() == t.items.size();
    std::vector<Ty> tys;
    Ids ids;
    for (size_t k = 0; k < t.items.size(); k++) {
        std::optional<Ty> w;
        if (shaped && !want->ts[k].is_unknown()) w = want->ts[k];
        auto v = this->lower_value(t.items[k], w);
        if (!v) return std::nullopt;
        if (v->id < 0) return this->unsupported(expr_pos(t.items[k]), "a tuple element without a value");
        Ty et = w ? *w : v->ty;
        ids.push_back(this->convert(Val{this->copy_if_place(t.items[k], *v), v->ty}, et, expr_pos(t.items[k])));
        tys.push_back(et);
    }
    return this->new_tuple(ids, Ty::Tuple(tys));
}

OptVal Lower::tuple_member(const Val& r, const std::string& name, const ast::Pos& pos) {
    auto k = element_index(name);
    if (!k || *k >= r.ty.ts.size()) {
        this->problem(pos, "`" + r.ty.name() + "` has no element `" + name + "`");
        return std::nullopt;
    }
    const Ty& et = r.ty.ts[*k];
    return Val{load(*this, r.id, (int64_t)*k, et), et};
}

void Lower::lower_let_tuple(const ast::Stmt::LetTuple& t) {
    auto v = this->lower_value(t.value, std::nullopt);
    auto bind_unknown = [&] {
        for (const auto& b : t.names)
            if (b.name != "_") this->declare(b.name, Ty::Unknown(), -1);
    };
    if (!v) return bind_unknown();
    if (v->ty.tag != TyTag::Tuple) {
        this->unsupported(t.pos, "unpacking a `" + v->ty.name() + "`");
        return bind_unknown();
    }
    if (v->ty.ts.size() != t.names.size()) {
        this->problem(t.pos, "a `" + v->ty.name() + "` has " + std::to_string(v->ty.ts.size()) + " elements, not " +
                           std::to_string(t.names.size()));
        return bind_unknown();
    }
    for (size_t k = 0; k < t.names.size(); k++) {
        if (t.names[k].name == "_") continue;
        const Ty& et = v->ty.ts[k];
        this->declare(t.names[k].name, et, load(*this, v->id, (int64_t)k, et));
    }
}

// A tuple copy shares nothing with the original: its shared parts are copied.
int64_t Lower::copy_tuple(const Val& v) {
    Ids parts;
    for (size_t k = 0; k < v.ty.ts.size(); k++) {
        const Ty& et = v.ty.ts[k];
        int64_t x = load(*this, v.id, (int64_t)k, et);
        parts.push_back(is_shared_ty(et) ? copy_value(*this, Val{x, et}) : x);
    }
    return this->new_tuple(parts, v.ty).id;
}

void Lower::gen_tuple_eq(const std::string& name, const Ty& t) {
    Ids ps = this->begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = this->new_block(), no = this->new_block();
    for (size_t k = 0; k < t.ts.size(); k++) {
        const Ty& et = t.ts[k];
        int64_t next = this->new_block();
        this->branch(field_eq(*this, et, load(*this, ps[0], (int64_t)k, et), load(*this, ps[1], (int64_t)k, et)), next, {}, no, {});
        this->cur = next;
    }
    this->jump(yes, {});
    end_eq(*this, name, yes, no);
}

// ---- Text ----

void Lower::seal_from(size_t first) {
    for (size_t b = first; b < this->blocks.size(); b++)
        if (!this->sealed[b]) this->seal((int64_t)b);
}

void Lower::out_lit(const std::string& s) { this->call("rt.out_str", {this->str_value(s)}, Ty::Unit()); }

// The text of a value inside another: strings and chars quoted.
OptVal Lower::out_nested(const Val& v, const ast::Pos& pos) {
    const Ty& t = v.ty;
    switch (t.tag) {
        case TyTag::Str: this->call("rt.out_str_quoted", {v.id}, Ty::Unit()); return Val{-1, Ty::Unit()};
        case TyTag::Char: this->call("rt.out_char_quoted", {v.id}, Ty::Unit()); return Val{-1, Ty::Unit()};
        case TyTag::Tuple: {
            // (a, b); one element prints as (a).
            this->out_lit("(");
            for (size_t k = 0; k < t.ts.size(); k++) {
                if (k > 0) this->out_lit(", ");
                if (!this->out_nested(Val{load(*this, v.id, (int64_t)k, t.ts[k]), t.ts[k]}, pos)) return std::nullopt;
            }
            this->out_lit(")");
            return Val{-1, Ty::Unit()};
        }
        case TyTag::List: return this->out_list_walk(v, pos);
        case TyTag::Opt:
            if (!t.t().is_unknown() && text_gap(*this, t).empty()) {
                this->call("rt.out_str", {compound_text(*this, v)}, Ty::Unit());
                return Val{-1, Ty::Unit()};
            }
            return out(*this, v, pos);
        default: return out(*this, v, pos);
    }
}

// Printed by a lowered walk rather than by a runtime printer of flat kinds.
bool walk_printed(const Ty& e) {
    return tag_in(e, {TyTag::Tuple, TyTag::List, TyTag::Struct, TyTag::Enum, TyTag::Any});
}

// ", " before every element but the first.
void Lower::out_sep(int64_t i) {
    int64_t sep = this->new_block(), body = this->new_block();
    this->branch(this->op("lt", {this->konst(0, Ty::Int()), i}, Ty::Bool()), sep, {}, body, {});
    this->cur = sep;
    this->out_lit(", ");
    this->jump(body, {});
    this->cur = body;
}

OptVal Lower::out_list_walk(const Val& v, const ast::Pos& pos) {
    const Ty& e = v.ty.e();
    if (e.is_unknown()) {
        this->out_lit("[]");
        return Val{-1, Ty::Unit()};
    }
    if (!walk_printed(e)) return out(*this, v, pos);
    size_t first = this->blocks.size();
    this->out_lit("[");
    int64_t n = this->op("len", {v.id}, Ty::Int());
    bool ok = true;
    index_loop(*this, n, [&](int64_t i) {
        this->out_sep(i);
        ok = ok && this->out_nested(Val{list_elem_in_range(*this, v.id, i, e), e}, pos);
    });
    this->seal_from(first);
    this->out_lit("]");
    if (!ok) return std::nullopt;
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir

namespace zyl::mir {

// Searches and extremes of lists whose elements compare through generated
// functions (tuples, structs, nested lists).
OptVal Lower::tuple_list_edit(const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                              const std::vector<Val>& vs) {
    int64_t zero = this->konst(0, Ty::Int());
    if ((name == "contains" || name == "index_of") && vs.size() == 1) {
        if (!tag_in(e, {TyTag::Tuple, TyTag::Struct, TyTag::Enum, TyTag::List, TyTag::Opt, TyTag::Bytes, TyTag::Map,
                        TyTag::Set}))
            return this->unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        int64_t idx = list_index_eq(*this, r, e, this->convert(vs[0], e, pos));
        int64_t found = this->op("le", {zero, idx}, Ty::Bool());
        if (name == "contains") return Val{found, Ty::Bool()};
        return opt_at(*this, r, found, idx, Ty::Int(), true, pos);
    }
    bool ordering = name == "sort" || name == "sorted" || name == "min" || name == "max";
    if (ordering && !is_orderable(*this, e)) return this->unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
    if ((name == "sort" || name == "sorted") && vs.empty()) {
        int64_t t = name == "sort" ? r.id : this->call("rt.list_copy", {r.id, width_of(*this, e)}, r.ty);
        call_guarded(*this, this->sort_fn(r.ty), {t}, Ty::Unit());
        return name == "sort" ? Val{-1, Ty::Unit()} : Val{t, r.ty};
    }
    if ((name == "min" || name == "max") && vs.empty()) {
        // The first of several equal extremes wins.
        int64_t n = this->op("len", {r.id}, Ty::Int());
        int64_t head = this->new_block();
        int64_t i = this->new_value(Ty::Int(), ""), best = this->new_value(Ty::Int(), "");
        this->blocks[head].params = {i, best};
        int64_t none = this->konst(-1, Ty::Int());
        int64_t start = this->new_block(), done_b = this->new_block();
        int64_t res = this->new_value(Ty::Int(), "");
        this->blocks[done_b].params = {res};
        this->branch(this->op("lt", {zero, n}, Ty::Bool()), start, {}, done_b, {none});
        this->cur = start;
        this->jump(head, {this->konst(1, Ty::Int()), zero});
        this->cur = head;
        int64_t body = this->new_block();
        this->branch(this->op("lt", {i, n}, Ty::Bool()), body, {}, done_b, {best});
        this->cur = body;
        int64_t x = list_elem_in_range(*this, r.id, i, e), b = list_elem_in_range(*this, r.id, best, e);
        int64_t better = name == "min" ? elem_lt(*this, e, x, b) : elem_lt(*this, e, b, x);
        int64_t next = this->op("add", {i, this->konst(1, Ty::Int())}, Ty::Int());
        this->jump(head, {next, this->op("select", {better, i, best}, Ty::Int())});
        for (int64_t blk : {start, head, body, done_b})
            this->seal(blk);
        this->cur = done_b;
        return opt_at(*this, r, this->op("le", {zero, res}, Ty::Bool()), res, e, false, pos);
    }
    return this->unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
}

}  // namespace zyl::mir

namespace zyl::mir {

namespace {

int64_t param_block(Lower& lw, std::initializer_list<Ty> tys, Ids& out) {
    int64_t b = lw.new_block();
    out.clear();
    for (const Ty& t : tys) {
        out.push_back(lw.new_value(t, ""));
        lw.blocks[b].params.push_back(out.back());
    }
    return b;
}

}  // namespace

std::string Lower::sort_fn(const Ty& list) {
    std::string name = "sort." + list.name();
    if (!this->sigs.has(name)) {
        this->sigs.set(name, Sig{{list}, Ty::Unit(), false});
        this->eq_tys.set(name, list);
    }
    return name;
}

// A stable bottom-up merge sort by the element type's strict order,
// through a scratch copy of the list.
void Lower::gen_list_sort(const std::string& name, const Ty& t) {
    Ids ps = this->begin_fn(name, Ty::Unit(), {t});
    const Ty& e = t.e();
    Ty I = Ty::Int();
    int64_t l = ps[0];
    int64_t n = this->op("len", {l}, I);
    int64_t one = this->konst(1, I), two = this->konst(2, I);
    auto min = [&](int64_t a, int64_t b) { return this->op("select", {this->op("lt", {a, b}, Ty::Bool()), a, b}, I); };
    int64_t tmp = this->call("rt.list_copy", {l, this->konst(8, I)}, t);
    Ids w, lp, m, c;
    int64_t wb = param_block(*this, {I, t, t}, w);
    this->jump(wb, {one, l, tmp});
    this->cur = wb;
    int64_t wbody = this->new_block(), wdone = this->new_block();
    this->branch(this->op("lt", {w[0], n}, Ty::Bool()), wbody, {}, wdone, {});
    this->cur = wbody;
    int64_t span = this->op("mul", {w[0], two}, I);
    int64_t lb = param_block(*this, {I}, lp);
    this->jump(lb, {this->konst(0, I)});
    this->cur = lb;
    int64_t lbody = this->new_block(), lnext = this->new_block();
    this->branch(this->op("lt", {lp[0], n}, Ty::Bool()), lbody, {}, lnext, {});
    this->cur = lbody;
    int64_t mid = min(this->op("add", {lp[0], w[0]}, I), n);
    int64_t hi = min(this->op("add", {lp[0], span}, I), n);
    int64_t mb = param_block(*this, {I, I, I}, m);
    this->jump(mb, {lp[0], mid, lp[0]});
    this->cur = mb;
    int64_t step = this->new_block(), mdone = this->new_block(), has_l = this->new_block(), cmp = this->new_block();
    int64_t take_l = this->new_block(), take_r = this->new_block();
    this->branch(this->op("eq", {m[2], hi}, Ty::Bool()), mdone, {}, step, {});
    this->cur = step;
    this->branch(this->op("lt", {m[0], mid}, Ty::Bool()), has_l, {}, take_r, {});
    this->cur = has_l;
    this->branch(this->op("lt", {m[1], hi}, Ty::Bool()), cmp, {}, take_l, {});
    this->cur = cmp;
    int64_t x = this->op("get", {w[1], m[0]}, e), y = this->op("get", {w[1], m[1]}, e);
    this->branch(elem_lt(*this, e, y, x), take_r, {}, take_l, {});
    this->cur = take_l;
    this->emit_void(packed(-1, "set", {w[2], m[2], this->op("get", {w[1], m[0]}, e)}, 0, 0.0, "", -1));
    this->jump(mb, {this->op("add", {m[0], one}, I), m[1], this->op("add", {m[2], one}, I)});
    this->cur = take_r;
    this->emit_void(packed(-1, "set", {w[2], m[2], this->op("get", {w[1], m[1]}, e)}, 0, 0.0, "", -1));
    this->jump(mb, {m[0], this->op("add", {m[1], one}, I), this->op("add", {m[2], one}, I)});
    this->cur = mdone;
    this->jump(lb, {this->op("add", {lp[0], span}, I)});
    this->cur = lnext;
    this->jump(wb, {span, w[2], w[1]});
    this->cur = wdone;
    // The sorted run may have ended in the scratch list.
    int64_t back = this->new_block(), end = this->new_block();
    this->branch(this->op("eq", {w[1], l}, Ty::Bool()), end, {}, back, {});
    this->cur = back;
    int64_t cb = param_block(*this, {I}, c);
    this->jump(cb, {this->konst(0, I)});
    this->cur = cb;
    int64_t cbody = this->new_block();
    this->branch(this->op("lt", {c[0], n}, Ty::Bool()), cbody, {}, end, {});
    this->cur = cbody;
    this->emit_void(packed(-1, "set", {l, c[0], this->op("get", {w[1], c[0]}, e)}, 0, 0.0, "", -1));
    this->jump(cb, {this->op("add", {c[0], one}, I)});
    this->cur = end;
    this->finish(return_of(-1));
    end_generated(*this, name);
}

}  // namespace zyl::mir
