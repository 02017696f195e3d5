#pragma once
// Expressions of the syntax tree and the parts they hold. Statements and
// declarations follow in stmt.hpp and decl.hpp (included at the end: the
// three groups refer to each other).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ast/format_spec.hpp"
#include "ast/node.hpp"
#include "ast/opt_box.hpp"
#include "ast/pattern.hpp"
#include "ast/pos.hpp"
#include "ast/type.hpp"
#include "host/box.hpp"

namespace zyl::ast {

struct Expr;
struct Stmt;
struct Else;
struct Arg;
struct MapEntry;
struct Branch;
struct Arm;
struct CompFor;
struct InterpPart;

// Tag numbers are fixed; `Add`..`Rem` double as compound-assignment ops.
enum class BinOp : uint8_t {
    Add = 0,
    Sub = 1,
    Mul = 2,
    Div = 3,
    Rem = 4,
    Eq = 5,
    Ne = 6,
    Lt = 7,
    Le = 8,
    Gt = 9,
    Ge = 10,
    And = 11,
    Or = 12,
};
enum class UnOp : uint8_t { Neg = 0, Not = 1, Spawn = 2 };
enum class CompKind : uint8_t { ListComp = 0, SetComp = 1, MapComp = 2 };

// The variant names, as the JSON form writes them.
const char* bin_op_name(BinOp op);
const char* un_op_name(UnOp op);
const char* comp_kind_name(CompKind k);
Json to_json(BinOp op);
Json to_json(UnOp op);
Json to_json(CompKind k);
Result<BinOp, JsonError> bin_op_from_json(const Json& j);
Result<UnOp, JsonError> un_op_from_json(const Json& j);
Result<CompKind, JsonError> comp_kind_from_json(const Json& j);
// FormatSpec keeps a plain header for the lexer, so its JSON is free-standing.
Json to_json(const FormatSpec& s);
Result<FormatSpec, JsonError> format_spec_from_json(const Json& j);

// One name of a tuple binding or of a comprehension clause over several names.
struct Binder {
    std::string name;  // "_" drops that element
    Pos pos;
    bool mutable_ = false;
    bool operator==(const Binder&) const = default;
    ZYL_AST_JSON(Binder)
};

// One parameter of a function literal.
struct ClosureParam {
    std::string name;
    Pos pos;
    OptBox<TypeRef> ty;
    bool operator==(const ClosureParam&) const = default;
    ZYL_AST_JSON(ClosureParam)
};

// Every variant ends with `pos` except Method and Member, which carry the
// position of the name after the dot instead.
namespace expr {
struct Str {
    std::string value;
    Pos pos;
    bool operator==(const Str&) const = default;
};
struct Bytes {
    std::string hex;  // two lower-case hex digits per byte
    Pos pos;
    bool operator==(const Bytes&) const = default;
};
struct Interp {
    std::vector<InterpPart> parts;
    Pos pos;
    bool operator==(const Interp&) const = default;
};
struct Int {
    std::string value;  // decimal text of the value
    Pos pos;
    bool operator==(const Int&) const = default;
};
struct Float {
    double value = 0;
    Pos pos;
    bool operator==(const Float&) const = default;
};
struct Char {
    std::string value;  // one character
    Pos pos;
    bool operator==(const Char&) const = default;
};
struct Bool {
    bool value = false;
    Pos pos;
    bool operator==(const Bool&) const = default;
};
struct NoneLit {
    Pos pos;
    bool operator==(const NoneLit&) const = default;
};
struct Hole {
    Pos pos;
    bool operator==(const Hole&) const = default;
};
struct Name {
    std::string name;
    Pos pos;
    bool operator==(const Name&) const = default;
};
struct TypeArgs {
    std::string name;
    std::vector<TypeRef> args;
    Pos pos;
    bool operator==(const TypeArgs&) const = default;
};
struct ListLit {
    std::vector<Expr> items;
    Pos pos;
    bool operator==(const ListLit&) const = default;
};
struct Call {
    Box<Expr> callee;
    std::vector<Arg> args;
    Pos pos;  // of "("
    bool operator==(const Call&) const = default;
};
struct Method {
    Box<Expr> recv;
    std::string name;
    Pos name_pos;
    std::vector<Arg> args;
    bool operator==(const Method&) const = default;
};
struct Member {
    Box<Expr> recv;
    std::string name;  // a tuple element's index as decimal text
    Pos name_pos;
    bool operator==(const Member&) const = default;
};
struct Index {
    Box<Expr> recv;
    Box<Expr> index;
    Pos pos;  // of "["
    bool operator==(const Index&) const = default;
};
struct Unary {
    UnOp op = UnOp::Neg;
    Box<Expr> operand;
    Pos pos;
    bool operator==(const Unary&) const = default;
};
struct Binary {
    BinOp op = BinOp::Add;
    Box<Expr> lhs;
    Box<Expr> rhs;
    Pos pos;  // of the operator
    bool operator==(const Binary&) const = default;
};
struct Range {
    std::optional<Box<Expr>> lo;
    std::optional<Box<Expr>> hi;
    bool inclusive = false;
    Pos pos;
    bool operator==(const Range&) const = default;
};
struct MapLit {
    std::vector<MapEntry> entries;
    Pos pos;
    bool operator==(const MapLit&) const = default;
};
struct SetLit {
    std::vector<Expr> items;
    Pos pos;
    bool operator==(const SetLit&) const = default;
};
struct TupleLit {
    std::vector<Expr> items;
    Pos pos;
    bool operator==(const TupleLit&) const = default;
};
struct If {
    std::vector<Branch> branches;         // the `if` itself first
    OptBox<std::vector<Stmt>> els;  // absent without `else`
    OptBox<Ident> else_err;         // the name of `else err`
    Pos pos;
    bool operator==(const If&) const = default;
};
struct Match {
    Box<Expr> scrutinee;
    std::vector<Arm> arms;
    Pos pos;
    bool operator==(const Match&) const = default;
};
struct Try {
    Box<Expr> expr;
    std::optional<Box<Expr>> context;  // a string written right after `?`
    Pos pos;                           // of "?"
    bool operator==(const Try&) const = default;
};
struct Comp {
    CompKind form = CompKind::ListComp;
    Box<Expr> elem;                  // the key of a map comprehension
    std::optional<Box<Expr>> value;  // present for MapComp only
    std::vector<CompFor> clauses;
    Pos pos;
    bool operator==(const Comp&) const = default;
};
struct OrElse {
    Box<Expr> value;
    Box<Else> otherwise;  // Fallback or Leave
    Pos pos;              // of `else`
    bool operator==(const OrElse&) const = default;
};
struct NewRef {
    Box<Expr> value;
    Pos pos;
    bool operator==(const NewRef&) const = default;
};
struct Closure {
    std::vector<ClosureParam> params;
    Box<Expr> body;
    Pos pos;  // of the first "|"
    bool operator==(const Closure&) const = default;
};
}  // namespace expr

struct Expr {
    using Str = expr::Str;
    using Bytes = expr::Bytes;
    using Interp = expr::Interp;
    using Int = expr::Int;
    using Float = expr::Float;
    using Char = expr::Char;
    using Bool = expr::Bool;
    using NoneLit = expr::NoneLit;
    using Hole = expr::Hole;
    using Name = expr::Name;
    using TypeArgs = expr::TypeArgs;
    using ListLit = expr::ListLit;
    using Call = expr::Call;
    using Method = expr::Method;
    using Member = expr::Member;
    using Index = expr::Index;
    using Unary = expr::Unary;
    using Binary = expr::Binary;
    using Range = expr::Range;
    using MapLit = expr::MapLit;
    using SetLit = expr::SetLit;
    using TupleLit = expr::TupleLit;
    using If = expr::If;
    using Match = expr::Match;
    using Try = expr::Try;
    using Comp = expr::Comp;
    using OrElse = expr::OrElse;
    using NewRef = expr::NewRef;
    using Closure = expr::Closure;
    // Tag numbers are the variant indices and are fixed.
    enum class Kind : uint8_t {
        Str = 0,
        Bytes = 1,
        Interp = 2,
        Int = 3,
        Float = 4,
        Char = 5,
        Bool = 6,
        NoneLit = 7,
        Hole = 8,
        Name = 9,
        TypeArgs = 10,
        ListLit = 11,
        Call = 12,
        Method = 13,
        Member = 14,
        Index = 15,
        Unary = 16,
        Binary = 17,
        Range = 18,
        MapLit = 19,
        SetLit = 20,
        TupleLit = 21,
        If = 22,
        Match = 23,
        Try = 24,
        Comp = 25,
        OrElse = 26,
        NewRef = 27,
        Closure = 28,
    };
    std::variant<Str, Bytes, Interp, Int, Float, Char, Bool, NoneLit, Hole, Name, TypeArgs, ListLit, Call,
                 Method, Member, Index, Unary, Binary, Range, MapLit, SetLit, TupleLit, If, Match, Try, Comp,
                 OrElse, NewRef, Closure>
        v;

