#pragma once
// Special members of the syntax tree's recursive nodes, declared in the
// class and defined once in the node's ast .cpp file. Left implicit,
// every file that copies, destroys or compares one node would compile the
// members of the whole tree inline.
#include <type_traits>
#include <utility>
#include <variant>

#include "host/members.hpp"

namespace zyl::ast {

template <class A, class V>
inline constexpr bool is_alternative = false;
template <class A, class... Ts>
inline constexpr bool is_alternative<A, std::variant<Ts...>> = (std::is_same_v<A, Ts> || ...);

}  // namespace zyl::ast

// A variant node, after its member `v`: its special members (ZYL_MEMBERS) and a node made
// from one of its alternatives (`Expr{Expr::Name{...}}`).
#define ZYL_AST_NODE(T)                                                          \
    ZYL_MEMBERS(T)                                                               \
    template <class A>                                                           \
        requires ::zyl::ast::is_alternative<std::remove_cvref_t<A>, decltype(v)> \
    T(A&& alt) : v(std::in_place_type<std::remove_cvref_t<A>>, std::forward<A>(alt)) {}

// The definitions, for the node's own .cpp file. A copy assignment copies,
// then moves the copy in: the same value as a member-wise assignment, and
// the members' copy assignments are not compiled at all. A node of many
// kinds may compile its copies and comparison (ZYL_AST_COPY_DEFS) apart
// from the rest (ZYL_AST_MOVE_DEFS), each part a file's worth of code.
#define ZYL_AST_MOVE_DEFS(T)                 \
    T::T() = default;                        \
    T::T(T&&) noexcept = default;            \
    T& T::operator=(T&&) noexcept = default; \
    T::~T() = default;
#define ZYL_AST_COPY_DEFS(T)                      \
    T::T(const T&) = default;                     \
    T& T::operator=(const T& o) {                 \
        if (this != &o) *this = T(o);             \
        return *this;                             \
    }                                             \
    bool T::operator==(const T&) const = default;
#define ZYL_AST_MEMBERS_DEFS(T) \
    ZYL_AST_MOVE_DEFS(T)        \
    ZYL_AST_COPY_DEFS(T)
