// Bytes values: runtime objects handled by "rt.bytes_" entries, with the
// index and slice checks emitted inline.
#include "mir/lower/collections/bytes.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// Rule codes for the two bounds traps: the first goes with a single index out of range, the second
// with a slice whose bounds don't fit.
const std::string& RULE_BYTE_INDEX = rules::code(Rule::type_bytes_3);
const std::string& RULE_BYTE_SLICE = rules::code(Rule::type_bytes_4);

}  // namespace

// The digits travel as a str value, and the runtime call turns them into bytes when the literal is
// evaluated.
OptVal lower_bytes_lit(Lower& lw, const std::string& hex) {
    return Val{lw.call("rt.bytes_from_hex", {lw.str_value(hex)}, Ty::Bytes()), Ty::Bytes()};
}

// The runtime traps with the call's own texts when the count can't be made.
OptVal lower_bytes_zeros(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    // One plain positional argument is taken; a label or a `mut` marker is refused before any code
    // is emitted.
    if (args.size() != 1 || args[0].label || args[0].mutable_) return lw.unsupported(pos, "`bytes.zeros` with these arguments");
    auto n = lw.lower_value(args[0].value, Ty::Int());
    if (!n) return std::nullopt;
    int64_t count = lw.convert(*n, Ty::Int(), expr_pos(args[0].value));
    // The two halves of the trap text are operands of the call, so they are passed whether or not
    // it fails.
    int64_t head = trap_head(lw, rules::code(Rule::type_bytes_13), pos);
    int64_t tail = trap_tail(lw, pos);
    return Val{lw.call("rt.bytes_zeros", {count, head, tail}, Ty::Bytes()), Ty::Bytes()};
}

// `b[i]` gives a `u8`, while a written range as the index gives a new bytes value through
// bytes_slice.
OptVal bytes_index(Lower& lw, const Val& b, const ast::Expr& index, const ast::Pos& pos) {
    if (index.kind() == ast::Expr::Kind::Range) {
        const auto& r = std::get<ast::Expr::Range>(index.v);
        return bytes_slice(lw, b, r, r.pos);
    }
    auto iv = lw.lower_value(index, Ty::Int());
    if (!iv) return std::nullopt;
    int64_t i = lw.convert(*iv, Ty::Int(), expr_pos(index));
    int64_t len = lw.op(Opcode::Len, {b.id}, Ty::Int());
    // The two checks share one failing block. With a length of 3, an index of 3 passes `0 <= i`
    // and fails `i < len`; -1 fails the first check, so a negative index doesn't count from the
    // end.
    int64_t fail = lw.new_block();
    check(lw, lw.op(Opcode::Le, {lw.konst(0, Ty::Int()), i}, Ty::Bool()), fail);
    check(lw, lw.op(Opcode::Lt, {i, len}, Ty::Bool()), fail);
    int64_t pass = lw.cur;
    // Sealing says that no more jumps into the block will come, so it waits until the checks above
    // have branched there. The block ends in a trap and doesn't rejoin; lowering resumes in
    // `pass`.
    lw.seal(fail);
    lw.cur = fail;
    int64_t site = lw.add_site(RULE_BYTE_INDEX, SiteKind::Bounds, "", pos);
    lw.emit_void(packed(-1, Opcode::Trap, {i, len}, 12, 0.0, "", site));
    lw.finish(unreachable_term());
    lw.cur = pass;
    Ty u8 = Ty::Sized(IntKind::U8);
    int64_t v = lw.call("rt.bytes_at", {b.id, i}, Ty::Int());
    // The call is emitted as returning an `int`, but stores take their width from the type
    // recorded for the value, so that is changed to `u8` to match the Val returned. The range test
    // skips an id that has no entry in the table.
    if (v >= 0 && v < (int64_t)lw.vals.size()) lw.vals[v] = u8;
    return Val{v, u8};
}

OptVal bytes_slice(Lower& lw, const Val& b, const ast::Expr::Range& r, const ast::Pos& pos) {
    int64_t len = lw.op(Opcode::Len, {b.id}, Ty::Int());
    // Whether the end is inclusive is passed on here, so the runtime call below needs just the two
    // resulting bounds.
    auto bs = slice_bounds(lw, len, r.lo, r.hi, r.inclusive, pos, RULE_BYTE_SLICE, 13);
    if (!bs) return std::nullopt;
    return Val{lw.call("rt.bytes_slice", {b.id, bs->lo, bs->end}, Ty::Bytes()), Ty::Bytes()};
}

