#pragma once
// What build keys use to name the compiler and check its hashing.
#include <string>

namespace zyl {

namespace env {
// The linker's build id of the running executable in hexadecimal, empty
// when it has none.
std::string own_build_id();
}  // namespace env

namespace hash {
// SHA-256 without the processor's SHA instructions, to check them against.
std::string sha256_portable(const std::string& bytes);
}  // namespace hash

}  // namespace zyl
