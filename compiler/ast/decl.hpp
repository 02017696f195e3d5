#pragma once
// Declaration records: functions with their parts, constants, structs,
// enums, traits, impls, `use` lines, package grants and generated code.
// Index fields are 0-based positions in the lists of the same Program.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ast/pos.hpp"
#include "ast/node.hpp"
#include "ast/opt_box.hpp"
#include "ast/stmt.hpp"
#include "ast/type.hpp"

namespace zyl::ast {

// `@name` or `@name(...)` before a function.
struct Attr {
    std::string name;
    Pos pos;
    std::optional<std::string> arg;
    bool operator==(const Attr&) const = default;
    ZYL_AST_JSON(Attr)
};

struct GenericParam {
    std::string name;
    Pos pos;
    std::vector<Ident> bounds;  // a constant parameter's one bound is its type
    bool is_const = false;
    ZYL_MEMBERS(GenericParam)
    GenericParam(std::string name, Pos pos, std::vector<Ident> bounds = {}, bool is_const = false);
    ZYL_AST_JSON(GenericParam)
};

// The type before a method's dot, or after `for` in an impl.
struct Owner {
    std::string name;
    Pos pos;
    std::optional<std::vector<GenericParam>> params;  // absent without brackets
    bool operator==(const Owner&) const = default;
    ZYL_AST_JSON(Owner)
};

struct Receiver {
    bool mutable_ = false;
    bool moved = false;
    bool operator==(const Receiver&) const = default;
    ZYL_AST_JSON(Receiver)
};

struct Param {
    std::string name;
    Pos pos;
    bool mutable_ = false;
    bool moved = false;
    TypeRef ty;
    OptBox<Expr> default_;
    bool operator==(const Param&) const = default;
    ZYL_AST_JSON(Param)
};

namespace within {
struct TopLevel {
    bool operator==(const TopLevel&) const = default;
};
struct InTrait {
    int64_t index = 0;  // into Program::traits
    bool operator==(const InTrait&) const = default;
};
struct InImpl {
    int64_t index = 0;  // into Program::impls
    bool operator==(const InImpl&) const = default;
};
}  // namespace within

struct Within {
    using TopLevel = within::TopLevel;
    using InTrait = within::InTrait;
    using InImpl = within::InImpl;
    enum class Kind : uint8_t { TopLevel = 0, InTrait = 1, InImpl = 2 };
    std::variant<TopLevel, InTrait, InImpl> v;

