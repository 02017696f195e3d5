// Rewrites of a text that is used once: a map of string keys indexed by
// characters joined with the empty text takes the characters directly, one
// indexed by a slice takes the text and the bounds, and
// `print(l.join(sep))` writes the pieces without building the text. Each
// looks only at the last instruction just emitted; no match changes nothing.
// Also the name of `to_json` on maps and optionals.
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/ir/text_layout.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

bool is_empty_text(Lower& lw, int64_t v) {
    for (const Inst& i : lw.blocks[lw.cur].insts) {
        if (i.dst != v) continue;
        return i.opcode == Opcode::Str && i.imm >= 0 && i.imm < (int64_t)lw.strs.size() && lw.strs[i.imm].empty();
    }
    return false;
}

Val join_key(Lower& lw, const Val& m, const Val& k) {
    if (lw.in_rt || k.ty.tag != TyTag::Str) return k;
    if (m.ty.tag != TyTag::Map || m.ty.k().tag != TyTag::Str) return k;
    auto& insts = lw.blocks[lw.cur].insts;
    if (insts.empty()) return k;
    const Inst& last = insts.back();
    if (last.opcode != Opcode::Call || last.dst != k.id) return k;
    // A slice is looked up from its bytes in place; only a new key is copied.
    if (last.name == "rt.str_slice" && lw.opts.on("slicekey")) {
        Ids ops{m.id};
        for (size_t i = 0; i < 5; i++) ops.push_back(last.arg(i));
        insts.back() = packed(k.id, Opcode::Call, ops, 0, 0.0, "rt.mapkey_slice", -1);
        return k;
    }
    if (last.name != "rt.list_join_chars" || !lw.opts.on("joinkey")) return k;
    if (!is_empty_text(lw, last.arg(1))) return k;
    insts.back() = packed(k.id, Opcode::Call, {m.id, last.arg(0)}, 0, 0.0, "rt.mapkey_chars", -1);
    return k;
}

// `m[s.slice(a, b)] += c` with a literal c: the slice lookup inserts a new
// key with 0 itself, as the addition would from the missing key's 0; the
// literal cannot see the map, and 0 + c cannot overflow.
void slice_key_added(Lower& lw, const Val& k, ast::BinOp opr, const ast::Expr& value) {
    using K = ast::Expr::Kind;
    if (opr != ast::BinOp::Add || (value.kind() != K::Int && value.kind() != K::Float)) return;
    auto& insts = lw.blocks[lw.cur].insts;
    if (insts.empty() || insts.back().dst != k.id || insts.back().name != "rt.mapkey_slice") return;
    insts.back().name = "rt.mapkey_slice_add";
}

