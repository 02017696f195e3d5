#pragma once
// Tokens written back as source text in one canonical spacing, for contract
// texts and the hidden names of `old(...)` captures.
#include <string>
#include <vector>

#include "syntax/lex/token.hpp"

namespace zyl::syntax {

std::string render(const std::vector<Token>& tokens);
std::string render_word(const Tok& tok);
std::string debug_float(double f);
std::string escape_text(const std::string& text);

// The text of a symbol token, "" for every other kind.
std::string sym_text(const Token& token);
// Whether the token can end an operand (so a following "(" is a call).
bool ends_value(const Token& token);
// The body of a bytes literal from the token's hex payload.
std::string bytes_source(const std::string& hex);

}  // namespace zyl::syntax
