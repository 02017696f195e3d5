// Small enums passed as their words. An enum value is never changed once
// built, so a function that only matches a parameter and reads its fields
// may take the tag and the payload words in its place. Every allocation of
// such an enum gets the room of its largest variant, so a caller can read
// all the words of any value it holds; the callee builds the value again
// from its words, which scalar replacement then removes (or keeps on the
// trap paths that print it). A function whose every caller only matches
// what it returns gives the words back as a tuple, which the calls then
// take in registers or the caller's frame. A constant variant passed or
// returned so is built in place from its words for the same reason.
#include <map>
#include <set>
#include <string>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/calls/stack.hpp"
#include "mir/opt/later.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t ENUM_KIND = 5;
// The tag and up to three payload words.
constexpr int64_t MAX_WORDS = 4;
// Integer argument registers a converted function may use in all.
constexpr int64_t INT_ARG_ROOM = 6;

bool ew_runtime(const std::string& name) { return text::starts_with(name, "rt."); }

struct Shape {
    int64_t words = 0;
    std::vector<Ty> slot;  // per word; Unknown until seen
    bool bad = false;
};

void see_slot(Shape& s, int64_t off, const Ty& t) {
    if (off < 0 || off % 8 != 0 || t.is_float() || t.is_vec()) {
        s.bad = true;
        return;
    }
    size_t k = size_t(off / 8);
    if (s.slot.size() <= k) s.slot.resize(k + 1, Ty::Unknown());
    if (s.slot[k].is_unknown()) s.slot[k] = t;
    else if (s.slot[k].name() != t.name()) s.slot[k] = Ty::Int();
}

const Ty* enum_of(const Func& f, int64_t v) {
    if (v < 0 || size_t(v) >= f.vals.size() || f.vals[size_t(v)].tag != TyTag::Enum) return nullptr;
    return &f.vals[size_t(v)];
}

// The enums every allocation, read and write of which is a whole word of a
// few, written only where the value is made.
std::map<std::string, Shape> shapes_of(const Module& m) {
    std::map<std::string, Shape> all;
    for (const Func& f : m.funcs) {
        std::map<int64_t, int64_t> consts = st_consts(f);
        for (const Block& b : f.blocks) {
            std::set<int64_t> made;
            for (const Inst& i : b.insts) {
                if (i.opcode == Opcode::Call && i.name == "rt.obj_new" && enum_of(f, i.dst)) {
                    Shape& s = all[f.vals[size_t(i.dst)].name()];
                    auto size = i.n == 2 ? consts.find(i.arg(0)) : consts.end();
                    auto kind = i.n == 2 ? consts.find(i.arg(1)) : consts.end();
                    if (size == consts.end() || kind == consts.end() || kind->second != ENUM_KIND ||
                        size->second < 8 || size->second % 8 != 0)
                        s.bad = true;
                    else s.words = std::max(s.words, size->second / 8);
                    made.insert(i.dst);
                } else if (i.opcode == Opcode::Load && i.dst >= 0 && enum_of(f, i.a)) {
                    see_slot(all[f.vals[size_t(i.a)].name()], i.imm, f.vals[size_t(i.dst)]);
                } else if (i.opcode == Opcode::Store && i.n >= 2 && enum_of(f, i.a)) {
                    Shape& s = all[f.vals[size_t(i.a)].name()];
                    see_slot(s, i.imm, f.vals[size_t(i.b)]);
                    if (!made.count(i.a)) s.bad = true;
                }
            }
        }
    }
    std::map<std::string, Shape> out;
    for (auto& [name, s] : all) {
        if (s.bad || s.words < 2 || s.words > MAX_WORDS || int64_t(s.slot.size()) > s.words) continue;
        s.slot.resize(size_t(s.words), Ty::Unknown());
        for (Ty& t : s.slot)
            if (t.is_unknown()) t = Ty::Int();
        s.slot[0] = Ty::Int();
        out[name] = s;
    }
    return out;
}

const Shape* shape_of(const std::map<std::string, Shape>& shapes, const Ty& t) {
    if (t.tag != TyTag::Enum) return nullptr;
    auto it = shapes.find(t.name());
    return it == shapes.end() ? nullptr : &it->second;
}

bool ew_targets_entry(const Func& f) {
    for (const Block& b : f.blocks)
        for (int64_t t : b.term.targets)
            if (t == 0) return true;
    return false;
}

