#pragma once
// A program in a compact binary form, for keeping a parsed program between
// processes: the same fields as its JSON, without names. Reading refuses
// bytes that end early, run on past their end, or hold a value out of range.
#include <optional>
#include <string>
#include <string_view>

#include "ast/program.hpp"

namespace zyl::ast {

std::string program_bytes(const Program& p);
std::optional<Program> program_from_bytes(std::string_view bytes);

}  // namespace zyl::ast
