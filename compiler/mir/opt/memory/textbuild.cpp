// Text builders: a list of texts made in the function whose only uses are
// pushes and one join at the end is a byte builder. Each push appends the
// separator and the piece's bytes; the join drops the first separator and
// takes the bytes as the text. No piece is kept, nor a slot for it.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "mir/ir/loops.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

struct Candidate {
    int64_t list = -1;
    int64_t made_in = -1;              // the block of its rt.list_new
    int64_t join_block = -1, join_at = -1;
    std::vector<std::pair<int64_t, int64_t>> pushes;  // block, index
    // The room the lowering made before a loop of pushes: its reserve goes,
    // and the test of the room it left (cap - len) reads no room, so the
    // loop that checks every push runs.
    std::vector<int64_t> lens, caps;
};

// The list is pushed texts and joined once, by the join's separator a
// literal, and nothing else reads it.
bool only_pushed_and_joined(const Func& f, Candidate& c) {
    int64_t v = c.list;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& blk = f.blocks[b];
        for (size_t k = 0; k < blk.insts.size(); ++k) {
            const Inst& i = blk.insts[k];
            if (i.dst == v) continue;
            Ids ops = i.operands();
            bool uses = false;
            for (int64_t o : ops) uses = uses || o == v;
            if (!uses) continue;
            if (i.opcode == Opcode::Call && i.name == "rt.list_push" && i.argc() == 2 && i.arg(0) == v &&
                i.arg(1) != v && f.vals[size_t(i.arg(1))] == Ty::Str()) {
                c.pushes.push_back({int64_t(b), int64_t(k)});
                continue;
            }
            if (i.opcode == Opcode::Call && i.name == "rt.list_reserve" && i.arg(0) == v) continue;
            if ((i.opcode == Opcode::Len || i.opcode == Opcode::Cap) && i.dst >= 0) {
                (i.opcode == Opcode::Len ? c.lens : c.caps).push_back(i.dst);
                continue;
            }
            if (is_text_join(i) && i.arg(0) == v && i.arg(1) != v && c.join_block < 0) {
                c.join_block = int64_t(b);
                c.join_at = int64_t(k);
                continue;
            }
            return false;
        }
        for (int64_t u : blk.term.uses())
            if (u == v) return false;
    }
    if (c.join_block < 0) return false;
    return lens_only_room_tests(f, c.lens, c.caps);
}

// The join is the list's last use: no push and not the join again comes
// after it before the list is made anew.
bool join_is_last(const Func& f, const Candidate& c) {
    const Block& jb = f.blocks[size_t(c.join_block)];
    for (auto [b, k] : c.pushes)
        if (b == c.join_block && k > c.join_at) return false;
    std::set<int64_t> pushed;
    for (auto [b, k] : c.pushes) pushed.insert(b);
    std::vector<bool> seen(f.blocks.size(), false);
    Ids work(jb.term.targets.begin(), jb.term.targets.end());
    while (!work.empty()) {
        int64_t b = work.back();
        work.pop_back();
        if (seen[size_t(b)]) continue;
        seen[size_t(b)] = true;
        if (b == c.made_in) continue;
        if (b == c.join_block || pushed.count(b)) return false;
        for (int64_t t : f.blocks[size_t(b)].term.targets) work.push_back(t);
    }
    return true;
}

void local_builders(Func& f, Pipe& p);

}  // namespace

// A join of a list of texts with a separator (to a text or to the output).
bool is_text_join(const Inst& i) {
    return i.opcode == Opcode::Call && (i.name == "rt.list_join" || i.name == "rt.out_join") && i.argc() == 2;
}

// The instruction that defines value v, if one does.
const Inst* text_def_of(const Func& f, int64_t v) {
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.dst == v) return &i;
    return nullptr;
}

// A length is read only as the room's test reads it: the capacity less it.
bool lens_only_room_tests(const Func& f, const std::vector<int64_t>& lens, const std::vector<int64_t>& caps) {
    std::set<int64_t> cap_set(caps.begin(), caps.end());
    for (int64_t l : lens)
        for (const Block& blk : f.blocks) {
            for (const Inst& i : blk.insts) {
                Ids ops = i.operands();
                if (std::find(ops.begin(), ops.end(), l) == ops.end()) continue;
                if (i.opcode != Opcode::Sub || i.b != l || !cap_set.count(i.a)) return false;
            }
            for (int64_t u : blk.term.uses())
                if (u == l) return false;
        }
    return true;
}

JoinNames join_names(const OptSwitches& sw) {
    if (sw.on("joincount")) return {"rt.tb_new_cjoin", "rt.tb_cpiece", "rt.tb_sep_cpiece", "rt.tb_take_cjoined"};
    return {"rt.tb_new_join", "rt.tb_piece", "rt.tb_sep_piece", "rt.tb_take_joined"};
}