    Kind kind() const { return Kind(v.index()); }
    ZYL_AST_NODE(Expr)
    ZYL_AST_JSON(Expr)
    // A node on its own (in a Box) comes from a list of freed nodes (expr.cpp).
    static void* operator new(size_t n);
    static void operator delete(void* p, size_t n) noexcept;
};

struct MapEntry {
    Expr key;
    Expr value;
    bool operator==(const MapEntry&) const = default;
    ZYL_AST_JSON(MapEntry)
};

// One argument of a call or method call.
struct Arg {
    OptBox<Ident> label;  // `name: value`
    bool mutable_ = false;
    bool moved = false;
    Expr value;
    OptBox<Ident> param;  // a labelled one-parameter function literal's parameter
    bool operator==(const Arg&) const = default;
    ZYL_AST_JSON(Arg)
};

namespace interp {
struct Lit {
    std::string text;
    bool operator==(const Lit&) const = default;
};
struct Hole {
    Expr value;
    bool operator==(const Hole&) const = default;
};
struct Fmt {
    Expr value;
    Box<FormatSpec> spec;  // out of line: most holes are plain
    bool operator==(const Fmt&) const = default;
};
}  // namespace interp

// One piece of an interpolated string.
struct InterpPart {
    using Lit = interp::Lit;
    using Hole = interp::Hole;
    using Fmt = interp::Fmt;
    enum class Kind : uint8_t { Lit = 0, Hole = 1, Fmt = 2 };
    std::variant<Lit, Hole, Fmt> v;

