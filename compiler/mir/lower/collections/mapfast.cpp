// Inline lookups of scalar keys: the runtime's word hash (keyed by the
// process's seed, global word 72) and the first two index probes for word
// keys, the pointer cache for string keys, and stores through an entry
// already found. The emitted code reads the map record at
// the runtime's byte offsets: 24 mask, 40 entries, 48 index, 64 the entry
// stride (a set's entries may have no value word), 72 and 80 the last-key
// memo, 104 shift, 112 the address of the string pointer cache (its mask
// word, then its slots). A text-keyed table of up to 8 entries has no index
// (mask 0): only word keys' probes read the index here.
#include <algorithm>

#include "mir/lower/core/consts.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

bool mapfast_on(const Lower& lw) { return !lw.in_rt && lw.opts.on("mapfast"); }

int64_t load_word(Lower& lw, int64_t addr, int64_t off) {
    int64_t a = off == 0 ? addr : lw.op(Opcode::Add, {addr, lw.konst(off, Ty::Int())}, Ty::Int());
    return rawop(lw, Prim::Load64, {a}, Ty::Int());
}

void store_word(Lower& lw, int64_t addr, int64_t off, int64_t v) {
    int64_t a = lw.op(Opcode::Add, {addr, lw.konst(off, Ty::Int())}, Ty::Int());
    rawop(lw, Prim::Store64, {a, v}, Ty::Unit());
}

int64_t word_hash(Lower& lw, int64_t x) {
    auto k = [&](int64_t v) { return lw.konst(v, Ty::Int()); };
    int64_t hi = lw.op(Opcode::Band, {lw.op(Opcode::Shr, {x, k(32)}, Ty::Int()), k(4294967295)}, Ty::Int());
    int64_t seed = rawop(lw, Prim::Load64, {global_addr(lw, HASH_SEED_WORD)}, Ty::Int());
    int64_t keyed = lw.op(Opcode::Bxor, {lw.op(Opcode::Bxor, {x, hi}, Ty::Int()), seed}, Ty::Int());
    int64_t m = lw.op(Opcode::Mul, {keyed, k(FIB_K)}, Ty::Int());
    return lw.op(Opcode::Band, {lw.op(Opcode::Shr, {m, k(2)}, Ty::Int()), k(HASH_MASK)}, Ty::Int());
}

int64_t find_entry(Lower& lw, int64_t m, int64_t k, const Ty& kt, bool remember) {
    return find_entry_in(lw, m, k, kt, remember, false);
}

int64_t find_entry_in(Lower& lw, int64_t m, int64_t k, const Ty& kt, bool remember, bool set) {
    if (!mapfast_on(lw) || !is_scalar_key(kt)) return lw.call("rt.map_find", {m, k}, Ty::Int());
    if (kt.tag == TyTag::Str || kt.tag == TyTag::Bytes) return map_entry_str(lw, m, k, remember);
    return map_entry_word(lw, m, k, remember, set);
}

int64_t find_entry_of(Lower& lw, const Val& m, int64_t k, bool remember) {
    if (m.ty.tag == TyTag::Map) return find_entry(lw, m.id, k, m.ty.k(), remember);
    if (m.ty.tag == TyTag::Set) return find_entry_in(lw, m.id, k, m.ty.e(), remember, true);
    return lw.call("rt.map_find", {m.id, k}, Ty::Int());
}

