#pragma once
// A failure that ends the command: the text it reports on standard error
// and the status the process ends with. Library code returns one up; the
// command alone prints it and exits.
#include <cstdint>
#include <string>

#include "host/result.hpp"

namespace zyl {

struct Stop {
    int64_t status = 1;
    // Written with one line end after it; empty writes nothing.
    std::string text;
};

template <class T>
using Stopping = Result<T, Stop>;

}  // namespace zyl
