// Habit recognisers and message readers that are not built yet: they
// recognise nothing, so good code parses unchanged. Delete a row here when
// its real reader lands.
#include "syntax/parser.hpp"

namespace zyl::syntax {

HeaderTail Parser::header_tail(const std::string&) { return HeaderTail::Nothing; }
bool Parser::foreign_stmt() { return false; }
bool Parser::stray_after_statement(int64_t) { return false; }
bool Parser::foreign_decl(const std::string&) { return false; }
bool Parser::go_receiver() { return false; }
std::optional<Edits> Parser::result_type_edits() { return std::nullopt; }
std::optional<Edits> Parser::js_for_edits() const { return std::nullopt; }
bool Parser::for_foreign(int64_t, const std::vector<ast::Binder>&) { return false; }
std::optional<Edits> Parser::methods_out(int64_t, const std::string&) const { return std::nullopt; }

}  // namespace zyl::syntax
