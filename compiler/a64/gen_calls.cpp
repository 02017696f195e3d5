// Call sequences, the inline list push and the loop poll with their cold
// paths, and trap stubs.
#include "a64/gen.hpp"
#include "codegen/image_tables.hpp"
#include "codegen/regalloc.hpp"
#include "host/text.hpp"

namespace zyl::a64 {

using codegen::FLOAT_BASE;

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
// x0 is never allocated: it holds a record size that is no power of two.
void Gen::flat_end(const mir::Inst& i) {
    int64_t slow = a.new_label(), back = a.new_label();
    std::string entry = mir::flat_end_entry(i.name);
    bool drop = entry == "rt.flat_drop_front";
    Cold c{slow, back, entry, -1, -1, false, i, true, {}, drop ? -1 : i.dst};
    bool known = true;
    for (int64_t k = 1; k < i.n; ++k) {
        auto v = imm(i.arg(k));
        known = known && v.has_value();
        c.consts.push_back(v.value_or(0));
    }
    if (!known) return a.fail("a64: a record-list edit without constant sizes");
    int64_t l = loc.at(i.a);
    if (!is_reg(l)) {
        // The cold path reads the list from its register.
        int r = gpr(i.a, S1);
        c.list = r;
        colds.push_back(c);
        a.b(slow);
        a.bind(back);
        return;
    }
    c.list = int(l);
    colds.push_back(c);
    int64_t k = drop ? c.consts[0] : 1;
    int64_t eb = c.consts[drop ? 1 : 0];
    int64_t kind = drop ? c.consts[2] : entry == "rt.flat_push" ? 11 : 32 + eb / 8;
    int64_t step = k * eb;
    int lr = int(l);
    if (drop) {
        a.ldr(S2, lr, 0);
        a.cmp_ri(S2, k);
        a.b_cond(LE, slow);
    }
    a.ldr(S1, lr, 16);
    if (!drop) a.cbz(S1, slow);
    if (kind % 8 == 0) {
        a.alu_ri(AddSub::add, 16, lr, 24);
        a.cmp_rr(S1, 16);
        a.b_cond(EQ, slow);
    }
    a.ldr(16, S1, -8);
    a.logic_ri(Logic::and_, S2, 16, 255);
    a.cmp_ri(S2, kind);
    a.b_cond(NE, slow);
    if (drop) {
        a.shift_ri(Shift::lsr, 16, 16, 16);
        a.alu_ri(AddSub::sub, 16, 16, step);
        a.shift_ri(Shift::lsl, 16, 16, 16);
        a.alu_ri(AddSub::add, 16, 16, kind);
        a.alu_ri(AddSub::add, S1, S1, step);
        a.str(16, S1, -8);
        a.str(S1, lr, 16);
        a.ldr(S2, lr, 8);
        a.alu_ri(AddSub::sub, S2, S2, k);
        a.str(S2, lr, 8);
        a.ldr(S2, lr, 0);
        a.alu_ri(AddSub::sub, S2, S2, k);
        a.str(S2, lr, 0);
    } else {
        // (len + 1) * eb against the size field.
        a.ldr(S2, lr, 0);
        a.alu_ri(AddSub::add, S2, S2, 1);
        if (int64_t p = power_of_two(eb); p >= 0) {
            a.shift_ri(Shift::lsl, S2, S2, int(p));
        } else {
            a.mov_ri(0, eb);
            a.mul(S2, S2, 0);
        }
        a.shift_ri(Shift::lsr, 16, 16, 16);
        a.cmp_rr(S2, 16);
        a.b_cond(GT, slow);
        a.alu_rr(Alu::add, S1, S1, S2);
        a.alu_ri(AddSub::sub, S1, S1, eb);
        a.ldr(S2, lr, 0);
        a.alu_ri(AddSub::add, S2, S2, 1);
        a.str(S2, lr, 0);
        put_gpr(i.dst, S1);
    }
    a.bind(back);
}

void Gen::poll(const mir::Inst& i) {
    int64_t slow = a.new_label(), back = a.new_label();
    a.adr_sym(16, "globals");
    a.ldr(16, 16, 8 * mir::POLL_SLOT);
    a.cbnz(16, slow);
    a.bind(back);
    colds.push_back(Cold{slow, back, i.name, -1, -1, false, i, false, {}, -1});
}

void Gen::push(const mir::Inst& i) {
    bool fl = is_float_val(i.b);
    int v = fl ? fpr(i.b, X0) : pick_reg(i.b, 0);
    int l = gpr(i.a, 16);
    bool spare = i.imm == 1;
    int64_t slow = a.new_label(), done = a.new_label();
    a.ldr(S2, l, 0);
    if (!spare) {
        a.ldr(S1, l, 8);
        a.cmp_rr(S2, S1);
        a.b_cond(EQ, slow);
    }
    a.ldr(S1, l, 16);
    if (fl) {
        a.str_d_idx(v, S1, S2);
    } else {
        store_elem(v, S1, S2, 0, mir::push_bytes(i.name));
    }
    a.alu_ri(AddSub::add, S2, S2, 1);
    a.str(S2, l, 0);
    if (!spare) {
        a.bind(done);
        // The cold path reads the value from a register: the zero register
        // stands for the constant 0.
        colds.push_back(Cold{slow, done, i.name, l, v, fl, i, false, {}, -1});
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
    bool icall = i.opcode == mir::Opcode::Icall;
    std::string sym;
    bool libsys = !icall && text::starts_with(i.name, "libsys.");
    if (libsys) {
        sym = i.name.substr(7);
        // The runtime keeps calls of other systems behind tests of the
        // target; such a call is never reached here. macOS names begin with
        // "_" and the dynamic loader is Linux's: a Windows import of either
        // would keep the loader from starting the program.
        bool foreign_to_windows = text::starts_with(sym, "_") || codegen::is_dl_call(sym);
        bool reachable = os == LINUX   ? codegen::is_dl_call(sym)
                         : os == MACOS ? text::starts_with(sym, "_")
                                       : !foreign_to_windows;
        if (!reachable) return a.brk();
    }
    if (i.site >= 0 && i.site < int64_t(sites->list.size()) && sites->list[i.site].kind != mir::SiteKind::Frame) {
        int64_t unchecked = -1;
        if (os == LINUX) {
            a.ldr(16, DEPTH, 0);
        } else if (os == WINDOWS) {
            a.ldr(16, DEPTH, WIN_TEB_LIMIT);
        } else {
            unchecked = a.new_label();
            a.adr_sym(S1, "globals");
            a.ldr(S1, S1, 8 * MAC_DEPTH_KEY);
            a.cbz(S1, unchecked);
            a.thread_data_mac(16);
            a.ldr_idx(16, 16, S1);
        }
        a.cmp_sp(16);
        a.b_cond(LO, stub(11, -1, -1, i.site, sites->list[i.site].op));
        if (unchecked >= 0) a.bind(unchecked);
    }
    int64_t named = -1;
    if (text::starts_with(i.name, "cv")) {
        named = 0;
        for (char c : i.name.substr(2)) {
            if (c < '0' || c > '9') {
                named = 0;
                break;
            }
            named = named * 10 + (c - '0');
        }
    }
    bool variadic = icall && os == MACOS && named >= 0;
    // A variadic C function on Windows takes every argument, named or not,
    // in x0-x7 and then on the stack: a float travels as its bits.
    bool win_variadic = icall && os == WINDOWS && named >= 0;
    std::vector<std::pair<int, int>> float_bits;  // x register, float register
    // C code may use x18 on Linux: a C call keeps it in the word above its
    // stack arguments. Elsewhere x18 is the system's and never set here.
    bool c_call = os == LINUX && (libsys || (icall && (i.name == "c" || named >= 0)));
    std::vector<Move> moves;
    std::vector<int64_t> extra;
    int64_t ni = 0, nf = 0;
    for (int64_t k = 0; k < i.n; ++k) {
        int64_t v = i.arg(k);
        if (is_vec_val(v)) return a.fail("a64: vector v" + std::to_string(v) + " passed to a call");
        if (icall && k == 0) {
            moves.push_back(move_of(S2, v));
        } else if (variadic && k > named) {
            extra.push_back(v);
        } else if (win_variadic && is_float_val(v) && ni < INT_ARGS) {
            Move m = move_of(ni, v);
            m.is_float = false;
            // A float register's bits cross after the other moves, which
            // never write a float register.
            if (m.src >= 0 && is_reg(m.src)) {
                float_bits.push_back({int(ni), int(m.src - FLOAT_BASE)});
            } else {
                moves.push_back(m);
            }
            ni += 1;
        } else if (is_float_val(v) && !win_variadic && nf < 8) {
            moves.push_back(move_of(FLOAT_BASE + nf, v));
            nf += 1;
        } else if (is_float_val(v) && !win_variadic) {
            // A ninth float goes on the stack, in order with the integers there.
            extra.push_back(v);
        } else if (ni < INT_ARGS) {
            moves.push_back(move_of(ni, v));
            ni += 1;
        } else {
            extra.push_back(v);
        }
    }
    int64_t room = (8 * int64_t(extra.size()) + (c_call ? 8 : 0) + 15) / 16 * 16;
    if (room > 0) {
        adjust_sp(AddSub::sub, room);
        sp_shift = room;
        if (c_call) a.str(DEPTH, SP, room - 8);
        for (size_t k = 0; k < extra.size(); ++k) {
            if (is_float_val(extra[k])) {
                a.str_d(fpr(extra[k], X0), SP, 8 * int64_t(k));
            } else {
                a.str(gpr(extra[k], 16), SP, 8 * int64_t(k));
            }
        }
    }
    parallel(moves);
    for (const auto& [x, d] : float_bits) a.fmov_xd(x, d);
    if (icall) {
        a.blr(S2);
    } else if (libsys) {
        imports.push_back(sym);
        a.adr_sym(16, "imp:" + sym);
        a.ldr(16, 16, 0);
        a.blr(16);
    } else {
        a.bl(i.name);
    }
    call_rows(i);
    if (room > 0) {
        if (c_call) a.ldr(DEPTH, SP, room - 8);
        adjust_sp(AddSub::add, room);
        sp_shift = 0;
    }
    if (auto it = words.find(i.dst); i.dst >= 0 && it != words.end()) {
        // A word nothing reads may share a register with one that is read.
        std::vector<Move> moves;
        if (uses.at(i.dst) > 0) moves.push_back(Move{loc.at(i.dst), 0, 0, "", false});
        for (size_t k = 0; k < it->second.size(); ++k)
            if (int64_t w = it->second[k]; w >= 0 && uses.at(w) > 0)
                moves.push_back(Move{loc.at(w), WORD_REGS[k], 0, "", false});
        parallel(moves);
    } else if (i.dst >= 0) {
        if (is_float_val(i.dst)) {
            put_fpr(i.dst, 0);
        } else {
            put_gpr(i.dst, 0);
        }
    }
}

// The trace rows of the call just emitted: its own position, then one row
// per frame it was inlined through, even when it has no position of its own.
void Gen::call_rows(const mir::Inst& i) {
    bool inlined = i.site >= 0 && i.site < int64_t(sites->list.size()) && sites->list[i.site].from >= 0;
    if (i.imm == 0 && !inlined) return;
    int64_t off = a.len();
    if (i.imm != 0) calls.push_back(codegen::CallRow{off, i.imm, call_func(i)});
    if (!inlined) return;
    const mir::Site* s = &sites->list[i.site];
    int guard = 0;
    while (s->from >= 0 && guard++ < 1000) {
        s = &sites->list.at(s->from);
        calls.push_back(codegen::CallRow{off, mir::pos_word(s->file, s->line, s->col), s->func});
    }
}

// The runtime asks for a thread's call-depth word with the x86-64 system
// call arch_prctl(ARCH_SET_GS, word): 158 is getgroups on AArch64, which the
// runtime never calls, so here that request sets x18.
bool Gen::is_depth_word(const mir::Inst& i) const {
    if (i.prim != mir::Prim::Syscall || i.n != 3 || os != LINUX) return false;
    auto nr = imm(i.arg(0)), code = imm(i.arg(1));
    return nr && *nr == 158 && code && *code == 4097;
}

void Gen::gen_colds() {
    for (const Cold& c : colds) {
        a.bind(c.label);
        if (c.flat) {
            flat_cold(c);
            continue;
        }
        bool poll_call = c.list < 0;
        if (!poll_call) {
            if (c.list != S1) a.mov_rr(S1, c.list);
            if (c.is_float) {
                a.fop1(Fop1::fmov, X1, c.value);
            } else if (c.value == XZR) {
                a.mov_ri(16, 0);
            } else if (c.value != 16) {
                a.mov_rr(16, c.value);
            }
        }
        int64_t size = (8 * int64_t(caller_used.size()) + 15) / 16 * 16;
        if (size > 0) {
            adjust_sp(AddSub::sub, size);
            for (size_t k = 0; k < caller_used.size(); ++k) save(caller_used[k], 8 * int64_t(k), true);
        }
        if (!poll_call) {
            a.mov_rr(0, S1);
            if (c.is_float) {
                a.fop1(Fop1::fmov, 0, X1);
            } else {
                a.mov_rr(1, 16);
            }
        }
        a.bl(c.callee);
        // An inlined loop's poll names the frames it was inlined through too.
        if (poll_call) call_rows(c.inst);
        for (size_t k = 0; k < caller_used.size(); ++k) save(caller_used[k], 8 * int64_t(k), false);
        if (size > 0) adjust_sp(AddSub::add, size);
        a.b(c.back);
    }
}

// The runtime entry with the list and the constants; its result, kept in
// a scratch register while the others come back, then set.
void Gen::flat_cold(const Cold& c) {
    if (c.list != S1) a.mov_rr(S1, c.list);
    int64_t size = (8 * int64_t(caller_used.size()) + 15) / 16 * 16;
    if (size > 0) {
        adjust_sp(AddSub::sub, size);
        for (size_t k = 0; k < caller_used.size(); ++k) save(caller_used[k], 8 * int64_t(k), true);
    }
    a.mov_rr(0, S1);
    for (size_t k = 0; k < c.consts.size(); ++k) a.mov_ri(int(k) + 1, c.consts[k]);
    a.bl(c.callee);
    a.mov_rr(S2, 0);
    for (size_t k = 0; k < caller_used.size(); ++k) save(caller_used[k], 8 * int64_t(k), false);
    if (size > 0) adjust_sp(AddSub::add, size);
    put_gpr(c.dst, S2);
    a.b(c.back);
}

void Gen::gen_stubs() {
    for (const Stub& s : stubs) {
        a.bind(s.label);
        std::vector<Move> moves;
        moves.push_back(Move{0, -1, s.kind, "", false, 0});
        bool fa = s.kind != 11 && s.a >= 0 && (s.kind == 4 || is_float_val(s.a));
        bool fb = s.kind != 11 && s.kind != 4 && s.b >= 0 && is_float_val(s.b);
        if (s.kind != 11 && s.a >= 0 && !fa) moves.push_back(move_of(1, s.a));
        if (s.kind != 11 && s.kind != 4 && s.b >= 0 && !fb) moves.push_back(move_of(2, s.b));
        moves.push_back(Move{3, -1, 0, "d:h" + std::to_string(s.site), false, 0});
        moves.push_back(Move{4, -1, 0, "d:o" + s.op, false, 0});
        moves.push_back(Move{5, -1, 0, "d:t" + std::to_string(s.site), false, 0});
        parallel(moves);
        // Floats travel as their raw bits; the integer moves leave the
        // float registers alone.
        if (fa) a.fmov_xd(1, fpr(s.a, X0));
        if (fb) a.fmov_xd(2, fpr(s.b, X1));
        if (s.undo == 1) a.alu_rr(Alu::sub, 1, 1, 2);
        if (s.undo == 2) a.alu_rr(Alu::add, 1, 1, 2);
        if (s.kind == 3 && s.undo != 4) a.ldr(2, 2, 0);
        a.bl("rt.trap");
        a.brk();
    }
}

}  // namespace zyl::a64