    Kind kind() const { return Kind(v.index()); }
    bool operator==(const Within&) const = default;
    ZYL_AST_JSON(Within)
};

// A value an `ensures` clause captures on entry.
struct Old {
    std::string name;  // "old(" + the argument's text + ")"
    Expr value;
    bool operator==(const Old&) const = default;
    ZYL_AST_JSON(Old)
};

// `requires`, `ensures` or a struct's `invariant`.
struct Contract {
    bool is_ensures = false;
    Expr cond;
    std::string text;
    Pos pos;
    std::vector<Old> olds;
    ZYL_MEMBERS(Contract)
    Contract(bool is_ensures, Expr cond, std::string text = {}, Pos pos = {}, std::vector<Old> olds = {});
    ZYL_AST_JSON(Contract)
};

struct Extern {
    std::optional<std::string> lib;
    bool operator==(const Extern&) const = default;
    ZYL_AST_JSON(Extern)
};

// A body parsed only when it is asked for: the runtime's functions are
// many and a program reaches few of them. Not part of the tree's value:
// two declarations compare by what has been parsed.
struct LaterBody {
    virtual ~LaterBody() = default;
    // The body and contracts, or a problem's text.
    struct Read {
        std::optional<std::vector<Stmt>> body;
        std::vector<Contract> contracts;
        std::string problem;
    };
    virtual Read read() const = 0;
    // Held while reads run on several threads at once: whatever tables the
    // readers share take a lock for as long as it lives.
    virtual std::shared_ptr<void> share() const { return nullptr; }
};

struct Later {
    std::shared_ptr<const LaterBody> body;
    bool operator==(const Later&) const { return true; }
};

struct FnDecl {
    std::vector<Attr> attrs;
    OptBox<Owner> owner;
    std::string name;
    Pos pos;
    OptBox<std::string> doc;
    std::vector<GenericParam> generics;
    std::optional<Receiver> receiver;
    bool unsafe_fn = false;  // beside the receiver's flags, in one word
    std::vector<Param> params;
    OptBox<TypeRef> ret;
    std::optional<std::vector<Stmt>> body;
    Within within;
    std::vector<Contract> contracts;
    std::optional<int64_t> inherits;  // into Program::fns
    OptBox<Extern> ext;
    Later later;  // set while the body waits to be parsed
    ZYL_MEMBERS(FnDecl)
    ZYL_AST_JSON(FnDecl)
};

// Puts a waiting body in its place: the text of a problem, empty when it
// parsed (or waited for nothing). The declaration belongs to a program its
// readers hold as const; one thread at a time settles a given one.
std::string settle_later(const FnDecl& f);
// Settles those of `fs` that wait, side by side on up to `threads` threads;
// a body that does not parse is left waiting, for `settle_later` to report.
void settle_later_each(const std::vector<const FnDecl*>& fs, size_t threads);

struct Field {
    std::string name;
    Pos pos;
    OptBox<std::string> doc;
    TypeRef ty;
    bool observe = false;
    OptBox<Expr> default_;
    ZYL_MEMBERS(Field)
    Field(std::string name, Pos pos, OptBox<std::string> doc = {}, TypeRef ty = {}, bool observe = false,
          OptBox<Expr> default_ = {});
    ZYL_AST_JSON(Field)
};

struct StructDecl {
    std::string name;
    Pos pos;
    OptBox<std::string> doc;
    bool is_error = false;
    bool is_unique = false;
    bool is_distinct = false;  // one field "value" holding the base type
    std::vector<GenericParam> generics;
    std::vector<Field> fields;
    std::vector<Contract> invariants;
    ZYL_MEMBERS(StructDecl)
    StructDecl(std::string name, Pos pos, OptBox<std::string> doc = {}, bool is_error = false, bool is_unique = false,
               bool is_distinct = false, std::vector<GenericParam> generics = {}, std::vector<Field> fields = {},
               std::vector<Contract> invariants = {});
    ZYL_AST_JSON(StructDecl)
};

struct Variant {
    std::string name;
    Pos pos;
    OptBox<std::string> doc;
    std::vector<Field> fields;
    ZYL_MEMBERS(Variant)
    Variant(std::string name, Pos pos, OptBox<std::string> doc = {}, std::vector<Field> fields = {});
    ZYL_AST_JSON(Variant)
};

struct EnumDecl {
    std::string name;
    Pos pos;
    OptBox<std::string> doc;
    bool is_error = false;
    bool is_unique = false;
    std::vector<GenericParam> generics;
    std::vector<Variant> variants;  // a variant's index is its tag
    ZYL_MEMBERS(EnumDecl)
    EnumDecl(std::string name, Pos pos, OptBox<std::string> doc = {}, bool is_error = false, bool is_unique = false,
             std::vector<GenericParam> generics = {}, std::vector<Variant> variants = {});
    ZYL_AST_JSON(EnumDecl)
};

struct TraitDecl {
    std::string name;
    Pos pos;
    OptBox<std::string> doc;
    std::vector<int64_t> methods;  // into Program::fns
    std::optional<Ident> derive;
    std::vector<Ident> supers;
    ZYL_MEMBERS(TraitDecl)
    TraitDecl(std::string name, Pos pos, OptBox<std::string> doc = {}, std::vector<int64_t> methods = {},
              std::optional<Ident> derive = {}, std::vector<Ident> supers = {});
    ZYL_AST_JSON(TraitDecl)
};

struct ImplDecl {
    std::string trait_name;
    Pos trait_pos;
    Owner target;
    Pos pos;
    std::vector<int64_t> methods;  // into Program::fns
    std::vector<Ident> uses;
    ZYL_MEMBERS(ImplDecl)
    ImplDecl(std::string trait_name, Pos trait_pos, Owner target = {}, Pos pos = {}, std::vector<int64_t> methods = {},
             std::vector<Ident> uses = {});
    ZYL_AST_JSON(ImplDecl)
};

struct ConstDecl {
    std::string name;
    Pos pos;
    OptBox<std::string> doc;
    Expr value;
    ZYL_MEMBERS(ConstDecl)
    ConstDecl(std::string name, Pos pos, OptBox<std::string> doc = {}, Expr value = {});
    ZYL_AST_JSON(ConstDecl)
};

struct Use {
    std::vector<Ident> path;  // at least one segment
    std::optional<Ident> alias;
    Pos pos;
    ZYL_MEMBERS(Use)
    Use(std::vector<Ident> path, std::optional<Ident> alias, Pos pos = {});
    ZYL_AST_JSON(Use)
};

// What a package manifest grants.
struct Grant {
    std::string package;
    std::vector<std::string> caps;
    std::vector<std::string> entries;  // "name=scope"
    Pos pos;
    bool own = false;
    bool operator==(const Grant&) const = default;
    ZYL_AST_JSON(Grant)
};

// Code a derive generator made for an impl.
struct Generated {
    int64_t file = 0;  // into Program::files
    Pos impl_pos;
    std::string label;  // "Type.Trait"
    std::string generator;
    bool operator==(const Generated&) const = default;
    ZYL_AST_JSON(Generated)
};

}  // namespace zyl::ast

namespace zyl {
extern template class Box<ast::FnDecl>;
}  // namespace zyl