// Whether every use of parameter p reads a word of it, or sits on a path
// that ends in a trap.
bool only_read(const Func& f, int64_t p) {
    for (const Block& b : f.blocks) {
        bool cold = b.term.kind == TermKind::Unreachable;
        for (const Inst& i : b.insts)
            for (int64_t k = 0; k < i.argc(); ++k)
                if (i.arg(k) == p && !(k == 0 && i.opcode == Opcode::Load) && !cold) return false;
        for (int64_t v : b.term.uses())
            if (v == p) return false;
    }
    return true;
}

using Plan = std::map<std::string, std::vector<const Shape*>>;
using Returns = std::map<std::string, const Shape*>;

// The functions a run may reach other than through a trap path: main, those
// reached by address or from the runtime, those nothing calls, and what any
// of them calls outside its trap paths. A printer that only a failed match
// calls gains nothing from the words, and its enum would be padded for it.
std::set<std::string> warm_functions(const Module& m) {
    std::set<std::string> called, warm = fixed_signatures(m);
    std::map<std::string, const Func*> by_name;
    for (const Func& f : m.funcs) {
        by_name[f.name] = &f;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Call) called.insert(i.name);
    }
    for (const Func& f : m.funcs)
        if (f.name == "main" || !called.count(f.name)) warm.insert(f.name);
    std::vector<std::string> work(warm.begin(), warm.end());
    while (!work.empty()) {
        auto it = by_name.find(work.back());
        work.pop_back();
        if (it == by_name.end()) continue;
        for (const Block& b : it->second->blocks) {
            if (b.term.kind == TermKind::Unreachable) continue;
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Call && warm.insert(i.name).second) work.push_back(i.name);
        }
    }
    return warm;
}

// Whether every use of the result r of a call in g, through its copies and
// the block parameters it reaches, reads a word of it, goes to a parameter
// that takes the words, sits on a path that ends in a trap, or is a return
// of a function in `rets`.
bool result_read(const Func& g, int64_t r, const Plan& plan, const Returns& rets) {
    std::set<int64_t> seen{r};
    std::vector<int64_t> work{r};
    while (!work.empty()) {
        int64_t x = work.back();
        work.pop_back();
        for (const Block& b : g.blocks) {
            bool cold = b.term.kind == TermKind::Unreachable;
            for (const Inst& i : b.insts)
                for (int64_t k = 0; k < i.argc(); ++k) {
                    if (i.arg(k) != x) continue;
                    auto pp = i.opcode == Opcode::Call ? plan.find(i.name) : plan.end();
                    if (i.opcode == Opcode::Copy && i.dst >= 0) {
                        if (seen.insert(i.dst).second) work.push_back(i.dst);
                    } else if (pp != plan.end() && k < int64_t(pp->second.size()) && pp->second[size_t(k)]) {
                        continue;
                    } else if (!(k == 0 && i.opcode == Opcode::Load) && !cold) {
                        return false;
                    }
                }
            const Term& t = b.term;
            if (t.cond == x) return false;
            if (t.value == x && (t.kind != TermKind::Return || !rets.count(g.name))) return false;
            for (size_t e = 0; e < t.args.size() && e < t.targets.size(); ++e) {
                const Ids& ps = g.blocks[size_t(t.targets[e])].params;
                for (size_t k = 0; k < t.args[e].size(); ++k) {
                    if (t.args[e][k] != x) continue;
                    if (k >= ps.size() || t.kind == TermKind::Return) return false;
                    if (seen.insert(ps[k]).second) work.push_back(ps[k]);
                }
            }
        }
    }
    return true;
}

Returns plan_returns(const Module& m, const std::map<std::string, Shape>& shapes, const Plan& plan,
                     const std::set<std::string>& warm) {
    std::set<std::string> fixed = fixed_signatures(m);
    Returns rets;
    for (const Func& f : m.funcs) {
        if (ew_runtime(f.name) || f.name == "main" || fixed.count(f.name) || !warm.count(f.name) || f.blocks.empty() ||
            f.slot_params != 0)
            continue;
        if (const Shape* s = shape_of(shapes, f.ret)) rets[f.name] = s;
    }
    for (bool dropped = true; dropped && !rets.empty();) {
        dropped = false;
        for (const Func& g : m.funcs)
            for (const Block& b : g.blocks)
                for (const Inst& i : b.insts) {
                    if (i.opcode != Opcode::Call || !rets.count(i.name)) continue;
                    if (ew_runtime(g.name) || i.dst < 0 || !result_read(g, i.dst, plan, rets)) {
                        rets.erase(i.name);
                        dropped = true;
                    }
                }
    }
    return rets;
}

