// Habit recognisers and message readers that are not built yet: they
// recognise nothing, so good code parses unchanged. Delete a row here when
// its real reader lands.
#include "syntax/parser.hpp"

namespace zyl::syntax {

HeaderTail Parser::header_tail(const std::string&) { return HeaderTail::Nothing; }
bool Parser::foreign_stmt() { return false; }
bool Parser::stray_after_statement(int64_t) { return false; }
bool Parser::foreign_decl(const std::string&) { return false; }
bool Parser::derive_trait() { return false; }
bool Parser::go_receiver() { return false; }
std::optional<Edits> Parser::result_type_edits() { return std::nullopt; }
std::optional<Edits> Parser::js_for_edits() const { return std::nullopt; }
bool Parser::for_foreign(int64_t, const std::vector<ast::Binder>&) { return false; }
std::optional<Edits> Parser::methods_out(int64_t, const std::string&) const { return std::nullopt; }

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
