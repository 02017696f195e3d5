#pragma once
// Target names, the host's target, and a lowered module turned into the
// bytes of an executable for a target.
#include <optional>
#include <string>

#include "codegen/image.hpp"
#include "mir/ir/mir.hpp"

namespace zyl::main {

inline constexpr const char* TARGET_X64_LINUX = "x86_64-linux";

// The host's target from the values host detection reads: the `OS`
// variable, `PROCESSOR_ARCHITECTURE`, and the trimmed reply of `uname -sm`
// (none when uname could not be started).
std::string target_from(const std::string& os, const std::string& arch, const std::optional<std::string>& uname);
// Detected afresh on every call; never fails.
std::string host_target();

bool is_windows_target(const std::string& target);
// ".exe" for Windows targets, else empty.
std::string exe_suffix(const std::string& target);

// A target without a back end in this build, or outside the table, prints
// the unknown-target error and ends the process with status 2; a fault of
// the back end or the writer ends it with status 2 as an internal error.
codegen::Bytes executable_list(const mir::Module& m, const std::string& path, const std::string& target);
std::string executable_hex(const mir::Module& m, const std::string& path, const std::string& target);
// The bytes as a text, for writing the file.
std::string executable_bytes(const mir::Module& m, const std::string& path, const std::string& target);

}  // namespace zyl::main
