#pragma once
// The module's declarations as the round registers them: signatures,
// constants, structs, enums, globals, traits and generics, and the file
// whose declarations are being read.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"
#include "mir/ir/mir.hpp"
#include "host/members.hpp"

namespace zyl::mir {

// A function signature: the receiver first for a method, then each
// parameter; for a fallible function `ret` is its success type.
struct Sig {
    std::vector<Ty> params;
    Ty ret = Ty::Unit();
    bool fails = false;
};

// A variant: its name and fields in declaration order; its index is its tag.
struct Slot {
    std::string name;
    Ty ty = Ty::Unknown();
};
struct Case {
    std::string name;
    std::vector<Slot> fields;
};

// A word of the globals area and the type of what it holds.
struct GlobalSlot {
    int64_t slot = -1;
    Ty ty = Ty::Unknown();
};

// Generic code: declarations set aside until a use names their type
// arguments, and the instances made from them.
using Binds = OrderedMap<std::string, Ty>;
struct GenFn {
    ast::FnDecl decl;
    int64_t file = 0;
};
struct GenType {
    std::vector<std::string> params;
    int64_t file = 0;
    std::optional<ast::StructDecl> sdecl;
    std::optional<ast::EnumDecl> edecl;
};
struct Instance {
    std::string key;
    ast::FnDecl decl;
    Binds binds;
    std::string self_ty;
    int64_t file = 0;
};
struct Generics {
    OrderedMap<std::string, GenFn> fns;
    OrderedMap<std::string, GenType> types;
    OrderedMap<std::string, std::string> bases;
    OrderedMap<std::string, std::vector<Ty>> targs;
    std::vector<Instance> queue;
    Binds tsubst;
    // Self types of method instances on built-in types, by name ("List[int]").
    OrderedMap<std::string, Ty> builtin_tys;
    // Function instance key to its generic's key and bindings.
    OrderedMap<std::string, std::pair<std::string, Binds>> inst_of;
    // Out of line (decls.cpp).
    ZYL_COPY_MEMBERS(Generics)
};

// The methods of one name that a type has from more than one source (two
// traits, or a trait beside the type's own), each a function of its own
// (generics/clash.cpp).
struct ClashSet {
    struct Entry {
        bool own = false;
        std::vector<std::string> traits;
    };
    // "Type.name", a generic type by its generic's key.
    OrderedMap<std::string, Entry> names;
    // Each impl method of such a type (a default it takes too) to its trait.
    OrderedMap<std::string, std::string> fn_trait;
    OrderedMap<std::string, std::vector<std::string>> supers;
    // The check's trait for a call by such a name, by file * ast::NARROW_FILE
    // + ast::narrow_key of the name's position (Source::trait_picks).
    OrderedMap<int64_t, std::string> picks;
};

struct Decls {
    // The file being read or lowered, and what it names.
    std::string path;
    int64_t file = 0;
    std::string prefix;
    bool in_rt = false;
    std::string self_ty;
    OrderedMap<std::string, std::string> aliases;
    std::vector<OrderedMap<std::string, std::string>> file_aliases;
    std::vector<std::string> file_prefix;

    OrderedSet error_types;
    OrderedMap<std::string, Sig> sigs;
    OrderedSet refused;
    OrderedMap<std::string, ast::FnDecl> fn_decl;
    OrderedMap<std::string, int64_t> fn_file;
    OrderedMap<std::string, Ty> call_errs;  // error type of each fallible function
    OrderedMap<std::string, ast::Expr> consts;
    OrderedMap<std::string, int64_t> const_files;
    std::vector<std::pair<std::string, ast::ConstDecl>> global_consts;
    OrderedMap<std::string, GlobalSlot> globals;
    OrderedMap<std::string, std::vector<std::pair<std::string, Ty>>> structs;
    // The fields an `impl Hash` names on its `uses` line: the only ones its
    // keys hash and compare.
    OrderedMap<std::string, std::vector<std::string>> hashed_fields;
    OrderedMap<std::string, std::vector<std::optional<ast::Expr>>> field_defaults;
    OrderedMap<std::string, std::vector<Case>> enums;
    OrderedSet uniq_types;
    // Trait key to its implementing type names, in registration order (the
    // index is the tag of `any` values); where each impl is written.
    OrderedMap<std::string, std::vector<std::string>> trait_impls;
    OrderedMap<std::string, std::pair<ast::Pos, int64_t>> impl_at;
    // Trait key to the generic types whose impl covers every instance
    // (`impl Shape for Box[T]`), and the traits whose implementer list some
    // code has read (an instance added later would miss that code).
    OrderedMap<std::string, std::vector<std::string>> generic_impls;
    // Per "trait base" of such an impl, the bounds its target writes on each
    // type parameter (`impl ToStr for Box[T Named]`) and the file they are
    // written in: an instance whose arguments lack one has no such impl.
    OrderedMap<std::string, std::pair<std::vector<std::vector<std::string>>, int64_t>> impl_bounds;
    OrderedSet any_read;
    // Trait keys, for static calls through a trait: `Shape.area(c)`; those
    // declared outside the prelude, whose impls the round has all seen.
    OrderedSet trait_keys;
    OrderedSet own_traits;
    // Generic tables and instances (generics/generic.cpp, generics/infer.cpp),
    // and the generics whose instances raised a problem.
    Generics gen;
    OrderedSet failed;
    // Contracts (errors/contract.cpp): the declarations that carry them, and
    // each type's invariants with the file that declares them.
    OrderedMap<std::string, ast::FnDecl> contract_fns;
    OrderedMap<std::string, std::vector<ast::Contract>> invariants;
    OrderedMap<std::string, int64_t> inv_file;
    // Methods of one name from more than one source, and, while a function
    // is lowered, its declaration and the trait whose method it is.
    ClashSet clash;
    const ast::FnDecl* clash_decl = nullptr;
    std::string clash_trait;

    ZYL_COPY_MEMBERS(Decls)
};

}  // namespace zyl::mir
