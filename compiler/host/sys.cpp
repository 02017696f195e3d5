/*
 * Wraps the system's calls for files, paths, environment, child processes, clock and standard
 * streams, and hands most failures back as values that name the path or command. Whole-file writes
 * meet in replace_file, which fills a temporary file and renames it over the target; reads pass
 * through read_bytes, which can answer from an installed record. A child is started by proc::run,
 * whose poll loop moves its input and output until the pipes end, time runs out or the caller
 * cancels. Process-wide state ties calls together: the read record, the saved arguments, the table
 * of running process groups with its signal counters, and the first error of standard output,
 * which io::exit turns into a failing status.
 */
#include "host/sys.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>

#include "host/display.hpp"
#include "host/identity.hpp"
#include "host/text.hpp"

extern char** environ;

namespace zyl {

namespace {

// ZYL_DISK_FULL_AFTER=N makes writes to regular files fail as on a full
// disk once N bytes in all have gone to them: the cases show what a failed
// write leaves behind without a small disk to fill.
bool disk_full_at(int fd, size_t want) {
    // Read once, at the first call, so a later change of the variable has no effect. Unset or
    // empty gives -1, which turns the check off.
    static const int64_t limit = [] {
        const char* v = std::getenv("ZYL_DISK_FULL_AFTER");
        return v && *v ? std::strtoll(v, nullptr, 10) : int64_t(-1);
    }();
    static int64_t written = 0;
    if (limit < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // A request passes or fails as a whole. With a limit of 10 and 6 bytes counted, a request for
    // 5 fails and counts nothing, while one for 4 still passes.
    if (written + int64_t(want) > limit) return true;
    written += int64_t(want);
    return false;
}

// Writes every byte, again after a signal and, on a non-blocking
// descriptor, after waiting until it takes more; 0, or the errno of the
// write that failed.
int put_all(int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        // The simulated failure sets errno and yields -1, just as write would, so the branches
        // below need no case of their own for it.
        ssize_t n = disk_full_at(fd, s.size() - off) ? (errno = ENOSPC, -1) : ::write(fd, s.data() + off, s.size() - off);
        if (n > 0) {
            off += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Waits without a time limit until the descriptor takes more; trying again at once
            // would spin.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, -1);
        } else if (!(n < 0 && errno == EINTR)) {
            // A write that returns 0 sets no errno, so EIO stands for it. An interrupted write
            // skips this branch and goes round again with `off` unchanged.
            return n < 0 ? errno : EIO;
        }
    }
    return 0;
}

}  // namespace

namespace fs {

// The array is indexed by the enum's value, so its order must follow that of IoKind, and a kind
// added there needs its name here.
const char* kind_name(IoKind k) {
    static const char* names[] = {"NotFound", "Permission", "Exists", "IsDir", "NotDir", "NotEmpty", "InvalidUtf8", "Other"};
    return names[static_cast<int>(k)];
}

std::string IoError::to_str() const {
    std::string s = "fs.IoError(path: " + quote_display(path) + ", kind: fs.IoKind." + kind_name(kind) + ")";
    return why.empty() ? s : s + ": " + why;
}

// Two codes fold into Permission. What isn't listed becomes Other, for instance ENOSPC or
// ENAMETOOLONG.
static IoKind kind_of_errno(int e) {
    switch (e) {
        case ENOENT: return IoKind::NotFound;
        case EACCES:
        case EPERM: return IoKind::Permission;
        case EEXIST: return IoKind::Exists;
        case EISDIR: return IoKind::IsDir;
        case ENOTDIR: return IoKind::NotDir;
        case ENOTEMPTY: return IoKind::NotEmpty;
        default: return IoKind::Other;
    }
}

std::string kind_text(const IoError& e) {
    std::string s = std::string("fs.IoKind.") + kind_name(e.kind);
    return e.why.empty() ? s : s + ": " + e.why;
}

// A kind that doesn't say what went wrong (a full disk, a name too long, a
// read-only folder) carries the system's own words.
static Err<IoError> fail(const std::string& path, int e) {
    // The errno comes in as an argument because a close or unlink on the way out could overwrite
    // the global; callers that clean up first save it in a local.
    IoKind k = kind_of_errno(e);
    return err(IoError{path, k, k == IoKind::Other ? std::string(std::strerror(e)) : std::string()});
}

// Follows links, so a link to nothing counts as absent, and so does a path whose folder may not be
// searched.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool is_dir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Device and inode together identify a file, so two spellings, a symbolic link and its target, or
// two hard links compare equal. If either path can't be looked at, the answer is false.
bool same_file(const std::string& a, const std::string& b) {
    struct stat x, y;
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

namespace {

// Null means that reads go straight to the disk. The record belongs to whoever installed it and
// must outlive its time here.
ReadRecord* g_record = nullptr;

}  // namespace

// Returns the record that was installed before, so that a nested user can put it back when done.
ReadRecord* record_reads(ReadRecord* r) {
    ReadRecord* was = g_record;
    g_record = r;
    return was;
}

static Result<std::string, IoError> read_from_disk(const std::string& path);

// With a record installed, the first successful read of a path fixes its content: later reads get
// the same bytes even if the file has changed since. A failed read isn't kept, so the next call
// tries the disk again.
Result<std::string, IoError> read_bytes(const std::string& path) {
    if (!g_record) return read_from_disk(path);
    auto seen = g_record->files.find(path);
    if (seen != g_record->files.end()) return seen->second;
    auto r = read_from_disk(path);
    if (r) g_record->files.emplace(path, *r);
    return r;
}

static Result<std::string, IoError> read_from_disk(const std::string& path) {
    // Non-blocking, so that opening a pipe with no writer comes back at once.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(path, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Saved before close, which may set errno itself.
        int e = errno;
        ::close(fd);
        return fail(path, e);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return err(IoError{path, IoKind::IsDir});
    }
    // Reading a pipe or device could wait or never end. For the regular files that remain, the
    // non-blocking flag of the open makes no difference.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return err(IoError{path, IoKind::Other, "not a regular file"});
    }
    const std::string too_big = "bigger than " + std::to_string(MAX_READ_BYTES >> 20) + " MiB";
    if (st.st_size > MAX_READ_BYTES) {
        ::close(fd);
        return err(IoError{path, IoKind::Other, too_big});
    }
    std::string out;
    // The size was checked against the limit above, so a huge file can't cause a huge reservation.
    // It is a hint only; the loop doesn't rely on it.
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return fail(path, e);
        }
        // The end is where read returns 0, not where st_size says, so files that report size 0, as
        // many under /proc do, are still read whole.
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        // The file may grow while it is read.
        if (static_cast<int64_t>(out.size()) > MAX_READ_BYTES) {
            ::close(fd);
            return err(IoError{path, IoKind::Other, too_big});
        }
    }
    ::close(fd);
    return out;
}

