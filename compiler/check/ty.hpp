#pragma once
// The checker's type: a tag and the parts that tag carries.
#include <cstdint>
#include <string>
#include <vector>

#include "host/members.hpp"

namespace zyl::check {

struct Ty {
    // Tag numbers are fixed; the order is the order of the language's types.
    enum class Kind : uint8_t {
        Int = 0,
        Sized = 1,  // `name` is the sized type's name
        Float = 2,
        Str = 3,
        Bytes = 4,
        Char = 5,
        Bool = 6,
        Unit = 7,
        Never = 8,
        Unknown = 9,
        Struct = 10,  // `index` into the program's structs, `args` its type arguments
        Enum = 11,    // `index` into the program's enums
        ListOf = 12,
        MapOf = 13,  // args: key, value
        SetOf = 14,
        Opt = 15,
        Res = 16,    // args[0] the ok type; `errs` the error part
        Union = 17,  // args: the members
        Param = 18,  // `index` into the type parameters
        AnyOf = 19,  // `index` into the program's traits
        RefOf = 20,
        PtrOf = 21,
        Conc = 22,   // `name` the kind, args[0] the inner type
        FnTy = 23,   // args: the parameters, then the result last
        Tuple = 24,
        ConstArg = 25,  // `index` is the integer
    };
    Kind kind = Kind::Unknown;
    std::string name;
    int64_t index = 0;
    std::vector<Ty> args;
    // Of a `Res`: inferred errors live in the checker's table at `errs_index`;
    // otherwise `errs` is the error set.
    bool errs_inferred = false;
    int64_t errs_index = 0;
    std::vector<Ty> errs;

    // Defined once in types/types.cpp: left implicit, every file that
    // copies or drops a type compiles them inline again.
    ZYL_MEMBERS(Ty)
    bool is(Kind k) const { return kind == k; }
    const Ty& inner() const { return args[0]; }

    static Ty of(Kind k) {
        Ty t;
        t.kind = k;
        return t;
    }
    static Ty sized(std::string n) {
        Ty t = of(Kind::Sized);
        t.name = std::move(n);
        return t;
    }
    static Ty wrap(Kind k, Ty inner) {
        Ty t = of(k);
        t.args.push_back(std::move(inner));
        return t;
    }
    static Ty indexed(Kind k, int64_t index, std::vector<Ty> args = {}) {
        Ty t = of(k);
        t.index = index;
        t.args = std::move(args);
        return t;
    }
    static Ty res(Ty ok, std::vector<Ty> errs) {
        Ty t = wrap(Kind::Res, std::move(ok));
        t.errs = std::move(errs);
        return t;
    }
    static Ty res_inferred(Ty ok, int64_t index) {
        Ty t = wrap(Kind::Res, std::move(ok));
        t.errs_inferred = true;
        t.errs_index = index;
        return t;
    }
};

inline Ty unknown_ty() { return Ty::of(Ty::Kind::Unknown); }

// Structural equality where `Unknown` on either side stands for any type.
bool same(const Ty& a, const Ty& b);
bool same_all(const std::vector<Ty>& a, const std::vector<Ty>& b);
bool is_numeric(const Ty& t);
bool has_value(const Ty& t);

// Sized number names, in their fixed order.
const std::vector<std::string>& SIZED_NAMES();

}  // namespace zyl::check
