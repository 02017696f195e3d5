#pragma once
#include <cstdint>
#include <string>

#include "ast/json_api.hpp"

namespace zyl::ast {

// A source position: line and column from 1; the column counts characters.
struct Pos {
    int64_t line = 0;
    int64_t col = 0;
    bool operator==(const Pos&) const = default;
    ZYL_AST_JSON(Pos)
};

// A name with the position of its first token; a dotted name is one text.
struct Ident {
    std::string name;
    Pos pos;
    bool operator==(const Ident&) const = default;
    ZYL_AST_JSON(Ident)
};

}  // namespace zyl::ast
