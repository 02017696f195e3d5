#pragma once
// A suggested fix and its text edits. Producers make edits of a resolver
// kind; settling turns every edit into an exact replacement.
#include <optional>
#include <string>
#include <vector>

#include "ast/pos.hpp"

namespace zyl::fix {

struct Edit {
    ast::Pos pos;
    ast::Pos end;
    std::optional<std::string> anchor;
    std::string kind;  // one of the resolver kind words; "exact" once settled
    std::string text;
};

struct Fix {
    std::string title;
    std::vector<Edit> edits;
    bool sure = false;
};

}  // namespace zyl::fix
