#pragma once
// The lowering reads `rt.NAME` as the runtime's own entry NAME. A program
// name `rt` would share that space: its calls would reach the runtime's
// internals past the access checks, and its methods would replace runtime
// entries. So no program may declare the name, whatever it names.
#include <string>
#include <vector>

#include "ast/program.hpp"

namespace zyl::ast {

inline const std::string RUNTIME_NAME = "rt";

// One declaration of the runtime's name; `what` is the kind of thing
// declared ("type", "field", "function", ...).
struct RuntimeNameDecl {
    Pos pos;
    std::string what;
};

// Every declaration of `rt` in the program, by kind. A C header's names are
// the header's own, laid out as it says, and are left alone.
std::vector<RuntimeNameDecl> runtime_name_decls(const Program& prog);

// Whether a module is made from a C header.
bool is_header_module(const std::string& module);

// "`rt` is the runtime's name; a program's WHAT needs another name"
std::string runtime_name_message(const RuntimeNameDecl& d);

}  // namespace zyl::ast
