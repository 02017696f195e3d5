#pragma once
#include <string>
#include <vector>

#include "host/omap.hpp"

namespace zyl::syntax {

// The keyword set of the lexer, in its table order.
const OrderedSet& KEYWORDS();
// The keywords, sorted.
std::vector<std::string> keyword_list();

}  // namespace zyl::syntax