// Checks the encoding of the whole content, then drops the mark from this call's own copy; a read
// record keeps the bytes as they are on disk.
Result<std::string, IoError> read_text(const std::string& path) {
    auto r = read_bytes(path);
    if (!r) return err(r.error());
    if (!text::valid_utf8(*r)) return err(IoError{path, IoKind::InvalidUtf8});
    // Some editors start a UTF-8 file with a byte-order mark: it marks the
    // encoding and is no part of the text.
    if (r->starts_with(BOM)) r->erase(0, BOM.size());
    return std::move(*r);
}

// Truncates and writes: only for what is no regular file (a device, a pipe),
// which can't be replaced by a rename.
static Result<Unit, IoError> write_in_place(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(path, errno);
    if (int e = put_all(fd, bytes)) {
        ::close(fd);
        return fail(path, e);
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) return fail(path, errno);
    return Unit{};
}

// Without a mode, an existing file keeps its permission bits and a new one gets 0644 less the
// umask.
Result<Unit, IoError> write_bytes(const std::string& path, const std::string& bytes) {
    return replace_file(path, bytes, std::nullopt);
}

Result<Unit, IoError> write_text(const std::string& path, const std::string& text) { return write_bytes(path, text); }

// SIGKILL can't be caught, so no handler, destructor or exit function runs and the disk stays as a
// sudden death at this point leaves it. The variable is read once per process.
void kill_point(const std::string& point) {
    static const char* at = std::getenv("ZYL_KILL_AT");
    if (at && point == at) ::kill(::getpid(), SIGKILL);
}

Result<Unit, IoError> replace_text(const std::string& path, const std::string& text) {
    struct stat st;
    // Stricter than replace_file, which writes into a device or pipe in place. A path that doesn't
    // exist passes and is created.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return err(IoError{path, IoKind::Other, "not a regular file"});
    // read_text drops a leading byte-order mark; a rewrite puts it back, so
    // only the edit changes the file's bytes.
    if (!text.starts_with(BOM) && starts_with_bom(path)) return replace_file(path, std::string(BOM) + text, std::nullopt);
    return replace_file(path, text, std::nullopt);
}

// A file that can't be opened or holds fewer than three bytes counts as unmarked.
bool starts_with_bom(const std::string& path) {
    char head[3] = {};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool marked = ::read(fd, head, 3) == 3 && std::string_view(head, 3) == BOM;
    ::close(fd);
    return marked;
}