    Kind kind() const { return Kind(v.index()); }
    bool operator==(const InterpPart&) const = default;
    ZYL_AST_JSON(InterpPart)
};

namespace cond {
struct Test {
    Expr value;
    bool operator==(const Test&) const = default;
};
// `if name := value`: binds the value when present or succeeded.
struct Bind {
    std::string name;
    Pos pos;  // of the name
    Expr value;
    bool operator==(const Bind&) const = default;
};
}  // namespace cond

// The condition of an `if` or `elif` branch.
struct Cond {
    using Test = cond::Test;
    using Bind = cond::Bind;
    enum class Kind : uint8_t { Test = 0, Bind = 1 };
    std::variant<Test, Bind> v;

    Kind kind() const { return Kind(v.index()); }
    bool operator==(const Cond&) const = default;
    ZYL_AST_JSON(Cond)
};

struct Branch {
    Cond cond;
    std::vector<Stmt> body;
    bool operator==(const Branch&) const = default;
    ZYL_AST_JSON(Branch)
};

struct Arm {
    Pattern pat;
    OptBox<Expr> guard;
    std::vector<Stmt> body;
    bool operator==(const Arm&) const = default;
    ZYL_AST_JSON(Arm)
};

// One `for` clause of a comprehension. Over several names, `var` is the
// made-up "(a, b)" and `unpack` holds the binders; never `mut`.
struct CompFor {
    bool is_par = false;
    std::string var;
    Pos var_pos;
    Expr iter;
    OptBox<Expr> cond;
    std::vector<Binder> unpack;
    bool operator==(const CompFor&) const = default;
    ZYL_AST_JSON(CompFor)
};

}  // namespace zyl::ast

namespace zyl {
extern template class Box<ast::Expr>;
}  // namespace zyl

#include "ast/stmt.hpp"