namespace {

// y when b is a + y (or y + a), else -1. The sum's own check, if it has
// one, has trapped where it would overflow, so b - a is y.
int64_t addend_of(Lower& lw, int64_t b, int64_t a) {
    for (const auto& blk : lw.blocks)
        for (const Inst& i : blk.insts)
            if (i.dst == b) {
                if (i.opcode != Opcode::Add || i.n != 2) return -1;
                return i.arg(0) == a ? i.arg(1) : i.arg(1) == a ? i.arg(0) : -1;
            }
    return -1;
}

// The entry of the key s.slice(a, b) (args: m, s, a, b and the trap's two
// texts) for a key of 1 to 8 bytes of an ASCII text whose word at a lies in
// the text's storage: the runtime's one-word hash and probe (its
// mapkey_slice_entry, the same words of the map record) in the caller's
// loop, where the text's words and the bound's mask stay in registers; a
// new key goes in through rt.mapkey_slice_new, any other case through
// rt.mapkey_slice_entry itself; with find, a missing key gives 0 and the
// other cases go through rt.mapkey_slice_find.
int64_t slice_entry_inline(Lower& lw, const Ids& args, bool find) {
    auto k = [&](int64_t v) { return lw.konst(v, Ty::Int()); };
    auto I = Ty::Int();
    auto B = Ty::Bool();
    int64_t mp = lw.op(Opcode::Copy, {args[0]}, I);
    int64_t sp = lw.op(Opcode::Copy, {args[1]}, I);
    int64_t a = args[2], b = args[3];
    int64_t r = -1;
    int64_t join = join_of(lw, I, r);
    int64_t slow = lw.new_block();
    auto need = [&](int64_t c) {
        int64_t nb = lw.new_block();
        lw.branch(c, nb, {}, slow, {});
        lw.seal(nb);
        lw.cur = nb;
    };
    // The length of s.slice(i, i + k) is k itself, which a loop holds: its
    // tests and masks then leave the loop.
    int64_t n = lw.opts.on("subsum") ? addend_of(lw, b, a) : -1;
    if (n < 0) n = lw.op(Opcode::Sub, {b, a}, I);
    // n in 1..8: n - 1 has no bit above the low three.
    need(lw.op(Opcode::Eq, {lw.op(Opcode::Band, {lw.op(Opcode::Sub, {n, k(1)}, I), k(-8)}, I), k(0)}, B));
    need(lw.op(Opcode::Ge, {a, k(0)}, B));
    int64_t count = text_count_at(lw, sp);
    if (lw.opts.on("sliceroom")) {
        // The word at a inside the text itself holds b <= count too; the
        // windows of a text's last 7 bytes go to the runtime.
        need(lw.op(Opcode::Le, {lw.op(Opcode::Add, {a, k(8)}, I), count}, B));
        need(lw.op(Opcode::Eq, {text_len_at(lw, sp), count}, B));
    } else {
        need(lw.op(Opcode::Le, {b, count}, B));
        need(lw.op(Opcode::Eq, {text_len_at(lw, sp), count}, B));
        // The word at a is read whole: it must end inside the storage.
        int64_t room = lw.op(Opcode::Band, {lw.op(Opcode::Add, {count, k(7)}, I), k(-8)}, I);
        need(lw.op(Opcode::Le, {lw.op(Opcode::Add, {a, k(8)}, I), room}, B));
    }
    need(lw.op(Opcode::Eq, {load_word(lw, mp, 32), k(1)}, B));
    // A small table has no index (mask 0): the runtime looks through its entries.
    if (lw.opts.on("mapflat")) need(lw.op(Opcode::Ne, {load_word(lw, mp, 24), k(0)}, B));
    // The low n bytes: 2 << (8n - 1) is 0 for n = 8.
    int64_t bits = lw.op(Opcode::Sub, {lw.op(Opcode::Shl, {n, k(3)}, I), k(1)}, I);
    int64_t mask = lw.op(Opcode::Sub, {lw.op(Opcode::Shl, {k(2), bits}, I), k(1)}, I);
    int64_t p = lw.op(Opcode::Add, {text_data_at(lw, sp), a}, I);
    int64_t w = lw.op(Opcode::Band, {rawop(lw, Prim::Load64, {p}, I), mask}, I);
    int64_t seed = rawop(lw, Prim::Load64, {global_addr(lw, HASH_SEED_WORD)}, I);
    int64_t g = -1;
    if (lw.opts.on("shorthash")) {
        // The runtime's short_hash of one word: the halves of the product
        // of the keyed word and the keyed multiplier, folded, then mixed as
        // its short_fold does.
        int64_t x = lw.op(Opcode::Bxor, {w, seed}, I);
        int64_t y = lw.op(Opcode::Bxor, {seed, lw.op(Opcode::Shl, {n, k(56)}, I)}, I);
        int64_t hi = rawop(lw, Prim::Mulhu, {x, y}, I);
        int64_t lo = lw.op(Opcode::Mul, {x, y}, I);
        int64_t f = lw.op(Opcode::Bxor, {lo, hi}, I);
        f = lw.op(Opcode::Mul, {lw.op(Opcode::Bxor, {f, lw.op(Opcode::Shr, {f, k(32)}, I)}, I), k(FIB_K)}, I);
        g = lw.op(Opcode::Band, {f, k(HASH_MASK)}, I);
    } else {
        g = lw.op(Opcode::Mul, {lw.op(Opcode::Bxor, {lw.op(Opcode::Bxor, {n, seed}, I), w}, I), k(FIB_K)}, I);
        g = lw.op(Opcode::Add, {g, lw.op(Opcode::Shr, {g, k(29)}, I)}, I);
        g = lw.op(Opcode::Mul, {lw.op(Opcode::Bxor, {g, lw.op(Opcode::Shr, {g, k(32)}, I)}, I), k(FIB_K)}, I);
        g = lw.op(Opcode::Band, {lw.op(Opcode::Bxor, {g, lw.op(Opcode::Shr, {g, k(29)}, I)}, I), k(HASH_MASK)}, I);
    }
    int64_t tag = lw.op(Opcode::Shl, {lw.op(Opcode::Shr, {g, k(30)}, I), k(32)}, I);
    int64_t x0 = lw.op(Opcode::Shr, {g, load_word(lw, mp, 104)}, I);
    int64_t x = -1;
    int64_t head = join_of(lw, I, x);
    int64_t fresh = lw.new_block();
    int64_t next = lw.new_block();
    lw.jump(head, {x0});
    lw.cur = head;
    int64_t at = lw.op(Opcode::Add, {load_word(lw, mp, 48), lw.op(Opcode::Shl, {x, k(3)}, I)}, I);
    int64_t slot = rawop(lw, Prim::Load64, {at}, I);
    int64_t used = lw.new_block();
    lw.branch(lw.op(Opcode::Eq, {slot, k(0)}, B), fresh, {}, used, {});
    lw.seal(used);
    lw.cur = used;
    auto same = [&](int64_t c) {
        int64_t nb = lw.new_block();
        lw.branch(c, nb, {}, next, {});
        lw.seal(nb);
        lw.cur = nb;
    };
    same(lw.op(Opcode::Eq, {lw.op(Opcode::Shr, {lw.op(Opcode::Bxor, {slot, tag}, I), k(32)}, I), k(0)}, B));
    int64_t nth = lw.op(Opcode::Sub, {lw.op(Opcode::Band, {slot, k(4294967295)}, I), k(1)}, I);
    int64_t e = lw.op(Opcode::Add, {load_word(lw, mp, 40), lw.op(Opcode::Mul, {nth, k(24)}, I)}, I);
    same(lw.op(Opcode::Eq, {load_word(lw, e, 0), g}, B));
    int64_t key = load_word(lw, e, 8);
    same(lw.op(Opcode::Eq, {text_len_at(lw, key), n}, B));
    same(lw.op(Opcode::Eq, {lw.op(Opcode::Band, {lw.op(Opcode::Bxor, {load_word(lw, key, TEXT_DATA), w}, I), mask}, I), k(0)}, B));
    lw.jump(join, {e});
    lw.seal(next);
    lw.cur = next;
    lw.jump(head, {lw.op(Opcode::Band, {lw.op(Opcode::Add, {x, k(1)}, I), load_word(lw, mp, 24)}, I)});
    lw.seal(head);
    lw.seal(fresh);
    lw.cur = fresh;
    lw.jump(join, {find ? k(0) : lw.call("rt.mapkey_slice_new", {args[0], args[1], a, n, g, x}, I)});
    lw.seal(slow);
    lw.cur = slow;
    lw.jump(join, {lw.call(find ? "rt.mapkey_slice_find" : "rt.mapkey_slice_entry", args, I)});
    lw.seal(join);
    lw.cur = join;
    return r;
}

}  // namespace