// Fills a new file in the target's folder, then renames it over the target: readers see the old
// content or the new, never a mix, and a failure before the rename leaves the old file untouched.
// Since the target becomes a new inode, other hard links to it keep the old content. A given
// `mode` is set exactly, whatever the umask.
Result<Unit, IoError> replace_file(const std::string& path, const std::string& text, std::optional<int> mode,
                                   Durable durable) {
    // Through a link the file it names is replaced; the link stays.
    std::string target = path;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    // Overwrites what lstat found: from here `st` describes the file behind a link, and its
    // permission bits are used again below.
    bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) return err(IoError{path, IoKind::IsDir});
    if (existed && !S_ISREG(st.st_mode)) return write_in_place(path, text);
    size_t slash = target.rfind('/');
    // Keeps the slash, so that the parts can simply be joined: "out/a.txt" gives "out/" and
    // "a.txt", while "a.txt" gives an empty folder. The temporary file must be in the same folder
    // because rename doesn't cross file systems.
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string tmp;
    int fd = -1;
    // O_EXCL refuses a name that is taken, by another thread or by a leftover of an earlier
    // process with this id. Only that refusal moves on to the next number; any other error ends
    // the attempt.
    for (int k = 0; fd < 0 && k < 100; ++k) {
        tmp = dir + "." + leaf + TEMP_MARK + std::to_string(::getpid()) + "-" + std::to_string(k);
        // With a mode given, the file starts with the owner's bits at most (0644 & 0600 is 0600),
        // so others can't open it while it is being filled; fchmod sets the full mode afterwards.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? mode_t(*mode) & 0600 : 0644);
        if (fd < 0 && errno != EEXIST) return fail(path, errno);
    }
    if (fd < 0) return err(IoError{path, IoKind::Exists});
    int e = put_all(fd, text);
    // Skipped for a new file without a mode, whose bits then stay as the umask made them. The mask
    // 07777 strips the file type from st_mode.
    if (!e && (mode || existed) && ::fchmod(fd, mode ? mode_t(*mode) : st.st_mode & 07777) != 0) e = errno;
    // Must come before the rename: otherwise a crash could leave the target's name on content that
    // never reached the disk.
    if (!e && durable == Durable::Synced && ::fsync(fd) != 0) e = errno;
    // Closes after a failure too, but the earlier error is the one reported.
    if (::close(fd) != 0 && !e) e = errno;
    if (!e) kill_point("replace.written");
    if (!e && ::rename(tmp.c_str(), target.c_str()) != 0) e = errno;
    if (e) {
        ::unlink(tmp.c_str());
        return fail(path, e);
    }
    return Unit{};
}

Result<std::vector<std::string>, IoError> list_dir(const std::string& path) {
    DIR* d = ::opendir(path.c_str());
    if (!d) return fail(path, errno);
    std::vector<std::string> out;
    while (struct dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        out.push_back(n);
    }
    ::closedir(d);
    // The system returns entries in no fixed order; sorting makes the result the same from run to
    // run. The entries are bare names, without the folder.
    text::sort(out);
    return out;
}

// The entry type comes from the directory record where the file system
// gives it, so a walk costs no stat per file.
Result<std::vector<std::string>, IoError> walk(const std::string& root, std::vector<std::string>* dirs) {
    std::vector<std::string> out;
    // Folders wait in a queue instead of a recursion, so depth costs no stack.
    std::deque<std::string> queue{root};
    while (!queue.empty()) {
        std::string d = queue.front();
        queue.pop_front();
        // The root itself is included, and folders are listed in the order they are visited, not
        // sorted.
        if (dirs) dirs->push_back(d);
        DIR* h = ::opendir(d.c_str());
        // One folder that can't be opened ends the whole walk with its error; no partial list is
        // returned.
        if (!h) return fail(d, errno);
        while (struct dirent* e = ::readdir(h)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::string p = path::join(d, n);
            bool dir = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN) {
                struct stat st;
                // Uses lstat, so a link to a folder is listed like a file and not entered, as when
                // the record gives the type. A link that points upwards therefore can't make the
                // walk endless.
                dir = ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            if (dir) {
                queue.push_back(p);
            } else {
                out.push_back(p);
            }
        }
        ::closedir(h);
    }
    text::sort(out);
    return out;
}

// Creates missing parents first by calling itself. For "a/b/c" with only "a" present, the call for
// "a/b" finds its parent there and makes "b", then this one makes "c". An empty path is a success.
Result<Unit, IoError> make_dir(const std::string& p) {
    if (p.empty()) return Unit{};
    if (is_dir(p)) return Unit{};
    std::string parent = path::dir(p);
    if (parent != p && parent != "." && parent != "/") {
        auto r = make_dir(parent);
        if (!r) return r;
    }
    // Another process may create the folder between the check above and this call; that counts as
    // success as long as a folder is what stands there.
    if (::mkdir(p.c_str(), 0755) != 0 && !(errno == EEXIST && is_dir(p))) return fail(p, errno);
    return Unit{};
}

Result<Unit, IoError> remove(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return Unit{};
    // Linux answers unlink of a folder with EISDIR, POSIX names EPERM. The rmdir takes only an
    // empty folder, and for a full one its ENOTEMPTY is what gets reported.
    if (errno == EISDIR || errno == EPERM) {
        if (::rmdir(path.c_str()) == 0) return Unit{};
    }
    return fail(path, errno);
}

// The error carries `from`, whichever of the two paths caused it.
Result<Unit, IoError> rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return fail(from, errno);
    return Unit{};
}

