// Bytes values: runtime objects handled by "rt.bytes_" entries, with the
// index and slice checks emitted inline.
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

namespace {

// Lowers operations on bytes values: literals, zero-filled values, indexing, slicing, operators,
// methods and the `for` loop. Most become one runtime call whose result is wrapped with its type.
// Indexing emits its bound checks before the call, and the loop bypasses the runtime by loading
// from the object's memory. A form that isn't handled is reported as unsupported, except in
// lower_bytes_for, which returns false with nothing emitted.
const std::string& RULE_BYTE_INDEX = rules::code(Rule::type_bytes_3);
const std::string& RULE_BYTE_SLICE = rules::code(Rule::type_bytes_4);

}  // namespace

// The literal's hex digits are kept as a string constant, and the bytes are made from it at run
// time.
OptVal Lower::lower_bytes_lit(const std::string& hex) {
    return Val{call("rt.bytes_from_hex", {str_value(hex)}, Ty::Bytes()), Ty::Bytes()};
}

// The runtime traps with the call's own texts when the count can't be made.
OptVal Lower::lower_bytes_zeros(const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.size() != 1 || args[0].label || args[0].mutable_) return unsupported(pos, "`bytes.zeros` with these arguments");
    auto n = lower_value(args[0].value, Ty::Int());
    if (!n) return std::nullopt;
    int64_t count = convert(*n, Ty::Int(), expr_pos(args[0].value));
    // Head and tail of a trap report are prepared here and passed along, since the runtime doesn't
    // know the source position.
    int64_t head = trap_head(rules::code(Rule::type_bytes_13), pos);
    int64_t tail = trap_tail(pos);
    return Val{call("rt.bytes_zeros", {count, head, tail}, Ty::Bytes()), Ty::Bytes()};
}

// A range goes on to bytes_slice with the range's own position. Otherwise the result is one `u8`,
// read only after 0 <= i and i < len have both held: with a length of 4, index 4 passes the first
// check and fails the second, and -1 fails the first.
OptVal Lower::bytes_index(const Val& b, const ast::Expr& index, const ast::Pos& pos) {
    if (index.kind() == ast::Expr::Kind::Range) {
        const auto& r = std::get<ast::Expr::Range>(index.v);
        return bytes_slice(b, r, r.pos);
    }
    auto iv = lower_value(index, Ty::Int());
    if (!iv) return std::nullopt;
    int64_t i = convert(*iv, Ty::Int(), expr_pos(index));
    int64_t len = op(Opcode::Len, {b.id}, Ty::Int());
    int64_t fail = new_block();
    check(op(Opcode::Le, {konst(0, Ty::Int()), i}, Ty::Bool()), fail);
    check(op(Opcode::Lt, {i, len}, Ty::Bool()), fail);
    // The checks may move `cur`, so the passing block is saved here, after both. The shared
    // failing block is sealed only now because each check adds a way into it.
    int64_t pass = cur;
    seal(fail);
    cur = fail;
    int64_t site = add_site(RULE_BYTE_INDEX, SiteKind::Bounds, "", pos);
    emit_void(packed(-1, Opcode::Trap, {i, len}, 12, 0.0, "", site));
    finish(unreachable_term());
    cur = pass;
    Ty u8 = Ty::Sized("u8");
    int64_t v = call("rt.bytes_at", {b.id, i}, Ty::Int());
    // The call is typed as Int, so the recorded type of its value is changed to match the `u8` in
    // the returned Val.
    if (v >= 0 && v < (int64_t)vals.size()) vals[v] = u8;
    return Val{v, u8};
}

OptVal Lower::bytes_slice(const Val& b, const ast::Expr::Range& r, const ast::Pos& pos) {
    int64_t len = op(Opcode::Len, {b.id}, Ty::Int());
    // slice_bounds takes care of open ends and inclusive ranges; the runtime call then gets a
    // start and an end.
    auto bs = slice_bounds(len, r.lo, r.hi, r.inclusive, pos, RULE_BYTE_SLICE, 13);
    if (!bs) return std::nullopt;
    return Val{call("rt.bytes_slice", {b.id, bs->lo, bs->end}, Ty::Bytes()), Ty::Bytes()};
}

Val Lower::bytes_concat(const Val& l, const Val& r) {
    return Val{call("rt.bytes_concat", {l.id, r.id}, Ty::Bytes()), Ty::Bytes()};
}

