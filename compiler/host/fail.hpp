#pragma once
// The one error that unwinds: an error passed out of `main` by a command
// (a file that cannot be read, say). The entry prints "error: " and its text
// and ends the process with status 1.
#include <string>

namespace zyl {

struct MainError {
    std::string text;
};

[[noreturn]] inline void fail_main(std::string text) { throw MainError{std::move(text)}; }

}  // namespace zyl
