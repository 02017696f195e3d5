#pragma once
// The host services the compiler takes from the system: files, paths, the
// environment, child processes, time and hashing. Failures are values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/result.hpp"

namespace zyl {

namespace fs {

// Variant order binds: indices 0 to 7.
enum class IoKind { NotFound = 0, Permission, Exists, IsDir, NotDir, NotEmpty, InvalidUtf8, Other };

const char* kind_name(IoKind k);  // "NotFound", ...
struct IoError;
// "fs.IoKind.Other: No space left on device": the kind, then why when known.
std::string kind_text(const IoError& e);

struct IoError {
    IoError() = default;
    IoError(std::string p, IoKind k, std::string w = {}) : path(std::move(p)), kind(k), why(std::move(w)) {}
    std::string path;
    IoKind kind = IoKind::Other;
    // Why, where the kind alone does not tell (a device, a file too big).
    std::string why;
    // "fs.IoError(path: \"P\", kind: fs.IoKind.NotFound)", then ": " and
    // `why` when there is one.
    std::string to_str() const;
};

// The most bytes a file read takes in; a bigger file is refused.
constexpr int64_t MAX_READ_BYTES = int64_t(256) << 20;

struct Metadata {
    int64_t size = 0;
    int64_t modified_ms = 0;
    bool is_dir = false;
    bool is_file = false;  // a regular file
    bool is_link = false;  // only from link_metadata
    int mode = 0;          // the permission bits
    int64_t owner = -1;    // the user id of the owner
    // To the nanosecond, as the file system keeps them: enough to tell a
    // file that was written again from one that was not.
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;  // the status change time, which no one can set
    int64_t inode = 0;
    int64_t device = 0;
};

// While a record is set, each file is read from the disk once and later
// reads of the same path get the bytes of that first read; the record then
// holds every file read, so a build can be keyed by exactly what it read.
struct ReadRecord {
    std::map<std::string, std::string> files;
};
// Sets the record (nullptr: reads go to the disk again); returns the one
// that was set.
ReadRecord* record_reads(ReadRecord* r);

bool exists(const std::string& path);
bool is_dir(const std::string& path);
// Reads only regular files, up to MAX_READ_BYTES: a device or a pipe named
// as a source would never end or never come. read_text wants UTF-8 and
// drops a byte-order mark at the start.
Result<std::string, IoError> read_text(const std::string& path);
constexpr std::string_view BOM = "\xEF\xBB\xBF";
bool starts_with_bom(const std::string& path);
Result<std::string, IoError> read_bytes(const std::string& path);
// Every file the toolchain writes is written whole or not at all: the bytes
// go to a new file beside it (the target of a link), which is renamed over
// it once written, so a failed or killed write leaves the old file as it
// was and no fragment beside it. A file there keeps its mode. A path that
// names something other than a regular file or a folder (/dev/stdout) is
// written in place.
Result<Unit, IoError> write_text(const std::string& path, const std::string& text);
Result<Unit, IoError> write_bytes(const std::string& path, const std::string& bytes);
// As write_text, for a source that a command rewrites: a path that names no
// regular file is refused, and a byte-order mark the file starts with stays.
Result<Unit, IoError> replace_text(const std::string& path, const std::string& text);
// Whether the new file is flushed to the disk before the rename. A cache's
// files, each checked when read, need not be: a crash leaves one that the
// check refuses.
enum class Durable { Synced, Unsynced };
// The new file beside one being replaced is named ".LEAF" TEMP_MARK "PID-K";
// a process killed while writing leaves it.
inline constexpr const char* TEMP_MARK = ".zyl-new-";
// The one writer behind the others: `mode`, when given, is the new file's
// mode (an executable's 0755, a private file's 0600); otherwise a file there
// keeps its own.
Result<Unit, IoError> replace_file(const std::string& path, const std::string& bytes, std::optional<int> mode,
                                   Durable durable = Durable::Synced);
// ZYL_KILL_AT=POINT ends the process by SIGKILL when it passes the point of
// that name: the cases show what a kill between two writes leaves
// ("replace.written": a file written beside, not yet renamed).
void kill_point(const std::string& point);
// Entry names of a directory, sorted by bytes.
Result<std::vector<std::string>, IoError> list_dir(const std::string& path);
// Every file path under a directory (directories themselves left out),
// sorted by bytes.
// `dirs`, when given, gets every folder the walk lists, the path first.
Result<std::vector<std::string>, IoError> walk(const std::string& path, std::vector<std::string>* dirs = nullptr);
Result<Unit, IoError> make_dir(const std::string& path);
Result<Unit, IoError> remove(const std::string& path);
Result<Unit, IoError> rename(const std::string& from, const std::string& to);
Result<Metadata, IoError> metadata(const std::string& path);
// The entry itself, a symbolic link not followed.
Result<Metadata, IoError> link_metadata(const std::string& path);
// The effective user id of this process.
int64_t user_id();
Result<Unit, IoError> set_mode(const std::string& path, int mode);
Result<Unit, IoError> set_modified(const std::string& path, int64_t ms);
// Both paths name one existing file (the same device and inode).
bool same_file(const std::string& a, const std::string& b);

}  // namespace fs

namespace path {
std::string join(const std::string& a, const std::string& b);
std::string dir(const std::string& p);
std::string base(const std::string& p);
std::string stem(const std::string& p);
// A relative path as the user standing in the working folder would write
// it: no `.` steps, and a `../NAME` that comes back into the working
// folder dropped (`../geo/a.zyl` from inside `geo` is `a.zyl`). Absolute
// paths are unchanged.
std::string tidy(const std::string& p);
}  // namespace path

namespace env {
// The arguments after the program's own name; set once by the entry.
void set_args(int argc, char** argv);
const std::vector<std::string>& args();
std::optional<std::string> get(const std::string& name);
// The value, empty when unset.
std::string text(const std::string& name);
// Removes a variable from this process's environment and its children's.
void unset(const std::string& name);
// Sets a variable in this process's environment and its children's.
void set(const std::string& name, const std::string& value);
std::string cwd();
// ZYL_RUN_FILE when set and not empty, else the first command-line word.
std::string program();
// The toolchain's folders as ZYL_COMPILER and ZYL_ROOT name them. The
// compiler folder: ZYL_COMPILER when not empty, else ZYL_ROOT/compiler (an
// empty root is the current directory); none with neither. The root:
// ZYL_ROOT when not empty, else the folder of ZYL_COMPILER (a trailing "/"
// dropped first) when that is not empty; none with neither.
std::optional<std::string> compiler_folder();
std::optional<std::string> toolchain_root();
// The build cache's folder: ZYL_CACHE_DIR, else zyl/build under
// XDG_CACHE_HOME or LOCALAPPDATA, else HOME/.cache/zyl/build (each when not
// empty; "." for an unset HOME).
std::string build_cache_dir();
// The packages' home: ZYL_HOME, else .zyl under HOME or USERPROFILE (each
// when not empty), else .zyl.
std::string zyl_home();
// A folder for temporary files: TMPDIR when not empty, else /tmp.
std::string temp_dir();
// The same for a tool that also runs on Windows: TMPDIR, else TEMP (each
// when not empty), else /tmp.
std::string any_temp_dir();
// Whether the process runs on Windows, as its OS variable says.
bool windows_host();
// The processor a Windows host names (PROCESSOR_ARCHITECTURE); empty elsewhere.
std::string windows_arch();
// The Windows folder (SystemRoot, else C:/Windows) with "/" separators.
std::string windows_root();
// The package switches: ZYL_PKG_WRITE_LOCK, ZYL_PKG_FROZEN and
// ZYL_PKG_OFFLINE are on when set, not empty and not "0"; ZYL_PKG_REFRESH
// as it is set, empty when not.
struct PackageSwitches {
    bool write_lock = false, frozen = false, offline = false;
    std::string refresh;
};
PackageSwitches package_switches();
}  // namespace env

namespace proc {

enum class ProcKind { NotFound = 0, Permission, Exists, IsDir, NotDir, NotEmpty, InvalidUtf8, Other, TimedOut, Cancelled };
const char* kind_name(ProcKind k);

struct ProcError {
    std::string cmd;
    ProcKind kind = ProcKind::Other;
    // "proc.ProcError(cmd: \"C\", kind: proc.ProcKind.NotFound)"
    std::string to_str() const;
};

struct Output {
    int status = 0;
    std::string out;
    std::string err;
};

struct Options {
    std::optional<std::string> input;  // standard input; none means empty
    bool inherit_stdin = false;        // the program reads this process's standard input
    int64_t timeout_ms = 0;            // 0: no limit
    std::string cwd;                   // empty: the current directory
    std::vector<std::pair<std::string, std::string>> env;  // added or replaced variables
    // The program and what it starts run in a process group of their own,
    // which a time-out or a cancel ends whole.
    bool own_group = false;
    // A descriptor that becomes readable to cancel the run: the program is
    // ended and the run fails with ProcKind::Cancelled. -1: none.
    int cancel_fd = -1;
};

// Runs a program to completion with captured output. A program without a
// "/" is looked up on PATH.
Result<Output, ProcError> run(const std::string& program, const std::vector<std::string>& args,
                              const Options& opts = {});
// From now on, a SIGTERM, SIGINT or SIGHUP that ends this process first ends
// the process groups of the runs under way (Options::own_group).
void end_groups_with_process();
// The path of the first executable file of that name on PATH, or "".
std::string which(const std::string& name);
// Replaces this process with the program (a path), which gets this
// process's standard streams, signals and environment with `env` added or
// replaced. Buffered output is written first. Returns only when the
// program can't be started.
ProcError exec(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace proc

namespace time {
int64_t now_ms();
}

namespace hash {
// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256(const std::string& bytes);
// A 64-bit hash as 16 hexadecimal digits, several times faster: it tells a
// file changed by accident or by hand, not one made to collide.
std::string fast64(const std::string& bytes);
}

namespace io {
void print(const std::string& s);   // text and a line end on standard output
void eprint(const std::string& s);  // text and a line end on standard error
void out(const std::string& s);     // text alone on standard output
void out(const char* bytes, size_t n);
void err(const std::string& s);     // text alone on standard error
// Every byte of the text on descriptor fd (1 or 2) after the buffered
// output: a write cut short by a signal is repeated and a full non-blocking
// stream is waited for, so nothing is lost.
void write_all(int fd, const std::string& s);
// Appends what descriptor fd has now (up to 64 KiB, waiting for some);
// false at its end or on an error.
bool read_some(int fd, std::string& buf);
// Ends the process with a status; outside 0 to 255 it reports the status
// and ends with 1. Standard output that could not be written in full is
// reported too, and a status of 0 becomes 1.
[[noreturn]] void exit(int64_t status);
}  // namespace io

// Quotes a text as the display forms of error records do: double quotes,
// control characters escaped.
std::string quote_display(const std::string& s);

}  // namespace zyl
