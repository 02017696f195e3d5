/*
 * Checks the reader of the MIR's text form against its printer: text read and printed again must
 * come back byte for byte, and a function built by hand must read back equal. The other tests pin
 * what bad input reports, with its line and column, and the places where the two sides differ:
 * immediates of calls and prims are read but not printed, and a prim with an unknown name is read
 * as invalid yet keeps that name.
 */
#include <gtest/gtest.h>

#include "mir/ir/mir_read.hpp"
#include "mir/ir/text.hpp"

using namespace zyl::mir;

TEST(MirRead, RoundTrip) {
    // Written exactly as the printer writes it, down to the space after `vend`, the `+-2` of a
    // negative offset and no newline at the end. It exercises the grammar and is not verified: v12
    // is used in the first function without a definition.
    const std::string text =
        "# MIR (unstable) of src/main.zyl\n"
        "\n"
        "fn main.sum(v0:xs List[int], v1:f fn(int) str ! str, v2 fn(int), v3 fn() ! int) int\n"
        "  b0(v0:xs List[int], v1:f fn(int) str ! str, v2 fn(int), v3 fn() ! int):\n"
        "    v4 int = const -1\n"
        "    v5 float = fconst 2.5\n"
        "    v6 str = str #2\n"
        "    v7 int = len v0:xs\n"
        "    v8 int = get v0:xs, v4 !s3\n"
        "    v9 int = data v0:xs\n"
        "    v10 int = ldx v9, v4 *8 +-2\n"
        "    stx v9, v4, v10 *1\n"
        "    store v9, v10 +16\n"
        "    v11 int = select v12:ok, v4, v10 +1\n"
        "    v13 bool = call eq.Map[int, str](v0:xs, v0:xs)\n"
        "    v14 str = call text.(int, str)(v4)\n"
        "    v15 Seq[int]? = prim global()\n"
        "    v16 int = fnaddr main.sum()\n"
        "    vend \n"
        "    switch v4, [b1(v17:#i3), b2(), b1(v7)]\n"
        "  b1(v17:#i3 int):\n"
        "    return v17:#i3\n"
        "  b2:\n"
        "    unreachable\n"
        "\n"
        "fn text.(int, str)(v0 (int, str), v1 ()) Map[str, Color]\n"
        "  b0(v0 (int, str), v1 ()):\n"
        "    v2 any Show = copy v0\n"
        "    v3 ref *Point?? = copy v0\n"
        "    v4 TaskGroup = copy v0\n"
        "    v5 TaskGroup[int] = copy v0\n"
        "    v6 Channel[u8] = copy v0\n"
        "    v7 Mutex[i16] = copy v0\n"
        "    v8 Set[float4] = copy v0\n"
        "    v9 Tensor[f32] = copy v0\n"
        "    v10 Atomic[?] = copy v0\n"
        "    v11 float2 = copy v0\n"
        "    v12 bytes = copy v0\n"
        "    v13 char = copy v0\n"
        "    v14 fn(fn(int) bool) = copy v0\n"
        "    branch v12, b1(), b0(v0, v1)\n"
        "  b1:\n"
        "    return v14";
    // The second argument names the enums, which the text alone can't tell from structs: Color
    // becomes an enum, while Seq[int], not listed, becomes a struct.
    auto m = read_module(text, {"Color"});
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(module_text(*m), text);
    EXPECT_EQ(m->funcs[1].ret, Ty::Map(Ty::Str(), Ty::Enum("Color")));
    EXPECT_EQ(m->funcs[0].vals[15], Ty::Opt(Ty::Struct("Seq[int]")));
    EXPECT_EQ(m->funcs[0].vals[1], Ty::Fn({Ty::Int()}, Ty::Str(), Ty::Str()));
    // The type after `!` is the third argument of Ty::Fn. With nothing written before it, the
    // return type is unit.
    EXPECT_EQ(m->funcs[0].vals[3], Ty::Fn({}, Ty::Unit(), Ty::Int()));
    EXPECT_EQ(m->funcs[1].vals[7], Ty::Mutex(Ty::Sized(IntKind::I16)));
    // Instruction 6 is the `ldx` with `*8 +-2`: the scale and the element offset share the text
    // after the operands, and elem_off gives back the offset with its sign.
    EXPECT_EQ(m->funcs[0].blocks[0].insts[6].elem_off(), -2);
    // Tables get one empty entry per index the text uses.
    EXPECT_EQ(m->sites.size(), 4u);
    // The size is the highest index plus one: `!s3` makes four sites and `#2` three strings,
    // though no lower index occurs.
    EXPECT_EQ(m->strs.size(), 3u);
}

TEST(MirRead, BuiltFunctionReadsBackEqual) {
    // `vals` and `names` are both indexed by value number, and v1 has no name. The call has four
    // operands, so the overflow list is compared too; its immediate is 0 because the printer would
    // drop any other.
    Func f;
    f.name = "main.f";
    f.vals = {Ty::Int(), Ty::Opt(Ty::Str()), Ty::Bool()};
    f.names = {"n", "", "big"};
    f.params = {0};
    f.ret = Ty::Opt(Ty::Str());
    f.blocks.resize(2);
    f.blocks[0].params = {0};
    Inst c = inst(2, Opcode::Gt, {0, 0});
    f.blocks[0].insts = {c, packed(1, Opcode::Call, {0, 2, 0, 2}, 0, 0, "rt.thing", -1)};
    f.blocks[0].term = jump_to(1, {1});
    f.blocks[1].params = {1};
    f.blocks[1].term = return_of(1);
    auto back = read_func(func_text(f));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, f);
}

