/*
 * Serves a build from a directory of finished executables, each named by the SHA-256 of a text
 * that gathers settings, sources, lock files, manifests, C headers and the compiler's own digest.
 * build_cached drives it: it fills in the target, derives the entry from the key, and copies the
 * entry out on a hit. On a miss it compiles into the store, trims the store and copies out from
 * there, so both paths deliver stored bytes. Warnings lie beside their entry, and the entry's
 * modification time serves as its last use.
 */
#include "build/build_cache.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "build/build_rules.hpp"
#include "build/parallel_verdicts.hpp"
#include "build/private_dirs.hpp"
#include "build/program_check.hpp"
#include "build/runtime_sources.hpp"
#include "build/target.hpp"
#include "build/toolchain_dirs.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::build {

namespace {

// First word of the key text: a new value gives every build a new hash, so entries stored under
// the former one are no longer found.
const char* const KEY_VERSION = "zyl-native-cache-3";
// Where the C header lookup may find a header that is not beside the file
// that uses it; keep in step with the header reader's own search.
const std::vector<std::string>& HEADER_DIRS() {
    static const std::vector<std::string> t{"/usr/local/include", "/usr/include"};
    return t;
}
// The include walk keys at most this many headers.
constexpr size_t HEADER_LIMIT = 512;
// 10^14 minus a modification time in milliseconds has 14 digits for every
// time of this era, so the text order of the lines is the age order.
constexpr int64_t TRIM_BASE = 100000000000000;

using Files = std::vector<std::pair<std::string, std::string>>;

std::string& exe_override() {
    static std::string p;
    return p;
}

// The readable ".zyl" files under a directory with their texts, by path.
Files zyl_files(const std::string& dir) {
    Files out;
    auto paths = fs::walk(dir);
    // A directory that can't be walked counts as an empty tree and adds no file lines to the key.
    if (!paths) return out;
    for (const std::string& p : *paths) {
        if (!text::ends_with(p, ".zyl")) continue;
        auto t = fs::read_text(p);
        if (t) out.emplace_back(p, std::move(*t));
    }
    return out;
}

// The path is part of each line, so a rename changes the key even when no text does. The label
// keeps apart a tree that is both, say, program and std.
std::string digest_lines(const std::string& label, const Files& files) {
    std::vector<std::string> lines;
    for (const auto& [p, t] : files) lines.push_back(label + " " + p + " " + hash::sha256(t));
    return text::join(lines, "\n");
}

std::string text_or_empty(const std::string& p) {
    auto t = fs::read_text(p);
    return t ? *t : std::string();
}

// The quoted names after `use c ` or `#include ` at the start of lines.
std::vector<std::string> quoted_after(const std::string& text, const std::string& head) {
    std::vector<std::string> out;
    for (const std::string& line : text::split(text, "\n")) {
        std::string l = text::trim_start(line);
        if (!text::starts_with(l, head)) continue;
        std::string rest = text::trim_start(l.substr(head.size()));
        // Only quoted names pass: `#include <stdio.h>` is dropped here, so system includes are not
        // followed.
        if (rest.size() < 2 || rest[0] != '"') continue;
        size_t end = rest.find('"', 1);
        // For `"a.h"` the closing quote is at 4, which gives `a.h`; an empty or unclosed name is
        // skipped.
        if (end != std::string::npos && end > 1) out.push_back(rest.substr(1, end - 1));
    }
    return out;
}

std::vector<std::string> header_candidates(const std::string& header, const std::string& dir) {
    if (text::starts_with(header, "/")) return {header};
    std::vector<std::string> out{path::join(dir, header)};
    for (const std::string& d : HEADER_DIRS()) out.push_back(path::join(d, header));
    return out;
}

std::string header_lines(const std::vector<Files>& trees) {
    std::vector<std::pair<std::string, std::string>> queue;  // header, directory of its user
    for (const Files& files : trees)
        for (const auto& [p, t] : files)
            for (const std::string& h : quoted_after(t, "use c ")) queue.emplace_back(h, dir_of(p));
    std::set<std::string> seen;
    std::vector<std::string> lines;
    // The list grows while it is walked, hence the index. The limit counts the paths in `seen`,
    // found or not, and is tested between queue items, so an item begun below it still tries all
    // its candidates.
    for (size_t i = 0; i < queue.size() && seen.size() < HEADER_LIMIT; ++i) {
        // A copy, not a reference: emplace_back below may move the queue's storage while these two
        // are still in use.
        auto [header, dir] = queue[i];
        // Each candidate that can be read is keyed, not just the first, so the key doesn't rest on
        // which one a lookup would pick.
        for (const std::string& c : header_candidates(header, dir)) {
            // Also ends include cycles: a path already tried is not read again.
            if (!seen.insert(c).second) continue;
            auto t = fs::read_bytes(c);
            if (!t) continue;
            lines.push_back("cheader " + c + " " + hash::sha256(*t));
            for (const std::string& inc : quoted_after(*t, "#include")) queue.emplace_back(inc, path::dir(c));
        }
    }
    // Sorted, so the order in which headers were discovered doesn't reach the key.
    std::sort(lines.begin(), lines.end());
    return text::join(lines, "\n");
}

std::string flag(bool b) { return b ? "true" : "false"; }

}  // namespace

