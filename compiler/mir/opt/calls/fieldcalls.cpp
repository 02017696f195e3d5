// Records passed and returned as their fields. A struct of one-word numbers
// whose records nothing changes once built reads the same through any copy,
// so a function may take such a record as one parameter per field, and a
// function returning a pair that holds one may return the fields in its
// place. Each side builds the record again where it used the old form: the
// callee from its field parameters, the caller from the fields it got back.
// Those records are made, filled and then only read in one function, which
// is what scalar replacement removes.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/calls/stack.hpp"
#include "mir/opt/later.hpp"

namespace zyl::mir {

namespace {

bool in_runtime(const std::string& name) { return text::starts_with(name, "rt."); }

// More field words than this stay one record.
constexpr size_t MAX_FIELDS = 8;
// Registers for arguments, less one for a result slot added later.
constexpr int64_t INT_ARG_ROOM = 5, FLOAT_ARG_ROOM = 8;

struct FieldLayout {
    int64_t bytes = -1;
    std::vector<Ty> fields;  // one per word; Unknown until a load or store shows it
    bool bad = false;
};
using Layouts = std::map<std::string, FieldLayout>;

// A pair returned as its words: `from` the pair, `to` the flat pair.
struct Flat {
    Ty from;
    Ty to;
};

struct Plan {
    Layouts plain;
    // Per function, per parameter: the layout it is passed as, or none.
    std::map<std::string, std::vector<const FieldLayout*>> params;
    std::map<std::string, Flat> flat;
};

void see_field(FieldLayout& l, int64_t off, const Ty& t) {
    if (off < 0 || off % 8 != 0 || !number_ty(t)) {
        l.bad = true;
        return;
    }
    size_t k = size_t(off / 8);
    if (l.fields.size() <= k) l.fields.resize(k + 1, Ty::Unknown());
    if (l.fields[k].is_unknown()) l.fields[k] = t;
    else if (l.fields[k].name() != t.name()) l.bad = true;
}

// The number-only structs nothing changes, with the type of every word as
// the program's allocations, loads and stores show it.
Layouts plain_layouts(const Module& m) {
    if (raw_record_stores(m)) return {};
    Layouts all;
    for (const Func& f : m.funcs) {
        auto of = [&](int64_t v) -> FieldLayout* {
            if (v < 0 || size_t(v) >= f.vals.size() || f.vals[size_t(v)].tag != TyTag::Struct) return nullptr;
            return &all[f.vals[size_t(v)].name()];
        };
        std::map<int64_t, int64_t> consts = st_consts(f);
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                if (i.opcode == Opcode::Call && i.name == "rt.obj_new") {
                    FieldLayout* l = of(i.dst);
                    if (!l) continue;
                    int64_t bytes = st_record_bytes(i, consts);
                    if (bytes == 0 || (l->bytes >= 0 && l->bytes != bytes)) l->bad = true;
                    else l->bytes = bytes;
                } else if (i.opcode == Opcode::Load && i.dst >= 0) {
                    if (FieldLayout* l = of(i.a)) see_field(*l, i.imm, f.vals[size_t(i.dst)]);
                } else if (i.opcode == Opcode::Store && i.n >= 2) {
                    if (FieldLayout* l = of(i.a)) see_field(*l, i.imm, f.vals[size_t(i.b)]);
                }
            }
    }
    std::set<std::string> changing = changing_records(m);
    Layouts out;
    for (auto& [name, l] : all) {
        if (l.bad || changing.count(name) || l.bytes <= 0 || int64_t(l.fields.size()) * 8 != l.bytes) continue;
        if (l.fields.size() > MAX_FIELDS) continue;
        bool known = true;
        for (const Ty& t : l.fields) known = known && !t.is_unknown();
        if (known) out[name] = l;
    }
    return out;
}

const FieldLayout* plain_of(const Plan& p, const Ty& t) {
    if (t.tag != TyTag::Struct) return nullptr;
    auto it = p.plain.find(t.name());
    return it == p.plain.end() ? nullptr : &it->second;
}

bool targets_entry(const Func& f) {
    for (const Block& b : f.blocks)
        for (int64_t t : b.term.targets)
            if (t == 0) return true;
    return false;
}

bool open_to(const Func& f, const std::set<std::string>& fixed) {
    return !in_runtime(f.name) && f.name != "main" && !fixed.count(f.name) && !f.blocks.empty() &&
           f.slot_params == 0 && !targets_entry(f);
}

// The flat form of a pair with at least one plain record among its words.
std::optional<Flat> flat_of(const Plan& p, const Ty& t) {
    if (t.tag != TyTag::Tuple) return std::nullopt;
    Flat out{t, Ty::Tuple({})};
    bool any = false;
    for (const Ty& e : t.ts) {
        if (e.is_vec()) return std::nullopt;
        if (const FieldLayout* l = plain_of(p, e)) {
            out.to.ts.insert(out.to.ts.end(), l->fields.begin(), l->fields.end());
            any = true;
        } else {
            out.to.ts.push_back(e);
        }
    }
    if (!any || out.to.ts.size() * 8 > 128) return std::nullopt;
    return out;
}

// Functions whose every return gives a pair it made itself and only filled,
// or the pair a call of another such function gave back as it is.
void plan_flat(const Module& m, const std::set<std::string>& fixed, Plan& p) {
    std::map<std::string, std::set<std::string>> needs;
    for (const Func& f : m.funcs) {
        if (!open_to(f, fixed)) continue;
        std::optional<Flat> fl = flat_of(p, f.ret);
        if (!fl) continue;
        std::map<int64_t, int64_t> consts = st_consts(f);
        std::map<int64_t, std::string> made;  // value -> "" for a fresh pair, else the callee
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                if (i.dst < 0 || i.opcode != Opcode::Call) continue;
                if (i.name == "rt.obj_new") {
                    if (st_record_bytes(i, consts) == int64_t(f.ret.ts.size()) * 8) made[i.dst] = "";
                } else if (f.vals[size_t(i.dst)] == f.ret) {
                    made[i.dst] = i.name;
                }
            }
        std::set<int64_t> fresh, passed;
        bool ok = true;
        for (const Block& b : f.blocks) {
            if (b.term.kind != TermKind::Return) continue;
            auto it = made.find(b.term.value);
            if (it == made.end()) ok = false;
            else if (it->second.empty()) fresh.insert(b.term.value);
            else passed.insert(b.term.value), needs[f.name].insert(it->second);
        }
        // A pair that goes anywhere but its own loads, stores and returns may
        // be seen again by someone holding it; one handed back as it came is
        // returned as the flat pair it came as, so it must not be written.
        for (const Block& b : f.blocks) {
            for (const Inst& i : b.insts)
                for (int64_t k = 0; k < i.argc(); ++k) {
                    int64_t v = i.arg(k);
                    bool read = k == 0 && i.opcode == Opcode::Load;
                    bool filled = k == 0 && i.opcode == Opcode::Store && fresh.count(v);
                    if ((fresh.count(v) || passed.count(v)) && !read && !filled) ok = false;
                }
            if (b.term.kind == TermKind::Return) continue;
            for (int64_t v : b.term.uses())
                if (fresh.count(v) || passed.count(v)) ok = false;
        }
        if (ok) p.flat[f.name] = *fl;
    }
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (auto it = p.flat.begin(); it != p.flat.end();) {
            bool keep = true;
            for (const std::string& g : needs[it->first]) keep = keep && p.flat.count(g);
            if (keep) {
                ++it;
                continue;
            }
            it = p.flat.erase(it);
            dropped = true;
        }
    }
}