// `b[lo..hi].text()` reads the slice's bytes as text in one step: a parser's
// field is one allocation, not a bytes value and then its text.
OptVal bytes_slice_text(Lower& lw, const ast::Expr& recv, const Val& r, const std::string& name,
                        const std::vector<Val>& args) {
    if (name != "text" || !args.empty() || r.ty.tag != TyTag::Bytes || recv.kind() != ast::Expr::Kind::Index ||
        !lw.opts.on("slicetext"))
        return std::nullopt;
    if (std::get<ast::Expr::Index>(recv.v).index->kind() != ast::Expr::Kind::Range) return std::nullopt;
    // The receiver is already lowered, so its slice call must be the last instruction of the
    // current block and define exactly this value. Then nothing emitted since can have used the
    // slice, and the call can be replaced.
    auto& insts = lw.blocks[lw.cur].insts;
    if (insts.empty() || insts.back().dst != r.id || insts.back().opcode != Opcode::Call ||
        insts.back().name != "rt.bytes_slice" || insts.back().argc() != 3)
        return std::nullopt;
    // The operands are copied out before the instruction holding them is removed. For
    // `b[2..5].text()` the call on b, 2 and 5 is swapped for the text one with the same operands;
    // the bounds checks emitted before it stay.
    Ids ops = insts.back().operands();
    insts.pop_back();
    return Val{lw.call("rt.bytes_slice_text", {ops[0], ops[1], ops[2]}, Ty::Str()), Ty::Str()};
}

Val bytes_concat(Lower& lw, const Val& l, const Val& r) {
    return Val{lw.call("rt.bytes_concat", {l.id, r.id}, Ty::Bytes()), Ty::Bytes()};
}

