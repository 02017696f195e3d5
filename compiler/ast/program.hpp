#pragma once
// A whole program: one parsed file, or the merged files of a loaded program.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ast/decl.hpp"
#include "ast/node.hpp"
#include "ast/source_file.hpp"

namespace zyl::ast {

struct Program {
    std::vector<FnDecl> fns;
    std::vector<StructDecl> structs;
    std::vector<EnumDecl> enums;
    std::vector<TraitDecl> traits;
    std::vector<ImplDecl> impls;
    std::vector<ConstDecl> consts;
    std::vector<Use> uses;
    std::vector<int64_t> public_;  // lines of `pub`, ascending, each once
    std::vector<SourceFile> files;
    std::vector<Grant> grants;
    std::optional<std::vector<std::string>> unsafe_allowed;  // absent: no manifest read
    std::vector<std::string> driver_allowed;
    std::vector<Generated> generated;
    // Absent only when read from JSON, meaning the same as empty.
    std::optional<std::vector<Pos>> asks = std::vector<Pos>{};
    std::optional<std::vector<Pos>> else_ops = std::vector<Pos>{};
    ZYL_MEMBERS(Program)
    ZYL_AST_JSON(Program)
    // Writes the text of to_json() to `put` in pieces, without the tree.
    void write_json(void (*put)(const std::string&)) const;
};

}  // namespace zyl::ast
