#pragma once
// The type of every MIR value.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/members.hpp"

namespace zyl::mir {

// The sized integer kinds, each held in one 64-bit word (signed kinds
// sign-extended, unsigned zero-extended, u64 the full pattern). The value is
// the kind code the runtime's messages read.
enum class IntKind : uint8_t {
    I8 = 0,
    I16 = 1,
    I32 = 2,
    U8 = 3,
    U16 = 4,
    U32 = 5,
    U64 = 6,
};

struct IntKindRow {
    IntKind kind;
    const char* text;
    int64_t bits;
    bool is_signed;
};

// One row per kind, in the order of the enum.
inline constexpr IntKindRow INT_KINDS[] = {
    {IntKind::I8, "i8", 8, true},     {IntKind::I16, "i16", 16, true},  {IntKind::I32, "i32", 32, true},
    {IntKind::U8, "u8", 8, false},    {IntKind::U16, "u16", 16, false}, {IntKind::U32, "u32", 32, false},
    {IntKind::U64, "u64", 64, false},
};

constexpr bool int_kinds_in_order() {
    for (int i = 0; i < static_cast<int>(std::size(INT_KINDS)); ++i)
        if (static_cast<int>(INT_KINDS[i].kind) != i) return false;
    return true;
}
static_assert(int_kinds_in_order(), "INT_KINDS rows must follow the enum's order");

constexpr const IntKindRow& int_kind_row(IntKind k) { return INT_KINDS[static_cast<int>(k)]; }
constexpr int64_t int_kind_code(IntKind k) { return static_cast<int64_t>(k); }
constexpr int64_t int_kind_bits(IntKind k) { return int_kind_row(k).bits; }
constexpr bool int_kind_signed(IntKind k) { return int_kind_row(k).is_signed; }
// Lowest and highest value; u64's highest is its bit pattern, -1.
constexpr int64_t int_kind_lo(IntKind k) {
    return int_kind_signed(k) ? -(int64_t{1} << (int_kind_bits(k) - 1)) : 0;
}
constexpr int64_t int_kind_hi(IntKind k) {
    if (k == IntKind::U64) return -1;
    return int_kind_signed(k) ? (int64_t{1} << (int_kind_bits(k) - 1)) - 1 : (int64_t{1} << int_kind_bits(k)) - 1;
}
// Element width inside a list: only the unsigned kinds below 64 bits are narrow.
constexpr int64_t int_kind_bytes(IntKind k) {
    return !int_kind_signed(k) && int_kind_bits(k) < 64 ? int_kind_bits(k) / 8 : 8;
}
std::string int_kind_text(IntKind k);
// The kind a type name spells; none for any other name.
std::optional<IntKind> int_kind_of(std::string_view text);

// Tags in their fixed order: code that switches on them relies on it.
enum class TyTag : int {
    Int = 0,
    Float = 1,
    Bool = 2,
    Str = 3,
    Bytes = 4,
    U8 = 5,
    Char = 6,
    List = 7,
    Map = 8,
    Set = 9,
    Opt = 10,
    Struct = 11,
    Enum = 12,
    Tensor = 13,
    F32 = 14,
    Tuple = 15,
    Ptr = 16,
    Any = 17,
    Ref = 18,
    Unknown = 19,
    Unit = 20,
    Atomic = 21,
    Chan = 22,
    Mutex = 23,
    Group = 24,
    GroupOf = 25,
    Fn = 26,
    Sized = 27,
    Vec2 = 28,
    Vec4 = 29,
};

// A tagged type. `n` holds the text payload (Struct, Enum, Any; a Sized
// type's kind text, so names built from it stay the same); `int_kind` a
// Sized type's kind;
// `ts` the nested types: [e] or [t] for the one-type variants, [k, v] for
// Map, the elements of Tuple, and for Fn the params followed by ret and err.
struct Ty {
    TyTag tag = TyTag::Unknown;
    std::string n;
    std::vector<Ty> ts;
    IntKind int_kind = IntKind::I8;

    // Defined in ty.cpp, as the records of mir.hpp are.
    ZYL_MEMBERS(Ty)

