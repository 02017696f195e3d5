#pragma once
// A parse that hands each function to the caller as it is read, for the
// commands that write or drop the functions at once instead of keeping the
// whole tree.
#include <cstdint>
#include <functional>
#include <vector>

#include "syntax/lex/token.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

// The program's function list stays empty; each function goes to `each`
// and is dropped after it.
Parsed parse_tokens_each_fn(std::vector<Token>&& tokens, const std::function<void(ast::FnDecl&)>& each);

// The diagnostic lines of the parse dump, after the program's JSON.
void print_parse_diags(const Lexed& lexed, const Parsed& parsed);

// Takes a function the parser has read, into `p.fns` or to the caller of
// parse_tokens_each_fn; answers its number.
int64_t add_fn(Parser& p, ast::FnDecl&& f);

}  // namespace zyl::syntax