namespace {

Metadata metadata_of(const struct stat& st) {
    Metadata m;
    m.size = st.st_size;
    // Cut down to whole milliseconds: 5 s and 1999999 ns give 5001, while modified_ns below keeps
    // 5001999999. Two writes within one millisecond differ only in the latter.
    m.modified_ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    m.is_dir = S_ISDIR(st.st_mode);
    m.is_file = S_ISREG(st.st_mode);
    m.is_link = S_ISLNK(st.st_mode);
    m.mode = int(st.st_mode & 07777);
    m.owner = int64_t(st.st_uid);
    m.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    m.changed_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    m.inode = static_cast<int64_t>(st.st_ino);
    m.device = static_cast<int64_t>(st.st_dev);
    return m;
}

}  // namespace

// Follows links, so is_link is never set in this result; link_metadata describes the link itself.
Result<Metadata, IoError> metadata(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return fail(path, errno);
    return metadata_of(st);
}

Result<Metadata, IoError> link_metadata(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return fail(path, errno);
    return metadata_of(st);
}

// The effective user, who owns the files this process creates.
int64_t user_id() { return int64_t(::geteuid()); }

Result<Unit, IoError> set_mode(const std::string& path, int mode) {
    if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) return fail(path, errno);
    return Unit{};
}

Result<Unit, IoError> set_modified(const std::string& path, int64_t ms) {
    struct timeval tv[2];
    // Sets the access time along with the modification time. 1500 ms become 1 s and 500000
    // microseconds.
    tv[0].tv_sec = tv[1].tv_sec = ms / 1000;
    tv[0].tv_usec = tv[1].tv_usec = (ms % 1000) * 1000;
    if (::utimes(path.c_str(), tv) != 0) return fail(path, errno);
    return Unit{};
}

}  // namespace fs

namespace path {

// An absolute `b` replaces `a` altogether. An empty `b` leaves a slash at the end: "src" and ""
// give "src/".
std::string join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (!b.empty() && b[0] == '/') return b;
    if (a.back() == '/') return a + b;
    return a + "/" + b;
}

// Drops empty and "." segments of a relative path and folds leading ".." segments that only lead
// back into the working folder. A ".." after a name stays as it is, and an absolute path is
// returned unchanged.
std::string tidy(const std::string& p) {
    if (p.empty() || p[0] == '/') return p;
    std::vector<std::string> parts;
    for (const std::string& seg : text::split(p, "/"))
        if (!seg.empty() && seg != ".") parts.push_back(seg);
    size_t ups = 0;
    while (ups < parts.size() && parts[ups] == "..") ++ups;
    if (ups > 0 && ups < parts.size()) {
        // The working folder is a physical path, so its parent's child of
        // its own name is itself.
        std::vector<std::string> here;
        for (const std::string& seg : text::split(env::cwd(), "/"))
            if (!seg.empty()) here.push_back(seg);
        size_t back = 0;
        // Counts how many names after the ".."s repeat the end of the working folder; each cancels
        // one "..". In /home/w/app, "../../w/y" has two ups: "w" matches, "y" doesn't match "app",
        // so one pair goes and "../y" remains. "../app/x" becomes "x".
        while (back < ups && ups + back < parts.size() && ups <= here.size() &&
               parts[ups + back] == here[here.size() - ups + back])
            ++back;
        parts.erase(parts.begin() + int64_t(ups - back), parts.begin() + int64_t(ups + back));
    }
    return parts.empty() ? "." : text::join(parts, "/");
}

// "a/b" gives "a", "/a" gives "/" and "a" gives ".". A slash at the end counts as a separator:
// "a/b/" gives "a/b".
std::string dir(const std::string& p) {
    size_t i = p.rfind('/');
    if (i == std::string::npos) return ".";
    if (i == 0) return "/";
    return p.substr(0, i);
}

std::string base(const std::string& p) {
    size_t i = p.rfind('/');
    return i == std::string::npos ? p : p.substr(i + 1);
}

std::string stem(const std::string& p) {
    size_t s = p.rfind('/');
    s = s == std::string::npos ? 0 : s + 1;
    size_t d = p.rfind('.');
    // The dot must come after the first character of the last segment: ".profile" stays whole,
    // "v1.2/main" gives "main", and "a.tar.gz" loses only ".gz".
    if (d != std::string::npos && d > s) return p.substr(s, d - s);
    return p.substr(s);
}

}  // namespace path

namespace env {

static std::vector<std::string> g_args;
static std::string g_argv0;

void set_args(int argc, char** argv) {
    g_args.clear();
    // Kept apart from the arguments, for program() to find the executable.
    if (argc > 0) g_argv0 = argv[0];
    for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i]);
}

const std::vector<std::string>& args() { return g_args; }

