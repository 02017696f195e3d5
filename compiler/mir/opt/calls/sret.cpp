// Returns through a caller slot: a function that returns a record it
// allocated and only filled takes the record's storage as a last parameter,
// and each caller passes a slot: a stack slot when the result stays in the
// caller and the frame budget allows, a heap record otherwise. A slot is
// one per call instruction, so a result that reaches a block parameter,
// another object, a call that keeps it or a return gets a heap slot.
#include <map>
#include <set>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/calls/stack.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool in_runtime_sret(const std::string& name) { return text::starts_with(name, "rt."); }

}  // namespace

int64_t sret_size(const Func& f, const std::map<std::string, int64_t>& known) {
    // Tuples are records too: a function returning a pair fills the slot.
    if (!st_is_struct(f.ret) && f.ret.tag != TyTag::Tuple) return 0;
    std::map<int64_t, int64_t> consts = st_consts(f);
    std::map<int64_t, int64_t> allocs;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (int64_t bytes = st_record_bytes(i, consts)) allocs[i.dst] = bytes;
    std::set<int64_t> returned;
    int64_t bytes = 0;
    // A call of a function that fills a slot of the same size, whose result
    // is returned as it is, fills this function's slot instead.
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.dst >= 0 && known.count(i.name)) allocs[i.dst] = known.at(i.name);
    for (const Block& b : f.blocks) {
        if (b.term.kind != TermKind::Return) continue;
        auto it = allocs.find(b.term.value);
        if (b.term.value < 0 || it == allocs.end()) return 0;
        if (bytes != 0 && it->second != bytes) return 0;
        bytes = it->second;
        returned.insert(b.term.value);
    }
    if (returned.empty()) return 0;
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j)
                if (returned.count(i.arg(j)) &&
                    !((i.opcode == Opcode::Load || i.opcode == Opcode::Store) && j == 0))
                    return 0;
        if (b.term.kind == TermKind::Return) continue;
        for (int64_t v : b.term.uses())
            if (returned.count(v)) return 0;
    }
    return bytes;
}

void sret_callee(Func& f) {
    std::set<int64_t> returned;
    for (const Block& b : f.blocks)
        if (b.term.kind == TermKind::Return) returned.insert(b.term.value);
    int64_t out = int64_t(f.vals.size());
    f.vals.push_back(f.ret);
    f.names.push_back("out");
    f.blocks[0].params.push_back(out);
    f.params.push_back(out);
    f.slot_params += 1;
    // Slots that the calls' rewrite allocated for results returned as they
    // are: this function's own slot.
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.name != "rt.obj_new" && returned.count(i.dst) && i.argc() > 0)
                returned.insert(i.arg(i.argc() - 1));
    for (Block& b : f.blocks)
        for (Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.name == "rt.obj_new" && returned.count(i.dst))
                i = packed(i.dst, Opcode::Copy, {out}, 0, 0.0, "", -1);
}

void sret_calls(Func& f, const std::map<std::string, int64_t>& sizes, const BorrowSums& sum) {
    size_t n = f.vals.size();
    std::vector<bool> bad(n, false);
    auto mark = [&](int64_t v) {
        if (v >= 0 && size_t(v) < n) bad[size_t(v)] = true;
    };
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j)
                if (!st_through(i, j, sum)) mark(i.arg(j));
        for (int64_t v : b.term.uses()) mark(v);
    }
    int64_t words = 0;
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        out.reserve(b.insts.size());
        for (const Inst& i : b.insts) {
            auto it = i.opcode == Opcode::Call && i.dst >= 0 ? sizes.find(i.name) : sizes.end();
            if (it == sizes.end()) {
                out.push_back(i);
                continue;
            }
            int64_t bytes = it->second;
            int64_t s = new_val(f, f.vals[size_t(i.dst)]);
            bool stays = size_t(i.dst) < n && !bad[size_t(i.dst)];
            if (stays && words + st_words(bytes) <= STACK_MAX_WORDS) {
                words += st_words(bytes);
                st_slot_form(f, out, s, bytes);
            } else {
                int64_t size = new_val(f, Ty::Int());
                int64_t kind = new_val(f, Ty::Int());
                out.push_back(packed(size, Opcode::Const, {}, bytes, 0.0, "", -1));
                out.push_back(packed(kind, Opcode::Const, {}, ST_RECORD_KIND, 0.0, "", -1));
                out.push_back(packed(s, Opcode::Call, {size, kind}, 0, 0.0, "rt.obj_new", -1));
            }
            Ids args = i.operands();
            args.push_back(s);
            out.push_back(packed(i.dst, i.opcode, args, i.imm, i.fimm, i.name, i.site));
        }
        b.insts = std::move(out);
    }
}