    static Ty Int() { return of(TyTag::Int); }
    static Ty Float() { return of(TyTag::Float); }
    static Ty Bool() { return of(TyTag::Bool); }
    static Ty Str() { return of(TyTag::Str); }
    static Ty Bytes() { return of(TyTag::Bytes); }
    static Ty U8() { return of(TyTag::U8); }
    static Ty Char() { return of(TyTag::Char); }
    static Ty List(Ty e) { return of(TyTag::List, {std::move(e)}); }
    static Ty Map(Ty k, Ty v) { return of(TyTag::Map, {std::move(k), std::move(v)}); }
    static Ty Set(Ty e) { return of(TyTag::Set, {std::move(e)}); }
    static Ty Opt(Ty t) { return of(TyTag::Opt, {std::move(t)}); }
    static Ty Struct(std::string n) { return named(TyTag::Struct, std::move(n)); }
    static Ty Enum(std::string n) { return named(TyTag::Enum, std::move(n)); }
    static Ty Tensor(Ty e) { return of(TyTag::Tensor, {std::move(e)}); }
    static Ty F32() { return of(TyTag::F32); }
    static Ty Tuple(std::vector<Ty> es) { return of(TyTag::Tuple, std::move(es)); }
    static Ty Ptr(Ty t) { return of(TyTag::Ptr, {std::move(t)}); }
    static Ty Any(std::string tr) { return named(TyTag::Any, std::move(tr)); }
    static Ty Ref(Ty t) { return of(TyTag::Ref, {std::move(t)}); }
    static Ty Unknown() { return of(TyTag::Unknown); }
    static Ty Unit() { return of(TyTag::Unit); }
    static Ty Atomic(Ty e) { return of(TyTag::Atomic, {std::move(e)}); }
    static Ty Chan(Ty e) { return of(TyTag::Chan, {std::move(e)}); }
    static Ty Mutex(Ty e) { return of(TyTag::Mutex, {std::move(e)}); }
    static Ty Group() { return of(TyTag::Group); }
    static Ty GroupOf(Ty e) { return of(TyTag::GroupOf, {std::move(e)}); }
    static Ty Fn(std::vector<Ty> params, Ty ret, Ty err);
    static Ty Sized(IntKind k) {
        Ty t = named(TyTag::Sized, int_kind_text(k));
        t.int_kind = k;
        return t;
    }
    static Ty Vec2() { return of(TyTag::Vec2); }
    static Ty Vec4() { return of(TyTag::Vec4); }

    // Payload access; each is valid only for the variants named.
    const Ty& e() const { return ts[0]; }  // List, Set, Tensor, Atomic, Chan, Mutex, GroupOf
    const Ty& t() const { return ts[0]; }  // Opt, Ptr, Ref
    const Ty& k() const { return ts[0]; }  // Map
    const Ty& v() const { return ts[1]; }  // Map
    std::vector<Ty> params() const;        // Fn
    const Ty& ret() const { return ts[ts.size() - 2]; }  // Fn
    const Ty& err() const { return ts[ts.size() - 1]; }  // Fn

    std::string name() const;
    bool is_unknown() const { return tag == TyTag::Unknown; }
    bool is_unit() const { return tag == TyTag::Unit; }
    bool is_ref() const { return tag == TyTag::Ref; }
    bool is_tensor() const { return tag == TyTag::Tensor; }
    bool is_sized() const { return tag == TyTag::Sized; }
    bool is_sized(IntKind k) const { return tag == TyTag::Sized && int_kind == k; }
    bool is_fn() const { return tag == TyTag::Fn; }
    bool is_coll() const { return tag == TyTag::Map || tag == TyTag::Set; }
    bool is_float() const { return tag == TyTag::Float || tag == TyTag::F32; }
    bool is_vec() const { return tag == TyTag::Vec2 || tag == TyTag::Vec4; }
    bool is_vec4() const { return tag == TyTag::Vec4; }
    bool in_float_reg() const { return is_float() || is_vec(); }
    // A list's element type; none for every other type.
    std::optional<Ty> elem() const;
    // Bytes one element of this type takes inside a list.
    int64_t elem_bytes() const;

private:
    static Ty of(TyTag tag, std::vector<Ty> ts = {}) {
        Ty t;
        t.tag = tag;
        t.ts = std::move(ts);
        return t;
    }
    static Ty named(TyTag tag, std::string n) {
        Ty t;
        t.tag = tag;
        t.n = std::move(n);
        return t;
    }
};

}  // namespace zyl::mir
