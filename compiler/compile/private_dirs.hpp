#pragma once
// Directories that only this user may enter: the build cache, and the
// scratch directory of files that a build writes or runs for a moment
// (generator executables, image writers), so that no other user can
// swap such a file between its writing and its use.
#include <string>

#include "host/result.hpp"
#include "host/sys.hpp"

namespace zyl::compile {

// Makes the directory and its missing parents with mode 0700; directories
// that already exist are left as they are.
Result<Unit, fs::IoError> make_private_dirs(const std::string& path);
// A fresh directory of mode 0700 under TMPDIR (else /tmp), created
// exclusively under an unpredictable name that begins with the prefix.
Result<std::string, fs::IoError> make_private_temp_dir(const std::string& prefix);
// Removes a scratch directory and what it holds; false when something stays.
bool remove_private_dir(const std::string& path);
// Creates a file that must not exist yet (never one someone else put
// there first) with the bytes and the permission bits (less the umask).
Result<Unit, fs::IoError> write_new_file(const std::string& path, const std::string& bytes, int mode);
// Removes a file a build made for a moment; a failure is a warning on
// standard error ("warning: can't remove PATH: ERROR") and the build goes on.
void remove_temp(const std::string& path);
// n bytes of the system's random source as 2n lower-case hexadecimal digits.
std::string random_hex(int n);

}  // namespace zyl::compile