// Tells an unset variable (none) from one set to nothing (an empty string); text() makes both
// empty.
std::optional<std::string> get(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string text(const std::string& name) { return get(name).value_or(""); }

void unset(const std::string& name) { ::unsetenv(name.c_str()); }
// Changes this process's environment, so children started later inherit it. Values already read
// into a static, such as ZYL_KILL_AT, don't change.
void set(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

std::string cwd() {
    char buf[4096];
    // Fails when the folder was removed or its path doesn't fit the buffer; "." then still names
    // the working folder.
    if (!::getcwd(buf, sizeof buf)) return ".";
    return buf;
}

std::optional<std::string> compiler_folder() {
    auto c = get("ZYL_COMPILER");
    if (c && !c->empty()) return *c;
    auto r = get("ZYL_ROOT");
    if (r) return path::join(*r, "compiler");
    return std::nullopt;
}

// Prefers ZYL_ROOT, and otherwise takes the parent of ZYL_COMPILER. Slashes at its end go first:
// without that, "/opt/zyl/compiler/" would give "/opt/zyl/compiler" instead of "/opt/zyl".
std::optional<std::string> toolchain_root() {
    auto r = get("ZYL_ROOT");
    if (r && !r->empty()) return *r;
    auto c = get("ZYL_COMPILER");
    if (!c || c->empty()) return std::nullopt;
    std::string d = *c;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return path::dir(d);
}

// The first variable that isn't empty decides. Without a home the cache lies under the working
// folder.
std::string build_cache_dir() {
    if (!text("ZYL_CACHE_DIR").empty()) return text("ZYL_CACHE_DIR");
    if (!text("XDG_CACHE_HOME").empty()) return path::join(text("XDG_CACHE_HOME"), "zyl/build");
    if (!text("LOCALAPPDATA").empty()) return path::join(text("LOCALAPPDATA"), "zyl/build");
    return path::join(get("HOME").value_or("."), ".cache/zyl/build");
}

std::string zyl_home() {
    auto z = get("ZYL_HOME");
    if (z && !z->empty()) return *z;
    auto h = get("HOME");
    if (!h || h->empty()) h = get("USERPROFILE");
    if (h && !h->empty()) return path::join(*h, ".zyl");
    return ".zyl";
}

std::string temp_dir() {
    std::string t = text("TMPDIR");
    return t.empty() ? "/tmp" : t;
}

std::string any_temp_dir() {
    for (const char* name : {"TMPDIR", "TEMP"})
        if (!text(name).empty()) return text(name);
    return "/tmp";
}

bool windows_host() { return text("OS") == "Windows_NT"; }

std::string windows_arch() { return windows_host() ? text("PROCESSOR_ARCHITECTURE") : ""; }


std::string windows_root() {
    std::string root = get("SystemRoot").value_or("C:/Windows");
    for (auto& c : root)
        if (c == '\\') c = '/';
    return root;
}

// On for any text but the empty one and "0", so "false" turns a switch on as well.
static bool flag(const char* name) {
    std::string v = text(name);
    return !v.empty() && v != "0";
}

PackageSwitches package_switches() {
    // Filled by position, so the order must follow the fields of PackageSwitches.
    return PackageSwitches{flag("ZYL_PKG_WRITE_LOCK"), flag("ZYL_PKG_FROZEN"), flag("ZYL_PKG_OFFLINE"),
                           text("ZYL_PKG_REFRESH")};
}

std::string program() {
    auto f = get("ZYL_RUN_FILE");
    if (f && !f->empty()) return *f;
    // The first command-line word; a bare name is resolved through /proc so
    // the checkout beside the executable can be found.
    if (g_argv0.find('/') == std::string::npos) {
        char buf[4096];
        // readlink writes no terminating zero, so the string is built from the returned length.
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) return std::string(buf, static_cast<size_t>(n));
    }
    return g_argv0;
}

// Finds the GNU build id among the notes mapped into memory and returns it as hex digits, two per
// byte. Empty when the executable carries none or isn't ELF.
std::string own_build_id() {
    std::string id;
#if defined(__ELF__)
    // The first object reported is the executable itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) -> int {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_NOTE) continue;
                // The header holds the address as linked; dlpi_addr adds how far the loader moved
                // the object.
                const auto* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
                const unsigned char* end = p + ph.p_memsz;
                // A note starts with three 4-byte words: name size, content size and type. Fewer
                // than 12 bytes left can't hold one.
                while (end - p >= 12) {
                    uint32_t namesz, descsz, type;
                    std::memcpy(&namesz, p, 4);
                    std::memcpy(&descsz, p + 4, 4);
                    std::memcpy(&type, p + 8, 4);
                    const unsigned char* name = p + 12;
                    // Name and content are each padded to a multiple of 4: a size of 5 takes (5 +
                    // 3) & ~3 = 8 bytes, a size of 4 takes 4. Without the rounding, the next
                    // header would be read from the wrong place.
                    const unsigned char* desc = name + ((namesz + 3) & ~3u);
                    const unsigned char* next = desc + ((descsz + 3) & ~3u);
                    if (next > end) break;
                    // The size of 4 includes the zero that ends "GNU".
                    if (type == NT_GNU_BUILD_ID && namesz == 4 && std::memcmp(name, "GNU", 4) == 0 && descsz > 0) {
                        static const char* digits = "0123456789abcdef";
                        auto* s = static_cast<std::string*>(out);
                        for (uint32_t k = 0; k < descsz; ++k) {
                            *s += digits[desc[k] >> 4];
                            *s += digits[desc[k] & 15];
                        }
                        return 1;
                    }
                    p = next;
                }
            }
            // A non-zero result stops the iteration, so a library's build id is never taken for
            // the executable's.
            return 1;
        },
        &id);