std::set<std::string> fixed_signatures(const Module& m) {
    // Functions reached by address, or called from runtime code (whose calls
    // are never rewritten), keep their signatures.
    std::set<std::string> taken;
    for (const Func& f : m.funcs)
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Fnaddr || (i.opcode == Opcode::Call && in_runtime_sret(f.name)))
                    taken.insert(i.name);
                // The runtime's own way of taking an address: its callers
                // pass no slot either.
                else if (i.prim == Prim::FnAddr)
                    taken.insert(prim_symbol(i.name));
    return taken;
}

void sret_convert(Module& m) {
    std::set<std::string> taken = fixed_signatures(m);
    std::map<std::string, int64_t> sizes;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Func& f : m.funcs) {
            if (in_runtime_sret(f.name) || f.name == "main" || taken.count(f.name) || f.blocks.empty()) continue;
            if (sizes.count(f.name)) continue;
            if (int64_t n = sret_size(f, sizes)) {
                sizes[f.name] = n;
                grew = true;
            }
        }
    }
    if (sizes.empty()) return;
    BorrowSums sum = borrow_summaries(m);
    size_t count = m.funcs.size();
    for (size_t k = 0; k < count; ++k) {
        if (in_runtime_sret(m.funcs[k].name)) continue;
        Func f = m.funcs[k];
        sret_calls(f, sizes, sum);
        if (sizes.count(f.name)) sret_callee(f);
        m.funcs[k] = std::move(f);
    }
}


// The first word of a tuple returned through a caller slot comes back in
// the result register as well: a caller that reads it next (the position a
// reader returns beside what it read) waits on no store and reload. The
// callee still fills the whole slot; each caller writes the word back into
// its slot, where load forwarding finds it, so every other use of the slot
// is as before. That write holds what the callee wrote already: once the
// loads are forwarded it goes (drop_result_stores), and it is marked with
// the callee's name so only the one right after its call does.
namespace {

std::string result_mark(const std::string& callee) { return "result:" + callee; }

bool word_first(const Func& f) {
    if (f.slot_params < 1 || f.params.empty() || f.blocks.empty()) return false;
    if (f.ret.tag != TyTag::Tuple || f.ret.ts.empty() || f.ret.ts[0].tag != TyTag::Int) return false;
    return f.vals[f.params.back()] == f.ret;
}

// Whether every return hands back the function's own slot: the slot, a copy
// of it, or the result of a call of a member that filled it.
bool returns_slot(const Func& f, const std::set<std::string>& set) {
    std::vector<Def> defs = defs_of(f);
    int64_t out = f.params.back();
    auto slot = [&](int64_t v) {
        for (int depth = 0; depth < 8 && v >= 0; ++depth) {
            if (v == out) return true;
            auto i = inst_of(f, defs, v);
            if (!i) return false;
            if (i->opcode == Opcode::Copy && i->argc() == 1) {
                v = i->a;
                continue;
            }
            if (i->opcode == Opcode::Call && set.count(i->name) && i->argc() > 0) {
                v = i->arg(i->argc() - 1);
                continue;
            }
            return false;
        }
        return false;
    };
    bool any = false;
    for (const Block& b : f.blocks) {
        if (b.term.kind != TermKind::Return) continue;
        if (!slot(b.term.value)) return false;
        any = true;
    }
    return any;
}

void rewrite_calls(Func& f, const std::set<std::string>& set) {
    std::map<int64_t, int64_t> to;
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        out.reserve(b.insts.size());
        for (const Inst& i : b.insts) {
            if (i.opcode != Opcode::Call || i.dst < 0 || !set.count(i.name) || i.argc() == 0) {
                out.push_back(i);
                continue;
            }
            int64_t s = i.arg(i.argc() - 1);
            int64_t r = new_val(f, Ty::Int());
            Inst c = i;
            c.dst = r;
            out.push_back(c);
            out.push_back(packed(-1, Opcode::Store, {s, r}, 0, 0.0, result_mark(i.name), -1));
            to[i.dst] = s;
        }
        b.insts = std::move(out);
    }
    rename(f, to);
}

