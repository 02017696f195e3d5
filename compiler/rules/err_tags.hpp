// The type tag of an error: a number computed from the key of the error's
// type, the same in the lowering, the runtime and the checker, so that the
// checker can refuse two error types whose tags agree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "host/text.hpp"

namespace zyl::rules {

inline int64_t err_tag_hash(const std::string& key) {
    int64_t h = 0;
    size_t at = 0;
    while (at < key.size())
        h = (h * 31 + (int64_t)text::decode(key, at)) % 2147483647;
    return h == 0 ? 1 : h;
}

// The error types every program knows, whether or not it names them.
inline const std::vector<std::string>& STD_ERROR_KEYS() {
    static const std::vector<std::string> t{"fs.IoError", "proc.ProcError", "Trapped", "Cancelled", "Absent",
                                            "net.NetError", "compress.CompressError"};
    return t;
}

}  // namespace zyl::rules
