#pragma once
// The higher-order vocabulary of lists, sets and maps: counting, folding,
// flattening, prefix scans, zipping and map transforms.
#include "check/checker.hpp"

namespace zyl::check {

// List functions and the vocabulary of lists, sets and maps.
Ty vocab_call(Checker& c, const Ty& rt, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args);
Ty list_fn_call(Checker& c, const Ty& rt, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args);
Ty fn_word_result(Checker& c, const Ty& rt, const std::string& n, const Ty& e, const Ty& want_fn, const Ty& found, ast::Pos fp,
                  const Ty& init);

}  // namespace zyl::check
