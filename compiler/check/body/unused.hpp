#pragma once
// Bindings of the program's own code that are never read, and `mut` copies
// of a map or list entry that are changed but never stored back.
#include "check/checker.hpp"

namespace zyl::check {

// Unused bindings and changed entry copies.
void note_binding(Checker& c, const std::string& name, ast::Pos at);
void note_read(Checker& c, ast::Pos decl);
void note_entry_copy(Checker& c, ast::Pos decl);
std::optional<bool> entry_copy_used(const Checker& c, ast::Pos decl);
void entry_copy_changed(Checker& c, ast::Pos decl, bool used);
void report_unused(Checker& c);

}  // namespace zyl::check