void text_builders(Func& f, Pipe& p) {
    local_builders(f, p);
    if (p.sw.on("tbinline")) inline_text_pieces(f, p.m);
}

namespace {

void local_builders(Func& f, Pipe& p) {
    if (!p.can_build_text || p.sw.off("textbuild")) return;
    const JoinNames jn = join_names(p.sw);
    // One list at a time: each rewrite moves the instructions of its blocks.
    std::set<int64_t> refused;
    while (true) {
        std::vector<Candidate> found;
        for (size_t b = 0; b < f.blocks.size() && found.empty(); ++b)
            for (const Inst& i : f.blocks[b].insts) {
                if (i.opcode != Opcode::Call || i.name != "rt.list_new" || i.dst < 0 ||
                    f.vals[size_t(i.dst)] != Ty::List(Ty::Str()) || refused.count(i.dst))
                    continue;
                refused.insert(i.dst);
                Candidate c;
                c.list = i.dst;
                c.made_in = int64_t(b);
                if (!only_pushed_and_joined(f, c) || !join_is_last(f, c)) continue;
                // The separator is a literal or a parameter: either is there at every push.
                int64_t sv = f.blocks[size_t(c.join_block)].insts[size_t(c.join_at)].arg(1);
                const Inst* sep = text_def_of(f, sv);
                bool param = std::find(f.params.begin(), f.params.end(), sv) != f.params.end();
                if (!param && (!sep || sep->opcode != Opcode::Str || sep->imm < 0 || size_t(sep->imm) >= p.m.strs.size()))
                    continue;
                found.push_back(std::move(c));
                break;
            }
        if (found.empty()) return;
    for (const Candidate& c : found) {
        const Inst join = f.blocks[size_t(c.join_block)].insts[size_t(c.join_at)];
        // A copy: the rewrite moves the instructions it was found among.
        std::optional<Inst> sep;
        if (const Inst* d = text_def_of(f, join.arg(1))) sep = *d;
        bool gap = !sep || !p.m.strs[size_t(sep->imm)].empty();
        int64_t tb = new_val(f, Ty::List(Ty::Int()));
        // Rewritten from the back of each block so the indexes found stay good.
        std::map<int64_t, std::vector<int64_t>> at;
        for (auto [b, k] : c.pushes) at[b].push_back(k);
        for (auto& [b, ks] : at) {
            std::sort(ks.rbegin(), ks.rend());
            auto& is = f.blocks[size_t(b)].insts;
            for (int64_t k : ks) {
                int64_t piece = is[size_t(k)].arg(1);
                std::vector<Inst> put;
                if (gap) {
                    int64_t s = join.arg(1);
                    if (sep) {
                        s = new_val(f, Ty::Str());
                        Inst lit = *sep;
                        lit.dst = s;
                        put.push_back(lit);
                    }
                    put.push_back(packed(-1, Opcode::Call, {tb, s, piece}, 0, 0.0, jn.sep_piece, -1));
                } else {
                    put.push_back(packed(-1, Opcode::Call, {tb, piece}, 0, 0.0, jn.piece, -1));
                }
                is.erase(is.begin() + k);
                is.insert(is.begin() + k, put.begin(), put.end());
            }
        }
        // The join's index moved by what went in before it in its block.
        for (Block& blk : f.blocks)
            for (Inst& i : blk.insts) {
                if ((i.opcode == Opcode::Len || i.opcode == Opcode::Cap) && i.a == c.list) {
                    i = konst(i.dst, 0);
                } else if (i.opcode == Opcode::Call && i.name == "rt.list_reserve" && i.arg(0) == c.list) {
                    i = konst(new_val(f, Ty::Int()), 0);
                } else if (i.dst == c.list && i.opcode == Opcode::Call && i.name == "rt.list_new") {
                    i = packed(tb, Opcode::Call, {}, 0, 0.0, jn.make, -1);
                } else if (is_text_join(i) && i.arg(0) == c.list) {
                    bool print = i.name == "rt.out_join";
                    int64_t s = print ? new_val(f, Ty::Str()) : i.dst;
                    Inst take = packed(s, Opcode::Call, {tb, i.arg(1)}, 0, 0.0, jn.take, -1);
                    if (!print) {
                        i = take;
                        continue;
                    }
                    size_t k = size_t(&i - blk.insts.data());
                    i = packed(-1, Opcode::Call, {s}, 0, 0.0, "rt.out_str", -1);
                    blk.insts.insert(blk.insts.begin() + int64_t(k), take);
                    break;
                }
            }
        p.at.changed = true;
    }
    }
}

}  // namespace

}  // namespace zyl::mir
