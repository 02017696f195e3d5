// C header modules as loading sees them: the header reader turns a header
// into module text, which is parsed like any other module's source.
#include "cheader/cheader.hpp"

#include "load/load.hpp"

namespace zyl::load {

std::string header_of(const std::string& module) { return cheader::header_of(module); }

std::optional<std::string> c_module_for(const std::string& header, const std::string& dir) {
    return cheader::module_for(header, dir);
}

}  // namespace zyl::load
