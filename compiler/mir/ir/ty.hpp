#pragma once
// The type of every MIR value.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zyl::mir {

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

// A tagged type. `n` holds the text payload (Struct, Enum, Any, Sized);
// `ts` the nested types: [e] or [t] for the one-type variants, [k, v] for
// Map, the elements of Tuple, and for Fn the params followed by ret and err.
struct Ty {
    TyTag tag = TyTag::Unknown;
    std::string n;
    std::vector<Ty> ts;

    bool operator==(const Ty&) const = default;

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
    static Ty Sized(std::string name) { return named(TyTag::Sized, std::move(name)); }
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

// Element width of a sized integer name: only u8, u16 and u32 are narrow.
int64_t sized_bytes(const std::string& name);

}  // namespace zyl::mir
