#include "mir/ir/ty.hpp"

namespace zyl::mir {

Ty Ty::Fn(std::vector<Ty> params, Ty ret, Ty err) {
    params.push_back(std::move(ret));
    params.push_back(std::move(err));
    return of(TyTag::Fn, std::move(params));
}

std::vector<Ty> Ty::params() const {
    return std::vector<Ty>(ts.begin(), ts.end() - 2);
}

namespace {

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
    case TyTag::Opt: return t().name() + "?";
    case TyTag::Struct:
    case TyTag::Enum:
    case TyTag::Sized: return n;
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

int64_t Ty::elem_bytes() const {
    if (tag == TyTag::Bool) return 1;
    if (tag == TyTag::Sized) return sized_bytes(n);
    return 8;
}

int64_t sized_bytes(const std::string& name) {
    if (name == "u8") return 1;
    if (name == "u16") return 2;
    if (name == "u32") return 4;
    return 8;
}

}  // namespace zyl::mir
