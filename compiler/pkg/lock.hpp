#pragma once
// The lock file `zyl.lock`: the commit each git dependency's source resolved
// to, and the ZYL_PKG_ options that steer fetching and locking.
#include <optional>
#include <string>
#include <vector>

#include "pkg/pkg.hpp"

namespace zyl::pkg {

struct Locked {
    std::string name;
    Source source;
    std::string commit;
};

struct Lock {
    std::string path;
    bool found = false;
    std::string text;
    std::vector<Locked> entries;  // as read, in file order
    std::vector<Locked> fresh;    // settled in this run
    bool no_write = false;
};

struct Options {
    bool write_lock = false;
    bool frozen = false;
    bool offline = false;
    std::optional<std::vector<std::string>> refresh;  // empty: every dependency
};

Options options();
Lock read_lock(const std::string& dir);
std::optional<std::string> locked_commit(const Lock& lock, const std::string& name, const Source& source,
                                         const std::optional<std::vector<std::string>>& refresh);
std::string lock_word(const std::string& word);
std::string lock_text(const Lock& lock);
bool lock_changed(const Lock& lock);
std::vector<std::string> stale_names(const Lock& lock);
// None when written or nothing to write, else why the write failed.
std::optional<std::string> save_lock(const Lock& lock);

}  // namespace zyl::pkg
