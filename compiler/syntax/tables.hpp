#pragma once
// Constant word and symbol tables of the front end, built once.
#include <string>
#include <vector>

#include "host/omap.hpp"

namespace zyl::syntax {

const std::vector<std::string>& BASE_TYPES();
const std::vector<std::string>& BUILTIN_FNS();
const OrderedSet& TWO_CHAR_SYMBOLS();
const OrderedSet& ONE_CHAR_SYMBOLS();
const OrderedSet& CONTINUING_OPS();
const std::vector<std::string>& MESSAGE_FIELDS();
// Texts of the declaration openers matched at column 1.
const std::vector<std::string>& DECLARATION_OPENERS();

}  // namespace zyl::syntax
