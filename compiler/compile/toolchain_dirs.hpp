#pragma once
// Where the toolchain's parts are: the compiler directory (the runtime's
// sources below it) and the standard library beside it.
#include <optional>
#include <string>

#include "host/stop.hpp"

namespace zyl::compile {

// The repository address named in the compiler-alone texts.
extern const char* const REPO_URL;

std::string missing_toolchain_text();
// ZYL_COMPILER, else ZYL_ROOT/compiler; with neither, the missing-toolchain
// text with status 2.
Stopping<std::string> compiler_dir();
// The toolchain root: ZYL_ROOT when set and not empty, else the directory
// part of ZYL_COMPILER (a trailing "/" dropped first) when that is set and
// not empty; none with neither.
std::optional<std::string> toolchain_root();
// The standard library directory of the toolchain.
Stopping<std::string> std_dir();
// Windows paths with forward slashes; elsewhere the path as it is.
std::string fwd(const std::string& path);

}  // namespace zyl::compile