Val map_has_fast(Lower& lw, const Val& m, int64_t k, bool remember) {
    if (!mapfast_on(lw)) return Val{lw.call("rt.map_has", {m.id, k}, Ty::Bool()), Ty::Bool()};
    int64_t e = find_entry_of(lw, m, k, remember);
    return Val{lw.op(Opcode::Ne, {e, lw.konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
}

OptVal map_at_fast(Lower& lw, const Val& m, int64_t k, const Ty& vt, const Ids& texts) {
    Ids args{m.id, k, texts[0], texts[1]};
    Ty rt = vt.tag == TyTag::F32 ? Ty::Float() : vt;
    if (!mapfast_on(lw)) return Val{word_call(lw, "rt.map_at", args, vt), vt};
    int64_t e = find_entry_of(lw, m, k, true);
    Split sp = split_entry(lw, e, rt);
    split_miss(lw, sp, {entry_value(lw, e, vt)});
    int64_t r = split_end(lw, sp, Ids{word_call(lw, "rt.map_at", args, vt)});
    return Val{r, vt};
}

// The end of an inline hit: the memo words take the key and its entry when
// asked, then the slow block becomes current.
void probe_hit(Lower& lw, int64_t mp, int64_t kw, int64_t e, bool remember, int64_t join, int64_t slow) {
    if (remember) {
        store_word(lw, mp, 72, kw);
        store_word(lw, mp, 80, e);
    }
    lw.jump(join, {e});
    lw.seal(slow);
    lw.cur = slow;
}

int64_t map_entry_word(Lower& lw, int64_t m, int64_t k, bool remember, bool set) {
    int64_t mp = lw.op(Opcode::Copy, {m}, Ty::Int());
    int64_t kw = lw.op(Opcode::Copy, {k}, Ty::Int());
    int64_t h = word_hash(lw, kw);
    int64_t mask = load_word(lw, mp, 24);
    int64_t index = load_word(lw, mp, 48);
    int64_t entries = load_word(lw, mp, 40);
    int64_t shift = load_word(lw, mp, 104);
    // A map's entries are 24 bytes; a set's are as the runtime made them.
    int64_t stride = set ? load_word(lw, mp, 64) : lw.konst(24, Ty::Int());
    int64_t i0 = lw.op(Opcode::Shr, {h, shift}, Ty::Int());
    int64_t i = i0;
    int64_t r = -1;
    int64_t join = join_of(lw, Ty::Int(), r);
    int64_t eh = -1;
    int64_t hit = join_of(lw, Ty::Int(), eh);
    int64_t slow = lw.new_block();
    // An empty slot ends the probe: the key is missed here as map_missed
    // would miss it (a word key's table always has an index, or none at all
    // when bare, whose one slot is its zero room).
    bool inline_miss = lw.opts.on("missinline");
    int64_t miss = inline_miss ? lw.new_block() : slow;
    auto zero = [&] { return lw.konst(0, Ty::Int()); };
    for (int p = 0; p < 2; p++) {
        int64_t at = lw.op(Opcode::Add, {index, lw.op(Opcode::Shl, {i, lw.konst(3, Ty::Int())}, Ty::Int())}, Ty::Int());
        int64_t slot = rawop(lw, Prim::Load64, {at}, Ty::Int());
        int64_t nb = lw.new_block();
        lw.branch(lw.op(Opcode::Ne, {slot, zero()}, Ty::Bool()), nb, {}, miss, {});
        lw.seal(nb);
        lw.cur = nb;
        // The entry number sits in the slot's low half, under the hash's tag.
        int64_t n = lw.op(Opcode::Sub, {lw.op(Opcode::Band, {slot, lw.konst(4294967295, Ty::Int())}, Ty::Int()),
                                        lw.konst(1, Ty::Int())},
                          Ty::Int());
        int64_t e = lw.op(Opcode::Add, {entries, lw.op(Opcode::Mul, {n, stride}, Ty::Int())}, Ty::Int());
        int64_t dh = lw.op(Opcode::Bxor, {load_word(lw, e, 0), h}, Ty::Int());
        int64_t dk = lw.op(Opcode::Bxor, {load_word(lw, e, 8), kw}, Ty::Int());
        int64_t same = lw.op(Opcode::Eq, {lw.op(Opcode::Bor, {dh, dk}, Ty::Int()), zero()}, Ty::Bool());
        if (p == 1) {
            lw.branch(same, hit, {e}, slow, {});
            break;
        }
        int64_t n2 = lw.new_block();
        lw.branch(same, hit, {e}, n2, {});
        lw.seal(n2);
        lw.cur = n2;
        i = lw.op(Opcode::Band, {lw.op(Opcode::Add, {i, lw.konst(1, Ty::Int())}, Ty::Int()), mask}, Ty::Int());
    }
    if (inline_miss) {
        lw.seal(miss);
        lw.cur = miss;
        store_word(lw, mp, 88, kw);
        store_word(lw, mp, 96, h);
        lw.jump(join, {zero()});
    }
    lw.seal(hit);
    lw.cur = hit;
    probe_hit(lw, mp, kw, eh, remember, join, slow);
    lw.jump(join, {lw.call("rt.map_probe_from", {m, k, h, i0}, Ty::Int())});
    lw.seal(join);
    lw.cur = join;
    return r;
}

int64_t map_entry_str(Lower& lw, int64_t m, int64_t k, bool remember) {
    int64_t mp = lw.op(Opcode::Copy, {m}, Ty::Int());
    int64_t kw = lw.op(Opcode::Copy, {k}, Ty::Int());
    // The cache's mask word, then the slot of the key's address after it.
    int64_t cache = load_word(lw, mp, 112);
    int64_t mask = load_word(lw, cache, 0);
    int64_t slot = lw.op(Opcode::Band, {lw.op(Opcode::Shr, {kw, lw.konst(5, Ty::Int())}, Ty::Int()), mask}, Ty::Int());
    int64_t at = lw.op(Opcode::Add, {cache, lw.op(Opcode::Shl, {slot, lw.konst(3, Ty::Int())}, Ty::Int())}, Ty::Int());
    int64_t c = load_word(lw, at, 8);
    int64_t r = -1;
    int64_t join = join_of(lw, Ty::Int(), r);
    int64_t b1 = lw.new_block();
    int64_t b2 = lw.new_block();
    int64_t slow = lw.new_block();
    lw.branch(lw.op(Opcode::Ne, {c, lw.konst(0, Ty::Int())}, Ty::Bool()), b1, {}, slow, {});
    lw.seal(b1);
    lw.cur = b1;
    lw.branch(lw.op(Opcode::Eq, {load_word(lw, c, 8), kw}, Ty::Bool()), b2, {}, slow, {});
    lw.seal(b2);
    lw.cur = b2;
    probe_hit(lw, mp, kw, c, remember, join, slow);
    lw.jump(join, {lw.call("rt.map_find_str", {m, k}, Ty::Int())});
    lw.seal(join);
    lw.cur = join;
    return r;
}

namespace {

bool is_plain_literal(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    K k = e.kind();
    return k == K::Str || k == K::Int || k == K::Float || k == K::Char || k == K::Bool;
}

}  // namespace

// Only an `else` that cannot touch the map qualifies: a literal fallback,
// or a statement that leaves.
void note_entry(Lower& lw, const ast::Expr& recv, const ast::Expr& key, const ast::Else& otherwise, int64_t k, int64_t kid,
                       int64_t e) {
    if (!mapfast_on(lw) || kid != k) return;
    bool quiet = otherwise.kind() == ast::Else::Kind::Leave ||
                 (otherwise.kind() == ast::Else::Kind::Fallback &&
                  is_plain_literal(std::get<ast::Else::Fallback>(otherwise.v).value));
    if (!quiet || recv.kind() != ast::Expr::Kind::Name || key.kind() != ast::Expr::Kind::Name) return;
    auto mk = lw.lookup(std::get<ast::Expr::Name>(recv.v).name);
    auto kk = lw.lookup(std::get<ast::Expr::Name>(key.v).name);
    if (!mk || !kk || lw.done()) return;
    int64_t at = (int64_t)lw.blocks[lw.cur].insts.size();
    lw.map_memo = MapMemo{lw.fn_name, lw.cur, at, lw.read_var(*mk, lw.cur), lw.read_var(*kk, lw.cur), e};
}

// The remembered entry when nothing on any path back to where it was found
// can have changed the map: no call at all, within 12 blocks.
int64_t noted_entry(Lower& lw, int64_t m, int64_t k) {
    const MapMemo& n = lw.map_memo;
    if (n.m != m || n.k != k || n.fname != lw.fn_name) return -1;
    if (n.e < 0 || n.e >= (int64_t)lw.vals.size()) return -1;
    if (n.block < 0 || n.block >= (int64_t)lw.blocks.size() || n.at > (int64_t)lw.blocks[n.block].insts.size()) return -1;
    std::vector<int64_t> work{lw.cur};
    for (size_t i = 0; i < work.size(); i++) {
        if (i >= 12) return -1;
        int64_t b = work[i];
        const auto& insts = lw.blocks[b].insts;
        for (size_t j = b == n.block ? (size_t)n.at : 0; j < insts.size(); j++)
            if (insts[j].opcode == Opcode::Call || insts[j].opcode == Opcode::Icall) return -1;
        if (b == n.block) continue;
        if (!lw.sealed[b] || lw.preds[b].empty()) return -1;
        for (int64_t p : lw.preds[b])
            if (std::find(work.begin(), work.end(), p) == work.end()) work.push_back(p);
    }
    return n.e;
}

void set_noted(Lower& lw, int64_t m, int64_t k, int64_t w) {
    int64_t e = noted_entry(lw, m, k);
    if (e < 0) {
        lw.call("rt.map_set", {m, k, w}, Ty::Unit());
        return;
    }
    set_entry(lw, m, k, e, w);
}

void set_found(Lower& lw, int64_t m, int64_t k, int64_t e, int64_t w) {
    if (!mapfast_on(lw)) {
        lw.call("rt.map_set", {m, k, w}, Ty::Unit());
        return;
    }
    set_entry(lw, m, k, e, w);
}

// An entry of 0 (the key was absent) takes the runtime's insertion, which
// need not probe again: nothing since the lookup has touched the map.
void set_entry(Lower& lw, int64_t m, int64_t k, int64_t e, int64_t w) {
    Split sp = split_entry(lw, e, Ty::Unit());
    store_word(lw, e, 16, w);
    split_miss(lw, sp, {});
    lw.call("rt.map_set_absent", {m, k, w}, Ty::Unit());
    split_end(lw, sp, Ids{});
}

}  // namespace zyl::mir
