#pragma once
// Discarded values: a call on a line of its own whose value is dropped and
// which does nothing else, such as `xs.sorted()`.
#include "check/checker.hpp"

namespace zyl::check {

void note_discard(Checker& c, const ast::Stmt& s, const Ty& t, bool last, bool as_value, int64_t marks_before);

}  // namespace zyl::check
