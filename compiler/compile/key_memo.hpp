#pragma once
// Digests remembered in the cache folder between builds: a part of the cache
// key that reads many files (the toolchain's sources, the compiler's own
// bytes) is kept with the stamps of every file and folder it was made from,
// and serves again only while each of them still holds.
#include <optional>
#include <string>
#include <vector>

namespace zyl::compile {

// What a digest was made from. A folder's stamp changes when a file in it is
// added, removed or renamed; a file's when it is written or its mode
// changes; an absent path must stay absent.
struct MemoInputs {
    std::vector<std::string> files, dirs, absent;
};

// A file that this user made and no one else may change: not a link, not
// writable by the group or others, and not empty.
bool private_file(const std::string& path);

// The memo of a digest named by KIND and what it is of (a path or paths),
// inside the cache folder, or the store folder when one is given (the
// settings' runtime_store_given, from ZYL_RUNTIME_STORE).
std::string memo_path(const std::string& kind, const std::string& of, const std::string& store);
// The remembered digest, when the memo is private and every stamp in it
// still holds.
std::optional<std::string> memo_read(const std::string& memo);
// Remembers the digest, unless one of its inputs changed too lately for its
// stamp to tell a later write from this one, or cannot be looked at.
void memo_write(const std::string& memo, const std::string& digest, const MemoInputs& from);

// How old an input must be before a memo trusts its stamp (the stamps of a
// file system move in steps); tests set 0.
void set_memo_settle_ms(int64_t ms);

}  // namespace zyl::compile