// Whether a key written as the slice call itself, whose text no name holds:
// only then may its lookup drop the text (`k := s.slice(a, b)` then `m[k]`
// keeps k).
static bool fresh_slice(const ast::Expr& key) {
    return key.kind() == ast::Expr::Kind::Method && std::get<ast::Expr::Method>(key.v).name == "slice";
}

// `m[s.slice(a, b)] += c` on a map of ints or floats, c a literal: the
// lookup gives the key's entry itself, whose value word the addition reads
// and writes with nothing between them that could touch the map, where the
// key's lookup would find the entry again.
bool slice_entry_added(Lower& lw, const Val& m, const ast::Expr& key, const Val& k, ast::BinOp opr,
                       const ast::Expr& value, const ast::Pos& pos) {
    if (!mapfast_on(lw) || !lw.opts.on("sliceentry") || m.ty.tag != TyTag::Map || !fresh_slice(key)) return false;
    const Ty vt = m.ty.v();
    if (vt.tag != TyTag::Int && vt.tag != TyTag::Float) return false;
    auto& insts = lw.blocks[lw.cur].insts;
    if (insts.empty() || insts.back().dst != k.id || insts.back().name != "rt.mapkey_slice_add") return false;
    Ids args = insts.back().operands();
    insts.pop_back();
    int64_t e = lw.opts.on("sliceprobe") ? slice_entry_inline(lw, args, false) : lw.call("rt.mapkey_slice_entry", args, Ty::Int());
    auto r = lw.lower_value(value, vt);
    if (!r) return true;
    auto n = lw.binary(opr, Val{entry_value(lw, e, vt), vt}, *r, pos);
    if (!n) return true;
    store_word(lw, e, 16, value_word(lw, lw.convert(*n, vt, pos), vt));
    return true;
}

