// The built-in standard module names.
#include "load/resolve.hpp"

namespace zyl::load {

// Filled on the first call and kept until the program ends, so callers may hold the reference. The
// order is as written, not alphabetical.
const std::vector<std::string>& std_module_names() {
    static const std::vector<std::string> t{"compress", "env",   "fs",   "hash", "crypto", "hw",    "mem",
                                            "io",       "net",   "os",   "path", "proc",   "random", "regex",
                                            "tensor",   "task",  "time", "tz",   "ui"};
    return t;
}

}  // namespace zyl::load