TEST(MirRead, Errors) {
    struct Case {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"fn f() unit\n  b0:\n    jump b3()", "line 1: b3 is not a block of f"},
        {"fn f() unit\n  b1:\n    return", "line 2: block b0 expected"},
        {"fn f() unit\n  b0:", "line 2: block without terminator"},
        {"fn f() unit", "line 1: function without blocks"},
        {"fn f() unit\n  b0:\n    v0 int = add v1\n    v0 int = add v1", "line 4: expected a terminator at column 7"},
        {"fn f() unit\n  b0:\n    v0 int = const x\n    return", "line 3: expected a number at column 20"},
        {"fn f() unit\n  b0:\n    v0 List[int = len v1\n    return", "line 3: expected \"]\" at column 16"},
        {"fn f( unit\n  b0:\n    return", "line 1: unreadable function header (expected \")\" at column 6)"},
        {"fn f() unit\n  b0:\n    v0 int = frob v1\n    return", "line 3: unknown opcode \"frob\" at column 14"},
        {"fn f() unit\n  b0:\n    Add v1\n    return", "line 3: unknown opcode \"Add\" at column 5"},
    };
    for (const Case& c : cases) {
        auto f = read_func(c.text);
        ASSERT_FALSE(f.ok()) << c.text;
        EXPECT_EQ(f.error(), c.want) << c.text;
    }
    EXPECT_FALSE(read_module("fn f() unit").ok());
    // A module needs an empty line between its header and the first function.
    EXPECT_EQ(read_module("# MIR (unstable) of x\nfn f() unit\n  b0:\n    return").error(),
              "line 2: expected an empty line");
}

TEST(MirRead, DeepTypeIsRefused) {
    // Each star nests the type one level deeper. The reader must answer with an error at some
    // depth instead of following the input all the way down.
    std::string deep = "fn f() " + std::string(500, '*') + "int\n  b0:\n    return";
    auto f = read_func(deep);
    ASSERT_FALSE(f.ok());
    EXPECT_NE(f.error().find("type nested too deeply"), std::string::npos);
}

TEST(MirRead, ImmediatesOfCallsAndPrims) {
    // The name of a call may itself hold parentheses and a comma, as in `text.(int, str)`, so the
    // operands are the group after it. A call without a suffix gets immediate 0.
    auto f = read_func(
        "fn f(v0 int) unit\n  b0(v0 int):\n"
        "    v1 int = prim load64(v0, v0) +-125\n"
        "    v2 unit = call text.(int, str)(v0) +4194313\n"
        "    v3 int = fnaddr f() +1\n"
        "    v4 unit = call g(v0)\n"
        "    return");
    ASSERT_TRUE(f.ok()) << f.error();
    const auto& is = f->blocks[0].insts;
    EXPECT_EQ(is[0].imm, -125);
    EXPECT_EQ(is[1].imm, 4194313);
    EXPECT_EQ(is[1].name, "text.(int, str)");
    EXPECT_EQ(is[2].imm, 1);
    EXPECT_EQ(is[3].imm, 0);
    // The text form drops them again.
    EXPECT_NE(func_text(*f).find("= prim load64(v0, v0)\n"), std::string::npos);
}

// A "prim" reads back as the row its name picks, and prints the name it
// was read with; a symbol goes with the rows that carry one and no other.
TEST(MirRead, PrimNamesPickTheirRow) {
    // The colon decides, not the symbol's length: `import_addr:` with an empty symbol is accepted,
    // `fn_addr` without a colon is not. `load64` takes no symbol, and `load` shows that the start
    // of a name is not enough.
    const struct {
        const char* name;
        Prim prim;
    } cases[] = {
        {"load64", Prim::Load64},
        {"pstore16", Prim::Pstore16},
        {"word2", Prim::Word2},
        {"fn_addr:rt.main", Prim::FnAddr},
        {"import_addr:", Prim::ImportAddr},
        {"fn_addr", Prim::Invalid},
        {"load64:x", Prim::Invalid},
        {"load", Prim::Invalid},
        {"", Prim::Invalid},
    };
    for (const auto& c : cases) {
        std::string line = std::string("    v1 int = prim ") + c.name + "(v0)\n";
        auto f = read_func("fn t.f(v0 int) int\n  b0(v0 int):\n" + line + "    return v1");
        // An unknown prim is no read error; it shows only as Prim::Invalid.
        ASSERT_TRUE(f.ok()) << c.name << ": " << f.error();
        const Inst& i = f->blocks[0].insts[0];
        EXPECT_EQ(i.prim, c.prim) << c.name;
        EXPECT_NE(func_text(*f).find(line), std::string::npos) << c.name;
    }
    // Goes through the whole table, so a new row is covered without a case of its own.
    // prim_by_text takes the bare name, but prim_of wants a symbol where the row carries one,
    // hence the added ":s".
    for (size_t k = 0; k < PRIM_COUNT; ++k) {
        Prim p = Prim(k);
        std::string name(prim_text(p));
        EXPECT_EQ(prim_by_text(name), p) << name;
        EXPECT_EQ(prim_of(prim_info(p).sym ? name + ":s" : name), p) << name;
    }
}
