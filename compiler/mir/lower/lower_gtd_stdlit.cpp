// Literals of standard-library records that name only some fields, each
// by label: the fields left out get the zero value of their type.
#include "host/text.hpp"
#include "mir/lower/enums.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

namespace {

// Nested zero records stop here: a record type that holds itself has none.
constexpr int64_t MAX_ZERO_DEPTH = 8;

}  // namespace

bool Lower::std_partial(const std::string& n, const std::vector<ast::Arg>& args) {
    if (!text::starts_with(n, "std.") || args.size() >= this->structs.get_or(n, {}).size()) return false;
    for (const auto& a : args)
        if (!a.label) return false;
    return true;
}

bool Lower::fill_private(const std::vector<std::pair<std::string, Ty>>& slots, Ids& vs, const ast::Pos& pos) {
    for (size_t k = 0; k < slots.size() && k < vs.size(); k++) {
        if (vs[k] >= 0) continue;
        auto z = this->zero_field(slots[k].second, 0);
        if (!z) {
            this->unsupported(pos, "leaving out field `" + slots[k].first + "`");
            return false;
        }
        vs[k] = *z;
    }
    return true;
}

std::optional<int64_t> Lower::zero_field(const Ty& t, int64_t depth) {
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Bool:
        case TyTag::Char:
        case TyTag::Opt: return this->konst(0, t);
        case TyTag::Float: return this->fkonst(0.0);
        case TyTag::Str: return this->str_value("");
        case TyTag::List: return this->call("rt.list_new", {this->konst(0, Ty::Int())}, t);
        case TyTag::Chan: return this->call("rt.chan_new_cap", {this->konst(1, Ty::Int())}, t);
        case TyTag::Enum:
            if (!is_flat(*this, t.n)) return std::nullopt;
            return this->konst(0, t);
        case TyTag::Struct: {
            if (depth > MAX_ZERO_DEPTH) return std::nullopt;
            const auto* found = this->structs.find(t.n);
            if (!found) return std::nullopt;
            const auto slots = *found;
            Ids zs;
            for (const auto& s : slots) {
                auto z = this->zero_field(s.second, depth + 1);
                if (!z) return std::nullopt;
                zs.push_back(*z);
            }
            int64_t size = this->konst(8 * (int64_t)std::max<size_t>(slots.size(), 1), Ty::Int());
            int64_t obj = this->call("rt.obj_new", {size, this->konst(RECORD_KIND, Ty::Int())}, t);
            for (size_t k = 0; k < zs.size(); k++)
                this->store(obj, (int64_t)k, zs[k]);
            return obj;
        }
        default: return std::nullopt;
    }
}

}  // namespace zyl::mir
