#pragma once
// Text forms of the lexer's result: the token dump and diagnostic lines.
#include <string>
#include <vector>

#include "syntax/lex/token.hpp"

namespace zyl::syntax {

std::string tokens_text(const Lexed& lexed);
// The same written to standard output in pieces, with a final line end.
void print_tokens(const Lexed& lexed);
// The dump of a source text, lexed and written a stretch at a time.
void print_tokens_of(const std::string& source);
void token_lines(const Token& token, std::vector<std::string>& lines);
void diag_lines(const std::vector<Diag>& diags, std::vector<std::string>& lines);
std::string quote(const std::string& text);

}  // namespace zyl::syntax
