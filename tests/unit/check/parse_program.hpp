#pragma once
// A program parsed from text for the checker's tests; the text must parse.
#include <gtest/gtest.h>

#include <string>

#include "ast/program.hpp"
#include "syntax/lex/token.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::check_test {

inline ast::Program parse_program(const std::string& src) {
    syntax::Lexed lexed = syntax::lex(src);
    syntax::Parsed parsed = syntax::parse_tokens(lexed.tokens);
    EXPECT_TRUE(lexed.diags.empty() && parsed.diags.empty()) << "the test program does not parse:\n" << src;
    return parsed.prog;
}

}  // namespace zyl::check_test
