#pragma once
// The targets of targets.def (read its header for the columns and for how
// to add one), the host's target, and a lowered module turned into the
// bytes of an executable for a target.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codegen/image.hpp"
#include "host/stop.hpp"
#include "host/sys.hpp"
#include "mir/ir/mir.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::compile {

enum class BackEnd : uint8_t {
#define ZYL_BACK_END(name) name,
#include "compile/targets.def"
};
enum class Writer : uint8_t {
#define ZYL_WRITER(name) name,
#include "compile/targets.def"
};
enum class Kernels : uint8_t {
#define ZYL_KERNELS(name) name,
#include "compile/targets.def"
};
enum class System : uint8_t {
#define ZYL_SYSTEM(name, word) name,
#include "compile/targets.def"
};
enum class TargetId : uint8_t {
#define ZYL_TARGET(id, name, system, suffix, back_end, writer, kernels) id,
#include "compile/targets.def"
};

// The word that ends the names of a system's targets.
constexpr const char* system_word(System s) {
    switch (s) {
#define ZYL_SYSTEM(name, word) \
    case System::name: return word;
#include "compile/targets.def"
    }
    return "";
}

struct Target {
    TargetId id;
    const char* name;
    System system;
    const char* suffix;
    BackEnd back_end;
    Writer writer;
    Kernels kernels;
};

inline constexpr Target TARGETS[] = {
#define ZYL_TARGET(id, name, system, suffix, back_end, writer, kernels) \
    {TargetId::id, name, System::system, suffix, BackEnd::back_end, Writer::writer, Kernels::kernels},
#include "compile/targets.def"
};

constexpr const Target& target_row(TargetId id) { return TARGETS[size_t(id)]; }

// Names outside the table are judged by the system word they end with,
// which holds only while every row's name ends with its own.
constexpr bool names_end_in_their_system() {
    for (const Target& t : TARGETS)
        if (!std::string_view(t.name).ends_with(system_word(t.system))) return false;
    return true;
}
static_assert(names_end_in_their_system(), "a target's name ends with the word of its system");

inline constexpr const char* TARGET_X64_LINUX = target_row(TargetId::X64Linux).name;

// The row named exactly so; none for a name outside the table.
const Target* find_target(const std::string& name);
// The names of the rows in their order, joined by sep.
std::string target_names(const std::string& sep);
// Why the executable at `out` could not be written: the file error's text,
// and the folder that is missing when that is the reason.
std::string out_failure(const std::string& out, const fs::IoError& e);

// The host's target from the values host detection reads: the `OS`
// variable, `PROCESSOR_ARCHITECTURE`, and the trimmed reply of `uname -sm`
// (none when uname could not be started).
std::string target_from(const std::string& os, const std::string& arch, const std::optional<std::string>& uname);
// Detected afresh on every call; never fails.
std::string host_target();

// A name outside the table counts by the system word it ends with, so
// every name ending in "windows" is a Windows one.
bool is_windows_target(const std::string& target);
// ".exe" for Windows targets, else empty.
std::string exe_suffix(const std::string& target);

// The name a Mach-O executable is signed with: the path's last
// "/"-separated part with every ".zyl" removed.
std::string macho_name(const std::string& path);

// The target's code generator alone, for a writer called apart (the
// start-up image route); fails as executable_list does.
Stopping<codegen::Image> code_image(const mir::Module& m, const std::string& target,
                                    const mir::OptSwitches& settings);

// A target without a back end or writer in this build, or outside the
// table, stops with the unknown-target error and status 2; a fault of the
// back end or the writer stops with status 2 as an internal error.
// The back end follows the build's settings.
Stopping<codegen::Bytes> executable_list(const mir::Module& m, const std::string& path, const std::string& target,
                                         const mir::OptSwitches& settings);
Stopping<std::string> executable_hex(const mir::Module& m, const std::string& path, const std::string& target,
                                     const mir::OptSwitches& settings);
// The bytes as a text, for writing the file.
Stopping<std::string> executable_bytes(const mir::Module& m, const std::string& path, const std::string& target,
                                       const mir::OptSwitches& settings);

}  // namespace zyl::compile
