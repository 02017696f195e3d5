/*
 * Wraps the POSIX calls that make directories and files for this user alone, and turns their errno
 * values into fs::IoError. Creation is left to calls that fail when the name is taken, rather than
 * to a test beforehand.
 */
#include "compile/private_dirs.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace zyl::compile {

namespace {

fs::IoError io_error(const std::string& path, int e) {
    fs::IoKind k = e == ENOENT                 ? fs::IoKind::NotFound
                   : e == EACCES || e == EPERM ? fs::IoKind::Permission
                   : e == EEXIST               ? fs::IoKind::Exists
                   : e == ENOTDIR              ? fs::IoKind::NotDir
                                               : fs::IoKind::Other;
    return fs::IoError{path, k};
}

}  // namespace

Result<Unit, fs::IoError> make_private_dirs(const std::string& p) {
    if (p.empty() || fs::is_dir(p)) return Unit{};
    std::string parent = path::dir(p);
    if (parent != p && parent != "." && parent != "/") {
        // Parents come first, as mkdir makes only the last part of a path.
        auto r = make_private_dirs(parent);
        if (!r) return r;
    }
    // When another process makes the directory between the test above and this call, EEXIST with a
    // directory there counts as success.
    if (::mkdir(p.c_str(), 0700) != 0 && !(errno == EEXIST && fs::is_dir(p))) return err(io_error(p, errno));
    return Unit{};
}

Result<std::string, fs::IoError> make_private_temp_dir(const std::string& prefix) {
    std::string tmpl = path::join(env::temp_dir(), prefix + "XXXXXX");
    // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer that ends in
    // a null byte.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // mkdtemp creates the directory itself, with mode 0700, or fails.
    if (!::mkdtemp(buf.data())) return err(io_error(tmpl, errno));
    return std::string(buf.data());
}

bool remove_private_dir(const std::string& dir) {
    bool ok = true;
    auto names = fs::list_dir(dir);
    // The removal stands left of `&& ok` so that it still runs after an earlier one failed.
    if (names)
        for (const std::string& n : *names) ok = fs::remove(path::join(dir, n)).ok() && ok;
    return fs::remove(dir).ok() && ok;
}

Result<Unit, fs::IoError> write_new_file(const std::string& path, const std::string& bytes, int mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return err(io_error(path, errno));
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from `done`.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The error is saved before close can change errno; a write of 0 bytes sets none, so
            // it is reported as EIO.
            int e = n < 0 ? errno : EIO;
            ::close(fd);
            return err(io_error(path, e));
        }
        done += size_t(n);
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) return err(io_error(path, errno));
    return Unit{};
}

void remove_temp(const std::string& path) {
    auto r = fs::remove(path);
    if (!r) io::eprint("warning: can't remove " + path + ": " + r.error().to_str());
}

std::string random_hex(int n) {
    std::vector<unsigned char> bytes(size_t(n), 0);
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t k = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (k < 0) {
            if (errno == EINTR) continue;
            break;
        }
        got += size_t(k);
    }
    std::string out;
    // Two digits and the null byte that snprintf adds: byte 10 gives "0a".
    char digits[3];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

}  // namespace zyl::compile
