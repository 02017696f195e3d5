#pragma once
// The dependency cache under the package home and the git fetch that fills
// it: one read-only directory per dependency name and full commit.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/result.hpp"
#include "host/sys.hpp"
#include "pkg/pkg.hpp"

namespace zyl::pkg {

struct Fetched {
    std::string commit;
    std::string dir;
    std::string msg;  // "" on success
    std::string help;
};

std::string home_dir();
std::string cache_dir();
// A full commit id as git prints one: 40 or 64 lowercase hex digits. Only
// such a text becomes part of a cache path.
bool is_commit(const std::string& s);
Result<proc::Output, proc::ProcError> git(const std::vector<std::string>& args);
Fetched fetch(const std::string& name, const Source& source, const std::optional<std::string>& commit, bool offline);
void scrap(const std::string& path, const std::string& root);
void scrap_tree(const std::string& dir, const std::set<std::string>& files);
void remove_quietly(const std::string& path);

}  // namespace zyl::pkg