void rewrite_returns(Func& f) {
    for (Block& b : f.blocks) {
        if (b.term.kind != TermKind::Return) continue;
        int64_t x = new_val(f, Ty::Int());
        b.insts.push_back(packed(x, Opcode::Load, {b.term.value}, 0, 0.0, "", -1));
        b.term.value = x;
    }
    f.ret = Ty::Int();
}

}  // namespace

void sret_first_word(Module& m) {
    std::set<std::string> taken = fixed_signatures(m);
    std::set<std::string> set;
    for (const Func& f : m.funcs)
        if (!f.name.starts_with("rt.") && f.name != "main" && !taken.count(f.name) && word_first(f))
            set.insert(f.name);
    for (bool shrank = true; shrank && !set.empty();) {
        shrank = false;
        for (const Func& f : m.funcs)
            if (set.count(f.name) && !returns_slot(f, set)) {
                set.erase(f.name);
                shrank = true;
            }
    }
    if (set.empty()) return;
    for (Func& f : m.funcs) rewrite_calls(f, set);
    for (Func& f : m.funcs)
        if (set.count(f.name)) rewrite_returns(f);
}

void drop_result_stores(Func& f, const OptSwitches& sw) {
    if (sw.off("retword")) return;
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        out.reserve(b.insts.size());
        for (const Inst& i : b.insts) {
            if (i.opcode == Opcode::Store && i.imm == 0 && !i.name.empty() && !out.empty()) {
                const Inst& c = out.back();
                bool after = c.opcode == Opcode::Call && c.dst >= 0 && c.dst == i.b && c.argc() > 0 &&
                             c.arg(c.argc() - 1) == i.a && i.name == result_mark(c.name);
                if (after) continue;
            }
            out.push_back(i);
        }
        b.insts = std::move(out);
    }
}

namespace {

// Whether nothing reads the header of the slot v names: its names are only
// read and written at the payload's offsets, copied, and handed to members
// of `blind` as their last argument. `header` is the one store of the
// header that is allowed.
bool header_unread(const Func& f, int64_t v, const std::set<std::string>& blind, const Inst* header) {
    std::vector<bool> is = names_of(f, v);
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts) {
            if (&i == header) continue;
            for (int64_t k = 0; k < i.argc(); ++k) {
                int64_t x = i.arg(k);
                if (x < 0 || size_t(x) >= is.size() || !is[size_t(x)]) continue;
                bool ok = (i.opcode == Opcode::Copy) ||
                          ((i.opcode == Opcode::Load || i.opcode == Opcode::Store) && k == 0 && i.imm >= 0) ||
                          (i.opcode == Opcode::Call && k == i.argc() - 1 && blind.count(i.name));
                if (!ok) return false;
            }
        }
        for (int64_t x : b.term.uses())
            if (x >= 0 && size_t(x) < is.size() && is[size_t(x)]) return false;
    }
    return true;
}

}  // namespace

void drop_slot_headers(Module& m, const OptSwitches& sw) {
    if (sw.off("slothead")) return;
    // The functions that never read the header of the slot they fill.
    std::set<std::string> blind;
    for (const Func& f : m.funcs)
        if (!text::starts_with(f.name, "rt.") && f.slot_params >= 1 && !f.params.empty() && !f.blocks.empty())
            blind.insert(f.name);
    for (bool shrank = true; shrank;) {
        shrank = false;
        for (const Func& f : m.funcs)
            if (blind.count(f.name) && !header_unread(f, f.params.back(), blind, nullptr)) {
                blind.erase(f.name);
                shrank = true;
            }
    }
    for (Func& f : m.funcs) {
        if (text::starts_with(f.name, "rt.")) continue;
        for (Block& b : f.blocks)
            for (size_t k = 0; k < b.insts.size(); ++k) {
                const Inst& i = b.insts[k];
                if (i.opcode != Opcode::Store || i.imm != -8 || i.argc() != 2) continue;
                int64_t s = i.a;
                bool slot = false;
                for (size_t j = 0; j < k; ++j)
                    if (b.insts[j].opcode == Opcode::Salloc && b.insts[j].dst == s) slot = true;
                if (!slot || !header_unread(f, s, blind, &i)) continue;
                b.insts.erase(b.insts.begin() + int64_t(k));
                --k;
            }
    }
}

// Results through caller cells are a kind of the stack conversion.
void sret_step(Module& m, Pipe& p) {
    if (p.sw.on("stack")) sret_convert(m);
}

}  // namespace zyl::mir
