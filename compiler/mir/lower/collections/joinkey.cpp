// Rewrites of a text that is used once: a map of string keys indexed by
// characters joined with the empty text takes the characters directly, one
// indexed by a slice takes the text and the bounds, and
// `print(l.join(sep))` writes the pieces without building the text. Each
// looks only at the last instruction just emitted; no match changes nothing.
// Also the name of `to_json` on maps and optionals.
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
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

// `m[s.slice(a, b)] += c` on a map of ints or floats, c a literal: the
// lookup gives the key's entry itself, whose value word the addition reads
// and writes with nothing between them that could touch the map, where the
// key's lookup would find the entry again.
bool slice_entry_added(Lower& lw, const Val& m, const Val& k, ast::BinOp opr, const ast::Expr& value,
                       const ast::Pos& pos) {
    if (!mapfast_on(lw) || !lw.opts.on("sliceentry") || m.ty.tag != TyTag::Map) return false;
    const Ty vt = m.ty.v();
    if (vt.tag != TyTag::Int && vt.tag != TyTag::Float) return false;
    auto& insts = lw.blocks[lw.cur].insts;
    if (insts.empty() || insts.back().dst != k.id || insts.back().name != "rt.mapkey_slice_add") return false;
    Ids args = insts.back().operands();
    insts.pop_back();
    int64_t e = lw.call("rt.mapkey_slice_entry", args, Ty::Int());
    auto r = lw.lower_value(value, vt);
    if (!r) return true;
    auto n = lw.binary(opr, Val{entry_value(lw, e, vt), vt}, *r, pos);
    if (!n) return true;
    store_word(lw, e, 16, value_word(lw, lw.convert(*n, vt, pos), vt));
    return true;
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
