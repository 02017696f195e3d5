#include "fix/edit.hpp"
