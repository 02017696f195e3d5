// Inline lookups of scalar keys: the runtime's word hash and the first two
// index probes for word keys, the pointer cache for string keys, and stores
// through an entry already found. The emitted code reads the map record at
// the runtime's byte offsets: 24 mask, 40 entries, 48 index, 72 and 80 the
// last-key memo, 104 shift, 112 the string pointer cache.
#include <algorithm>

#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

namespace {

// Emits map and set lookups that try a short inline path and leave the rest to a runtime call in a
// slow block. The word and string forms both deliver the address of an entry, or 0 for an absent
// key, through a join block that is current afterwards. Membership tests, reads and stores are
// built on that address. One lookup can also be remembered at compile time, so that a later store
// to the same map and key reuses its entry if no call lies between.
constexpr int64_t FIB_K = -7046029254386353131;  // 0x9E3779B97F4A7C15
// The low 62 bits. Applied after a right shift by 2, it clears the two bits the shift filled, so
// the hash is never negative.
constexpr int64_t HASH_MASK = 0x3FFFFFFFFFFFFFFF;

}  // namespace

// When this is false the lookups become plain runtime calls. set_noted has no test of its own and
// relies on note_entry recording nothing in that case.
bool Lower::mapfast_on() const { return !in_rt && opts.on("mapfast"); }

int64_t Lower::load_word(int64_t addr, int64_t off) {
    int64_t a = off == 0 ? addr : op(Opcode::Add, {addr, konst(off, Ty::Int())}, Ty::Int());
    return rawop("load64", {a}, Ty::Int());
}

void Lower::store_word(int64_t addr, int64_t off, int64_t v) {
    int64_t a = op(Opcode::Add, {addr, konst(off, Ty::Int())}, Ty::Int());
    rawop("store64", {a, v}, Ty::Unit());
}

// Must produce the same bits as the runtime's hash: the result is compared with the hash stored in
// an entry and handed to rt.map_probe_from.
int64_t Lower::word_hash(int64_t x) {
    auto k = [&](int64_t v) { return konst(v, Ty::Int()); };
    // Folds the upper half into the lower before multiplying; the mask drops sign bits of a
    // negative key. For x = 0x100000005, hi is 1 and x xor hi is 0x100000004.
    int64_t hi = op(Opcode::Band, {op(Opcode::Shr, {x, k(32)}, Ty::Int()), k(4294967295)}, Ty::Int());
    int64_t m = op(Opcode::Mul, {op(Opcode::Bxor, {x, hi}, Ty::Int()), k(FIB_K)}, Ty::Int());
    return op(Opcode::Band, {op(Opcode::Shr, {m, k(2)}, Ty::Int()), k(HASH_MASK)}, Ty::Int());
}

int64_t Lower::find_entry(int64_t m, int64_t k, const Ty& kt, bool remember) {
    if (!mapfast_on() || !is_scalar_key(kt)) return call("rt.map_find", {m, k}, Ty::Int());
    if (kt.tag == TyTag::Str || kt.tag == TyTag::Bytes) return map_entry_str(m, k, remember);
    return map_entry_word(m, k, remember);
}

int64_t Lower::find_entry_of(const Val& m, int64_t k, bool remember) {
    if (m.ty.tag == TyTag::Map) return find_entry(m.id, k, m.ty.k(), remember);
    if (m.ty.tag == TyTag::Set) return find_entry(m.id, k, m.ty.e(), remember);
    return call("rt.map_find", {m.id, k}, Ty::Int());
}