// One use of a value: operand k of instruction at of block b, or (at -1)
// argument k of edge e of block b's terminator; cond and value uses have
// k -1.
struct Use {
    int64_t b, at, e, k;
};

std::vector<std::vector<Use>> uses_of(const Func& f) {
    std::vector<std::vector<Use>> out(f.vals.size());
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& blk = f.blocks[b];
        for (size_t at = 0; at < blk.insts.size(); ++at)
            for (int64_t k = 0; k < blk.insts[at].argc(); ++k) {
                int64_t v = blk.insts[at].arg(k);
                if (v >= 0) out[size_t(v)].push_back({int64_t(b), int64_t(at), -1, k});
            }
        const Term& t = blk.term;
        if (t.cond >= 0) out[size_t(t.cond)].push_back({int64_t(b), -1, -1, -1});
        if (t.value >= 0) out[size_t(t.value)].push_back({int64_t(b), -1, -1, -1});
        for (size_t e = 0; e < t.args.size(); ++e)
            for (size_t k = 0; k < t.args[e].size(); ++k)
                out[size_t(t.args[e][k])].push_back({int64_t(b), -1, int64_t(e), int64_t(k)});
    }
    return out;
}

// Whether the record in p, through its copies and the block parameters it
// reaches, is only read, handed to parameters that take fields, or put into
// a pair this function returns as its words: then the record the callee
// builds from its fields is left only to scalar replacement.
bool read_only(const Func& f, int64_t p, const std::vector<std::vector<Use>>& uses, const Plan& plan,
               const std::set<int64_t>& returned) {
    bool flat = plan.flat.count(f.name) > 0;
    std::set<int64_t> seen{p};
    std::vector<int64_t> work{p};
    while (!work.empty()) {
        int64_t v = work.back();
        work.pop_back();
        for (const Use& u : uses[size_t(v)]) {
            const Block& blk = f.blocks[size_t(u.b)];
            int64_t next = -1;
            if (u.at < 0) {
                if (u.e < 0) return false;
                next = f.blocks[size_t(blk.term.targets[size_t(u.e)])].params.at(size_t(u.k));
            } else {
                const Inst& i = blk.insts[size_t(u.at)];
                if (i.opcode == Opcode::Load && u.k == 0) continue;
                if (i.opcode == Opcode::Store && u.k == 1 && flat && returned.count(i.a)) continue;
                if (i.opcode == Opcode::Copy) {
                    next = i.dst;
                } else if (i.opcode == Opcode::Call) {
                    auto it = plan.params.find(i.name);
                    if (it == plan.params.end() || u.k >= int64_t(it->second.size()) || !it->second[size_t(u.k)])
                        return false;
                    continue;
                } else {
                    return false;
                }
            }
            if (next >= 0 && seen.insert(next).second) work.push_back(next);
        }
    }
    return true;
}

