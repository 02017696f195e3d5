// Small tuples back in registers: a function that fills its caller's slot
// with two or three scalar words, and returns the first one already,
// returns the others in the next result registers as well and takes no
// slot. Each caller reads the words after the call ("prim word1", "prim
// word2") and writes them into its slot, where the loads right after the
// call find them; a slot nothing else reads goes away. A reader that
// returns where it stopped beside what it read then passes no slot, writes
// no memory and waits on no reload.
#include <map>
#include <set>

#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/calls/stack.hpp"

namespace zyl::mir {

namespace {

// The words of a slot that may come back in registers: at most three (the
// result registers both back ends have to spare), none a float or a
// pointer, so no collector ever looks for them there.
int64_t slot_words(const Ty& t) {
    if (t.tag != TyTag::Tuple || t.ts.size() < 2 || t.ts.size() > 3) return 0;
    for (const Ty& e : t.ts)
        if (e.tag != TyTag::Int && e.tag != TyTag::Bool && e.tag != TyTag::Char && e.tag != TyTag::U8) return 0;
    return int64_t(t.ts.size());
}

// A function whose first word went back in the result register already:
// its last parameter is the slot a pass added (named so in MIR text).
int64_t candidate_words(const Func& f) {
    if (f.params.empty() || f.blocks.empty() || f.ret.tag != TyTag::Int) return 0;
    int64_t out = f.params.back();
    if (f.slot_params < 1 && !(size_t(out) < f.names.size() && f.names[size_t(out)] == "out")) return 0;
    return slot_words(f.vals[size_t(out)]);
}

bool named(const std::vector<bool>& is, int64_t v) { return v >= 0 && size_t(v) < is.size() && is[size_t(v)]; }

// Whether the slot f fills is only written, word by word at the payload's
// offsets, or handed on as the slot of a member of `set`.
bool slot_written_only(const Func& f, int64_t words, const std::set<std::string>& set) {
    std::vector<bool> is = names_of(f, f.params.back());
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts) {
            for (int64_t k = 0; k < i.argc(); ++k) {
                if (!named(is, i.arg(k))) continue;
                bool ok = (i.opcode == Opcode::Copy) ||
                          (i.opcode == Opcode::Store && k == 0 && i.imm >= 0 && i.imm < 8 * words &&
                           i.imm % 8 == 0 && !named(is, i.b)) ||
                          (i.opcode == Opcode::Call && k == i.argc() - 1 && set.count(i.name));
                if (!ok) return false;
            }
        }
        for (int64_t x : b.term.uses())
            if (named(is, x)) return false;
    }
    return true;
}

// The words a return block leaves in f's slot after the first: the last
// store of each in the block; nothing when one is missing or the first
// word stored last is not the value returned.
std::optional<Ids> left_words(const Block& b, const std::vector<bool>& is, int64_t words) {
    Ids out(size_t(words), -1);
    for (const Inst& i : b.insts)
        if (i.opcode == Opcode::Store && named(is, i.a)) out[size_t(i.imm / 8)] = i.b;
    for (int64_t w : out)
        if (w < 0) return std::nullopt;
    if (out[0] != b.term.value) return std::nullopt;
    return Ids(out.begin() + 1, out.end());
}

bool returns_words(const Func& f, int64_t words) {
    std::vector<bool> is = names_of(f, f.params.back());
    for (const Block& b : f.blocks)
        if (b.term.kind == TermKind::Return && !left_words(b, is, words)) return false;
    return true;
}

// A call of a member: its slot argument goes, the words come after it and
// are written into the slot, and the loads of the slot that follow in the
// block before anything writes it again read the words instead.
void rewrite_calls(Func& f, const std::map<std::string, int64_t>& set) {
    std::map<int64_t, int64_t> to;
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        out.reserve(b.insts.size() + 4);
        for (size_t k = 0; k < b.insts.size(); ++k) {
            const Inst& i = b.insts[k];
            auto it = i.opcode == Opcode::Call && i.dst >= 0 && i.argc() > 0 ? set.find(i.name) : set.end();
            if (it == set.end()) {
                out.push_back(i);
                continue;
            }
            int64_t words = it->second;
            int64_t s = i.arg(i.argc() - 1);
            Ids args = i.operands();
            args.pop_back();
            out.push_back(packed(i.dst, i.opcode, args, i.imm, i.fimm, i.name, i.site));
            Ids ws{i.dst};
            for (int64_t w = 1; w < words; ++w) {
                int64_t v = new_val(f, Ty::Int());
                out.push_back(packed(v, Opcode::Prim, {}, 0, 0.0, std::string(prim_text(w == 1 ? Prim::Word1 : Prim::Word2)), -1));
                ws.push_back(v);
            }
            for (int64_t w = 0; w < words; ++w)
                out.push_back(packed(-1, Opcode::Store, {s, ws[size_t(w)]}, 8 * w, 0.0, "", -1));
            std::vector<bool> is = names_of(f, s);
            std::vector<bool> live(size_t(words), true);
            for (size_t j = k + 1; j < b.insts.size(); ++j) {
                const Inst& x = b.insts[j];
                if (x.opcode == Opcode::Call || x.opcode == Opcode::Icall) break;
                if (x.opcode == Opcode::Store && named(is, x.a) && x.imm >= 0 && x.imm < 8 * words && x.imm % 8 == 0)
                    live[size_t(x.imm / 8)] = false;
                if (x.opcode == Opcode::Load && named(is, x.a) && x.dst >= 0 && x.imm >= 0 && x.imm < 8 * words &&
                    x.imm % 8 == 0 && live[size_t(x.imm / 8)] && f.vals[size_t(x.dst)].tag == TyTag::Int)
                    to[x.dst] = ws[size_t(x.imm / 8)];
            }
        }
        b.insts = std::move(out);
    }
    rename(f, to);
    // The loads that now read a word are left for the clean-up; drop them
    // here so the slot they read may go.
    for (Block& b : f.blocks) {
        std::vector<Inst> out;
        out.reserve(b.insts.size());
        for (const Inst& i : b.insts)
            if (!(i.opcode == Opcode::Load && to.count(i.dst))) out.push_back(i);
        b.insts = std::move(out);
    }
}

