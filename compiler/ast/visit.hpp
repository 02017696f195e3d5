#pragma once
// Helpers for walkers that visit a node variant with an `if constexpr` chain:
// the chain ends in a static_assert, so a new node kind fails to compile in
// every walker that does not say what to do with it.
#include <type_traits>

namespace zyl::ast {

template <class T, class... Ts>
inline constexpr bool is_one_of = (std::is_same_v<T, Ts> || ...);

// Dependent false, so the assert only fires in the branch it is reached in.
template <class>
inline constexpr bool always_false = false;

}  // namespace zyl::ast
