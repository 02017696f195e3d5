// Stand-ins for the division, primitive and vector families until their
// code lands: each stops the build with an internal error naming the
// opcode, so nothing is ever emitted wrong in their place.
#include "a64/gen.hpp"
#include "mir/ir/ops.hpp"

namespace zyl::a64 {

namespace {

void no_code(Asm& a, const mir::Inst& i) { a.fail("a64: no code for `" + std::string(mir::op_text(i.opcode)) + "`"); }

}  // namespace

int64_t power_of_two(int64_t v) {
    for (int64_t s = 0; s <= 62; ++s)
        if (v == (int64_t{1} << s)) return s;
    return -1;
}

void Gen::divide(const mir::Inst& i) { no_code(a, i); }
void Gen::shift_divide(const mir::Inst& i, int64_t) { no_code(a, i); }
void Gen::magic_divide(const mir::Inst& i, int64_t) { no_code(a, i); }
// No constant form yet: the caller emits the plain multiplication.
bool Gen::mul_by_power(const mir::Inst&) { return false; }
void Gen::shift(const mir::Inst& i) { no_code(a, i); }

void Gen::prim(const mir::Inst& i) { no_code(a, i); }
Addr Gen::address(const mir::Inst& i) {
    no_code(a, i);
    return Addr{};
}

int Gen::vpr(int64_t v, int scratch) {
    a.fail("a64: no code for vector v" + std::to_string(v));
    return scratch;
}
void Gen::put_vec(int64_t v, int) { a.fail("a64: no code for vector v" + std::to_string(v)); }
void Gen::vec_mem(bool, int, int, int64_t) { a.fail("a64: no code for `vldx`"); }
void Gen::vec_elems(bool, int, const mir::Inst& i) { no_code(a, i); }
void Gen::vec_inst(const mir::Inst& i) { no_code(a, i); }

}  // namespace zyl::a64
