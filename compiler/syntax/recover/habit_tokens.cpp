// Token tests of the habit recognisers.
#include "host/text.hpp"
#include "syntax/recover/habits.hpp"
#include "syntax/lex/lexer.hpp"

namespace zyl::syntax {

bool upper_ident(const Tok& t) {
    if (t.tag != TokTag::Ident || t.text.empty()) return false;
    size_t at = 0;
    return is_upper(text::decode(t.text.str(), at));
}

}  // namespace zyl::syntax
