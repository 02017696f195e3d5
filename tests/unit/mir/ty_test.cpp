#include <gtest/gtest.h>

#include "mir/ir/ty.hpp"

using namespace zyl::mir;

TEST(MirTy, Names) {
    struct Case {
        Ty ty;
        const char* want;
    };
    const Case cases[] = {
        {Ty::Fn({Ty::Int(), Ty::Str()}, Ty::Unit(), Ty::Unit()), "fn(int, str)"},
        {Ty::Fn({Ty::Int(), Ty::Str()}, Ty::Unit(), Ty::Str()), "fn(int, str) ! str"},
        {Ty::Fn({Ty::Int()}, Ty::Str(), Ty::Str()), "fn(int) str ! str"},
        {Ty::Fn({}, Ty::Unit(), Ty::Unit()), "fn()"},
        {Ty::Opt(Ty::Opt(Ty::Int())), "int??"},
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
        {Ty::Sized("i16"), "i16"},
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
    EXPECT_EQ(static_cast<int>(Ty::Vec4().tag), 29);
    EXPECT_EQ(static_cast<int>(Ty::Fn({}, Ty::Unit(), Ty::Unit()).tag), 26);
    EXPECT_EQ(Ty::List(Ty::Int()), Ty::List(Ty::Int()));
    EXPECT_NE(Ty::List(Ty::Int()), Ty::List(Ty::Char()));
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
    const Case cases[] = {
        {Ty::Bool(), 1},          {Ty::Sized("u8"), 1},  {Ty::Sized("u16"), 2},
        {Ty::Sized("u32"), 4},    {Ty::Sized("u64"), 8}, {Ty::Sized("i16"), 8},
        {Ty::Sized("i8"), 8},     {Ty::U8(), 8},         {Ty::F32(), 8},
        {Ty::Char(), 8},          {Ty::Int(), 8},        {Ty::List(Ty::Bool()), 8},
    };
    for (const Case& c : cases) EXPECT_EQ(c.ty.elem_bytes(), c.want) << c.ty.name();
}

TEST(MirTy, Queries) {
    EXPECT_FALSE(Ty::Set(Ty::Int()).elem().has_value());
    EXPECT_EQ(*Ty::List(Ty::List(Ty::Int())).elem(), Ty::List(Ty::Int()));
    EXPECT_FALSE(Ty::Vec2().is_float());
    EXPECT_TRUE(Ty::Vec2().in_float_reg());
    EXPECT_TRUE(Ty::F32().is_float());
    EXPECT_TRUE(Ty::Map(Ty::Int(), Ty::Int()).is_coll());
    EXPECT_FALSE(Ty::List(Ty::Int()).is_coll());
    EXPECT_TRUE(Ty::Vec4().is_vec4());
    EXPECT_FALSE(Ty::Vec2().is_vec4());
}
