// Instruction selection: one MIR instruction at a time, straight into bytes.
#include "codegen/const_arith.hpp"
#include "codegen/regalloc.hpp"
#include "mir/ir/loops.hpp"
#include "x64/gen.hpp"

namespace zyl::x64 {

int64_t power_of_two(int64_t n) {
    int64_t v = 1, k = 0;
    while (v < n && k < 62) {
        v *= 2;
        k += 1;
    }
    return v == n ? k : -1;
}

void Gen::gen_inst(const mir::Inst& i) {
    if (codegen::is_remat(i)) return;
    const std::string& op = i.op;
    int64_t x = i.a, y = i.b;
    if (op == "add" || op == "sub" || op == "mul") return arith(i);
    if (op == "div" || op == "rem") return divide(i);
    if (op == "band" || op == "bor" || op == "bxor") return bitwise(i);
    if (op == "bnot") {
        a.mov_rr(RAX, gpr(x, RAX));
        a.bit_not(RAX);
        return put_gpr(i.dst, RAX);
    }
    if (op == "shl" || op == "shr") return shift(i);
    if (op == "neg") {
        a.mov_rr(RAX, gpr(x, RAX));
        int64_t start = a.len();
        a.neg(RAX);
        a.mark_flags(start);
        if (i.site >= 0) {
            int64_t kind = sites->list.at(i.site).op == "abs" ? 5 : 2;
            a.jcc(CC_O, stub(kind, x, x, i.site, "-"));
        }
        return put_gpr(i.dst, RAX);
    }
    if (op == "not") {
        int d = out_gpr(i.dst, RAX);
        a.mov_rr(d, gpr(x, S0));
        a.alu_ri_in("xor", d, 1);
        return put_gpr(i.dst, d);
    }
    if (cc_of(op) >= 0) {
        int cc = compare(i);
        if (cc == 16) {
            a.setcc(CC_E, RAX);
            a.setcc(CC_NP, S0);
            a.alu_rr("and", RAX, S0);
        } else if (cc == 17) {
            a.setcc(CC_NE, RAX);
            a.setcc(CC_P, S0);
            a.alu_rr("or", RAX, S0);
        } else {
            a.setcc(cc, RAX);
        }
        int d = out_gpr(i.dst, RAX);
        a.movzx_rr8(d, RAX);
        return put_gpr(i.dst, d);
    }
    if (op == "fadd" || op == "fsub" || op == "fmul" || op == "fdiv") {
        int p = xmm(x, X0);
        int q = xmm(y, 15);
        int r = out_xmm(i.dst, X0);
        a.vsd_rrr(op, r, p, q);
        return put_xmm(i.dst, r);
    }
    if (op == "fneg" || op == "abs") {
        int s = xmm(x, X0);
        int r = out_xmm(i.dst, X0);
        a.mov_ri(RAX, op == "fneg" ? int64_t(0x8000000000000000ULL) : 0x7FFFFFFFFFFFFFFFLL);
        a.vmovq_xr(15, RAX);
        a.vpd_rrr(op == "fneg" ? 0x57 : 0x54, r, s, 15);
        return put_xmm(i.dst, r);
    }
    if (op == "sqrt") {
        int s = xmm(x, X0);
        int r = out_xmm(i.dst, X0);
        a.vsd_rrr("sqrt", r, s, s);
        return put_xmm(i.dst, r);
    }
    if (op == "floor" || op == "ceil") {
        int s = xmm(x, X0);
        int r = out_xmm(i.dst, X0);
        a.vroundsd(r, s, s, op == "floor" ? 9 : 10);
        return put_xmm(i.dst, r);
    }
    if (op == "itof") {
        int g = gpr(x, RAX);
        int r = out_xmm(i.dst, X0);
        a.vpd_rrr(0x57, r, r, r);
        a.vcvtsi2sd(r, g);
        return put_xmm(i.dst, r);
    }
    if (op == "ftoi") return ftoi(i);
    if (op == "call") return gen_call(i);
    if (op == "icall") return call_out(i);
    if (op == "utrap") return a.jmp(stub(14, x, x, i.site, ""));
    if (op == "prim") return prim(i);
    if (op == "get") return list_get(i);
    if (op == "set") return list_set(i);
    if (op == "bounds") return bounds(i);
    if (op == "data" || op == "len" || op == "cap") {
        int b = gpr(x, S0);
        int d = out_gpr(i.dst, RAX);
        a.mov_rm(d, at(b, op == "data" ? 16 : op == "cap" ? 8 : 0));
        return put_gpr(i.dst, d);
    }
    if (op == "ldx") return indexed_load(i);
    if (op == "stx") return indexed_store(i);
    if (op == "trap") return a.jmp(stub(i.imm, x, i.n > 1 ? y : -1, i.site, i.name));
    if (op == "load") {
        int b = gpr(x, S0);
        if (is_float_val(i.dst)) {
            int r = out_xmm(i.dst, X0);
            a.vmovsd_rm(r, at(b, i.imm));
            return put_xmm(i.dst, r);
        }
        int d = out_gpr(i.dst, RAX);
        a.mov_rm(d, at(b, i.imm));
        return put_gpr(i.dst, d);
    }
    if (op == "store") {
        if (is_float_val(y)) {
            int s = xmm(y, X0);
            return a.vmovsd_mr(at(gpr(x, S0), i.imm), s);
        }
        int b = gpr(x, S0);
        if (auto k = imm32(y)) return a.mov_mi32(at(b, i.imm), *k);
        return a.mov_mr(at(b, i.imm), gpr(y, RAX));
    }
    if (op == "copy") return parallel({move_of(loc.at(i.dst), x)});
    if (op == "select") return pick_value(i, i, i, 0);
    if (op == "salloc") {
        auto it = sallocs.find(i.dst);
        if (it == sallocs.end()) return a.fail("x64: salloc v" + std::to_string(i.dst) + " has no stack area");
        int64_t l = it->second + i.imm / 8 - 1;
        int d = out_gpr(i.dst, RAX);
        a.lea(d, slot(l));
        return put_gpr(i.dst, d);
    }
    a.fail("x64: no code for `" + op + "`");
}

void Gen::bitwise(const mir::Inst& i) {
    static const std::map<std::string, std::string> ALU = {{"band", "and"}, {"bor", "or"}, {"bxor", "xor"}};
    const std::string& aop = ALU.at(i.op);
    int d = out_gpr(i.dst, RAX);
    int64_t p = i.a, q = i.b;
    if (loc.at(q) == d && loc.at(p) != d) std::swap(p, q);
    if (auto k = imm32(q)) {
        a.mov_rr(d, gpr(p, d));
        a.alu_ri(aop, d, *k);
    } else {
        int b = gpr(q, S0);
        a.mov_rr(d, gpr(p, d));
        a.alu_rr(aop, d, b);
    }
    put_gpr(i.dst, d);
}

bool Gen::lea_mul(const mir::Inst& i) {
    int64_t n, v;
    if (auto k = imm(i.b)) {
        n = *k;
        v = i.a;
    } else if (auto k2 = imm(i.a)) {
        n = *k2;
        v = i.b;
    } else {
        return false;
    }
    if (mir::opt_off("mul3")) return false;
    int64_t p = n >= 2 && n <= 1073741824 ? power_of_two(n) : -1;
    if (p < 0 && n != 3 && n != 5 && n != 9) return false;
    int s = gpr(v, S0);
    int d = out_gpr(i.dst, RAX);
    if (p > 0) {
        a.mov_rr(d, s);
        a.shift_ri("shl", d, p);
    } else {
        a.lea(d, at_index(s, s, int(n - 1), 0));
    }
    put_gpr(i.dst, d);
    return true;
}

void Gen::arith(const mir::Inst& i) {
    bool checked = i.site >= 0;
    const std::string& op = i.op;
    std::string sym = op == "add" ? "+" : op == "sub" ? "-" : "*";
    if (!checked && op == "mul" && lea_mul(i)) return;
    int64_t x = i.a, y = i.b;
    if (!checked && (op == "add" || op == "mul") && is_reg(loc.at(y)) && i.dst >= 0 && loc.at(y) == loc.at(i.dst) &&
        loc.at(x) != loc.at(i.dst))
        std::swap(x, y);
    auto ky = imm32(y), kx = imm32(x);
    int d = out_gpr(i.dst, RAX);
    int64_t lx = loc.at(x), ly = loc.at(y);
    const std::string aop = op == "add" ? "add" : "sub";
    if (is_reg(lx) && d == lx && !(checked && op == "mul") && (ky || ly != d)) {
        if (op == "mul") {
            if (ky) {
                a.imul_rri(d, d, *ky);
            } else if (is_slot(ly)) {
                a.imul_rm(d, slot(ly));
            } else {
                a.imul_rr(d, gpr(y, S0));
            }
            return;
        }
        int64_t start = a.len();
        if (ky) {
            a.alu_ri(aop, d, *ky);
        } else if (is_slot(ly)) {
            a.alu_rm(aop, d, slot(ly));
        } else {
            a.alu_rr(aop, d, gpr(y, S0));
        }
        if (checked) {
            int64_t s = stub(0, x, y, i.site, sym);
            stubs.back().undo = op == "add" ? 1 : 2;
            a.mark_flags(start);
            a.jcc(CC_O, s);
        }
        return;
    }
    if (!checked && op == "add" && is_reg(lx)) {
        if (ky) {
            a.lea(d, at(int(lx), *ky));
            return put_gpr(i.dst, d);
        }
        if (is_reg(ly)) {
            a.lea(d, at_index(int(lx), int(ly), 1, 0));
            return put_gpr(i.dst, d);
        }
    }
    if (!checked && op == "sub" && is_reg(lx) && ky && fits_i32(-*ky)) {
        a.lea(d, at(int(lx), -*ky));
        return put_gpr(i.dst, d);
    }
    int r = (d != RAX && d != lx && d != ly) ? d : RAX;
    if (!checked && op == "mul" && (ky || kx)) r = d;
    if (!ky && kx && op == "add" && is_reg(ly) && d == ly) {
        a.alu_ri("add", d, *kx);
        if (checked) {
            int64_t s = stub(0, x, y, i.site, sym);
            stubs.back().undo = 3;
            a.jcc(CC_O, s);
        }
        return;
    }
    if (!ky && kx && (op == "add" || op == "mul")) {
        if (op == "mul") {
            a.imul_rri(r, gpr(y, r), *kx);
        } else {
            a.mov_rr(r, gpr(y, r));
            a.alu_ri("add", r, *kx);
        }
        if (checked) a.jcc(CC_O, stub(0, x, y, i.site, sym));
        return put_gpr(i.dst, r);
    }
    if (ky) {
        if (op == "mul") {
            a.imul_rri(r, gpr(x, r), *ky);
        } else {
            a.mov_rr(r, gpr(x, r));
            a.alu_ri(aop, r, *ky);
        }
    } else {
        a.mov_rr(r, gpr(x, r));
        if (is_slot(ly)) {
            if (op == "mul") {
                a.imul_rm(r, slot(ly));
            } else {
                a.alu_rm(aop, r, slot(ly));
            }
        } else {
            int b = gpr(y, S0);
            if (op == "mul") {
                a.imul_rr(r, b);
            } else {
                a.alu_rr(aop, r, b);
            }
        }
    }
    if (checked) a.jcc(CC_O, stub(0, x, y, i.site, sym));
    put_gpr(i.dst, r);
}

void Gen::divide(const mir::Inst& i) {
    bool checked = i.site >= 0;
    bool is_div = i.op == "div";
    std::string sym = is_div ? "/" : "%";
    int64_t x = i.a, y = i.b;
    int64_t done = a.new_label();
    bool skip_tests = false;
    if (auto c = imm(y)) {
        if (*c == 0) {
            if (checked) {
                a.jmp(stub(1, x, y, i.site, sym));
            } else {
                a.ud2();
            }
            return;
        }
        if (*c == -1) {
            if (is_div) {
                a.mov_rr(RAX, gpr(x, RAX));
                a.neg(RAX);
                if (checked) a.jcc(CC_O, stub(0, x, y, i.site, sym));
            } else {
                a.mov_ri(RAX, 0);
            }
            return put_gpr(i.dst, RAX);
        }
        if (*c > 0) {
            int64_t k = power_of_two(*c);
            if (k >= 0) return shift_divide(i, k);
        }
        if (*c > 2 && *c < 2147483648LL) return magic_divide(i, *c);
        a.mov_ri(S0, *c);
        skip_tests = true;
    }
    if (!skip_tests) {
        a.mov_rr(S0, gpr(y, S0));
        if (checked) {
            a.test_rr(S0, S0);
            a.jcc(CC_E, stub(1, x, y, i.site, sym));
        }
        int64_t l = a.new_label();
        a.alu_ri("cmp", S0, -1);
        a.jcc(CC_NE, l);
        if (is_div) {
            a.mov_rr(RAX, gpr(x, RAX));
            a.neg(RAX);
            if (checked) a.jcc(CC_O, stub(0, x, y, i.site, sym));
        } else {
            a.mov_ri(RDX, 0);
        }
        a.jmp(done);
        a.bind(l);
    }
    a.mov_rr(RAX, gpr(x, RAX));
    a.cqo();
    a.idiv(S0);
    a.bind(done);
    put_gpr(i.dst, is_div ? RAX : RDX);
}

void Gen::shift_divide(const mir::Inst& i, int64_t k) {
    int xr = gpr(i.a, S0);
    if (i.op == "div") {
        int d = out_gpr(i.dst, S0);
        if (k > 0) {
            a.mov_rr(RAX, xr);
            if (k > 1) a.shift_ri("sar", RAX, 63);
            a.shift_ri("shr", RAX, 64 - k);
            a.mov_rr(d, xr);
            a.alu_rr("add", d, RAX);
        } else {
            a.mov_rr(d, xr);
        }
        a.shift_ri("sar", d, k);
        return put_gpr(i.dst, d);
    }
    a.mov_rr(RAX, xr);
    if (k > 0) {
        if (k > 1) a.shift_ri("sar", RAX, 63);
        a.shift_ri("shr", RAX, 64 - k);
        a.alu_rr("add", RAX, xr);
    }
    a.shift_ri("sar", RAX, k);
    a.shift_ri("shl", RAX, k);
    a.neg(RAX);
    a.alu_rr("add", RAX, xr);
    put_gpr(i.dst, RAX);
}

void Gen::magic_divide(const mir::Inst& i, int64_t c) {
    int xr = gpr(i.a, S0);
    if (xr == RDX) {
        a.mov_rr(S0, RDX);
        xr = S0;
    }
    auto [m, s] = codegen::div_magic(c);
    a.mov_ri(RAX, m);
    if (i.name == "nnm") {
        a.mul_wide(xr);
        if (s > 0) a.shift_ri("shr", RDX, s);
    } else {
        a.imul_wide(xr);
        a.alu_rr("add", RDX, xr);
        if (s > 0) a.shift_ri("sar", RDX, s);
        a.mov_rr(RAX, xr);
        a.shift_ri("shr", RAX, 63);
        a.alu_rr("add", RDX, RAX);
    }
    if (i.op == "div") return put_gpr(i.dst, RDX);
    a.imul_rri(RDX, RDX, c);
    a.mov_rr(RAX, xr);
    a.alu_rr("sub", RAX, RDX);
    put_gpr(i.dst, RAX);
}

void Gen::shift(const mir::Inst& i) {
    bool left = i.op == "shl";
    auto k = imm(i.b);
    if (k && *k >= 0 && *k <= 63) {
        int d = out_gpr(i.dst, RAX);
        a.mov_rr(d, gpr(i.a, d));
        a.shift_ri(left ? "shl" : "sar", d, *k);
        return put_gpr(i.dst, d);
    }
    int c = gpr(i.b, S0);
    if (i.site >= 0) {
        a.alu_ri("cmp", c, 63);
        a.jcc(CC_A, stub(6, i.b, i.b, i.site, ""));
    }
    int d = out_gpr(i.dst, RAX);
    int s = gpr(i.a, RAX);
    if (left) {
        a.shlx(d, s, c);
    } else {
        a.sarx(d, s, c);
    }
    put_gpr(i.dst, d);
}

void Gen::ftoi(const mir::Inst& i) {
    int s = xmm(i.a, X0);
    a.vcvttsd2si(RAX, s);
    if (i.site < 0) return put_gpr(i.dst, RAX);
    int64_t l = a.new_label();
    a.mov_ri(S0, int64_t(0x8000000000000000ULL));
    a.alu_rr("cmp", RAX, S0);
    a.jcc(CC_NE, l);
    a.vmovsd_rm(15, at_sym(fconst_sym(-9223372036854775808.0), 0));
    a.vucomisd(s, 15);
    int64_t st = stub(4, i.a, i.a, i.site, "");
    a.jcc(CC_P, st);
    a.jcc(CC_NE, st);
    a.bind(l);
    put_gpr(i.dst, RAX);
}

}  // namespace zyl::x64
