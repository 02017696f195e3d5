#pragma once
// The native build cache: finished executables in one directory, named by
// the SHA-256 of everything that can change them, the 64 most recently
// used kept.
#include <optional>
#include <string>

#include "compile/compile.hpp"
#include "host/result.hpp"
#include "host/sys.hpp"

namespace zyl::compile {

inline constexpr int CACHE_KEEP = 64;
// Beside an entry: the warnings its build's check printed.
inline constexpr const char* WARNINGS_SUFFIX = ".warnings";

// ZYL_CACHE_DIR, else XDG_CACHE_HOME, LOCALAPPDATA or HOME below them;
// nothing is created.
std::string cache_dir();
// "LABEL PATH SHA" for each readable ".zyl" file under the directory, by
// path; empty when the directory cannot be walked.
std::string tree_digest(const std::string& label, const std::string& dir);
// The compiler executable whose bytes the key covers: the running one,
// unless a test points the key at a file of its own.
std::string key_compiler_exe();
void set_key_compiler_exe(const std::string& path);

// The source of the program that `out` names (the program's file, or a
// ".zyl" file under the program's directory, which the key covers), or none.
std::optional<std::string> source_at(const std::string& file, const std::string& out);

// What the key hashes, for a build whose target is filled in.
Stopping<std::string> cache_key_text(const Build& b);
Stopping<std::string> cache_key(const Build& b);
// The entry of a build in the cache directory, with the files read for its
// key: the build that stores the entry reads those same bytes. The
// toolchain's part of the key comes from its memo while that holds; `whole`
// when the key read the toolchain's files too.
struct CacheEntry {
    std::string path;
    fs::ReadRecord reads;
    bool whole = false;
    std::string toolchain;  // the toolchain's digest in the key
};
Stopping<CacheEntry> cache_entry(const Build& b);
// Whether the entry may run: a whole executable of the target that this
// user made, privately, with every file its build read unchanged since.
Stopping<bool> cache_valid(const std::string& entry, const std::string& target);
// Why the cache folder can't be trusted (another user's, or writable by
// others), or none; check_cache_dir stops with it and status 2.
std::optional<std::string> cache_dir_problem(const std::string& dir);
Stopping<Unit> check_cache_dir(const std::string& dir);

// The `build` road through the cache; leaves the executable at b.out or
// stops the command.
Stopping<Unit> build_cached(Build b);
// Builds into the entry and returns its path: the asked one when it was
// taken from a memo that still holds once built, else the entry of a key
// made again from every file (normally the same).
Stopping<std::string> cache_store(const Build& b, CacheEntry entry);
// Stores an executable built another way (a test's) as the entry, with a
// list that names no files: its key covers every text it was built from.
// A later cache_valid tells it as it tells the build's own entries.
Result<Unit, fs::IoError> cache_put(const std::string& entry, const std::string& exe, const std::string& target);
// The entry's bytes written whole at `out`, or why not.
Result<Unit, fs::IoError> cache_copy_out(const std::string& entry, const std::string& out, const std::string& target);
bool cache_touch(const std::string& entry);
// Prints the warnings stored beside a cache entry, when there are any.
void show_cached_warnings(const std::string& entry);
void cache_trim(const std::string& dir);
// The cache directory, made with mode 0700 when missing; a failure is
// reported and the build goes on, unless the folder can't be trusted.
Stopping<Unit> make_cache_dir(const std::string& dir);

}  // namespace zyl::compile
