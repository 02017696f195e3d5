#include "compile/build_cache.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "compile/build_rules.hpp"
#include "compile/key_memo.hpp"
#include "compile/parallel_verdicts.hpp"
#include "compile/private_dirs.hpp"
#include "compile/program_check.hpp"
#include "compile/runtime_sources.hpp"
#include "compile/target.hpp"
#include "compile/toolchain_dirs.hpp"
#include "cheader/search.hpp"
#include "host/identity.hpp"
#include "host/phases.hpp"
#include "host/stack.hpp"
#include "host/stamps.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::compile {

namespace {

const char* const KEY_VERSION = "zyl-native-cache-5";
// The first line of an entry's list of the files its build read.
const char* const FILES_HEAD = "zyl-cache-entry 2";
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
// `seen`, when given, gets the folders walked and every ".zyl" path, read or not.
Files zyl_files(const std::string& dir, MemoInputs* seen = nullptr) {
    Files out;
    auto paths = fs::walk(dir, seen ? &seen->dirs : nullptr);
    if (!paths) return out;
    for (const std::string& p : *paths) {
        if (!text::ends_with(p, ".zyl")) continue;
        if (seen) seen->files.push_back(p);
        auto t = fs::read_text(p);
        if (t) out.emplace_back(p, std::move(*t));
    }
    return out;
}

// The ".zyl" files directly in a directory, links followed, by name.
void dir_sources(const std::string& dir, Files& out) {
    auto paths = source_paths(dir);
    if (!paths) return;
    for (const std::string& p : *paths)
        if (auto t = fs::read_text(p)) out.emplace_back(p, std::move(*t));
}

// The files of the program as the loader finds them: the file (or the
// ".zyl" files of the folder) and the folders of the modules its `use`
// lines name, through links, never the rest of the folder.
Files program_files(const std::string& file) {
    Files out;
    std::string root = text::ends_with(file, ".zyl") ? dir_of(file) : file;
    if (text::ends_with(file, ".zyl")) {
        if (auto t = fs::read_text(file)) out.emplace_back(file, std::move(*t));
    } else {
        dir_sources(file, out);
    }
    std::set<std::string> seen;
    for (size_t q = 0; q < out.size(); ++q) {
        const std::string entry = out[q].second;
        for (const std::string& line : text::split(entry, "\n")) {
            std::string l = text::trim(line);
            auto name = use_line_module(l);
            if (!name || text::starts_with(*name, "std.") || text::starts_with(text::trim(l.substr(4)), "c \"")) continue;
            if (!seen.insert(*name).second) continue;
            dir_sources(path::join(root, text::replace_all(*name, ".", "/")), out);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string digest_lines(const std::string& label, const Files& files, size_t threads = 1) {
    std::vector<std::string> lines(files.size());
    stack::run_each(files.size(), threads, [&](size_t k) {
        lines[k] = label + " " + files[k].first + " " + hash::sha256(files[k].second);
    }, 16);
    return text::join(lines, "\n");
}

std::string text_or_empty(const std::string& p) {
    auto t = fs::read_text(p);
    return t ? *t : std::string();
}

// The quoted names after `use c ` or `#include ` at the start of lines.
std::vector<std::string> quoted_after(const std::string& text, const std::string& head) {
    std::vector<std::string> out;
    // Only a line that holds the head can start with it: the others are
    // passed by without a copy (megabytes of the toolchain on each fresh key).
    // memmem, not find: find stops at every byte equal to the head's first
    // ("u" of `use c`, most lines have one), which cost milliseconds a key.
    auto next = [&](size_t from) -> size_t {
        if (from >= text.size()) return std::string::npos;
        const void* hit = memmem(text.data() + from, text.size() - from, head.data(), head.size());
        return hit ? size_t(static_cast<const char*>(hit) - text.data()) : std::string::npos;
    };
    for (size_t at = next(0); at != std::string::npos; at = next(at)) {
        size_t start = text.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        at = end;
        std::string l = text::trim_start(std::string_view(text).substr(start, end - start));
        if (!text::starts_with(l, head)) continue;
        std::string rest = text::trim_start(l.substr(head.size()));
        if (rest.size() < 2 || rest[0] != '"') continue;
        size_t close = rest.find('"', 1);
        if (close != std::string::npos && close > 1) out.push_back(rest.substr(1, close - 1));
    }
    return out;
}

// `tried`, when given, gets every place looked at for a header.
// The trees are named, not copied: the toolchain's are megabytes.
std::string header_lines(std::initializer_list<const Files*> trees, MemoInputs* tried = nullptr) {
    std::vector<std::pair<std::string, std::string>> queue;  // header, directory of its user
    for (const Files* files : trees)
        for (const auto& [p, t] : *files)
            for (const std::string& h : quoted_after(t, "use c ")) queue.emplace_back(h, dir_of(p));
    std::set<std::string> seen;
    std::vector<std::string> lines;
    for (size_t i = 0; i < queue.size() && seen.size() < HEADER_LIMIT; ++i) {
        auto [header, dir] = queue[i];
        for (const std::string& c : cheader::header_candidates(header, dir)) {
            if (!seen.insert(c).second) continue;
            auto t = fs::read_bytes(c);
            if (tried) (t ? tried->files : tried->absent).push_back(c);
            if (!t) continue;
            lines.push_back("cheader " + c + " " + hash::sha256(*t));
            for (const std::string& inc : quoted_after(*t, "#include")) queue.emplace_back(inc, path::dir(c));
        }
    }
    std::sort(lines.begin(), lines.end());
    return text::join(lines, "\n");
}

std::string flag(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string cache_dir() { return env::build_cache_dir(); }

std::string tree_digest(const std::string& label, const std::string& dir) {
    return digest_lines(label, zyl_files(dir));
}

std::string key_compiler_exe() {
    if (!exe_override().empty()) return exe_override();
    return "/proc/self/exe";
}

void set_key_compiler_exe(const std::string& p) { exe_override() = p; }

// The digest of the compiler executable, remembered in the cache folder:
// hashing megabytes on every cache hit would cost more than the rest of it.
std::string compiler_digest(const std::string& exe, const std::string& store) {
    // The linker's digest of the running executable serves for free; each
    // new cache folder would otherwise hash the compiler's megabytes again.
    if (exe == "/proc/self/exe")
        if (std::string id = env::own_build_id(); !id.empty()) return "build-id " + id;
    std::error_code ec;
    // The running compiler's link names its file already resolved; the
    // general walk would look at every folder of the path.
    std::string real = exe == "/proc/self/exe" ? std::filesystem::read_symlink(exe, ec).string()
                                               : std::filesystem::weakly_canonical(exe, ec).string();
    if (ec || real.empty()) real = exe;
    std::string memo = memo_path("compiler", real, store);
    if (auto seen = memo_read(memo)) return *seen;
    // Neither the executable nor the memo is an input the build reads.
    fs::ReadRecord* record = fs::record_reads(nullptr);
    auto bytes = fs::read_bytes(exe);
    fs::record_reads(record);
    if (!bytes) return "unreadable";
    std::string digest = hash::sha256(*bytes);
    memo_write(memo, digest, MemoInputs{{real}, {}, {}});
    return digest;
}

// The part of the key that only the toolchain decides: the compiler's
// folder (the runtime's sources), the standard library, and the C headers
// their files read. Remembered between builds while none of its files or
// folders changes; `whole` reads and hashes them all again.
std::string toolchain_digest(const std::string& root, const std::string& std, bool whole, const std::string& store,
                             size_t threads) {
    std::string memo = memo_path("toolchain", root + "\n" + std, store);
    if (!whole)
        if (auto seen = memo_read(memo)) return *seen;
    MemoInputs inputs;
    Files backend = zyl_files(root, &inputs), stdlib = zyl_files(std, &inputs);
    std::string lines = digest_lines("backend", backend, threads) + "\n" + digest_lines("std", stdlib, threads) +
                        "\n" + header_lines({&backend, &stdlib}, &inputs);
    std::string digest = hash::sha256(lines);
    memo_write(memo, digest, inputs);
    return digest;
}

std::optional<std::string> source_at(const std::string& file, const std::string& out) {
    if (!fs::exists(out)) return std::nullopt;
    if (fs::same_file(file, out)) return file;
    for (const std::string& dir : {path::dir(file), file}) {
        if (!fs::is_dir(dir)) continue;
        auto paths = fs::walk(dir);
        if (!paths) continue;
        for (const std::string& p : *paths)
            if (text::ends_with(p, ".zyl") && fs::same_file(p, out)) return p;
    }
    return std::nullopt;
}

namespace {

// `whole`: the toolchain's files are read and hashed again, not taken from
// the memo.
// `toolchain`, when given, gets the toolchain's digest the key holds.
Stopping<std::string> key_text(const Build& b, bool whole, std::string* toolchain = nullptr) {
    auto found = compiler_dir();
    if (!found) return err(found.error());
    const std::string& root = *found;
    std::string prog_dir = path::dir(b.file);
    std::string std = path::join(path::dir(root), "std");
    const mir::OptSwitches& s = b.settings;
    std::vector<std::string> head{KEY_VERSION,       b.target,           std::to_string(b.ms), std::to_string(b.mb), flag(b.attach), b.file,
                                  flag(s.random_schedule()), flag(s.auto_parallel), s.instrument, s.instrument_sites,
                                  s.sanitize, s.off_text, flag(s.build_check)};
    Files program = program_files(b.file);
    std::string lock = text_or_empty(path::join(prog_dir, "zyl.lock")) + text_or_empty(path::join(b.file, "zyl.lock"));
    // Beyond the sources: the compiler itself (its C++ is no ".zyl" file),
    // the package manifests, and the C headers the program may read.
    std::string manifest =
        text_or_empty(path::join(prog_dir, "zyl.pkg")) + text_or_empty(path::join(b.file, "zyl.pkg"));
    // A fresh cache hashes the toolchain's megabytes side by side.
    std::string tools = toolchain_digest(root, std, whole, s.runtime_store_given, s.on("keyapart") ? s.threads : 1);
    if (toolchain) *toolchain = tools;
    std::vector<std::string> parts{text::join(head, " "),
                                   "toolchain " + tools,
                                   digest_lines("program", program),
                                   "lock " + hash::sha256(lock),
                                   "compiler " + compiler_digest(key_compiler_exe(), s.runtime_store_given),
                                   "pkg " + hash::sha256(manifest),
                                   header_lines({&program})};
    return text::join(parts, "\n");
}

}  // namespace

Stopping<std::string> cache_key_text(const Build& b) { return key_text(b, false); }

Stopping<std::string> cache_key(const Build& b) {
    auto text = cache_key_text(b);
    if (!text) return text;
    return hash::sha256(*text);
}

namespace {

// `first`: what an earlier key of the same build read, read again from there.
Stopping<CacheEntry> entry_of(const Build& b, bool whole, fs::ReadRecord first = {}) {
    if (auto trusted = check_cache_dir(cache_dir()); !trusted) return err(trusted.error());
    CacheEntry e;
    e.reads = std::move(first);
    e.whole = whole;
    fs::ReadRecord* was = fs::record_reads(&e.reads);
    auto text = key_text(b, whole, &e.toolchain);
    fs::record_reads(was);
    if (!text) return err(text.error());
    std::string key = hash::sha256(*text);
    e.path = path::join(cache_dir(), key + exe_suffix(b.target));
    return e;
}

std::string files_of(const std::string& entry) { return entry + ".files"; }

// The list's head: the executable's size and fast digest, and the entry's
// own name, so that another entry copied over this one, list and all, is
// built again as well.
std::string list_head(const std::string& entry, const std::string& exe) {
    return std::string(FILES_HEAD) + "\nexe " + std::to_string(exe.size()) + " " + hash::fast64(exe) + " " +
           path::base(entry) + "\n";
}

std::string canon_dir(const std::string& x) {
    std::error_code ec;
    return std::filesystem::weakly_canonical(x, ec).string() + "/";
}

// Whether a path lies in the toolchain, whose sources the key hashes whole.
// `dirs`: the toolchain's two folders, made canonical once.
bool in_toolchain(const std::string& p, const std::pair<std::string, std::string>& dirs) {
    std::string c = canon_dir(p);
    return text::starts_with(c, dirs.first) || text::starts_with(c, dirs.second);
}

// The first bytes every executable of the target's writer starts with.
std::string magic_of(const std::string& target) {
    const Target* t = find_target(target);
    if (!t) return "";
    switch (t->writer) {
        case Writer::Elf: return "\x7f" "ELF";
        case Writer::Pe: return "MZ";
        case Writer::Macho: return std::string("\xcf\xfa\xed\xfe", 4);
    }
    return "";
}

void remove_entry(const std::string& entry) {
    (void)fs::remove(entry);
    (void)fs::remove(files_of(entry));
    (void)fs::remove(entry + WARNINGS_SUFFIX);
}

}  // namespace

std::optional<std::string> cache_dir_problem(const std::string& dir) {
    auto md = fs::metadata(dir);
    if (!md) return std::nullopt;  // made private when first needed
    if (!md->is_dir) return "the build cache `" + dir + "` is not a folder";
    if (md->owner != fs::user_id())
        return "the build cache folder `" + dir + "` belongs to another user; set ZYL_CACHE_DIR to a folder of yours";
    if ((md->mode & 022) != 0)
        return "the build cache folder `" + dir +
               "` can be written by other users; make it private (chmod 700) or set ZYL_CACHE_DIR to another folder";
    return std::nullopt;
}

Stopping<Unit> check_cache_dir(const std::string& dir) {
    if (auto why = cache_dir_problem(dir)) return err(Stop{2, "error[" + std::string(RULE_BUILD_CACHE) + "]: " + *why});
    return Unit{};
}

Stopping<CacheEntry> cache_entry(const Build& b) { return entry_of(b, false); }

Stopping<bool> cache_valid(const std::string& entry, const std::string& target) {
    if (auto trusted = check_cache_dir(cache_dir()); !trusted) return err(trusted.error());
    // As private_file, with the size kept.
    auto exe = fs::link_metadata(entry);
    if (!exe || !exe->is_file || exe->owner != fs::user_id() || (exe->mode & 022) != 0 || exe->size == 0 ||
        !private_file(files_of(entry)))
        return false;
    // Not recorded: the entry's list and the executable are not inputs.
    fs::ReadRecord* record = fs::record_reads(nullptr);
    auto list = fs::read_text(files_of(entry));
    std::string magic = magic_of(target);
    // The size and digest the list names tell the executable the build
    // stored: one changed since, even by hand at the same size, is built
    // again rather than run. The digest is a fast one, so that a hit of a
    // big program stays well under a millisecond a megabyte.
    auto bytes = fs::read_bytes(entry);
    fs::record_reads(record);
    if (!list || !bytes) return false;
    std::string head = list_head(entry, *bytes);
    if (list->compare(0, head.size(), head) != 0 || bytes->compare(0, magic.size(), magic) != 0) return false;
    auto lines = text::split(list->substr(head.size()), "\n");
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        // "file SHA PATH": the bytes the build read must be there still.
        if (!text::starts_with(lines[i], "file ") || lines[i].size() < 71) return false;
        auto now = fs::read_bytes(lines[i].substr(70));
        if (!now || hash::sha256(*now) != lines[i].substr(5, 64)) return false;
    }
    return true;
}

Stopping<Unit> make_cache_dir(const std::string& dir) {
    // A cache that can't be made stops here, once, saying which folder and
    // how to name another: the store after it would fail with a note on -o.
    if (auto made = make_private_dirs(dir); !made) {
        const fs::IoError& e = made.error();
        std::string at = e.path == dir ? "" : " (at " + e.path + ")";
        return err(Stop{2, "error[" + std::string(RULE_BUILD_CACHE) + "]: can't make the build cache folder " + dir +
                               ": " + fs::kind_text(e) + at + "; set ZYL_CACHE_DIR to a folder you can write"});
    }
    return check_cache_dir(dir);
}

Stopping<Unit> build_cached(Build b) {
    phases::mark("build start");
    if (b.target.empty()) b.target = host_target();
    if (b.out.empty()) {
        auto out = default_out(b.file);
        if (!out) return err(out.error());
        b.out = *out;
    }
    auto entry = cache_entry(b);
    phases::mark("cache key");
    if (!entry) return err(entry.error());
    auto valid = cache_valid(entry->path, b.target);
    if (!valid) return err(valid.error());
    if (*valid && cache_copy_out(entry->path, b.out, b.target).ok()) {
        (void)cache_touch(entry->path);
        show_cached_warnings(entry->path);
        return Unit{};
    }
    if (auto made = make_cache_dir(cache_dir()); !made) return made;
    auto stored = cache_store(b, std::move(*entry));
    if (!stored) return err(stored.error());
    cache_trim(cache_dir());
    phases::mark("stored in the cache");
    if (auto w = cache_copy_out(*stored, b.out, b.target); !w)
        return err(Stop{2, "error[" + std::string(RULE_BUILD_CACHE) + "]: can't write " + b.out + ": " +
                               out_failure(b.out, w.error())});
    return Unit{};
}

Stopping<std::string> cache_store(const Build& b, CacheEntry asked) {
    // A key taken from the toolchain's memo read none of its files: made
    // again from them all (the program's as the first key read them), the
    // build reads the very bytes the key hashed. Or the memo is asked again
    // once the build is done: still holding, no file of the toolchain
    // changed while the build read them, and the bytes it read are those
    // the memo's digest was made of.
    bool memo_kept = !asked.whole && b.settings.on("memokey");
    if (!asked.whole && !memo_kept) {
        auto again = entry_of(b, true, std::move(asked.reads));
        if (!again) return err(again.error());
        asked = std::move(*again);
    }
    const std::string& entry = asked.path;
    std::string random = random_hex(8);
    std::string tmp = entry + "." + std::to_string(time::now_ms()) + "-" + random + ".tmp";
    Build fresh = b;
    fresh.out = tmp;
    // The parsed runtime serves every program of this cache (or of the
    // folder ZYL_RUNTIME_STORE names: the test runner shares one between
    // the cases, each of which has a cache of its own).
    const std::string& given = b.settings.runtime_store_given;
    fresh.settings.runtime_store = given.empty() ? cache_dir() : given;
    // The build reads what the key read, byte for byte; what it reads
    // besides is listed with the entry, so a change there is seen too.
    fs::ReadRecord record = std::move(asked.reads);
    fs::ReadRecord* was = fs::record_reads(&record);
    auto fresh_built = compile_fresh(fresh);
    fs::record_reads(was);
    if (!fresh_built) return err(fresh_built.error());
    if (memo_kept) {
        // The toolchain's part alone: the program's files are those the
        // key read, replayed to the build.
        fs::ReadRecord* outer = fs::record_reads(nullptr);
        auto root = compiler_dir();
        std::string now = root ? toolchain_digest(*root, path::join(path::dir(*root), "std"), false,
                                                  b.settings.runtime_store_given,
                                                  b.settings.on("keyapart") ? b.settings.threads : 1)
                               : "";
        fs::record_reads(outer);
        if (now.empty() || now != asked.toolchain) {
            // Something changed under the build: built again from a key of every file.
            (void)fs::remove(tmp);
            auto whole = entry_of(b, true);
            if (!whole) return err(whole.error());
            return cache_store(b, std::move(*whole));
        }
    }
    const std::string& warned = *fresh_built;
    // A later hit shows the warnings as this build did.
    std::string note = entry + WARNINGS_SUFFIX;
    if (warned.empty()) {
        (void)fs::remove(note);
    } else {
        (void)fs::replace_file(note, warned, 0600, fs::Durable::Unsynced);
    }
    phases::mark("compiled");
    auto built = fs::read_bytes(tmp);
    std::string list = list_head(entry, built ? *built : "");
    // The build found the compiler's folder.
    const std::string root = *compiler_dir();
    const std::pair<std::string, std::string> dirs{canon_dir(root), canon_dir(path::join(path::dir(root), "std"))};
    for (const auto& [p, bytes] : record.files)
        if (!in_toolchain(p, dirs)) list += "file " + hash::sha256(bytes) + " " + p + "\n";
    // The list goes first: a kill between the two leaves a list that the
    // executable there doesn't match, which is built again.
    bool listed = fs::set_mode(tmp, 0700).ok() &&
                  fs::replace_file(files_of(entry), list, 0600, fs::Durable::Unsynced).ok();
    if (listed && fs::rename(tmp, entry)) return entry;
    // Another build stored the same key, or the entry runs and cannot be
    // replaced: the entry there serves when it is whole.
    if (fs::exists(entry)) {
        auto valid = cache_valid(entry, b.target);
        if (!valid) return err(valid.error());
        if (*valid) {
            (void)fs::remove(tmp);
            return entry;
        }
    }
    (void)fs::remove(tmp);
    return err(Stop{2, "error[" + std::string(RULE_BUILD_CACHE) + "]: can't store " + entry});
}

Result<Unit, fs::IoError> cache_put(const std::string& entry, const std::string& exe, const std::string& target) {
    auto listed = fs::replace_file(files_of(entry), list_head(entry, exe), 0600, fs::Durable::Unsynced);
    if (!listed) return listed;
    return fs::replace_file(entry, exe, is_windows_target(target) ? 0600 : 0700, fs::Durable::Unsynced);
}

Result<Unit, fs::IoError> cache_copy_out(const std::string& entry, const std::string& out, const std::string& target) {
    auto bytes = fs::read_bytes(entry);
    if (!bytes) return err(bytes.error());
    // Unsynced, as a fresh build writes it.
    return fs::replace_file(out, *bytes, is_windows_target(target) ? 0644 : 0755, fs::Durable::Unsynced);
}

void show_cached_warnings(const std::string& entry) {
    auto t = fs::read_text(entry + WARNINGS_SUFFIX);
    if (t && !t->empty()) io::eprint(*t);
}

bool cache_touch(const std::string& entry) { return fs::set_modified(entry, time::now_ms()).ok(); }

void cache_trim(const std::string& dir) {
    auto names = fs::list_dir(dir);
    if (!names) return;
    std::vector<std::string> lines;
    for (const std::string& n : *names) {
        if (n.size() != 64 && !(n.size() == 68 && text::ends_with(n, ".exe"))) continue;
        auto md = fs::metadata(path::join(dir, n));
        if (!md) continue;
        lines.push_back(std::to_string(TRIM_BASE - md->modified_ms) + " " + n);
    }
    std::sort(lines.begin(), lines.end());
    for (size_t i = CACHE_KEEP; i < lines.size(); ++i) remove_entry(path::join(dir, lines[i].substr(lines[i].find(' ') + 1)));
}

}  // namespace zyl::compile