Plan plan_params(const Module& m, const std::map<std::string, Shape>& shapes, const std::set<std::string>& warm) {
    std::set<std::string> fixed = fixed_signatures(m);
    Plan plan;
    for (const Func& f : m.funcs) {
        if (ew_runtime(f.name) || f.name == "main" || fixed.count(f.name) || !warm.count(f.name) || f.blocks.empty() ||
            f.slot_params != 0 || ew_targets_entry(f))
            continue;
        std::vector<const Shape*> at;
        int64_t room = 0;
        bool any = false;
        for (int64_t v : f.params) {
            const Shape* s = shape_of(shapes, f.vals[size_t(v)]);
            if (s && only_read(f, v)) {
                any = true;
                room += s->words;
            } else {
                s = nullptr;
                room += 1;
            }
            at.push_back(s);
        }
        if (any && room <= INT_ARG_ROOM) plan[f.name] = at;
    }
    return plan;
}

int64_t konst(Func& f, std::vector<Inst>& out, int64_t x) {
    int64_t v = new_val(f, Ty::Int());
    out.push_back(packed(v, Opcode::Const, {}, x, 0.0, "", -1));
    return v;
}

void alloc_enum(Func& f, std::vector<Inst>& out, int64_t dst, int64_t words) {
    int64_t size = konst(f, out, words * 8), kind = konst(f, out, ENUM_KIND);
    out.push_back(packed(dst, Opcode::Call, {size, kind}, 0, 0.0, "rt.obj_new", -1));
}

// Every allocation of a converted enum gets the room of its largest variant;
// the words a variant leaves are written as zeros, so each is written once.
void pad_allocs(Func& f, const std::map<std::string, Shape>& shapes) {
    std::map<int64_t, int64_t> consts = st_consts(f);
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        for (size_t at = 0; at < b.insts.size(); ++at) {
            const Inst& i = b.insts[at];
            const Shape* s = i.opcode == Opcode::Call && i.name == "rt.obj_new" ? shape_of(shapes, f.vals[size_t(i.dst)])
                                                                                 : nullptr;
            if (!s) {
                out.push_back(i);
                continue;
            }
            int64_t have = consts.at(i.arg(0)) / 8;
            int64_t dst = i.dst;
            alloc_enum(f, out, dst, s->words);
            // The stores of the variant follow the allocation in its block.
            for (int64_t k = have; k < s->words; ++k)
                out.push_back(packed(-1, Opcode::Store, {dst, konst(f, out, 0)}, k * 8, 0.0, "", -1));
        }
        b.insts = std::move(out);
    }
}

// The words of each constant variant the enums' start-up function makes:
// global index -> one const or str instruction per word.
using ConstWords = std::map<int64_t, std::vector<Inst>>;

ConstWords const_words(const Module& m, const std::map<std::string, Shape>& shapes) {
    ConstWords out;
    for (const Func& f : m.funcs) {
        if (f.name != "init.enums") continue;
        std::map<int64_t, int64_t> consts = st_consts(f);
        std::map<int64_t, const Inst*> defs;
        std::map<int64_t, std::vector<Inst>> words;
        std::map<int64_t, int64_t> globals;  // value -> global index
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                if (i.dst >= 0) defs[i.dst] = &i;
                if (i.opcode == Opcode::Call && i.name == "rt.obj_new") {
                    if (const Shape* s = shape_of(shapes, f.vals[size_t(i.dst)])) {
                        std::vector<Inst> w;
                        for (int64_t k = 0; k < s->words; ++k) w.push_back(packed(-1, Opcode::Const, {}, 0, 0.0, "", -1));
                        words[i.dst] = w;
                    }
                } else if (i.opcode == Opcode::Prim && i.prim == Prim::Global && i.n == 1 && consts.count(i.a)) {
                    globals[i.dst] = consts.at(i.a);
                } else if (i.opcode == Opcode::Store && i.n >= 2 && words.count(i.a)) {
                    auto d = defs.find(i.b);
                    std::vector<Inst>& w = words[i.a];
                    size_t k = size_t(i.imm / 8);
                    if (d == defs.end() || (d->second->opcode != Opcode::Const && d->second->opcode != Opcode::Str) ||
                        k >= w.size())
                        words.erase(i.a);
                    else w[k] = *d->second;
                } else if (i.opcode == Opcode::Store && i.n >= 2 && i.imm == 0 && globals.count(i.a) &&
                           words.count(i.b)) {
                    out[globals.at(i.a)] = words.at(i.b);
                }
            }
    }
    return out;
}