// A read of a slice key (`m[s.slice(a, b)]`, `.get`, `.contains`) whose key
// join_key has just made with rt.mapkey_slice: that call goes, and the
// lookup gives the key's entry or 0 by the inline probe of a short key or
// rt.mapkey_slice_find, with no text made for a missing key. `slice`, when
// given, takes rt.str_slice's arguments, for a text of the key on a miss.
std::optional<int64_t> slice_found(Lower& lw, const Val& m, const ast::Expr& key, const Val& k, Ids* slice) {
    if (!mapfast_on(lw) || !lw.opts.on("slicefind") || m.ty.tag != TyTag::Map || !fresh_slice(key)) return std::nullopt;
    auto& insts = lw.blocks[lw.cur].insts;
    if (insts.empty() || insts.back().opcode != Opcode::Call || insts.back().dst != k.id ||
        insts.back().name != "rt.mapkey_slice")
        return std::nullopt;
    Ids args = insts.back().operands();
    insts.pop_back();
    if (slice) *slice = Ids(args.begin() + 1, args.end());
    if (lw.opts.on("sliceprobe")) return slice_entry_inline(lw, args, true);
    return lw.call("rt.mapkey_slice_find", args, Ty::Int());
}

bool print_join_direct(Lower& lw, const ast::Expr& e, const Val& v) {
    if (e.kind() != ast::Expr::Kind::Method || std::get<ast::Expr::Method>(e.v).name != "join") return false;
    auto& insts = lw.blocks[lw.cur].insts;
    if (insts.empty() || insts.back().opcode != Opcode::Call || insts.back().dst != v.id) return false;
    std::string direct;
    if (insts.back().name == "rt.list_join_chars")
        direct = "rt.out_join_chars";
    else if (insts.back().name == "rt.list_join")
        direct = "rt.out_join";
    else
        return false;
    Ids args{insts.back().arg(0), insts.back().arg(1)};
    insts.pop_back();
    lw.call(direct, args, Ty::Unit());
    return true;
}

std::optional<std::string> json_method(Lower& lw, const Ty& t, const std::string& name) {
    if (name != "to_json") return std::nullopt;
    std::string generic;
    Binds binds;
    if (t.tag == TyTag::Map) {
        generic = "json_of_map";
        binds.set("K", t.k());
        binds.set("V", t.v());
    } else if (t.tag == TyTag::Opt) {
        generic = "json_of_opt";
        binds.set("T", t.t());
    } else {
        return std::nullopt;
    }
    std::string key = t.name() + ".to_json";
    if (lw.sigs.has(key) || lw.failed.has(key)) return key;
    const GenFn* gf = lw.gen.fns.find(generic);
    if (!gf) return std::nullopt;
    GenFn fn = *gf;
    if (!instance_sig(lw, key, fn.decl, binds, "", fn.file)) return std::nullopt;
    lw.gen.inst_of.set(key, {generic, binds});
    return key;
}

}  // namespace zyl::mir
