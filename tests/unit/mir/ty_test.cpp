/*
 * Pins how Ty spells its types, which types are equal, how wide their elements are and how the
 * sized integer kinds map to text and ranges. The tests are mostly tables of a type and its
 * expected answer, built through Ty's factory functions and checked in a loop.
 */
#include <gtest/gtest.h>

#include "mir/ir/ty.hpp"

using namespace zyl::mir;

TEST(MirTy, Names) {
    struct Case {
        Ty ty;
        const char* want;
    };
    // A unit result or unit error is left out of a function type. An optional function with a
    // result needs parentheses: (fn(int) int)? is an optional function, fn(int) int? a function
    // that returns an optional. Without a result, fn(int)? has one reading and takes none.
    const Case cases[] = {
        {Ty::Fn({Ty::Int(), Ty::Str()}, Ty::Unit(), Ty::Unit()), "fn(int, str)"},
        {Ty::Fn({Ty::Int(), Ty::Str()}, Ty::Unit(), Ty::Str()), "fn(int, str) ! str"},
        {Ty::Fn({Ty::Int()}, Ty::Str(), Ty::Str()), "fn(int) str ! str"},
        {Ty::Fn({}, Ty::Unit(), Ty::Unit()), "fn()"},
        {Ty::Opt(Ty::Opt(Ty::Int())), "int??"},
        {Ty::Opt(Ty::Fn({Ty::Int()}, Ty::Int(), Ty::Unit())), "(fn(int) int)?"},
        {Ty::Fn({Ty::Int()}, Ty::Opt(Ty::Int()), Ty::Unit()), "fn(int) int?"},
        {Ty::Opt(Ty::Fn({Ty::Int()}, Ty::Unit(), Ty::Unit())), "fn(int)?"},
        {Ty::Tuple({}), "()"},
        {Ty::Tuple({Ty::Int(), Ty::Bool()}), "(int, bool)"},
        {Ty::Opt(Ty::List(Ty::Int())), "List[int]?"},
        {Ty::Chan(Ty::Int()), "Channel[int]"},
        {Ty::Map(Ty::Str(), Ty::List(Ty::Float())), "Map[str, List[float]]"},
        {Ty::Set(Ty::Char()), "Set[char]"},
        {Ty::Tensor(Ty::F32()), "Tensor[f32]"},
        {Ty::Ptr(Ty::U8()), "*u8"},
        {Ty::Any("Show"), "any Show"},
        {Ty::Ref(Ty::Struct("Point")), "ref Point"},
        {Ty::Enum("Seq[int]"), "Seq[int]"},
        {Ty::Sized(IntKind::I16), "i16"},
        {Ty::Unknown(), "?"},
        {Ty::Unit(), "unit"},
        {Ty::Atomic(Ty::Int()), "Atomic[int]"},
        {Ty::Mutex(Ty::Bytes()), "Mutex[bytes]"},
        {Ty::Group(), "TaskGroup"},
        {Ty::GroupOf(Ty::Int()), "TaskGroup[int]"},
        {Ty::Vec2(), "float2"},
        {Ty::Vec4(), "float4"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.ty.name(), c.want);
}

TEST(MirTy, TagsAndEquality) {
    // The tags are compared as plain numbers, so a renumbering that moves either of these fails
    // here.
    EXPECT_EQ(static_cast<int>(Ty::Vec4().tag), 29);
    EXPECT_EQ(static_cast<int>(Ty::Fn({}, Ty::Unit(), Ty::Unit()).tag), 26);
    EXPECT_EQ(Ty::List(Ty::Int()), Ty::List(Ty::Int()));
    EXPECT_NE(Ty::List(Ty::Int()), Ty::List(Ty::Char()));
    // The name alone doesn't make two types equal; the struct and the enum called A differ.
    EXPECT_NE(Ty::Struct("A"), Ty::Enum("A"));
    Ty f = Ty::Fn({Ty::Int(), Ty::Str()}, Ty::Bool(), Ty::Str());
    EXPECT_EQ(f.params(), (std::vector<Ty>{Ty::Int(), Ty::Str()}));
    EXPECT_EQ(f.ret(), Ty::Bool());
    EXPECT_EQ(f.err(), Ty::Str());
}

TEST(MirTy, ElemBytes) {
    struct Case {
        Ty ty;
        int64_t want;
    };
    // Ty::U8() and Ty::Sized(IntKind::U8) are different types: the first takes 8 bytes, the second
    // 1. A list takes 8 whatever it holds, though a bool itself takes 1.
    const Case cases[] = {
        {Ty::Bool(), 1},
        {Ty::Sized(IntKind::U8), 1},
        {Ty::Sized(IntKind::U16), 2},
        {Ty::Sized(IntKind::U32), 4},
        {Ty::Sized(IntKind::U64), 8},
        // Signed narrow elements keep their width, read sign-extended.
        {Ty::Sized(IntKind::I32), 4},
        {Ty::Sized(IntKind::I16), 2},
        {Ty::Sized(IntKind::I8), 1},
        {Ty::U8(), 8},
        {Ty::F32(), 8},
        // A char is a code point, at most 21 bits.
        {Ty::Char(), 4},
        {Ty::Int(), 8},
        {Ty::List(Ty::Bool()), 8},
    };
    for (const Case& c : cases) EXPECT_EQ(c.ty.elem_bytes(), c.want) << c.ty.name();
}

TEST(MirTy, Queries) {
    EXPECT_FALSE(Ty::Set(Ty::Int()).elem().has_value());
    // elem() takes off one layer, so a list of lists gives the inner list.
    EXPECT_EQ(*Ty::List(Ty::List(Ty::Int())).elem(), Ty::List(Ty::Int()));
    EXPECT_FALSE(Ty::Vec2().is_float());
    // A float2 sits in a float register without being a float, so is_float() can't stand in for
    // in_float_reg().
    EXPECT_TRUE(Ty::Vec2().in_float_reg());
    EXPECT_TRUE(Ty::F32().is_float());
    EXPECT_TRUE(Ty::Map(Ty::Int(), Ty::Int()).is_coll());
    EXPECT_FALSE(Ty::List(Ty::Int()).is_coll());
    EXPECT_TRUE(Ty::Vec4().is_vec4());
    EXPECT_FALSE(Ty::Vec2().is_vec4());
}

// The ranges reach the emitted range checks, so a wrong bound is a silent
// miscompile; the text is the MIR's own spelling and must read back.
TEST(MirTy, IntKinds) {
    struct Case {
        IntKind kind;
        const char* text;
        int64_t lo;
        // The upper bound of u64, 18446744073709551615, doesn't fit in int64_t and is held as the
        // same 64 bits, -1. A signed test of lo <= x <= hi would therefore accept no u64 at all.
        int64_t hi;
    };
    const Case cases[] = {
        {IntKind::I8, "i8", -128, 127},
        {IntKind::I16, "i16", -32768, 32767},
        {IntKind::I32, "i32", -2147483648LL, 2147483647LL},
        {IntKind::U8, "u8", 0, 255},
        {IntKind::U16, "u16", 0, 65535},
        {IntKind::U32, "u32", 0, 4294967295LL},
        {IntKind::U64, "u64", 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(int_kind_text(c.kind), c.text);
        EXPECT_EQ(int_kind_of(c.text), c.kind) << c.text;
        EXPECT_EQ(int_kind_lo(c.kind), c.lo) << c.text;
        EXPECT_EQ(int_kind_hi(c.kind), c.hi) << c.text;
        EXPECT_EQ(Ty::Sized(c.kind).name(), c.text);
    }
    // Near misses give no kind: int and i64 aren't sized kinds, and the match is exact in case and
    // length.
    for (const char* other : {"int", "i64", "f32", "u", "U8", ""}) EXPECT_FALSE(int_kind_of(other)) << other;
    EXPECT_NE(Ty::Sized(IntKind::U8), Ty::Sized(IntKind::U16));
    EXPECT_TRUE(Ty::Sized(IntKind::U64).is_sized(IntKind::U64));
    EXPECT_FALSE(Ty::Sized(IntKind::U32).is_sized(IntKind::U64));
}