// Stack slots of f that are only written now: they, their copies, their
// header stores and the stores into them go.
void drop_unread_slots(Func& f) {
    for (size_t bi = 0; bi < f.blocks.size(); ++bi)
        for (const Inst& s : f.blocks[bi].insts) {
            if (s.opcode != Opcode::Salloc || s.dst < 0) continue;
            std::vector<bool> is = names_of(f, s.dst);
            bool unread = true;
            for (const Block& b : f.blocks) {
                for (const Inst& i : b.insts)
                    for (int64_t k = 0; k < i.argc() && unread; ++k) {
                        if (!named(is, i.arg(k))) continue;
                        unread = i.opcode == Opcode::Copy || (i.opcode == Opcode::Store && k == 0 && !named(is, i.b));
                    }
                for (int64_t x : b.term.uses()) unread = unread && !named(is, x);
            }
            if (!unread) continue;
            std::set<int64_t> stored;
            for (const Block& b : f.blocks)
                for (const Inst& i : b.insts)
                    if (i.opcode == Opcode::Store && named(is, i.a)) stored.insert(i.b);
            for (Block& b : f.blocks) {
                std::vector<Inst> out;
                out.reserve(b.insts.size());
                for (const Inst& i : b.insts) {
                    bool gone = (i.opcode == Opcode::Copy && named(is, i.a)) ||
                                (i.opcode == Opcode::Store && named(is, i.a)) ||
                                (i.opcode == Opcode::Salloc && named(is, i.dst));
                    if (!gone) out.push_back(i);
                }
                b.insts = std::move(out);
            }
            // The constants stored there (its header), once nothing reads them.
            std::vector<int64_t> uses(f.vals.size(), 0);
            for (const Block& b : f.blocks) {
                for (const Inst& i : b.insts)
                    for (int64_t a : i.operands()) uses[size_t(a)] += 1;
                for (int64_t x : b.term.uses()) uses[size_t(x)] += 1;
            }
            for (Block& b : f.blocks)
                std::erase_if(b.insts, [&](const Inst& i) {
                    return i.opcode == Opcode::Const && stored.count(i.dst) && uses[size_t(i.dst)] == 0;
                });
            // The block changed under the loop: start over.
            return drop_unread_slots(f);
        }
}

// A member itself: its slot parameter goes, each return hands back the
// words its block stored last, and the stores into the slot go.
void rewrite_callee(Func& f, int64_t words) {
    int64_t out = f.params.back();
    std::vector<bool> is = names_of(f, out);
    for (Block& b : f.blocks)
        if (b.term.kind == TermKind::Return) {
            Ids ws = *left_words(b, is, words);
            b.term.args = {ws};
        }
    for (Block& b : f.blocks) {
        std::vector<Inst> kept;
        kept.reserve(b.insts.size());
        for (const Inst& i : b.insts) {
            bool gone = (i.opcode == Opcode::Copy && named(is, i.a)) || (i.opcode == Opcode::Store && named(is, i.a));
            if (!gone) kept.push_back(i);
        }
        b.insts = std::move(kept);
    }
    f.params.pop_back();
    f.blocks[0].params.pop_back();
    if (f.slot_params > 0) f.slot_params -= 1;
}

}  // namespace

void words_in_registers(Module& m) {
    std::set<std::string> taken = fixed_signatures(m);
    std::map<std::string, int64_t> set;
    for (const Func& f : m.funcs)
        if (!f.name.starts_with("rt.") && f.name != "main" && !taken.count(f.name))
            if (int64_t w = candidate_words(f)) set[f.name] = w;
    for (int round = 0; round < 8 && !set.empty(); ++round) {
        for (bool shrank = true; shrank && !set.empty();) {
            shrank = false;
            std::set<std::string> names;
            for (const auto& [n, w] : set) names.insert(n);
            for (const Func& f : m.funcs) {
                auto it = set.find(f.name);
                if (it != set.end() && !slot_written_only(f, it->second, names)) {
                    set.erase(it);
                    shrank = true;
                }
            }
        }
        if (set.empty()) return;
        // Each member's returns must find its words once its own calls of
        // members store theirs.
        Module trial = m;
        bool all = true;
        for (Func& f : trial.funcs) {
            if (f.name.starts_with("rt.")) continue;
            rewrite_calls(f, set);
        }
        for (const Func& f : trial.funcs) {
            auto it = set.find(f.name);
            if (it != set.end() && !returns_words(f, it->second)) {
                set.erase(it);
                all = false;
            }
        }
        if (!all) continue;
        for (Func& f : trial.funcs) {
            auto it = set.find(f.name);
            if (it != set.end()) rewrite_callee(f, it->second);
            if (!f.name.starts_with("rt.")) drop_unread_slots(f);
        }
        m = std::move(trial);
        return;
    }
}

}  // namespace zyl::mir
