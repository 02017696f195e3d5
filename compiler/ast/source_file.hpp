#pragma once
#include <cstdint>
#include <string>

#include "ast/json_api.hpp"

namespace zyl::ast {

// One file of a loaded program, in file order.
struct SourceFile {
    std::string path;    // as the loader recorded it; generated files start with "gen:"
    std::string module;  // the module the file belongs to
    int64_t base = 0;    // program-wide line = base + file-relative line
    bool operator==(const SourceFile&) const = default;
    ZYL_AST_JSON(SourceFile)
};

}  // namespace zyl::ast
