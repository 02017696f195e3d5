#pragma once
// The program's declarations as the checker resolves them: types, traits,
// functions and their signatures, constants and impls, by index.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check/ty.hpp"
#include "host/omap.hpp"
#include "host/members.hpp"

namespace zyl::check {

struct TParam {
    std::string name;
    std::vector<int64_t> bounds;
    bool is_const = false;
};

struct Scoped {
    std::string name;
    int64_t id = 0;
};

struct TypeDef {
    enum class Kind : uint8_t { DStruct = 0, DEnum = 1 };
    Kind kind = Kind::DStruct;
    int64_t index = 0;
};

struct Sig {
    std::vector<std::string> names;
    std::vector<Ty> params;
    std::vector<bool> mutables;
    Ty ret = Ty::of(Ty::Kind::Unit);
    std::vector<Scoped> tparams;
    bool has_self = false;
    std::optional<bool> receiver;  // none for a free function; else `mut self`
    int64_t required = 0;          // the leading parameters without a default
    std::vector<bool> moves;       // empty when no parameter takes `move`
    std::vector<int64_t> generics; // the owner type's parameters, then the function's own
    int64_t owner = 0;
    int64_t declared = 0;
    // Out of line (core/records.cpp): signatures are copied all over the checker.
    ZYL_COPY_MEMBERS(Sig)
};
Sig plain_sig(std::optional<bool> receiver, std::vector<Ty> params, Ty ret);

// A type parameter and the type it stands for in one call.
struct Bind {
    int64_t param = 0;
    Ty ty;
};

// One `impl` of the program, at the impl's own index: its trait (none when
// unresolved or refused), the implementing type over the impl's parameters.
struct ImplInfo {
    std::optional<int64_t> tr;
    Ty target;
    std::vector<int64_t> params;
};

// A bound check met before every impl is known, run once they are.
struct PendingBound {
    Ty ty;
    int64_t trait_index = -1;
    ast::Pos at;
    std::string what;
};

struct Decls {
    OrderedMap<std::string, TypeDef> type_defs;
    OrderedMap<std::string, int64_t> trait_ids;
    std::vector<TParam> tparams;
    std::vector<std::vector<int64_t>> struct_params;
    std::vector<std::vector<int64_t>> enum_params;
    int64_t list_param = 0;
    std::vector<int64_t> trait_self;
    std::vector<std::vector<int64_t>> supers;
    std::vector<std::vector<Ty>> field_types;
    std::vector<std::vector<std::vector<Ty>>> variant_types;
    OrderedMap<std::string, int64_t> fns;
    OrderedMap<std::string, int64_t> methods;
    std::vector<Sig> sigs;
    std::vector<std::vector<Scoped>> fn_scopes;
    std::vector<std::optional<Ty>> fn_self;
    std::vector<std::vector<Ty>> inferred;
    // The slot in `inferred` of each local function that infers its
    // errors, by the position key of its declaration.
    std::map<int64_t, int64_t> local_err_slots;
    // Of a function with a parameter written without a type (Python's
    // `def f(a)`), by its index: per parameter, the types of the arguments
    // its calls gave (none for a typed parameter).
    std::map<int64_t, std::vector<std::vector<Ty>>> untyped_args;
    // Of a function declared without a result whose body ends with a value
    // (Ruby's implicit result), by its index: that value's type.
    std::map<int64_t, Ty> tail_values;
    // `main` wrote a result with a value (`fn main() ! str`): its signature
    // keeps only the failing part, so its `?` lines aren't reported as well.
    bool main_value_dropped = false;
    OrderedMap<std::string, int64_t> const_ids;
    std::vector<std::optional<Ty>> const_types;
    std::vector<bool> const_busy;
    // The impl table and the prelude traits the implementation test knows
    // by name (-1 when the program has no such trait).
    std::vector<ImplInfo> impl_info;
    OrderedMap<std::string, int64_t> impl_index;
    int64_t eq = -1, ord = -1, to_str = -1, std_hash = -1;
    // Bound checks wait in `pending_bounds` while the declarations are collected.
    bool defer_bounds = true;
    std::vector<PendingBound> pending_bounds;

    ZYL_COPY_MEMBERS(Decls)
};

}  // namespace zyl::check