void plan_params(const Module& m, const std::set<std::string>& fixed, Plan& p) {
    std::map<std::string, std::vector<std::vector<Use>>> uses;
    std::map<std::string, std::set<int64_t>> returned;
    for (const Func& f : m.funcs) {
        if (!open_to(f, fixed)) continue;
        std::vector<const FieldLayout*> at;
        int64_t ints = 0, floats = 0;
        bool any = false;
        for (int64_t v : f.params) {
            const FieldLayout* l = plain_of(p, f.vals[size_t(v)]);
            int64_t li = 0, lf = 0;
            for (const Ty& t : l ? l->fields : std::vector<Ty>{f.vals[size_t(v)]}) (t.is_float() ? lf : li) += 1;
            // The first records that fit the argument registers.
            if (l && ints + li <= INT_ARG_ROOM && floats + lf <= FLOAT_ARG_ROOM) {
                any = true;
            } else if (l) {
                l = nullptr;
                li = 1, lf = 0;
            }
            ints += li;
            floats += lf;
            at.push_back(l);
        }
        if (!any) continue;
        p.params[f.name] = at;
        uses[f.name] = uses_of(f);
        // The pairs it makes and returns.
        std::set<int64_t> made;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Call && i.name == "rt.obj_new" && i.dst >= 0) made.insert(i.dst);
        for (const Block& b : f.blocks)
            if (b.term.kind == TermKind::Return && made.count(b.term.value)) returned[f.name].insert(b.term.value);
    }
    std::map<std::string, const Func*> by_name;
    for (const Func& f : m.funcs) by_name[f.name] = &f;
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (auto& [name, at] : p.params) {
            const Func& f = *by_name[name];
            for (size_t k = 0; k < at.size(); ++k)
                if (at[k] && !read_only(f, f.params[k], uses[name], p, returned[name])) {
                    at[k] = nullptr;
                    dropped = true;
                }
        }
    }
    for (auto it = p.params.begin(); it != p.params.end();) {
        bool any = false;
        for (const FieldLayout* l : it->second) any = any || l;
        it = any ? std::next(it) : p.params.erase(it);
    }
}

