// Habit recognisers and message readers that are not built yet: they
// recognise nothing, so good code parses unchanged. Delete a row here when
// its real reader lands.
#include "syntax/parser.hpp"

namespace zyl::syntax {

bool Parser::derive_trait() { return false; }

// A message after an error type's name; other types leave the string to the
// member block's report until the message reader is built.
std::optional<Token> Parser::error_message(bool is_error) {
    if (is_error && (tag() == TokTag::Str || tag() == TokTag::Interp)) return bump();
    return std::nullopt;
}

void Parser::splice_messages(const std::string&, ast::Pos, bool, const std::vector<MessageEntry>&,
                             const std::optional<Token>&) {}

bool Parser::message_fields(const std::string&, ast::Pos, const std::vector<ast::Field>&, const Token&) {
    return true;
}

}  // namespace zyl::syntax