#endif
    return id;
}

}  // namespace env

namespace proc {

const char* kind_name(ProcKind k) {
    // Indexed by the value of ProcKind, whose order it must follow.
    static const char* names[] = {"NotFound", "Permission", "Exists",      "IsDir", "NotDir",
                                  "NotEmpty", "InvalidUtf8", "Other", "TimedOut", "Cancelled"};
    return names[static_cast<int>(k)];
}

std::string ProcError::to_str() const {
    return "proc.ProcError(cmd: " + quote_display(cmd) + ", kind: proc.ProcKind." + kind_name(kind) + ")";
}

// A name with a slash is returned unchecked, and run() looks at it itself. An empty entry in PATH
// means the working folder. Folders usually pass the X_OK test too, hence the extra check.
static std::string find_on_path(const std::string& prog) {
    if (prog.find('/') != std::string::npos) return prog;
    auto p = env::get("PATH");
    std::string paths = p ? *p : "/usr/bin:/bin";
    for (auto& d : text::split(paths, ":")) {
        std::string c = path::join(d.empty() ? "." : d, prog);
        if (::access(c.c_str(), X_OK) == 0 && !fs::is_dir(c)) return c;
    }
    return "";
}

std::string which(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return "";
    return find_on_path(name);
}

// The process groups of the runs under way (0: a free slot), which a
// signal that ends this process ends too: they are no longer in its group.
static constexpr int GROUP_SLOTS = 64;
// Claimed in run() by compare-and-exchange and set back to 0 once the child has been waited for.
// The signal handler reads the table, so it is made of atomics and needs no lock.
static std::atomic<pid_t> groups_under_way[GROUP_SLOTS];

// A group is known only once posix_spawn has returned, and its child may
// run far by then (a cached `zyl run` has started the program): a signal
// that came meanwhile ended the process and left that group running for
// good. So the spawns under way are counted, and a signal that meets one
// is left to the last of them, which ends the groups once its own is noted
// (the signal, then the count, on one side; the count, then the signal, on
// the other: one of the two sees the other's write).
static std::atomic<int> spawns_under_way{0};
static std::atomic<int> ending_signal{0};

// A negative id makes kill reach the whole group. Restoring the default action and raising the
// signal again lets this process's parent see a death by that signal, not an ordinary exit.
static void end_groups_now(int sig) {
    for (auto& g : groups_under_way) {
        pid_t p = g.load();
        if (p > 0) ::kill(-p, SIGKILL);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

static void end_groups_and_die(int sig) {
    // Stored before the count is read, as the two-sided check needs. If a spawn is under way the
    // handler just returns, and the process lives until that spawn is noted.
    ending_signal.store(sig);
    if (spawns_under_way.load() == 0) end_groups_now(sig);
}

void end_groups_with_process() {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::signal(sig, end_groups_and_die);
}

// This process's environment with some variables added or replaced.
static std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& env) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string k = kv.substr(0, kv.find('='));
        bool replaced = false;
        for (auto& [n, v] : env)
            if (n == k) replaced = true;
        // An inherited entry gives way to its replacement instead of standing beside it, since a
        // lookup in the child would find the first of the two.
        if (!replaced) out.push_back(kv);
    }
    for (auto& [n, v] : env) out.push_back(n + "=" + v);
    return out;
}