void alloc_record(Func& f, std::vector<Inst>& out, int64_t dst, int64_t bytes) {
    int64_t size = new_val(f, Ty::Int()), kind = new_val(f, Ty::Int());
    out.push_back(packed(size, Opcode::Const, {}, bytes, 0.0, "", -1));
    out.push_back(packed(kind, Opcode::Const, {}, ST_RECORD_KIND, 0.0, "", -1));
    out.push_back(packed(dst, Opcode::Call, {size, kind}, 0, 0.0, "rt.obj_new", -1));
}

int64_t load_word(Func& f, std::vector<Inst>& out, int64_t base, int64_t word, const Ty& t) {
    int64_t x = new_val(f, t);
    out.push_back(packed(x, Opcode::Load, {base}, word * 8, 0.0, "", -1));
    return x;
}

void store_word(std::vector<Inst>& out, int64_t base, int64_t word, int64_t v) {
    out.push_back(packed(-1, Opcode::Store, {base, v}, word * 8, 0.0, "", -1));
}

// dst, of the pair type, made again from the flat pair r.
void unflatten(Func& f, std::vector<Inst>& out, int64_t dst, int64_t r, const Flat& fl, const Plan& plan) {
    Ids words;
    for (size_t w = 0; w < fl.to.ts.size(); ++w) words.push_back(load_word(f, out, r, int64_t(w), fl.to.ts[w]));
    Ids elems;
    size_t w = 0;
    for (const Ty& e : fl.from.ts) {
        const FieldLayout* l = plain_of(plan, e);
        if (!l) {
            elems.push_back(words[w++]);
            continue;
        }
        int64_t s = new_val(f, e);
        alloc_record(f, out, s, l->bytes);
        for (size_t j = 0; j < l->fields.size(); ++j) store_word(out, s, int64_t(j), words[w++]);
        elems.push_back(s);
    }
    alloc_record(f, out, dst, int64_t(fl.from.ts.size()) * 8);
    for (size_t k = 0; k < elems.size(); ++k) store_word(out, dst, int64_t(k), elems[k]);
}

// A new flat pair holding the words of the pair v.
int64_t flatten(Func& f, std::vector<Inst>& out, int64_t v, const Flat& fl, const Plan& plan) {
    int64_t n = new_val(f, fl.to);
    alloc_record(f, out, n, int64_t(fl.to.ts.size()) * 8);
    int64_t w = 0;
    for (size_t k = 0; k < fl.from.ts.size(); ++k) {
        const Ty& e = fl.from.ts[k];
        int64_t x = load_word(f, out, v, int64_t(k), e);
        const FieldLayout* l = plain_of(plan, e);
        if (!l) {
            store_word(out, n, w++, x);
            continue;
        }
        for (size_t j = 0; j < l->fields.size(); ++j) store_word(out, n, w++, load_word(f, out, x, int64_t(j), l->fields[j]));
    }
    return n;
}

// Values whose only uses are returns.
std::set<int64_t> only_returned(const Func& f) {
    std::set<int64_t> out;
    for (const Block& b : f.blocks)
        if (b.term.kind == TermKind::Return && b.term.value >= 0) out.insert(b.term.value);
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t k = 0; k < i.argc(); ++k) out.erase(i.arg(k));
        if (b.term.kind != TermKind::Return)
            for (int64_t v : b.term.uses()) out.erase(v);
    }
    return out;
}

