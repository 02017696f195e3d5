#pragma once
// `zyl doctor`: whether this toolchain checkout and the machine hold what
// the toolchain needs, a row per part with how to fix what is missing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zyl::doctor {

struct Check {
    std::string name;
    std::string status;  // "ok", "warn" or "fail"
    std::string detail;
    std::string fix;  // "" in an "ok" row
    bool required = false;
};

// How long the `zyl` found on PATH may take to name its root: only a guard
// against one that hangs, since on busy cores (or while that launcher
// builds its compiler) a sound one may take long.
inline constexpr int64_t SAME_ROOT_MS = 120000;

int command(const std::vector<std::string>& args, const std::string& root, const std::string& cache_dir,
            const std::string& host);
// The hosts ZYL_APP_HOST and ZYL_AUDIO_HOST name, read where the command starts.
struct Hosts {
    std::optional<std::string> app, audio;
};
std::vector<Check> checks(const std::string& root, const std::string& cache_dir, const std::string& host,
                          const Hosts& hosts);
std::string norm(const std::string& path);
std::string os_of(const std::string& host);
bool on_windows();
std::string path_line(const std::string& root);
std::string check_text(const Check& row);
std::string check_json(const Check& row);
std::string read_line(const std::string& path);
bool can_write(const std::string& dir);
bool same_root(const std::string& found, const std::string& root);
// The same with the time the found program may take; past it, it is not.
bool same_root(const std::string& found, const std::string& root, int64_t limit_ms);
std::string quote(const std::string& text);

}  // namespace zyl::doctor
