#pragma once
#include <optional>
#include <string>
#include <utility>

#include "host/stop.hpp"
#include "host/sys.hpp"

namespace zyl::compile {

// Why sources gave no program: a file that couldn't be read, which the
// caller words, or a report that ends the command.
struct Unbuilt {
    fs::IoError io;
    std::optional<Stop> stop;
    Unbuilt(fs::IoError e) : io(std::move(e)) {}
    Unbuilt(Stop s) : stop(std::move(s)) {}
    std::string to_str() const { return io.to_str(); }
};

}  // namespace zyl::compile