OptVal bytes_operator(Lower& lw, ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos) {
    using B = ast::BinOp;
    switch (opr) {
        case B::Add: return bytes_concat(lw, l, r);
        case B::Eq:
        case B::Ne: {
            int64_t eq = lw.call("rt.bytes_eq", {l.id, r.id}, Ty::Bool());
            if (opr == B::Eq) return Val{eq, Ty::Bool()};
            return Val{lw.op(Opcode::Not, {eq}, Ty::Bool()), Ty::Bool()};
        }
        case B::Lt:
        case B::Le:
        case B::Gt:
        case B::Ge: {
            // The table must follow the order of BinOp from Lt to Ge, as the operator's distance
            // from Lt picks the entry. `l > r` is at distance 2 and becomes `c > 0`, where c is
            // the runtime's signed comparison result.
            static const Opcode cmp[] = {Opcode::Lt, Opcode::Le, Opcode::Gt, Opcode::Ge};
            int64_t c = lw.call("rt.bytes_cmp", {l.id, r.id}, Ty::Int());
            return Val{lw.op(cmp[(int)opr - (int)B::Lt], {c, lw.konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
        }
        default: break;
    }
    // Indexed by the operator's own value, so BinOp must begin with these five in this order. Once
    // the problem is recorded, the left operand is returned so that the caller still has a value
    // to go on with.
    static const char* const sym[] = {"+", "-", "*", "/", "%"};
    std::string s = (int)opr <= (int)B::Rem ? sym[(int)opr] : opr == B::And ? "and" : "or";
    lw.problem(pos, "`" + s + "` on `bytes` isn't in the native subset yet");
    return l;
}

// Takes `bytes` and `u8` receivers alike. The arguments are already lowered, so their types can
// pick the entry.
OptVal bytes_method(Lower& lw, const Val& r, const std::string& name, const std::vector<Val>& args,
                           const ast::Pos& pos) {
    if (r.ty.tag == TyTag::U8) {
        // A copy typed `int`: a store takes its width from the value's type,
        // so `xs[i] = b.to_int()` must not store the byte's one.
        if (name == "to_int" && args.empty()) return Val{lw.op(Opcode::Copy, {r.id}, Ty::Int()), Ty::Int()};
        return lw.unsupported(pos, "`." + name + "()` on `u8`");
    }
    struct Row {
        const char* name;
        const char* entry;
        Ty ty;
    };
    // `text` gives a plain str but `to_str` an optional one, so callers can't swap one for the
    // other.
    static const Row none[] = {{"text", "rt.bytes_text", Ty::Str()},
                               {"hex", "rt.bytes_hex", Ty::Str()},
                               {"to_list", "rt.bytes_list", Ty::List(Ty::Sized(IntKind::U8))},
                               {"base64", "rt.bytes_base64", Ty::Str()},
                               {"to_str", "rt.bytes_to_str", Ty::Opt(Ty::Str())}};
    if (args.empty()) {
        if (name == "len") return Val{lw.op(Opcode::Len, {r.id}, Ty::Int()), Ty::Int()};
        for (const auto& row : none)
            if (name == row.name) return Val{lw.call(row.entry, {r.id}, row.ty), row.ty};
    }
    if (args.size() == 1) {
        const Val& a = args[0];
        if (name == "hex" && a.ty.tag == TyTag::Str)
            return Val{lw.call("rt.bytes_hex_sep", {r.id, a.id}, Ty::Str()), Ty::Str()};
        if (a.ty.tag == TyTag::Bytes) {
            if (name == "concat") return bytes_concat(lw, r, a);
            // The method name completes the entry's name, so the runtime must use these same
            // words; `find` is apart because its entry is called `index_of`.
            if (name == "contains" || name == "starts_with" || name == "ends_with")
                return Val{lw.call("rt.bytes_" + name, {r.id, a.id}, Ty::Bool()), Ty::Bool()};
            if (name == "find") return Val{lw.call("rt.bytes_index_of", {r.id, a.id}, Ty::Opt(Ty::Int())), Ty::Opt(Ty::Int())};
        }
    }
    return lw.unsupported(pos, "`." + name + "()` on `bytes`");
}

// `for x in b` reads the bytes in place with 8-bit loads; the caller has
// opened the loop's scope, which this closes.
bool lower_bytes_for(Lower& lw, const std::string& var, const Val& b, const std::vector<ast::Stmt>& body, bool mutable_,
                            const ast::Pos& pos) {
    // Refusing comes before anything is emitted and leaves the caller's scope open, so another
    // lowering can still take the loop.
    if (mutable_ || b.ty.tag != TyTag::Bytes || lw.opts.off("bytewalk")) return false;
    // Length and data address are read once, ahead of the loop. For an empty value the first test
    // is `0 < 0`, and the body doesn't run.
    int64_t n = lw.op(Opcode::Len, {b.id}, Ty::Int());
    int64_t addr = lw.emit(prim_inst(Prim::StrAddr, {b.id}), Ty::Int());
    int64_t data = text_data_at(lw, addr);
    lw.nvars++;
    // The number keeps the counters of nested loops apart.
    std::string counter = "#i" + std::to_string(lw.nvars);
    lw.var_ty.set(counter, Ty::Int());
    lw.write_var(counter, lw.cur, lw.konst(0, Ty::Int()));
    // The header stays unsealed until the jump back from `cont` exists; sealed sooner, its read of
    // the counter would miss the stepped value.
    int64_t header = lw.new_block();
    lw.jump(header, {});
    lw.cur = header;
    int64_t i = lw.read_var(counter, header);
    int64_t inside = lw.new_block(), exit = lw.new_block(), cont = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), inside, {}, exit, {});
    lw.seal(inside);
    lw.cur = inside;
    int64_t at = lw.op(Opcode::Add, {data, i}, Ty::Int());
    Ty u8 = Ty::Sized(IntKind::U8);
    lw.declare(var, u8, lw.emit(prim_inst(Prim::Load8, {at}), u8));
    // A `continue` goes to `cont`, not to the header, so that the counter is still stepped. This
    // is also why `cont` and `exit` are sealed after the body, which may add jumps to them.
    lw.loops.push_back(LoopRec{cont, exit, pos, lw.scopes.size()});
    lw.lower_block(body, false);
    lw.loops.pop_back();
    lw.jump(cont, {});
    lw.seal(cont);
    lw.cur = cont;
    lw.write_var(counter, lw.cur, lw.op(Opcode::Add, {lw.read_var(counter, lw.cur), lw.konst(1, Ty::Int())}, Ty::Int()));
    lw.jump(header, {});
    lw.seal(header);
    lw.seal(exit);
    lw.cur = exit;
    lw.pop_scope();
    return true;
}

}  // namespace zyl::mir