// The values v reaches through copies and block parameters.
std::set<int64_t> reached(const Func& f, int64_t v) {
    std::set<int64_t> seen{v};
    std::vector<int64_t> work{v};
    while (!work.empty()) {
        int64_t x = work.back();
        work.pop_back();
        for (const Block& b : f.blocks) {
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Copy && i.n == 1 && i.a == x && seen.insert(i.dst).second) work.push_back(i.dst);
            for (size_t e = 0; e < b.term.args.size() && e < b.term.targets.size(); ++e) {
                const Ids& ps = f.blocks[size_t(b.term.targets[e])].params;
                for (size_t k = 0; k < b.term.args[e].size() && k < ps.size(); ++k)
                    if (b.term.args[e][k] == x && seen.insert(ps[k]).second) work.push_back(ps[k]);
            }
        }
    }
    return seen;
}

// A constant variant read from its global and passed to a converted
// parameter is made here from its words, for scalar replacement to take.
void build_constants(Func& f, const Plan& plan, const Returns& rets, const std::map<std::string, Shape>& shapes,
                     const ConstWords& cw) {
    std::set<int64_t> passed;
    if (rets.count(f.name))
        for (const Block& b : f.blocks)
            if (b.term.kind == TermKind::Return && b.term.value >= 0) passed.insert(b.term.value);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            auto it = i.opcode == Opcode::Call ? plan.find(i.name) : plan.end();
            if (it == plan.end()) continue;
            for (int64_t k = 0; k < i.argc() && k < int64_t(it->second.size()); ++k)
                if (it->second[size_t(k)]) passed.insert(i.arg(k));
        }
    if (passed.empty()) return;
    std::map<int64_t, int64_t> globals;
    std::map<int64_t, int64_t> consts = st_consts(f);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Prim && i.prim == Prim::Global && i.n == 1 && consts.count(i.a))
                globals[i.dst] = consts.at(i.a);
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        for (const Inst& i : b.insts) {
            const Shape* s = i.opcode == Opcode::Load && i.imm == 0 && i.dst >= 0 ? shape_of(shapes, f.vals[size_t(i.dst)])
                                                                                   : nullptr;
            auto g = s ? globals.find(i.a) : globals.end();
            auto w = g != globals.end() ? cw.find(g->second) : cw.end();
            bool reaches = false;
            if (w != cw.end())
                for (int64_t r : reached(f, i.dst)) reaches = reaches || passed.count(r);
            if (!reaches) {
                out.push_back(i);
                continue;
            }
            alloc_enum(f, out, i.dst, s->words);
            for (size_t k = 0; k < w->second.size(); ++k) {
                Inst c = w->second[k];
                c.dst = new_val(f, c.opcode == Opcode::Str ? Ty::Str() : Ty::Int());
                out.push_back(c);
                out.push_back(packed(-1, Opcode::Store, {i.dst, c.dst}, int64_t(k) * 8, 0.0, "", -1));
            }
        }
        b.insts = std::move(out);
    }
}

Ty tuple_of(const Shape& s) { return Ty::Tuple(s.slot); }

// The words of v, loaded; a constant enum value is the null that a path
// which fails or traps hands on in the value's place, and reading it would
// fault, so its words are zeros.
Ids words_of(Func& f, std::vector<Inst>& out, const std::map<int64_t, int64_t>& consts, int64_t v, const Shape& s) {
    Ids words;
    bool null = consts.count(v) != 0;
    for (int64_t w = 0; w < s.words; ++w) {
        if (null) {
            words.push_back(konst(f, out, 0));
            continue;
        }
        int64_t x = new_val(f, s.slot[size_t(w)]);
        out.push_back(packed(x, Opcode::Load, {v}, w * 8, 0.0, "", -1));
        words.push_back(x);
    }
    return words;
}

