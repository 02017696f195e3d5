#pragma once
// Constant word and symbol tables of the front end, built once.
#include <string>
#include <vector>

#include "host/omap.hpp"

namespace zyl::syntax {

const std::vector<std::string>& BUILTIN_FNS();
const OrderedSet& TWO_CHAR_SYMBOLS();
const OrderedSet& ONE_CHAR_SYMBOLS();
const OrderedSet& CONTINUING_OPS();
// Texts of the declaration openers matched at column 1.
const std::vector<std::string>& DECLARATION_OPENERS();

// The shapes of source lines, for readers that look at text without parsing
// it: the words a declaration's head is made of, the words before `fn` in a
// function's header, the words that bind a name, and the ends and starts
// that make a line go on into the next one.
const std::vector<std::string>& DECL_WORDS();
const std::vector<std::string>& FN_PREFIXES();
const std::vector<std::string>& BIND_WORDS();
const std::vector<std::string>& CONTINUES_AFTER();
const std::vector<std::string>& CONTINUES_BEFORE();

}  // namespace zyl::syntax
