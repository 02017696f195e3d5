/*
 * Spells types as text, packs and unpacks the nested list of a function type, and gives the width
 * of an element inside a list. The widths depend on two process-wide switches, so the same type
 * can give another width once a switch changes; set them before anything lays out or reads a list.
 */
#include "mir/ir/ty.hpp"

#include <atomic>

#include "mir/ir/width.hpp"

namespace zyl::mir {

ZYL_MEMBERS_DEFS(Ty)

Ty Ty::Fn(std::vector<Ty> params, Ty ret, Ty err) {
    // ret and then err go on the end, because ret() and err() count back from there however many
    // parameters come first.
    params.push_back(std::move(ret));
    params.push_back(std::move(err));
    return of(TyTag::Fn, std::move(params));
}

std::vector<Ty> Ty::params() const {
    // Valid only for Fn, whose list holds at least ret and err. A function without parameters
    // gives an empty vector.
    return std::vector<Ty>(ts.begin(), ts.end() - 2);
}

namespace {

// `count` lets a function type leave out its last two entries; it must not exceed the size of
// `ts`.
std::string joined(const std::vector<Ty>& ts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        out += ts[i].name();
    }
    return out;
}

}  // namespace

std::string Ty::name() const {
    switch (tag) {
    case TyTag::Int: return "int";
    case TyTag::Float: return "float";
    case TyTag::Bool: return "bool";
    case TyTag::Str: return "str";
    case TyTag::Bytes: return "bytes";
    case TyTag::U8: return "u8";
    case TyTag::Char: return "char";
    case TyTag::List: return "List[" + e().name() + "]";
    case TyTag::Map: return "Map[" + k().name() + ", " + v().name() + "]";
    case TyTag::Set: return "Set[" + e().name() + "]";
    case TyTag::Opt: {
        // `fn(int) int?` would read as a function that gives `int?`.
        const Ty& in = t();
        bool trailing = in.tag == TyTag::Fn && (!in.ret().is_unit() || !in.err().is_unit());
        return trailing ? "(" + in.name() + ")?" : in.name() + "?";
    }
    case TyTag::Struct:
    case TyTag::Enum: return n;
    case TyTag::Sized: return int_kind_text(int_kind);
    case TyTag::Tensor: return "Tensor[" + e().name() + "]";
    case TyTag::F32: return "f32";
    case TyTag::Tuple: return "(" + joined(ts, ts.size()) + ")";
    case TyTag::Ptr: return "*" + t().name();
    case TyTag::Any: return "any " + n;
    case TyTag::Ref: return "ref " + t().name();
    case TyTag::Unknown: return "?";
    case TyTag::Unit: return "unit";
    case TyTag::Atomic: return "Atomic[" + e().name() + "]";
    case TyTag::Chan: return "Channel[" + e().name() + "]";
    case TyTag::Mutex: return "Mutex[" + e().name() + "]";
    case TyTag::Group: return "TaskGroup";
    case TyTag::GroupOf: return "TaskGroup[" + e().name() + "]";
    case TyTag::Fn: {
        // A function from int to str with error type E reads `fn(int) str ! E`. A unit result or
        // error is left out, so with both unit it is just `fn(int)`.
        std::string out = "fn(" + joined(ts, ts.size() - 2) + ")";
        if (!ret().is_unit()) out += " " + ret().name();
        if (!err().is_unit()) out += " ! " + err().name();
        return out;
    }
    case TyTag::Vec2: return "float2";
    case TyTag::Vec4: return "float4";
    }
    return "?";
}

std::optional<Ty> Ty::elem() const {
    if (tag == TyTag::List) return e();
    return std::nullopt;
}

namespace {
std::atomic<bool> g_narrow_signed{true};
std::atomic<bool> g_narrow_char{true};
}

// Relaxed order keeps each read and write of a switch whole but orders no other memory, so other
// data can't be published through it.
void set_narrow_signed(bool on) { g_narrow_signed.store(on, std::memory_order_relaxed); }
bool narrow_signed() { return g_narrow_signed.load(std::memory_order_relaxed); }
void set_narrow_char(bool on) { g_narrow_char.store(on, std::memory_order_relaxed); }
bool narrow_char() { return g_narrow_char.load(std::memory_order_relaxed); }

// With both switches on, a char takes 4 bytes and an i16 takes 2; with them off, each takes 8. A
// u16 takes 2 either way. The U8 tag is not the Sized kind U8: it falls through to 8, while the
// Sized one takes 1.
int64_t Ty::elem_bytes() const {
    if (tag == TyTag::Bool) return 1;
    if (tag == TyTag::Char && narrow_char()) return 4;
    if (tag == TyTag::Sized) {
        // int_kind_bytes gives 8 for every signed kind, so the narrow signed width has to be
        // worked out here.
        if (int_kind_signed(int_kind) && int_kind_bits(int_kind) < 64 && narrow_signed())
            return int_kind_bits(int_kind) / 8;
        return int_kind_bytes(int_kind);
    }
    return 8;
}

std::string int_kind_text(IntKind k) { return int_kind_row(k).text; }

std::optional<IntKind> int_kind_of(std::string_view text) {
    for (const auto& row : INT_KINDS)
        if (text == row.text) return row.kind;
    return std::nullopt;
}

}  // namespace zyl::mir