void rewrite_calls(Func& f, const Plan& plan, const Returns& rets) {
    static const std::vector<const Shape*> none;
    std::map<int64_t, int64_t> consts = st_consts(f);
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        for (const Inst& i : b.insts) {
            auto it = i.opcode == Opcode::Call ? plan.find(i.name) : plan.end();
            auto rt = i.opcode == Opcode::Call ? rets.find(i.name) : rets.end();
            if (it == plan.end() && rt == rets.end()) {
                out.push_back(i);
                continue;
            }
            const std::vector<const Shape*>& at = it == plan.end() ? none : it->second;
            Ids args;
            for (int64_t k = 0; k < i.argc(); ++k) {
                const Shape* s = k < int64_t(at.size()) ? at[size_t(k)] : nullptr;
                if (!s) {
                    args.push_back(i.arg(k));
                    continue;
                }
                for (int64_t x : words_of(f, out, consts, i.arg(k), *s)) args.push_back(x);
            }
            if (rt == rets.end()) {
                out.push_back(packed(i.dst, Opcode::Call, args, i.imm, i.fimm, i.name, i.site));
                continue;
            }
            // The value made again from the words the call gives back.
            const Shape& s = *rt->second;
            int64_t t = new_val(f, tuple_of(s));
            out.push_back(packed(t, Opcode::Call, args, i.imm, i.fimm, i.name, i.site));
            Ids words;
            for (int64_t w = 0; w < s.words; ++w) {
                int64_t x = new_val(f, s.slot[size_t(w)]);
                out.push_back(packed(x, Opcode::Load, {t}, w * 8, 0.0, "", -1));
                words.push_back(x);
            }
            alloc_enum(f, out, i.dst, s.words);
            for (int64_t w = 0; w < s.words; ++w)
                out.push_back(packed(-1, Opcode::Store, {i.dst, words[size_t(w)]}, w * 8, 0.0, "", -1));
        }
        b.insts = std::move(out);
    }
}

// Each return hands back a new tuple of the value's words.
void rewrite_returns(Func& f, const Shape& s) {
    std::map<int64_t, int64_t> consts = st_consts(f);
    for (Block& b : f.blocks) {
        if (b.term.kind != TermKind::Return || b.term.value < 0) continue;
        Ids words = words_of(f, b.insts, consts, b.term.value, s);
        int64_t t = new_val(f, tuple_of(s));
        int64_t size = konst(f, b.insts, s.words * 8), kind = konst(f, b.insts, ST_RECORD_KIND);
        b.insts.push_back(packed(t, Opcode::Call, {size, kind}, 0, 0.0, "rt.obj_new", -1));
        for (int64_t w = 0; w < s.words; ++w)
            b.insts.push_back(packed(-1, Opcode::Store, {t, words[size_t(w)]}, w * 8, 0.0, "", -1));
        b.term.value = t;
    }
    f.ret = tuple_of(s);
}

void rewrite_params(Func& f, const std::vector<const Shape*>& at) {
    Block& entry = f.blocks[0];
    Ids params;
    std::vector<Inst> made;
    for (size_t k = 0; k < entry.params.size(); ++k) {
        int64_t p = entry.params[k];
        const Shape* s = k < at.size() ? at[k] : nullptr;
        if (!s) {
            params.push_back(p);
            continue;
        }
        Ids words;
        for (const Ty& t : s->slot) {
            int64_t x = new_val(f, t);
            f.names[size_t(x)] = f.names[size_t(p)];
            words.push_back(x);
            params.push_back(x);
        }
        alloc_enum(f, made, p, s->words);
        for (size_t j = 0; j < words.size(); ++j)
            made.push_back(packed(-1, Opcode::Store, {p, words[j]}, int64_t(j) * 8, 0.0, "", -1));
    }
    entry.params = params;
    f.params = params;
    entry.insts.insert(entry.insts.begin(), made.begin(), made.end());
}

}  // namespace

void enum_words(Module& m) {
    if (m.image_dump) return;
    std::map<std::string, Shape> shapes = shapes_of(m);
    if (shapes.empty()) return;
    std::set<std::string> warm = warm_functions(m);
    Plan plan = plan_params(m, shapes, warm);
    Returns rets = plan_returns(m, shapes, plan, warm);
    if (plan.empty() && rets.empty()) return;
    // Only the enums a converted parameter or result takes are padded.
    std::map<std::string, Shape> used;
    auto use = [&](const Shape* s) {
        for (auto& [en, es] : shapes)
            if (&es == s) used[en] = es;
    };
    for (auto& [name, at] : plan)
        for (const Shape* s : at)
            if (s) use(s);
    for (auto& [name, s] : rets) use(s);
    ConstWords cw = const_words(m, used);
    for (Func& f : m.funcs) {
        pad_allocs(f, used);
        if (ew_runtime(f.name)) continue;
        build_constants(f, plan, rets, used, cw);
        rewrite_calls(f, plan, rets);
        auto it = plan.find(f.name);
        if (it != plan.end()) rewrite_params(f, it->second);
        auto rt = rets.find(f.name);
        if (rt != rets.end()) rewrite_returns(f, *rt->second);
    }
}

}  // namespace zyl::mir