// The first variable that is set and not empty wins. ZYL_CACHE_DIR is used as it stands, while the
// others get a subdirectory: XDG_CACHE_HOME=/x gives /x/zyl/build.
std::string cache_dir() {
    auto set = [](const char* name) { return env::get(name).value_or(""); };
    if (!set("ZYL_CACHE_DIR").empty()) return set("ZYL_CACHE_DIR");
    if (!set("XDG_CACHE_HOME").empty()) return path::join(set("XDG_CACHE_HOME"), "zyl/build");
    if (!set("LOCALAPPDATA").empty()) return path::join(set("LOCALAPPDATA"), "zyl/build");
    return path::join(env::get("HOME").value_or("."), ".cache/zyl/build");
}

bool schedule_random() { return text::starts_with(env::get("ZYL_SCHEDULE").value_or(""), "random"); }

std::string tree_digest(const std::string& label, const std::string& dir) {
    return digest_lines(label, zyl_files(dir));
}

std::string header_digest(const std::vector<std::string>& dirs) {
    std::vector<Files> trees;
    for (const std::string& d : dirs) trees.push_back(zyl_files(d));
    return header_lines(trees);
}

std::string key_compiler_exe() {
    if (!exe_override().empty()) return exe_override();
    // On Linux this names the running executable, wherever it was started from.
    return "/proc/self/exe";
}

void set_key_compiler_exe(const std::string& p) { exe_override() = p; }

// The digest of the compiler executable, remembered beside the cache's
// entries under its path, size and modification time: hashing megabytes on
// every cache hit would cost more than the rest of the hit.
std::string compiler_digest(const std::string& exe) {
    auto md = fs::metadata(exe);
    // The key is still formed without a digest; this fixed word takes its place.
    if (!md) return "unreadable";
    // The closing space ends the time, so a stamp ending in 12 is no prefix of one ending in 123.
    std::string stamp = exe + " " + std::to_string(md->size) + " " + std::to_string(md->modified_ms) + " ";
    std::string memo = path::join(path::dir(cache_dir()), "compiler.digest");
    auto seen = fs::read_text(memo);
    // A SHA-256 in hex has 64 digits; a memo of any other length is ignored and computed anew.
    if (seen && text::starts_with(*seen, stamp) && seen->size() == stamp.size() + 64) return seen->substr(stamp.size());
    auto bytes = fs::read_bytes(exe);
    if (!bytes) return "unreadable";
    std::string digest = hash::sha256(*bytes);
    // Written under a random name and then renamed, so a reader doesn't meet a half-written memo.
    // A failure here is no error: the digest is just computed again next time.
    std::string tmp = memo + "." + random_hex(8) + ".tmp";
    if (make_private_dirs(cache_dir()) && fs::write_text(tmp, stamp + digest) && !fs::rename(tmp, memo))
        (void)fs::remove(tmp);
    return digest;
}

// Finds the source file that `out` already is, if there is one, so that a caller can tell when
// writing the output would replace a source.
std::optional<std::string> source_at(const std::string& file, const std::string& out) {
    if (!fs::exists(out)) return std::nullopt;
    if (fs::same_file(file, out)) return file;
    // `file` may itself be a directory, so both it and the directory that holds it are searched.
    for (const std::string& dir : {path::dir(file), file}) {
        if (!fs::is_dir(dir)) continue;
        auto paths = fs::walk(dir);
        if (!paths) continue;
        for (const std::string& p : *paths)
            if (text::ends_with(p, ".zyl") && fs::same_file(p, out)) return p;
    }
    return std::nullopt;
}

// `b.out` is left out, so one program built to two places shares an entry. `b.target` goes in as
// it stands and must be filled in beforehand.
std::string cache_key_text(const Build& b) {
    std::string root = compiler_dir();
    std::string prog_dir = path::dir(b.file);
    std::string std = path::join(path::dir(root), "std");
    auto var = [](const char* name) { return env::get(name).value_or(""); };
    std::vector<std::string> head{KEY_VERSION,       b.target,           b.ms, b.mb, flag(b.attach), b.file,
                                  flag(schedule_random()), flag(auto_parallel()), var("ZYL_INSTRUMENT"),
                                  var("ZYL_SANITIZE"), var("ZYL_OPT_OFF"), flag(build_check_on())};
    Files backend = zyl_files(root);
    Files program = zyl_files(prog_dir);
    Files stdlib = zyl_files(std);
    // Looked for beside the program and inside it, since `b.file` may name a directory.
    std::string lock = text_or_empty(path::join(prog_dir, "zyl.lock")) + text_or_empty(path::join(b.file, "zyl.lock"));
    // Beyond the sources: the compiler itself (its C++ is no ".zyl" file),
    // the package manifests, and the C headers the program may read.
    std::string manifest =
        text_or_empty(path::join(prog_dir, "zyl.pkg")) + text_or_empty(path::join(b.file, "zyl.pkg"));
    std::vector<std::string> parts{text::join(head, " "),
                                   digest_lines("backend", backend),
                                   digest_lines("program", program),
                                   "lock " + hash::sha256(lock),
                                   digest_lines("std", stdlib),
                                   "compiler " + compiler_digest(key_compiler_exe()),
                                   "pkg " + hash::sha256(manifest),
                                   header_lines({backend, program, stdlib})};
    return text::join(parts, "\n");
}

