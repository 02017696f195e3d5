// Copies of records that nothing changes once built: a struct of numbers
// whose fields are stored only while it is made, and whose values are never
// addresses into another object, reads the same through any copy of it, so
// the program may share the record instead of copying it.
#include <map>
#include <set>
#include <string>

#include "host/text.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

bool number_ty(const Ty& t) {
    return t.tag == TyTag::Int || t.tag == TyTag::Float || t.tag == TyTag::Bool || t.tag == TyTag::U8 ||
           t.tag == TyTag::Char || t.tag == TyTag::F32;
}

namespace {

// The name of the struct type a copy function copies, when its body is one
// allocation filled with number fields read from its parameter.
std::string plain_copy(const Func& f) {
    if (!text::starts_with(f.name, "copy.") || f.params.size() != 1 || f.blocks.size() != 1) return "";
    const Ty& t = f.vals.at(size_t(f.params[0]));
    if (t.tag != TyTag::Struct || f.ret != t) return "";
    const Block& b = f.blocks[0];
    int64_t made = -1;
    for (const Inst& i : b.insts) {
        if (i.opcode == Opcode::Const) continue;
        if (i.opcode == Opcode::Call && i.name == "rt.obj_new" && made < 0) {
            made = i.dst;
        } else if (i.opcode == Opcode::Load && i.a == f.params[0] && number_ty(f.vals.at(size_t(i.dst)))) {
        } else if (i.opcode == Opcode::Store && i.a == made && made >= 0) {
        } else {
            return "";
        }
    }
    if (b.term.kind != TermKind::Return || b.term.value != made || made < 0) return "";
    return t.name();
}

}  // namespace

namespace {

// Reads that give a record's word as it was stored: an element of a list of
// objects, a map's value read in line, the absent record of an error path.
bool record_read(const Inst& i) {
    return i.opcode == Opcode::Const || i.opcode == Opcode::Get || (i.opcode == Opcode::Prim && i.prim == Prim::Load64);
}

// Uses that keep a record's word without looking into it: a list's or a
// map's store of it as an element or value, an optional's test for none.
bool record_kept(const Inst& i, int64_t k) {
    if (i.opcode == Opcode::Eq || i.opcode == Opcode::Ne) return true;
    if (i.opcode == Opcode::Set) return k == 2;
    if (i.opcode != Opcode::Call) return false;
    return (i.name == "rt.map_set" && k == 2) || (i.name == "rt.list_push" && k == 1);
}

}  // namespace

std::set<std::string> changing_records(const Module& m, bool wide) {
    std::set<std::string> out;
    // With `wide`, an optional record is the record's word or 0, so it is
    // followed as the record.
    auto named = [wide](const Func& f, int64_t v) -> std::string {
        if (v < 0 || size_t(v) >= f.vals.size()) return "";
        const Ty& t = f.vals[size_t(v)];
        if (wide && t.tag == TyTag::Opt && t.t().tag == TyTag::Struct) return t.t().name();
        if (t.tag != TyTag::Struct) return "";
        return t.name();
    };
    for (const Func& f : m.funcs)
        for (const Block& b : f.blocks) {
            // Records made in this block and not yet used but to fill them.
            std::set<int64_t> building;
            for (const Inst& i : b.insts) {
                std::string made = named(f, i.dst);
                bool fresh = i.opcode == Opcode::Call && i.name == "rt.obj_new";
                if (!made.empty() && !fresh && i.opcode != Opcode::Call && i.opcode != Opcode::Load &&
                    !(i.opcode == Opcode::Copy && named(f, i.a) == made) && !(wide && record_read(i)))
                    out.insert(made);
                for (int64_t k = 0; k < i.argc(); ++k) {
                    int64_t v = i.arg(k);
                    std::string t = named(f, v);
                    if (t.empty()) continue;
                    bool filled = i.opcode == Opcode::Store && k == 0;
                    if (filled && !building.count(v)) out.insert(t);
                    if (!filled) building.erase(v);
                    // A record value turned into a plain word, or handed to the
                    // runtime, may be written through.
                    bool program_call = i.opcode == Opcode::Call && !text::starts_with(i.name, "rt.");
                    bool kept = program_call || i.opcode == Opcode::Load || i.opcode == Opcode::Store ||
                                (i.opcode == Opcode::Copy && named(f, i.dst) == t) || (wide && record_kept(i, k));
                    if (!kept) out.insert(t);
                }
                if (fresh && !made.empty()) building.insert(i.dst);
            }
        }
    return out;
}

namespace {

// Whether a raw store's address is a word of a map's own record (an inline
// lookup's memo), of a fresh environment of a parallel loop or of the
// record a task's or chunk's entry ("task.N") is given, past copies and
// constant offsets: the lowering's own stores, which hold no record.
// `defs` gives each value's instruction in f.
bool lowering_store(const Func& f, const std::vector<const Inst*>& defs, int64_t a) {
    bool entry = text::starts_with(f.name, "task.") && f.params.size() == 1;
    for (int guard = 0; guard < 8 && a >= 0 && size_t(a) < defs.size(); ++guard) {
        TyTag t = f.vals[size_t(a)].tag;
        if (t == TyTag::Map || t == TyTag::Set || (entry && a == f.params[0])) return true;
        const Inst* d = defs[size_t(a)];
        if (!d) return false;
        if (d->opcode == Opcode::Call) return d->name == "rt.env_new";
        if (d->opcode == Opcode::Copy) {
            a = d->a;
        } else if (d->opcode == Opcode::Add && d->b >= 0 && size_t(d->b) < defs.size() && defs[size_t(d->b)] &&
                   defs[size_t(d->b)]->opcode == Opcode::Const) {
            a = d->a;
        } else {
            return false;
        }
    }
    return false;
}

}  // namespace