void rewrite_calls(Func& f, const Plan& plan, std::map<int64_t, int64_t>& rebuilt) {
    // A flat pair that this function hands back as it is needs no pair made
    // again from it.
    std::set<int64_t> handed = plan.flat.count(f.name) ? only_returned(f) : std::set<int64_t>{};
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        std::vector<Inst> out;
        std::vector<Inst> insts = std::move(f.blocks[b].insts);
        for (const Inst& i : insts) {
            auto pp = i.opcode == Opcode::Call ? plan.params.find(i.name) : plan.params.end();
            auto fl = i.opcode == Opcode::Call ? plan.flat.find(i.name) : plan.flat.end();
            if (pp == plan.params.end() && fl == plan.flat.end()) {
                out.push_back(i);
                continue;
            }
            Ids args;
            for (int64_t k = 0; k < i.argc(); ++k) {
                const FieldLayout* l = pp != plan.params.end() && k < int64_t(pp->second.size()) ? pp->second[size_t(k)]
                                                                                         : nullptr;
                if (!l) {
                    args.push_back(i.arg(k));
                    continue;
                }
                for (size_t j = 0; j < l->fields.size(); ++j)
                    args.push_back(load_word(f, out, i.arg(k), int64_t(j), l->fields[j]));
            }
            if (fl == plan.flat.end() || i.dst < 0) {
                out.push_back(packed(i.dst, Opcode::Call, args, i.imm, i.fimm, i.name, i.site));
                continue;
            }
            int64_t r = new_val(f, fl->second.to);
            out.push_back(packed(r, Opcode::Call, args, i.imm, i.fimm, i.name, i.site));
            if (!handed.count(i.dst)) unflatten(f, out, i.dst, r, fl->second, plan);
            rebuilt[i.dst] = r;
        }
        f.blocks[b].insts = std::move(out);
    }
}

void rewrite_returns(Func& f, const Flat& fl, const Plan& plan, const std::map<int64_t, int64_t>& rebuilt) {
    for (Block& b : f.blocks) {
        if (b.term.kind != TermKind::Return || b.term.value < 0) continue;
        auto it = rebuilt.find(b.term.value);
        b.term.value = it != rebuilt.end() ? it->second : flatten(f, b.insts, b.term.value, fl, plan);
    }
    f.ret = fl.to;
}

void rewrite_params(Func& f, const std::vector<const FieldLayout*>& at) {
    Block& entry = f.blocks[0];
    Ids params;
    std::vector<Inst> made;
    for (size_t k = 0; k < entry.params.size(); ++k) {
        int64_t p = entry.params[k];
        const FieldLayout* l = k < at.size() ? at[k] : nullptr;
        if (!l) {
            params.push_back(p);
            continue;
        }
        // The parameter's value id now names the record built from its fields.
        Ids fields;
        for (const Ty& t : l->fields) {
            int64_t x = new_val(f, t);
            f.names[size_t(x)] = f.names[size_t(p)];
            fields.push_back(x);
            params.push_back(x);
        }
        alloc_record(f, made, p, l->bytes);
        for (size_t j = 0; j < fields.size(); ++j) store_word(made, p, int64_t(j), fields[j]);
    }
    entry.params = params;
    f.params = params;
    entry.insts.insert(entry.insts.begin(), made.begin(), made.end());
}

}  // namespace

void field_calls(Module& m) {
    Plan plan;
    plan.plain = plain_layouts(m);
    if (plan.plain.empty()) return;
    std::set<std::string> fixed = fixed_signatures(m);
    plan_flat(m, fixed, plan);
    plan_params(m, fixed, plan);
    if (plan.flat.empty() && plan.params.empty()) return;
    for (Func& f : m.funcs) {
        if (in_runtime(f.name)) continue;
        std::map<int64_t, int64_t> rebuilt;
        rewrite_calls(f, plan, rebuilt);
        auto fl = plan.flat.find(f.name);
        if (fl != plan.flat.end()) rewrite_returns(f, fl->second, plan, rebuilt);
        auto pp = plan.params.find(f.name);
        if (pp != plan.params.end()) rewrite_params(f, pp->second);
    }
}

}  // namespace zyl::mir