Val Lower::map_has_fast(const Val& m, int64_t k, bool remember) {
    if (!mapfast_on()) return Val{call("rt.map_has", {m.id, k}, Ty::Bool()), Ty::Bool()};
    int64_t e = find_entry_of(m, k, remember);
    return Val{op(Opcode::Ne, {e, konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
}

OptVal Lower::map_at_fast(const Val& m, int64_t k, const Ty& vt, const Ids& texts) {
    Ids args{m.id, k, texts[0], texts[1]};
    // The joined value of an F32 map is typed Float, while the returned Val still says F32.
    Ty rt = vt.tag == TyTag::F32 ? Ty::Float() : vt;
    if (!mapfast_on()) return Val{word_call("rt.map_at", args, vt), vt};
    int64_t e = find_entry_of(m, k, true);
    Split sp = split_entry(e, rt);
    // The value is loaded while the hit side is current, so it is passed here; the miss side then
    // makes the full rt.map_at call, which also gets the two texts.
    split_miss(sp, {entry_value(e, vt)});
    int64_t r = split_end(sp, Ids{word_call("rt.map_at", args, vt)});
    return Val{r, vt};
}

// The end of an inline hit: the memo words take the key and its entry when
// asked, then the slow block becomes current.
void Lower::probe_hit(int64_t mp, int64_t kw, int64_t e, bool remember, int64_t join, int64_t slow) {
    if (remember) {
        store_word(mp, 72, kw);
        store_word(mp, 80, e);
    }
    jump(join, {e});
    // Sealing must wait until here, when every branch to the slow block has been emitted.
    seal(slow);
    cur = slow;
}

// Index slots are 8 bytes and hold an entry number plus one, with 0 for empty. Entries are 24
// bytes: hash at 0, key at 8, value at 16. A slot holding 3 therefore means entry 2, at entries +
// 48.
int64_t Lower::map_entry_word(int64_t m, int64_t k, bool remember) {
    int64_t mp = op(Opcode::Copy, {m}, Ty::Int());
    int64_t kw = op(Opcode::Copy, {k}, Ty::Int());
    int64_t h = word_hash(kw);
    int64_t mask = load_word(mp, 24);
    int64_t index = load_word(mp, 48);
    int64_t entries = load_word(mp, 40);
    int64_t shift = load_word(mp, 104);
    int64_t i0 = op(Opcode::Shr, {h, shift}, Ty::Int());
    int64_t i = i0;
    int64_t r = -1;
    int64_t join = join_of(Ty::Int(), r);
    int64_t eh = -1;
    int64_t hit = join_of(Ty::Int(), eh);
    int64_t slow = new_block();
    auto zero = [&] { return konst(0, Ty::Int()); };
    for (int p = 0; p < 2; p++) {
        int64_t at = op(Opcode::Add, {index, op(Opcode::Shl, {i, konst(3, Ty::Int())}, Ty::Int())}, Ty::Int());
        int64_t slot = rawop("load64", {at}, Ty::Int());
        int64_t nb = new_block();
        branch(op(Opcode::Ne, {slot, zero()}, Ty::Bool()), nb, {}, slow, {});
        seal(nb);
        cur = nb;
        int64_t n = op(Opcode::Sub, {slot, konst(1, Ty::Int())}, Ty::Int());
        int64_t e = op(Opcode::Add, {entries, op(Opcode::Mul, {n, konst(24, Ty::Int())}, Ty::Int())}, Ty::Int());
        int64_t dh = op(Opcode::Bxor, {load_word(e, 0), h}, Ty::Int());
        int64_t dk = op(Opcode::Bxor, {load_word(e, 8), kw}, Ty::Int());
        // Both differences are combined so that one branch tests hash and key together: equal
        // hashes with keys 7 and 5 give 0 | 2, which is not a match.
        int64_t same = op(Opcode::Eq, {op(Opcode::Bor, {dh, dk}, Ty::Int()), zero()}, Ty::Bool());
        if (p == 1) {
            branch(same, hit, {e}, slow, {});
            break;
        }
        int64_t n2 = new_block();
        branch(same, hit, {e}, n2, {});
        seal(n2);
        cur = n2;
        // The next slot wraps around: with mask 7, slot 7 is followed by (7 + 1) & 7 = 0.
        i = op(Opcode::Band, {op(Opcode::Add, {i, konst(1, Ty::Int())}, Ty::Int()), mask}, Ty::Int());
    }
    seal(hit);
    cur = hit;
    probe_hit(mp, kw, eh, remember, join, slow);
    // The slow block is reached from both probes, so it passes i0, which is defined before any
    // branch, and not the stepped slot.
    jump(join, {call("rt.map_probe_from", {m, k, h, i0}, Ty::Int())});
    seal(join);
    cur = join;
    return r;
}

// Here the key word is the string's address. Bits 5 to 9 choose one of 32 cached entry pointers:
// address 4160 gives 130 & 31 = 2, read at map offset 112 + 16. Only the same address hits; an
// equal string stored elsewhere takes the runtime call.
int64_t Lower::map_entry_str(int64_t m, int64_t k, bool remember) {
    int64_t mp = op(Opcode::Copy, {m}, Ty::Int());
    int64_t kw = op(Opcode::Copy, {k}, Ty::Int());
    int64_t slot = op(Opcode::Band, {op(Opcode::Shr, {kw, konst(5, Ty::Int())}, Ty::Int()), konst(31, Ty::Int())}, Ty::Int());
    int64_t at = op(Opcode::Add, {mp, op(Opcode::Shl, {slot, konst(3, Ty::Int())}, Ty::Int())}, Ty::Int());
    int64_t c = load_word(at, 112);
    int64_t r = -1;
    int64_t join = join_of(Ty::Int(), r);
    int64_t b1 = new_block();
    int64_t b2 = new_block();
    int64_t slow = new_block();
    // An empty cache slot must be ruled out before the key at c + 8 is loaded.
    branch(op(Opcode::Ne, {c, konst(0, Ty::Int())}, Ty::Bool()), b1, {}, slow, {});
    seal(b1);
    cur = b1;
    branch(op(Opcode::Eq, {load_word(c, 8), kw}, Ty::Bool()), b2, {}, slow, {});
    seal(b2);
    cur = b2;
    probe_hit(mp, kw, c, remember, join, slow);
    jump(join, {call("rt.map_find_str", {m, k}, Ty::Int())});
    seal(join);
    cur = join;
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
void Lower::note_entry(const ast::Expr& recv, const ast::Expr& key, const ast::Else& otherwise, int64_t k, int64_t kid,
                       int64_t e) {
    if (!mapfast_on() || kid != k) return;
    bool quiet = otherwise.kind() == ast::Else::Kind::Leave ||
                 (otherwise.kind() == ast::Else::Kind::Fallback &&
                  is_plain_literal(std::get<ast::Else::Fallback>(otherwise.v).value));
    if (!quiet || recv.kind() != ast::Expr::Kind::Name || key.kind() != ast::Expr::Kind::Name) return;
    auto mk = lookup(std::get<ast::Expr::Name>(recv.v).name);
    auto kk = lookup(std::get<ast::Expr::Name>(key.v).name);
    if (!mk || !kk || done()) return;
    // The position after the lookup, so that calls emitted before it don't count against the
    // entry.
    int64_t at = (int64_t)blocks[cur].insts.size();
    map_memo = MapMemo{fn_name, cur, at, read_var(*mk, cur), read_var(*kk, cur), e};
}

// The remembered entry when nothing on any path back to where it was found
// can have changed the map: no call at all, within 12 blocks.
int64_t Lower::noted_entry(int64_t m, int64_t k) {
    const MapMemo& n = map_memo;
    if (n.m != m || n.k != k || n.fname != fn_name) return -1;
    if (n.e < 0 || n.e >= (int64_t)vals.size()) return -1;
    if (n.block < 0 || n.block >= (int64_t)blocks.size() || n.at > (int64_t)blocks[n.block].insts.size()) return -1;
    std::vector<int64_t> work{cur};
    for (size_t i = 0; i < work.size(); i++) {
        // Walks backwards through predecessors from the current block, each block once, and gives
        // up at the thirteenth.
        if (i >= 12) return -1;
        int64_t b = work[i];
        const auto& insts = blocks[b].insts;
        for (size_t j = b == n.block ? (size_t)n.at : 0; j < insts.size(); j++)
            if (insts[j].opcode == Opcode::Call || insts[j].opcode == Opcode::Icall) return -1;
        if (b == n.block) continue;
        // An unsealed block may still gain predecessors, such as a loop's back edge, so its paths
        // can't be judged yet. A block without any was not reached through the lookup.
        if (!sealed[b] || preds[b].empty()) return -1;
        for (int64_t p : preds[b])
            if (std::find(work.begin(), work.end(), p) == work.end()) work.push_back(p);
    }
    return n.e;
}

void Lower::set_noted(int64_t m, int64_t k, int64_t w) {
    int64_t e = noted_entry(m, k);
    // A negative result means no usable value id at compile time. A valid id may still hold 0 when
    // the program runs, which set_entry deals with.
    if (e < 0) {
        call("rt.map_set", {m, k, w}, Ty::Unit());
        return;
    }
    set_entry(m, k, e, w);
}

// Unlike set_noted, this checks nothing about the code since the lookup: the caller must pass an
// entry found for this key in a map unchanged since then.
void Lower::set_found(int64_t m, int64_t k, int64_t e, int64_t w) {
    if (!mapfast_on()) {
        call("rt.map_set", {m, k, w}, Ty::Unit());
        return;
    }
    set_entry(m, k, e, w);
}

// An entry of 0 (the key was absent) takes the runtime's insertion, which
// need not probe again: nothing since the lookup has touched the map.
void Lower::set_entry(int64_t m, int64_t k, int64_t e, int64_t w) {
    Split sp = split_entry(e, Ty::Unit());
    store_word(e, 16, w);
    split_miss(sp, {});
    call("rt.map_set_absent", {m, k, w}, Ty::Unit());
    split_end(sp, Ids{});
}

}  // namespace zyl::mir