bool raw_record_stores(const Module& m, bool wide) {
    for (const Func& f : m.funcs) {
        if (text::starts_with(f.name, "rt.")) continue;
        std::vector<const Inst*> defs;
        if (wide) {
            defs.assign(f.vals.size(), nullptr);
            for (const Block& b : f.blocks)
                for (const Inst& i : b.insts)
                    if (i.dst >= 0 && size_t(i.dst) < defs.size()) defs[size_t(i.dst)] = &i;
        }
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (prim_plain_store(i.prim) && !(wide && lowering_store(f, defs, i.a))) return true;
    }
    return false;
}

void share_copies(Module& m, const OptSwitches& sw) {
    std::map<std::string, std::string> copies;
    for (const Func& f : m.funcs) {
        std::string t = plain_copy(f);
        if (!t.empty()) copies[f.name] = t;
    }
    bool wide = !sw.off("sharewide");
    if (copies.empty() || raw_record_stores(m, wide)) return;
    std::set<std::string> bad = changing_records(m, wide);
    for (Func& f : m.funcs)
        for (Block& b : f.blocks)
            for (Inst& i : b.insts) {
                if (i.opcode != Opcode::Call || i.dst < 0 || i.argc() != 1) continue;
                auto it = copies.find(i.name);
                if (it == copies.end() || bad.count(it->second)) continue;
                i = packed(i.dst, Opcode::Copy, {i.a}, 0, 0.0, "", -1);
            }
}

}  // namespace zyl::mir

namespace zyl::mir {

namespace {

// A value the record may keep without a copy: a number or a text, or a
// value read nowhere else that a program function or an allocation gave
// (program functions hand back values of their own).
bool owned_field(const Func& f, const std::vector<int64_t>& uses, const std::vector<const Inst*>& def, int64_t v) {
    if (v < 0 || size_t(v) >= f.vals.size()) return false;
    const Ty& t = f.vals[size_t(v)];
    if (number_ty(t) || t.tag == TyTag::Str) return true;
    const Inst* d = def[size_t(v)];
    if (!d || uses[size_t(v)] != 1 || d->opcode != Opcode::Call) return false;
    return !text::starts_with(d->name, "rt.") || d->name == "rt.obj_new";
}

}  // namespace

// A record built in this block and copied once, read by nothing else, holds
// only values nobody else holds: the copy may be the record itself. This is
// the struct literal that becomes an `any` value, whose deep copy otherwise
// copies every subtree again at each level of a tree.
void move_dying_copies(Func& f, const OptSwitches& sw) {
    if (sw.off("anymove")) return;
    std::vector<int64_t> uses(f.vals.size(), 0);
    std::vector<const Inst*> def(f.vals.size(), nullptr);
    for (const Block& b : f.blocks) {
        for (int64_t p : b.params)
            if (p >= 0 && size_t(p) < uses.size()) uses[size_t(p)] += 2;
        for (const Inst& i : b.insts) {
            if (i.dst >= 0 && size_t(i.dst) < def.size()) def[size_t(i.dst)] = &i;
            for (int64_t k = 0; k < i.argc(); ++k)
                if (int64_t v = i.arg(k); v >= 0 && size_t(v) < uses.size()) uses[size_t(v)]++;
        }
        for (int64_t v : b.term.uses())
            if (v >= 0 && size_t(v) < uses.size()) uses[size_t(v)] += 2;
    }
    for (Block& b : f.blocks) {
        // Per record made in this block: its stores so far, and whether they
        // keep only owned values.
        std::map<int64_t, std::pair<int64_t, bool>> made;
        for (Inst& i : b.insts) {
            if (i.opcode == Opcode::Call && i.name == "rt.obj_new" && i.dst >= 0 &&
                f.vals[size_t(i.dst)].tag == TyTag::Struct) {
                made[i.dst] = {0, true};
                continue;
            }
            if (i.opcode == Opcode::Store) {
                auto it = made.find(i.a);
                if (it != made.end()) {
                    it->second.first++;
                    it->second.second = it->second.second && i.b != i.a && owned_field(f, uses, def, i.b);
                }
                continue;
            }
            if (i.opcode != Opcode::Call || i.dst < 0 || i.argc() != 1 || !text::starts_with(i.name, "copy.")) continue;
            auto it = made.find(i.a);
            if (it == made.end() || !it->second.second) continue;
            // Read by its stores and this copy only.
            if (uses[size_t(i.a)] != it->second.first + 1 || f.vals[size_t(i.dst)] != f.vals[size_t(i.a)]) continue;
            i = packed(i.dst, Opcode::Copy, {i.a}, 0, 0.0, "", -1);
        }
    }
}

}  // namespace zyl::mir
