#pragma once
// Constant tables of the loader, built once, entries in their fixed order.
#include <string>
#include <utility>
#include <vector>

#include "host/omap.hpp"

namespace zyl::load {

struct StdFile {
    std::string module;
    std::string path;  // below the standard library directory
};
struct ImplicitStd {
    std::string word;
    std::string module;
    std::string path;
};

const std::vector<StdFile>& STD_FILES();
const OrderedMap<std::string, std::string>& STD_TYPES();
const std::vector<ImplicitStd>& IMPLICIT_STD();
const std::vector<std::string>& PUB_KINDS();

}  // namespace zyl::load