std::string cache_key(const Build& b) { return hash::sha256(cache_key_text(b)); }

// The name has 64 characters, or 68 with ".exe". cache_trim knows entries by these lengths, so the
// two must change together.
std::string cache_entry(const Build& b) { return path::join(cache_dir(), cache_key(b) + exe_suffix(b.target)); }

// Only reports: the process goes on, and cache_store ends it if the entry can't be stored.
void make_cache_dir(const std::string& dir) {
    if (!make_private_dirs(dir)) io::eprint("error[" + std::string(RULE_BUILD_CACHE) + "]: can't make " + dir);
}

void build_cached(Build b) {
    // Must come before cache_entry, which uses the target for both the key and the suffix.
    if (b.target.empty()) b.target = host_target();
    if (b.out.empty()) b.out = default_out(b.file);
    std::string entry = cache_entry(b);
    // False means no entry or an output that can't be written; the second copy below tells them
    // apart, as the entry then exists.
    if (cache_copy_out(entry, b.out, b.target)) {
        (void)cache_touch(entry);
        show_cached_warnings(entry);
        return;
    }
    make_cache_dir(cache_dir());
    cache_store(b, entry);
    cache_trim(cache_dir());
    if (!cache_copy_out(entry, b.out, b.target)) {
        io::eprint("error[" + std::string(RULE_BUILD_CACHE) + "]: can't write " + b.out);
        io::exit(2);
    }
}

void cache_store(const Build& b, const std::string& entry) {
    std::string random = random_hex(8);
    // In the entry's own directory, so the rename stays within one file system. Time and random
    // part keep parallel builds of one key apart, and the longer name keeps cache_trim from taking
    // it for an entry.
    std::string tmp = entry + "." + std::to_string(time::now_ms()) + "-" + random + ".tmp";
    Build fresh = b;
    fresh.out = tmp;
    std::string warned = compile_fresh(fresh);
    // A later hit shows the warnings as this build did.
    std::string note = entry + WARNINGS_SUFFIX;
    // A note left from an earlier store of this key would otherwise be shown on later hits.
    if (warned.empty()) {
        (void)fs::remove(note);
    } else if (!fs::write_text(tmp + WARNINGS_SUFFIX, warned) || !fs::rename(tmp + WARNINGS_SUFFIX, note)) {
        (void)fs::remove(tmp + WARNINGS_SUFFIX);
    }
    // The note is in place before the entry appears, so a hit on the new entry can find its
    // warnings.
    if (fs::rename(tmp, entry)) return;
    // Another build stored the same key, or the entry runs and cannot be
    // replaced: the entry there serves.
    if (fs::exists(entry)) {
        (void)fs::remove(tmp);
        return;
    }
    io::eprint("error[" + std::string(RULE_BUILD_CACHE) + "]: can't store " + entry);
    io::exit(2);
}

bool cache_copy_out(const std::string& entry, const std::string& out, const std::string& target) {
    auto bytes = fs::read_bytes(entry);
    if (!bytes || !fs::write_bytes(out, *bytes)) return false;
    return is_windows_target(target) || fs::set_mode(out, 0755).ok();
}

void show_cached_warnings(const std::string& entry) {
    auto t = fs::read_text(entry + WARNINGS_SUFFIX);
    if (t && !t->empty()) io::eprint(*t);
}

// Called on each hit, so cache_trim drops the entries unused for longest rather than the oldest
// builds.
bool cache_touch(const std::string& entry) { return fs::set_modified(entry, time::now_ms()).ok(); }

void cache_trim(const std::string& dir) {
    auto names = fs::list_dir(dir);
    if (!names) return;
    std::vector<std::string> lines;
    for (const std::string& n : *names) {
        // Passes over notes and temporary files, whose names are longer.
        if (n.size() != 64 && !(n.size() == 68 && text::ends_with(n, ".exe"))) continue;
        auto md = fs::metadata(path::join(dir, n));
        if (!md) continue;
        // Newer gives a smaller number: 1700000000000 becomes 98300000000000, and one millisecond
        // later becomes 98299999999999, which sorts first.
        lines.push_back(std::to_string(TRIM_BASE - md->modified_ms) + " " + n);
    }
    std::sort(lines.begin(), lines.end());
    // The newest CACHE_KEEP entries stay; each one beyond them goes together with its note.
    for (size_t i = CACHE_KEEP; i < lines.size(); ++i) {
        std::string gone = path::join(dir, lines[i].substr(lines[i].find(' ') + 1));
        (void)fs::remove(gone);
        (void)fs::remove(gone + WARNINGS_SUFFIX);
    }
}

}  // namespace zyl::build
