#pragma once
// The checker tests' programs: parsed from source, which must parse cleanly.
#include <gtest/gtest.h>

#include <string>

#include "ast/program.hpp"
#include "syntax/lex/token.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::testing_check {

inline ast::Program parse(const std::string& src) {
    syntax::Lexed lexed = syntax::lex(src);
    syntax::Parsed parsed = syntax::parse_tokens(lexed.tokens);
    EXPECT_TRUE(lexed.diags.empty() && parsed.diags.empty()) << "the test program does not parse:\n" << src;
    return parsed.prog;
}

}  // namespace zyl::testing_check
