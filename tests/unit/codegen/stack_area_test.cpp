// Stack areas ("salloc") of sizes that are not whole 8-byte slots: the area
// lies right below the saved callee registers, so an area short by a few
// bytes lets its last bytes overwrite them and the caller loses a value.
#include <gtest/gtest.h>

#include "run_support.hpp"

using namespace zyl;

namespace {

// main keeps 1234 in a callee-saved register across a call of f; f saves
// that register too (its parameter lives across a call of g), reserves
// `size` bytes and fills every one of them with 0xFF. The exit status is
// (1234 + 2 * 7) % 256 = 224 while the register comes back intact.
std::string program(int64_t size) {
    std::string fill;
    for (int64_t k = 0; k < size; ++k) {
        fill += "    %o" + std::to_string(k) + " int = const " + std::to_string(k) + "\n" +
                "    %p" + std::to_string(k) + " int = add %area, %o" + std::to_string(k) + "\n" +
                "    %s" + std::to_string(k) + " int = prim store8(%p" + std::to_string(k) + ", %ones)\n";
    }
    return testing_codegen::number(
        "fn main() int\n"
        "  b0:\n"
        "    %a int = const 1000\n"
        "    %b int = const 234\n"
        "    %kept int = add %a, %b\n"
        "    %seven int = const 7\n"
        "    %r int = call f(%seven)\n"
        "    %sum int = add %kept, %r\n"
        "    %u unit = call rt.exit(%sum)\n"
        "    unreachable\n"
        "\n"
        "fn f(%x int) int\n"
        "  b0(%x int):\n"
        "    %area int = salloc \n"
        "    %ones int = const -1\n" +
        fill +
        "    %g unit = call g()\n"
        "    %twice int = add %x, %x\n"
        "    return %twice\n"
        "\n"
        "fn g() unit\n"
        "  b0:\n"
        "    return\n");
}

}  // namespace

TEST(StackArea, PartialSlotsKeepTheSavedRegisters) {
    for (int64_t size : {1, 7, 9, 12, 16, 20}) {
        mir::Module m = testing_codegen::read(program(size));
        for (auto& fn : m.funcs)
            if (fn.name == "f")
                for (auto& i : fn.blocks[0].insts)
                    if (i.opcode == mir::Opcode::Salloc) i.imm = size;
        auto r = testing_codegen::build_and_run(m);
        ASSERT_TRUE(r.built) << "size " << size << ": " << r.why;
        EXPECT_EQ(r.out.status, 224) << "size " << size << ": main's callee-saved register was overwritten";
        EXPECT_EQ(r.out.err, "") << "size " << size;
    }
}
