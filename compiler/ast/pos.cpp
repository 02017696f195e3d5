#include "ast/pos.hpp"