// Runs a program to its end, capturing its output and errors through pipes and feeding it the
// given input. A failing exit status is still a result, in Output; an error means that the program
// couldn't start, ran out of time or was cancelled. The loop waits for the pipes to end, so a
// grandchild that holds one open prolongs the call.
Result<Output, ProcError> run(const std::string& program, const std::vector<std::string>& args, const Options& opts) {
    std::string exe = find_on_path(program);
    if (exe.empty()) return err(ProcError{program, ProcKind::NotFound});
    // find_on_path lets names with a slash through unchecked, so the usual failures are told apart
    // here, before any pipe exists.
    struct stat st;
    if (::stat(exe.c_str(), &st) != 0) return err(ProcError{program, ProcKind::NotFound});
    if (S_ISDIR(st.st_mode)) return err(ProcError{program, ProcKind::IsDir});
    if (::access(exe.c_str(), X_OK) != 0) return err(ProcError{program, ProcKind::Permission});

    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Close-on-exec keeps these ends out of other children, where a stray write end would hold
    // back the end of the output. The copies that dup2 makes on 0, 1 and 2 don't carry the flag.
    if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC) || ::pipe2(err_pipe, O_CLOEXEC))
        return err(ProcError{program, ProcKind::Other});

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!opts.inherit_stdin) posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
    if (!opts.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, opts.cwd.c_str());

    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Points into the strings of argv_s, which must not change or move until the spawn has
    // returned; env_s below is bound in the same way.
    for (auto& a : argv_s) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> env_s = environment_with(opts.env);
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (opts.own_group) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's own pid, which is why -pid addresses
        // it later.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    pid_t pid;
    // Counted before ending_signal is read: a signal that comes after the read then sees the count
    // and leaves the ending to spawn_done.
    if (opts.own_group) spawns_under_way.fetch_add(1);
    // A process already ending starts no group that would outlive it.
    int rc = opts.own_group && ending_signal.load() != 0
                 ? EINTR
                 : posix_spawn(&pid, exe.c_str(), &fa, &attr, argv.data(), envp.data());
    // The child has its own copies by now. The parent's copies of the child's pipe ends are closed
    // next: while out_pipe[1] stayed open here, reading the output would never reach its end.
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // The last spawn under way ends the groups for a signal that met it.
    auto spawn_done = [&] {
        // fetch_sub returns the value before the subtraction, so 1 means that no other spawn is
        // under way.
        if (opts.own_group && spawns_under_way.fetch_sub(1) == 1 && ending_signal.load() != 0)
            end_groups_now(ending_signal.load());
    };
    if (rc != 0) {
        spawn_done();
        ::close(in_pipe[1]);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        ProcKind k = rc == ENOENT ? ProcKind::NotFound : rc == EACCES ? ProcKind::Permission : ProcKind::Other;
        return err(ProcError{program, k});
    }

    std::atomic<pid_t>* slot = nullptr;
    if (opts.own_group) {
        for (auto& g : groups_under_way) {
            // Set afresh for each slot, because a failed exchange writes the value it found into
            // `free`.
            pid_t free = 0;
            if (g.compare_exchange_strong(free, pid)) {
                slot = &g;
                break;
            }
        }
        // Comes after the pid is in the table, so that a signal left to this spawn ends the new
        // group too.
        spawn_done();
    }
    std::string input = opts.input ? *opts.input : "";
    size_t in_off = 0;
    // Closing the write end gives a child that reads the pipe its end of input at once. With input
    // to send, the pipe is made non-blocking: a child that is busy writing output may not read,
    // and a blocked write here would leave both waiting.
    if (input.empty()) {
        ::close(in_pipe[1]);
        in_pipe[1] = -1;
    } else {
        ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    }
    // Writing to a child that has closed its input then fails with EPIPE instead of killing this
    // process. The setting holds for the whole process from here on; exec undoes it.
    signal(SIGPIPE, SIG_IGN);
    Output o;
    int64_t deadline = opts.timeout_ms > 0 ? time::now_ms() + opts.timeout_ms : 0;
    bool timed_out = false, cancelled = false;
    int open_fds = 2;
    // Goes on until both output pipes have ended and the input is sent or given up.
    while (open_fds > 0 || in_pipe[1] >= 0) {
        struct pollfd pf[4];
        int n = 0;
        // -1 marks a descriptor that isn't polled in this round; closed pipes drop out this way.
        int oi = -1, ei = -1, ii = -1, ci = -1;
        if (opts.cancel_fd >= 0) { pf[n] = {opts.cancel_fd, POLLIN, 0}; ci = n++; }
        if (out_pipe[0] >= 0) { pf[n] = {out_pipe[0], POLLIN, 0}; oi = n++; }
        if (err_pipe[0] >= 0) { pf[n] = {err_pipe[0], POLLIN, 0}; ei = n++; }
        if (in_pipe[1] >= 0) { pf[n] = {in_pipe[1], POLLOUT, 0}; ii = n++; }
        int wait = -1;
        if (deadline) {
            int64_t left = deadline - time::now_ms();
            if (left <= 0) { timed_out = true; break; }
            wait = static_cast<int>(left);
        }
        int r = ::poll(pf, static_cast<nfds_t>(n), wait);
        if (r < 0) {
            // The next round works out the time left anew, so interruptions don't stretch the
            // limit.
            if (errno == EINTR) continue;
            break;
        }
        // Time ran out in poll; the check at the top of the loop settles whether the deadline has
        // passed.
        if (r == 0) continue;
        if (ci >= 0 && (pf[ci].revents & (POLLIN | POLLHUP | POLLERR))) {
            cancelled = true;
            break;
        }
        char buf[65536];
        auto drain = [&](int idx, int& fd, std::string& into) {
            // A hang-up is read too, since output may still wait in the pipe; it counts as ended
            // only when read returns 0 or fails for good. Each round takes at most one buffer, so
            // neither pipe starves the other.
            if (idx < 0 || !(pf[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
            ssize_t k = ::read(fd, buf, sizeof buf);
            if (k > 0) {
                into.append(buf, static_cast<size_t>(k));
            } else if (k == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(fd);
                fd = -1;
                --open_fds;
            }
        };
        drain(oi, out_pipe[0], o.out);
        drain(ei, err_pipe[0], o.err);
        if (ii >= 0 && (pf[ii].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t k = ::write(in_pipe[1], input.data() + in_off, input.size() - in_off);
            if (k > 0) in_off += static_cast<size_t>(k);
            // A child may stop reading early without failing, so the rest of the input is dropped
            // and no error is reported.
            if (k < 0 && errno != EAGAIN && errno != EINTR) in_off = input.size();
            if (in_off >= input.size()) {
                ::close(in_pipe[1]);
                in_pipe[1] = -1;
            }
        }
    }
    if (in_pipe[1] >= 0) ::close(in_pipe[1]);
    if (out_pipe[0] >= 0) ::close(out_pipe[0]);
    if (err_pipe[0] >= 0) ::close(err_pipe[0]);
    // SIGKILL can't be ignored, so the wait below isn't held up by a child that handles other
    // signals. With its own group, the child's descendants in it go too.
    if (timed_out || cancelled) {
        if (opts.own_group) ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (slot) slot->store(0);
    if (cancelled) return err(ProcError{program, ProcKind::Cancelled});
    if (timed_out) return err(ProcError{program, ProcKind::TimedOut});
    // A death by signal is reported as shells do, as 128 plus its number: SIGKILL, 9, gives 137.
    if (WIFEXITED(status))
        o.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        o.status = 128 + WTERMSIG(status);
    return o;
}

// Replaces this process with the program and so returns only on failure. The path is used as
// given, without a search of PATH.
ProcError exec(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env) {
    struct stat st;
    if (::stat(program.c_str(), &st) != 0) return ProcError{program, ProcKind::NotFound};
    if (S_ISDIR(st.st_mode)) return ProcError{program, ProcKind::IsDir};
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_s = environment_with(env);
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // What is still in the stdio buffers would be lost when the process image is replaced.
    std::fflush(stdout);
    std::fflush(stderr);
    // An ignored SIGPIPE would stay ignored in the program.
    signal(SIGPIPE, SIG_DFL);
    ::execve(program.c_str(), argv.data(), envp.data());
    int e = errno;
    return ProcError{program, e == ENOENT ? ProcKind::NotFound : e == EACCES ? ProcKind::Permission : ProcKind::Other};
}

}  // namespace proc

namespace time {
int64_t now_ms() {
    using namespace std::chrono;
    // Wall-clock time, so a change of the system clock shifts it, and with it a deadline that
    // run() has computed.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace time

namespace io {
// The errno of the first write of standard output that failed, 0 while all went out.
static int out_error = 0;

static void note_out(bool ok) {
    // Keeps the first error only, since later ones tend to follow from it. EIO stands in where
    // errno is 0, so that a failure never looks like success.
    if (!ok && out_error == 0) out_error = errno ? errno : EIO;
}

void print(const std::string& s) {
    note_out(std::fwrite(s.data(), 1, s.size(), stdout) == s.size());
    note_out(std::fputc('\n', stdout) != EOF);
}
void eprint(const std::string& s) {
    // Standard output is flushed first, so that both texts appear in the order written when they
    // go to the same place.
    note_out(std::fflush(stdout) == 0);
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::fputc('\n', stderr);
}
void out(const std::string& s) { note_out(std::fwrite(s.data(), 1, s.size(), stdout) == s.size()); }
void out(const char* bytes, size_t n) { note_out(std::fwrite(bytes, 1, n, stdout) == n); }
// Appends what a single read gives. True means at least one byte arrived; the end and an error
// both give false.
bool read_some(int fd, std::string& buf) {
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf.append(chunk, size_t(n));
        return true;
    }
}

void write_all(int fd, const std::string& s) {
    // put_all goes round the stdio buffers, so what they hold must go out first or it would appear
    // after `s`.
    note_out(std::fflush(stdout) == 0);
    std::fflush(stderr);
    int e = put_all(fd, s);
    if (fd == 1 && e != 0 && out_error == 0) out_error = e;
}
void err(const std::string& s) {
    note_out(std::fflush(stdout) == 0);
    std::fwrite(s.data(), 1, s.size(), stderr);
}
void exit(int64_t status) {
    note_out(std::fflush(stdout) == 0);
    // Catches a failure of the stream that no note_out call saw; its errno is gone by now, so EIO
    // stands for it.
    if (std::ferror(stdout) && out_error == 0) out_error = EIO;
    if (out_error != 0) {
        std::fprintf(stderr, "error: can't write to standard output: %s\n", std::strerror(out_error));
        // A command whose output was lost must not report success; a status that already tells of
        // a failure is kept.
        if (status == 0) status = 1;
    }
    std::fflush(stderr);
    // The system passes on just the low 8 bits, so 300 would arrive as 44 and 256 as success. Such
    // a status is refused and ends with 1 instead.
    if (status < 0 || status > 255) {
        std::fprintf(stderr, "trap[std.io.4]: exit status %lld is outside 0 to 255\n", static_cast<long long>(status));
        std::exit(1);
    }
    std::exit(static_cast<int>(status));
}
}  // namespace io

}  // namespace zyl
