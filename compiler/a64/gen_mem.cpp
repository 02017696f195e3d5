// List element access, bounds checks and indexed loads and stores.
#include "a64/gen.hpp"

namespace zyl::a64 {

// A narrow element of a signed kind is read sign-extended (ldrsb, ldrsh,
// ldrsw into the whole register), as its value is held in a word.
bool Gen::signed_elem(int64_t v, int64_t bytes) const {
    // The type is that of the value loaded. If its own width differs from the access width, the
    // answer is false and the load extends with zeros.
    const mir::Ty& t = f.vals.at(v);
    return bytes < 8 && t.is_sized() && mir::int_kind_signed(t.int_kind) && t.elem_bytes() == bytes;
}

// idx is an index register, or negative when the constant element number k is used instead.
void Gen::load_signed(int d, int base, int idx, int64_t k, int64_t bytes) {
    if (idx >= 0) {
        uint32_t op = bytes == 1 ? 0x38A06800u : bytes == 2 ? 0x78A07800u : 0xB8A07800u;
        return a.word(rrr(op, d, base, idx));
    }
    // k has a 12-bit field; a larger one would spill into the opcode bits.
    if (k < 0 || k > 4095) return a.fail("a64: field " + std::to_string(k) + " of a signed load is outside 0 to 4095");
    uint32_t op = bytes == 1 ? 0x39800000u : bytes == 2 ? 0x79800000u : 0xB9800000u;
    // The multiplications place the base at bit 5 and k at bit 10. k counts elements, so k = 3
    // with 2-byte elements reads at byte 6.
    a.word(op + uint32_t(base) * 32 + uint32_t(d) + uint32_t(k) * 1024);
}

void Gen::load_elem(int d, int base, int idx, int64_t k, int64_t bytes) {
    if (idx >= 0) {
        switch (bytes) {
            case 1: return a.ldrb_idx(d, base, idx);
            case 2: return a.ldrh_idx(d, base, idx);
            case 4: return a.ldr_w_idx(d, base, idx);
            default: return a.ldr_idx(d, base, idx);
        }
    }
    switch (bytes) {
        case 1: return a.ldrb_off(d, base, k);
        case 2: return a.ldrh_off(d, base, k);
        case 4: return a.ldr_w_off(d, base, k);
        // ldr takes a byte offset while k counts elements, hence the 8.
        default: return a.ldr(d, base, 8 * k);
    }
}

// No signed variant is needed: a store keeps the low bytes, and -1 and 255 both leave 0xFF in one
// byte.
void Gen::store_elem(int r, int base, int idx, int64_t k, int64_t bytes) {
    if (idx >= 0) {
        switch (bytes) {
            case 1: return a.strb_idx(r, base, idx);
            case 2: return a.strh_idx(r, base, idx);
            case 4: return a.str_w_idx(r, base, idx);
            default: return a.str_idx(r, base, idx);
        }
    }
    switch (bytes) {
        case 1: return a.strb_off(r, base, k);
        case 2: return a.strh_off(r, base, k);
        case 4: return a.str_w_off(r, base, k);
        default: return a.str(r, base, 8 * k);
    }
}

// Leaves the data address in S2 and returns either an index register with offset 0, or -1 with 8
// times the constant index. S2 must be used before anything else overwrites it.
std::pair<int, int64_t> Gen::list_index(const mir::Inst& i) {
    int l = gpr(i.a, 16);
    auto k = imm(i.b);
    if (k && *k >= 0 && *k <= 4094) {
        if (i.site >= 0) {
            a.ldr(S2, l, 0);
            a.cmp_ri(S2, *k);
            // The length is on the left here, so the trap is for length <= k: index 3 of a list of
            // 3 is caught.
            a.b_cond(LS, stub(3, i.b, i.a, i.site, ""));
        }
        a.ldr(S2, l, 16);
        return {-1, 8 * *k};
    }
    int x = gpr(i.b, S1);
    if (i.site >= 0) {
        a.ldr(S2, l, 0);
        a.cmp_rr(x, S2);
        // The compare is unsigned, so one branch catches both ends: -1 reads as 2^64 - 1, above
        // any length.
        a.b_cond(HS, stub(3, i.b, i.a, i.site, ""));
    }
    a.ldr(S2, l, 16);
    return {x, 0};
}

void Gen::list_get(const mir::Inst& i) {
    auto [x, off] = list_index(i);
    if (is_float_val(i.dst)) {
        int d = out_fpr(i.dst, X0);
        if (x >= 0) {
            a.ldr_d_idx(d, S2, x);
        } else {
            a.ldr_d(d, S2, off);
        }
        return put_fpr(i.dst, d);
    }
    int d = out_gpr(i.dst, S1);
    int64_t bytes = f.vals.at(i.dst).elem_bytes();
    if (signed_elem(i.dst, bytes)) {
        // The offset is 8 times the index whatever the element width, so dividing by 8 gives the
        // element number back: 40 becomes 5. d may be the index register, which the load reads
        // before writing.
        load_signed(d, S2, x, off / 8, bytes);
    } else {
        load_elem(d, S2, x, off / 8, bytes);
    }
    put_gpr(i.dst, d);
}

void Gen::list_set(const mir::Inst& i) {
    int64_t v = i.c;
    if (is_float_val(v)) {
        int r = fpr(v, X0);
        auto [x, off] = list_index(i);
        if (x >= 0) return a.str_d_idx(r, S2, x);
        return a.str_d(r, S2, off);
    }
    // The value goes in x0 if it needs a scratch, because list_index uses x16, S1 and S2. x0 is
    // not among the registers target() hands out for values.
    int r = pick_reg(v, 0);
    auto [x, off] = list_index(i);
    store_elem(r, S2, x, off / 8, f.vals.at(v).elem_bytes());
}

void Gen::bounds(const mir::Inst& i) {
    auto n = imm(i.b);
    auto k = imm(i.a);
    int64_t l;
    // a is the index and b the length. With a constant length of 10, HS traps on 10 and, being
    // unsigned, on -1.
    if (n && *n >= 0 && *n <= 4094 && !k) {
        a.cmp_ri(gpr(i.a, S1), *n);
        l = stub(3, i.a, i.b, i.site, "");
        a.b_cond(HS, l);
    } else if (k && *k >= 0 && *k <= 4094) {
        // The constant index is the immediate, so the sides are swapped and the condition with
        // them: trap when length <= k.
        a.cmp_ri(gpr(i.b, 16), *k);
        l = stub(3, i.a, i.b, i.site, "");
        a.b_cond(LS, l);
    } else {
        int len = gpr(i.b, 16);
        int x = gpr(i.a, S1);
        a.cmp_rr(x, len);
        l = stub(3, i.a, i.b, i.site, "");
        a.b_cond(HS, l);
    }
    // Marks the stub made in the branch taken above, so no other stub may be made before this.
    stubs.back().undo = 4;
}

// Returns a register number, or -1 - p for a constant element p, so that p = 0 is still negative.
// Index 5 with offset -2 gives -4, which the callers turn back into 3.
int64_t Gen::indexed_at(const mir::Inst& i) {
    int64_t off = i.elem_off();
    auto k = imm(i.b);
    if (k && *k + off >= 0 && *k + off <= 4094) return -1 - (*k + off);
    int x = gpr(i.b, S1);
    if (off > 0) {
        // The sum goes to S1, not x, since x may be the index's own register and still be needed.
        a.alu_ri(AddSub::add, S1, x, off);
        return S1;
    }
    if (off < 0) {
        a.alu_ri(AddSub::sub, S1, x, -off);
        return S1;
    }
    return x;
}

void Gen::indexed_load(const mir::Inst& i) {
    int base = gpr(i.a, 16);
    int64_t at = indexed_at(i);
    int x = at >= 0 ? int(at) : -1;
    int64_t p = at >= 0 ? 0 : -1 - at;
    if (is_float_val(i.dst)) {
        int d = out_fpr(i.dst, X0);
        if (x >= 0) {
            a.ldr_d_idx(d, base, x);
        } else {
            a.ldr_d(d, base, 8 * p);
        }
        return put_fpr(i.dst, d);
    }
    int d = out_gpr(i.dst, S1);
    // The width comes from the instruction; the value's type decides only whether the load extends
    // the sign.
    if (signed_elem(i.dst, i.imm)) {
        load_signed(d, base, x, p, i.imm);
    } else {
        load_elem(d, base, x, p, i.imm);
    }
    put_gpr(i.dst, d);
}

void Gen::indexed_store(const mir::Inst& i) {
    int base = gpr(i.a, 16);
    int64_t at = indexed_at(i);
    int x = at >= 0 ? int(at) : -1;
    int64_t p = at >= 0 ? 0 : -1 - at;
    int64_t v = i.c;
    if (is_float_val(v)) {
        int r = fpr(v, X0);
        if (x >= 0) return a.str_d_idx(r, base, x);
        return a.str_d(r, base, 8 * p);
    }
    // The base may be in x16 and the index in S1, so the value's scratch is x0.
    store_elem(pick_reg(v, 0), base, x, p, i.imm);
}

}  // namespace zyl::a64
