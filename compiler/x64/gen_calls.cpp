// Call sequences, the inline list push with its cold path, and trap stubs.
#include "codegen/image_tables.hpp"
#include "codegen/regalloc.hpp"
#include "host/text.hpp"
#include "x64/gen.hpp"

namespace zyl::x64 {

void Gen::gen_call(const mir::Inst& i) {
    if (codegen::is_push_call(i)) return push(i);
    if (i.opcode == mir::Opcode::Call && mir::is_poll(i.name)) return poll(i);
    if (i.opcode == mir::Opcode::Call && mir::is_flat_end(i.name)) return flat_end(i);
    call_out(i);
}

// The usual case of the runtime's entry: storage of its own (not the
// list's block, which is 8-aligned, so its low byte never matches an odd
// kind) of the records' kind, with room for one more record or more than
// k records left. A push leaves the new record's address; a drop moves
// the data pointer past k records and writes a header for the rest there,
// as the runtime does. Anything else takes the entry on the cold path.
void Gen::flat_end(const mir::Inst& i) {
    int64_t slow = a.new_label(), back = a.new_label();
    colds.push_back(Cold{slow, back, i});
    bool drop = mir::flat_end_entry(i.name) == "rt.flat_drop_front";
    auto k_arg = drop ? imm(i.arg(1)) : std::optional<int64_t>(1);
    auto eb_arg = imm(i.arg(drop ? 2 : 1));
    auto kind_arg = drop ? imm(i.arg(3)) : std::optional<int64_t>(0);
    if (!is_reg(loc.at(i.a)) || !k_arg || !eb_arg || !kind_arg) {
        a.jmp(slow);
        a.bind(back);
        return;
    }
    int64_t k = *k_arg, eb = *eb_arg;
    int64_t kind = drop ? *kind_arg : mir::flat_end_entry(i.name) == "rt.flat_push" ? 11 : 32 + eb / 8;
    Reg l = gpr_at(loc.at(i.a));
    int64_t step = k * eb;
    if (drop) {
        a.alu_mi(Alu::cmp, at(l, 0), k);
        a.jcc(CC_LE, slow);
    }
    a.mov_rm(S0, at(l, 16));
    if (!drop) {
        a.test_rr(S0, S0);
        a.jcc(CC_E, slow);
    }
    if (kind % 8 == 0) {
        a.lea(RAX, at(l, 24));
        a.alu_rr(Alu::cmp, S0, RAX);
        a.jcc(CC_E, slow);
    }
    a.movzx_rm8(RAX, at(S0, -8));
    a.alu_ri(Alu::cmp, RAX, kind);
    a.jcc(CC_NE, slow);
    if (drop) {
        a.mov_rm(RAX, at(S0, -8));
        a.alu_ri(Alu::and_, RAX, -65536);
        a.alu_ri(Alu::sub, RAX, step << 16);
        a.alu_ri(Alu::or_, RAX, kind);
        a.mov_mr(at(S0, step - 8), RAX);
        a.alu_ri(Alu::add, S0, step);
        a.mov_mr(at(l, 16), S0);
        a.alu_mi(Alu::sub, at(l, 8), k);
        a.alu_mi(Alu::sub, at(l, 0), k);
    } else {
        // (len + 1) * eb against the size field, shifted up past the mark and kind.
        a.mov_rm(RAX, at(l, 0));
        a.alu_ri(Alu::add, RAX, 1);
        if (int64_t p = power_of_two(eb); p >= 0) {
            a.shift_ri(Shift::shl, RAX, p + 16);
        } else {
            a.imul_rri(RAX, RAX, eb);
            a.shift_ri(Shift::shl, RAX, 16);
        }
        a.alu_rm(Alu::cmp, RAX, at(S0, -8));
        a.jcc(CC_G, slow);
        a.shift_ri(Shift::shr, RAX, 16);
        a.lea(RAX, at_index(S0, RAX, 1, -eb));
        a.alu_mi(Alu::add, at(l, 0), 1);
        put_gpr(i.dst, RAX);
    }
    a.bind(back);
}

void Gen::poll(const mir::Inst& i) {
    int64_t slow = a.new_label(), back = a.new_label();
    a.alu_mi(Alu::cmp, at_sym("globals", 8 * mir::POLL_SLOT), 0);
    a.jcc(CC_NE, slow);
    a.bind(back);
    colds.push_back(Cold{slow, back, i});
}

void Gen::push(const mir::Inst& i) {
    int64_t list = i.a, el = i.b;
    Reg l = gpr(list, S0);
    bool sure = i.imm == 1;
    int64_t slow = a.new_label(), back = a.new_label();
    // A third operand is the list's length, known already.
    if (i.argc() == 3) {
        Reg n = gpr(i.c, RAX);
        if (n != RAX) a.mov_rr(RAX, n);
    } else {
        a.mov_rm(RAX, at(l, 0));
    }
    if (!sure) {
        a.alu_rm(Alu::cmp, RAX, at(l, 8));
        a.jcc(CC_E, slow);
    }
    bool fl = is_float_val(el);
    int64_t size = fl ? 8 : mir::push_bytes(i.name);
    if (!fl && needs_reg(el, size)) {
        a.alu_mi(Alu::add, at(l, 0), 1);
        a.mov_rm(S0, at(l, 16));
        store_at(at_index(S0, RAX, int(size), 0), el, size);
    } else {
        a.mov_rm(S0, at(l, 16));
        if (fl) {
            a.vmovsd_mr(at_index(S0, RAX, 8, 0), xmm(el, X0));
        } else {
            store_sized(at_index(S0, RAX, int(size), 0), el, size);
        }
        a.alu_ri(Alu::add, RAX, 1);
        a.mov_mr(at(gpr(list, S0), 0), RAX);
    }
    if (!sure) {
        a.bind(back);
        colds.push_back(Cold{slow, back, i});
    }
}

std::string Gen::call_func(const mir::Inst& i) const {
    if (i.site < 0 || i.site >= int64_t(sites->list.size())) return f.name;
    const mir::Site& s = sites->list[i.site];
    // The site names the function whose body holds the call: the one
    // inlined here, also through a call without a place (a task's entry),
    // or the function a loop chunk came from.
    if (s.from >= 0 || !s.func.empty()) return s.func;
    return f.name;
}

void Gen::call_out(const mir::Inst& i) {
    std::string sym;
    bool libsys = i.opcode == mir::Opcode::Call && text::starts_with(i.name, "libsys.");
    if (libsys) {
        sym = i.name.substr(7);
        // macOS names begin with "_"; the dynamic loader is Linux's.
        bool foreign = text::starts_with(sym, "_") || codegen::is_dl_call(sym);
        if (win && !foreign) return libsys_call(i);
        if (win || !codegen::is_dl_call(sym)) {
            a.ud2();
            return;
        }
    }
    if (i.site >= 0 && i.site < int64_t(sites->list.size()) && sites->list[i.site].kind != mir::SiteKind::Frame) {
        // Each thread has its own limit word, reached through gs: on Linux
        // gs points at it, on Windows it is the thread block's
        // ArbitraryUserPointer field.
        a.cmp_rsp_gs(win ? WIN_TEB_LIMIT : 0);
        a.jcc(CC_B, stub(11, -1, -1, i.site, sites->list[i.site].op));
    }
    bool icall = i.opcode == mir::Opcode::Icall;
    bool c = icall && (i.name == "c" || text::starts_with(i.name, "cv"));
    bool variadic = c && text::starts_with(i.name, "cv");
    bool winc = c && win;
    // A C function may change XMM8..13, which generated code keeps across calls.
    static const Xmm KEPT[] = {XMM8, XMM9, XMM10, XMM11, XMM12, XMM13};
    bool save_x = (c && !win) || libsys;
    if (save_x) {
        a.alu_ri(Alu::sub, RSP, 48);
        for (int k = 0; k < 6; ++k) a.vmovsd_mr(at(RSP, 8 * k), KEPT[k]);
    }
    std::vector<Move> moves;
    std::vector<int64_t> extra;
    int64_t ni = 0, nf = 0;
    for (int64_t k = 0; k < i.n; ++k) {
        int64_t v = i.arg(k);
        bool fl = is_float_val(v);
        // Vectors stay inside the function that makes them.
        if (v >= 0 && f.vals.at(v).is_vec()) return a.fail("x64: vector v" + std::to_string(v) + " passed to a call");
        if (icall && k == 0) {
            moves.push_back(move_of(S0, v));
        } else if (winc) {
            if (k > 4) {
                extra.push_back(v);
            } else if (fl) {
                moves.push_back(move_of(loc_of(Xmm(k - 1)), v));
            } else {
                moves.push_back(move_of(WIN_INT_ARGS()[k - 1], v));
            }
        } else if (fl && nf < 8) {
            moves.push_back(move_of(loc_of(Xmm(nf)), v));
            nf += 1;
        } else if (fl) {
            // A ninth float goes on the stack, in order with the integers there.
            extra.push_back(v);
        } else if (ni < 6) {
            moves.push_back(move_of(INT_ARGS()[ni], v));
            ni += 1;
        } else {
            extra.push_back(v);
        }
    }
    int64_t shadow = winc ? 32 : 0;
    int64_t room = (8 * int64_t(extra.size()) + shadow + 15) / 16 * 16;
    if (room > 0) {
        a.alu_ri(Alu::sub, RSP, room);
        for (size_t k = 0; k < extra.size(); ++k) {
            Mem m = at(RSP, shadow + 8 * int64_t(k));
            if (is_float_val(extra[k])) {
                a.vmovsd_mr(m, xmm(extra[k], X0));
            } else {
                a.mov_mr(m, gpr(extra[k], S0));
            }
        }
    }
    parallel(moves);
    if (variadic) {
        if (win) {
            for (int64_t k = 1; k <= 4 && k < i.n; ++k)
                if (is_float_val(i.arg(k))) a.vmovq_rx(gpr_at(WIN_INT_ARGS()[k - 1]), Xmm(k - 1));
        } else {
            a.mov_ri(RAX, nf);
        }
    }
    if (icall) {
        a.call_r(S0);
    } else if (libsys) {
        imports.push_back(sym);
        a.byte(0xFF);
        a.modrm_mem(2, at_sym("imp:" + sym, 0), 0);
        a.barrier();
    } else {
        a.call_sym(i.name);
    }
    // A call inside inlined code has a row per frame it was inlined
    // through, even when it has no position of its own.
    bool inlined = i.site >= 0 && i.site < int64_t(sites->list.size()) && sites->list[i.site].from >= 0;
    if (i.imm != 0 || inlined) {
        int64_t off = a.len();
        if (i.imm != 0) calls.push_back(codegen::CallRow{off, i.imm, call_func(i)});
        if (i.site >= 0 && i.site < int64_t(sites->list.size())) {
            const mir::Site* s = &sites->list[i.site];
            int guard = 0;
            while (s->from >= 0 && guard++ < 1000) {
                s = &sites->list.at(s->from);
                calls.push_back(codegen::CallRow{off, mir::pos_word(s->file, s->line, s->col), s->func});
            }
        }
    }
    if (room > 0) a.alu_ri(Alu::add, RSP, room);
    if (save_x) {
        for (int k = 0; k < 6; ++k) a.vmovsd_rm(KEPT[k], at(RSP, 8 * k));
        a.alu_ri(Alu::add, RSP, 48);
    }
    if (auto it = words.find(i.dst); i.dst >= 0 && it != words.end()) {
        // A word nothing reads may share a register with one that is read.
        std::vector<Move> moves;
        if (uses.at(i.dst) > 0) moves.push_back(Move{loc.at(i.dst), RAX, 0, "", false});
        for (size_t k = 0; k < it->second.size(); ++k)
            if (int64_t w = it->second[k]; w >= 0 && uses.at(w) > 0)
                moves.push_back(Move{loc.at(w), WORD_REGS[k], 0, "", false});
        parallel(moves);
    } else if (i.dst >= 0) {
        if (is_float_val(i.dst)) {
            put_xmm(i.dst, XMM0);
        } else {
            put_gpr(i.dst, RAX);
        }
    }
}

void Gen::gen_colds() {
    for (const Cold& c : colds) {
        a.bind(c.label);
        std::vector<Reg> ints;
        std::vector<Xmm> floats;
        for (int64_t l : caller_used) {
            if (l < codegen::FLOAT_BASE) {
                ints.push_back(gpr_at(l));
            } else {
                floats.push_back(xmm_at(l));
            }
        }
        for (Reg r : ints) a.push(r);
        int64_t room = 8 * int64_t(floats.size());
        if ((8 * (ints.size() + floats.size())) % 16 != 0) room += 8;
        if (room > 0) {
            a.alu_ri(Alu::sub, RSP, room);
            for (size_t k = 0; k < floats.size(); ++k) a.vmovsd_mr(at(RSP, 8 * int64_t(k)), floats[k]);
        }
        // A record-list edit's result lands once its registers are back:
        // RAX is never allocated.
        bool flat = mir::is_flat_end(c.inst.name);
        mir::Inst call = c.inst;
        if (codegen::is_push_call(call) && call.argc() == 3) call = call.with_args({call.a, call.b});
        if (flat) {
            call.name = mir::flat_end_entry(call.name);
            call.dst = -1;
        }
        call_out(call);
        for (size_t k = 0; k < floats.size(); ++k) a.vmovsd_rm(floats[k], at(RSP, 8 * int64_t(k)));
        if (room > 0) a.alu_ri(Alu::add, RSP, room);
        for (size_t k = ints.size(); k > 0; --k) a.pop(ints[k - 1]);
        if (flat && mir::flat_end_entry(c.inst.name) != "rt.flat_drop_front") put_gpr(c.inst.dst, RAX);
        a.jmp(c.back);
    }
    for (const BoundsOut& o : bounds_outs) {
        a.bind(o.label);
        a.jcc(o.negative, o.trap);
        a.jmp(blabels.at(o.no));
    }
}

void Gen::gen_stubs() {
    for (const Stub& s : stubs) {
        a.bind(s.label);
        std::vector<Move> moves;
        moves.push_back(Move{RDI, -1, s.kind, "", false});
        bool fa = s.kind != 11 && s.a >= 0 && (s.kind == 4 || is_float_val(s.a));
        bool fb = s.kind != 11 && s.kind != 4 && s.b >= 0 && is_float_val(s.b);
        if (s.kind != 11 && s.a >= 0 && !fa) moves.push_back(move_of(RSI, s.a));
        if (s.kind != 11 && s.kind != 4 && s.b >= 0 && !fb) moves.push_back(move_of(RDX, s.b));
        moves.push_back(Move{RCX, -1, 0, "d:h" + std::to_string(s.site), false});
        moves.push_back(Move{R8, -1, 0, "d:o" + s.op, false});
        moves.push_back(Move{R9, -1, 0, "d:t" + std::to_string(s.site), false});
        parallel(moves);
        // Floats travel as their raw bits; no integer register feeds them.
        if (fa) a.vmovq_rx(RSI, xmm(s.a, X0));
        if (fb) a.vmovq_rx(RDX, xmm(s.b, X0));
        if (s.undo == 1) a.alu_rr(Alu::sub, RSI, RDX);
        if (s.undo == 2) a.alu_rr(Alu::add, RSI, RDX);
        if (s.undo == 3) a.alu_rr(Alu::sub, RDX, RSI);
        if (s.kind == 3 && s.undo != 4) a.mov_rm(RDX, at(RDX, 0));
        a.call_sym("rt.trap");
        a.ud2();
    }
}

}  // namespace zyl::x64