OptVal Lower::bytes_operator(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos) {
    using B = ast::BinOp;
    switch (opr) {
        case B::Add: return bytes_concat(l, r);
        case B::Eq:
        case B::Ne: {
            // `!=` has no runtime entry of its own; it negates the equality result.
            int64_t eq = call("rt.bytes_eq", {l.id, r.id}, Ty::Bool());
            if (opr == B::Eq) return Val{eq, Ty::Bool()};
            return Val{op(Opcode::Not, {eq}, Ty::Bool()), Ty::Bool()};
        }
        case B::Lt:
        case B::Le:
        case B::Gt:
        case B::Ge: {
            // The table is indexed by the operator's distance from Lt, so it must keep the order
            // Lt, Le, Gt, Ge of the enum. The comparison result is then held against 0: `l < r`
            // becomes `cmp < 0`.
            static const Opcode cmp[] = {Opcode::Lt, Opcode::Le, Opcode::Gt, Opcode::Ge};
            int64_t c = call("rt.bytes_cmp", {l.id, r.id}, Ty::Int());
            return Val{op(cmp[(int)opr - (int)B::Lt], {c, konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
        }
        default: break;
    }
    static const char* const sym[] = {"+", "-", "*", "/", "%"};
    // The symbols rely on the arithmetic operators being numbered from 0 up to Rem in the table's
    // order.
    std::string s = (int)opr <= (int)B::Rem ? sym[(int)opr] : opr == B::And ? "and" : "or";
    problem(pos, "`" + s + "` on `bytes` isn't in the native subset yet");
    return l;
}

OptVal Lower::bytes_method(const Val& r, const std::string& name, const std::vector<Val>& args,
                           const ast::Pos& pos) {
    // Receivers of type `u8` come here too. Their `to_int` emits nothing: the same value id is
    // returned under the type Int.
    if (r.ty.tag == TyTag::U8) {
        if (name == "to_int" && args.empty()) return Val{r.id, Ty::Int()};
        return unsupported(pos, "`." + name + "()` on `u8`");
    }
    struct Row {
        const char* name;
        const char* entry;
        Ty ty;
    };
    static const Row none[] = {{"text", "rt.bytes_text", Ty::Str()},
                               {"hex", "rt.bytes_hex", Ty::Str()},
                               {"to_list", "rt.bytes_list", Ty::List(Ty::Sized("u8"))},
                               {"base64", "rt.bytes_base64", Ty::Str()},
                               {"to_str", "rt.bytes_to_str", Ty::Opt(Ty::Str())}};
    if (args.empty()) {
        // The length is an inline opcode, so it is handled ahead of the table of runtime calls.
        if (name == "len") return Val{op(Opcode::Len, {r.id}, Ty::Int()), Ty::Int()};
        for (const auto& row : none)
            if (name == row.name) return Val{call(row.entry, {r.id}, row.ty), row.ty};
    }
    if (args.size() == 1) {
        const Val& a = args[0];
        if (name == "hex" && a.ty.tag == TyTag::Str)
            return Val{call("rt.bytes_hex_sep", {r.id, a.id}, Ty::Str()), Ty::Str()};
        if (a.ty.tag == TyTag::Bytes) {
            if (name == "concat") return bytes_concat(r, a);
            if (name == "contains" || name == "starts_with" || name == "ends_with")
                return Val{call("rt.bytes_" + name, {r.id, a.id}, Ty::Bool()), Ty::Bool()};
            if (name == "find") return Val{call("rt.bytes_index_of", {r.id, a.id}, Ty::Opt(Ty::Int())), Ty::Opt(Ty::Int())};
        }
    }
    return unsupported(pos, "`." + name + "()` on `bytes`");
}

// `for x in b` reads the bytes in place with 8-bit loads; the caller has
// opened the loop's scope, which this closes.
bool Lower::lower_bytes_for(const std::string& var, const Val& b, const std::vector<ast::Stmt>& body, bool mutable_,
                            const ast::Pos& pos) {
    // Refused before anything is emitted and with the scope still open, so the caller can lower
    // the loop another way.
    if (mutable_ || b.ty.tag != TyTag::Bytes || opts.off("bytewalk")) return false;
    // The length is read once, before the loop, and the same value bounds each pass.
    int64_t n = op(Opcode::Len, {b.id}, Ty::Int());
    int64_t addr = emit(packed(-1, Opcode::Prim, {b.id}, 0, 0.0, "str_addr", -1), Ty::Int());
    // The first byte lies 16 past the object's address, so this number must follow the object's
    // memory layout.
    int64_t data = op(Opcode::Add, {addr, konst(16, Ty::Int())}, Ty::Int());
    nvars++;
    // The number from nvars keeps the counters of nested loops apart.
    std::string counter = "#i" + std::to_string(nvars);
    var_ty.set(counter, Ty::Int());
    write_var(counter, cur, konst(0, Ty::Int()));
    int64_t header = new_block();
    // The header stays unsealed until the jump back from `cont` exists; the counter read in it
    // depends on both ways in.
    jump(header, {});
    cur = header;
    int64_t i = read_var(counter, header);
    int64_t inside = new_block(), exit = new_block(), cont = new_block();
    branch(op(Opcode::Lt, {i, n}, Ty::Bool()), inside, {}, exit, {});
    seal(inside);
    cur = inside;
    int64_t at = op(Opcode::Add, {data, i}, Ty::Int());
    Ty u8 = Ty::Sized("u8");
    declare(var, u8, emit(packed(-1, Opcode::Prim, {at}, 0, 0.0, "load8", -1), u8));
    // A `continue` goes to `cont`, not to the header, so the counter still advances; jumping
    // straight to the header would repeat the same byte forever.
    loops.push_back(LoopRec{cont, exit, pos, scopes.size()});
    lower_block(body, false);
    loops.pop_back();
    jump(cont, {});
    // Sealed only after the body, which can add further jumps to it; `exit` waits for the same
    // reason.
    seal(cont);
    cur = cont;
    write_var(counter, cur, op(Opcode::Add, {read_var(counter, cur), konst(1, Ty::Int())}, Ty::Int()));
    jump(header, {});
    seal(header);
    seal(exit);
    cur = exit;
    pop_scope();
    return true;
}

}  // namespace zyl::mir
