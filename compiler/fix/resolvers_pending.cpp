// Placeholders until the expression-aware resolvers land: each finds
// nothing, so settling drops the fix. Remove an entry once it is defined.
#include "fix/resolvers.hpp"

namespace zyl::fix {

// Answers with an empty optional from every function, whatever edit, lines or index it is given.
// That is the same answer a working resolver gives for a line that lacks its shape, so a caller
// can handle both cases in one way and needs no test for a kind that has no rewrite yet. The
// parameters have no names because nothing reads them. No text is looked at and no state is kept,
// so the calls may come in any order.
std::optional<Edit> resolve_operands(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_c_for(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_empty_decl(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_char_literal(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_float_guard(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_range_list(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_join_swap(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_int_text(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_method_decl(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_method_call(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_unbracket_one(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_unparen(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_paren_index(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_tuple_swap(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_tuple_temp(const Edit&, const Lines&) { return std::nullopt; }
std::optional<Edit> resolve_spread(const Edit&, const Lines&) { return std::nullopt; }
std::optional<int64_t> atom_after(const Line&, int64_t) { return std::nullopt; }
std::optional<std::string> printf_text(const std::vector<std::string>&) { return std::nullopt; }

}  // namespace zyl::fix
