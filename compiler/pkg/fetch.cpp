// Fetching a git dependency: a quiet clone into a private temporary
// directory of the cache, the pin resolved to one commit, a detached
// checkout, the repository data removed, and a rename into place.
#include "pkg/fetch.hpp"

#include "host/text.hpp"

namespace zyl::pkg {

namespace {

// Ten minutes for each git run, not for a whole fetch, which makes up to three of them.
const int64_t GIT_LIMIT_MS = 600000;

// A failed result has an empty commit and directory; a successful one has an empty message and
// help.
Fetched fail(const std::string& msg, const std::string& help) { return Fetched{"", "", msg, help}; }

// Reduces git's error output to one line for the message, with a fixed text when git printed
// nothing.
std::string first_error_line(const std::string& err) {
    for (const std::string& l : text::lines(err)) {
        std::string t = text::trim(l);
        if (!t.empty()) return t;
    }
    return "git failed";
}

bool windows() { return env::windows_host(); }

// Clears the write bits of every file below dir, never following a link out
// of it.
void read_only(const std::string& dir) {
    // Does its best only: a tree that can't be walked, or a mode that can't be set, doesn't fail
    // the fetch. The mask 0xf6d drops the octal bits 0222, so mode 0644 becomes 0444.
    auto files = fs::walk(dir);
    if (!files) return;
    for (const std::string& f : *files) {
        auto m = fs::link_metadata(f);
        if (!m || m->is_link || !m->is_file) continue;
        (void)fs::set_mode(f, m->mode & 0xf6d);
    }
}

// tmp must be an existing empty directory. On failure it is left as it is for fetch to remove; on
// success it has usually been renamed away.
Fetched into_cache(const std::string& name, const Source& src, const std::optional<std::string>& commit,
                   const std::string& tmp, const std::string& cache) {
    const std::string no_git_help = "install `git`, or depend on a local copy with `path DIR`";
    if (proc::which("git").empty())
        return fail("can't run `git` to fetch dependency `" + name + "`: not found on PATH", no_git_help);
    // The working tree is left out because the pin isn't resolved yet. The "--" keeps a URL that
    // starts with a dash from being read as an option.
    auto clone = git({"clone", "--quiet", "--no-checkout", "--", src.url, tmp});
    if (!clone) return fail("can't run `git` to fetch dependency `" + name + "`: " + clone.error().to_str(), no_git_help);
    if (clone->status != 0)
        return fail("can't fetch dependency `" + name + "` from `" + src.url + "`: " + first_error_line(clone->err),
                    "check the URL and the network; a repository that needs a password needs `git` credentials");
    // A locked commit wins over the manifest's pin. A tag is given by its full ref name, so a
    // branch of the same name can't be chosen instead.
    std::string want = commit ? *commit : src.kind == "tag" ? "refs/tags/" + src.pin : src.pin;
    // rev-list yields the commit itself even when the pin is an annotated tag, whose own object
    // has a different id.
    auto resolved = git({"-C", tmp, "rev-list", "-n", "1", "--end-of-options", want, "--"});
    if (!resolved) return fail("can't run `git` for dependency `" + name + "`: " + resolved.error().to_str(), "install `git`");
    if (resolved->status != 0) {
        std::string what = commit ? "the locked commit `" + *commit + "`" : src.kind + " `" + src.pin + "`";
        std::string help = commit ? "`zyl pkg update " + name + "` locks what the manifest names now"
                                  : "pin a " + src.kind + " that `" + src.url + "` has";
        return fail("dependency `" + name + "`: `" + src.url + "` has no " + what, help);
    }
    std::string r = text::trim(resolved->out);
    // The result becomes part of a directory name and an argument to checkout, so only a full
    // commit id is accepted; empty output ends here too.
    if (!is_commit(r)) return fail("dependency `" + name + "`: `" + src.url + "` has no " + src.kind + " `" + src.pin + "`",
                                   "pin a " + src.kind + " that `" + src.url + "` has");
    auto co = git({"-C", tmp, "-c", "advice.detachedHead=false", "checkout", "--quiet", "--detach", r});
    if (!co) return fail("can't run `git` for dependency `" + name + "`: " + co.error().to_str(), "install `git`");
    if (co->status != 0)
        return fail("can't check out commit `" + r + "` of dependency `" + name + "`", "try again; the cache may be out of space");
    // Must happen before the rename, because scrap refuses a root whose name doesn't start with
    // ".fetch-".
    scrap(path::join(tmp, ".git"), tmp);
    // scrap reports no errors, so the outcome is tested here.
    if (fs::exists(path::join(tmp, ".git"))) return fail("can't clear the repository data of `" + name + "`", "try again");
    std::string final_dir = path::join(cache, name + "-" + r);
    // The commit may be cached already, through another pin or another process. That copy is used,
    // and fetch removes tmp.
    if (fs::exists(final_dir)) return Fetched{r, final_dir, "", ""};
    // Both paths are in the cache directory, so the final name appears only once the tree is
    // complete.
    auto mv = fs::rename(tmp, final_dir);
    if (!mv)
        return fail("can't move dependency `" + name + "` into the cache: " + mv.error().to_str(),
                    "set `ZYL_HOME` to a writable directory");
    if (!windows()) read_only(final_dir);
    return Fetched{r, final_dir, "", ""};
}

}  // namespace

std::string home_dir() { return env::zyl_home(); }

std::string cache_dir() { return path::join(home_dir(), "deps"); }

// Full SHA-1 or SHA-256 ids in lowercase only; a shortened id is refused.
bool is_commit(const std::string& s) {
    if (s.size() != 40 && s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// git never prompts, ssh runs in batch mode, only the network transports a
// dependency needs are allowed, and every run has a time limit.
Result<proc::Output, proc::ProcError> git(const std::vector<std::string>& args) {
    proc::Options o;
    o.timeout_ms = GIT_LIMIT_MS;
    o.env = {{"GIT_TERMINAL_PROMPT", "0"},
             {"GIT_SSH_COMMAND", "ssh -o BatchMode=yes"},
             {"GIT_ALLOW_PROTOCOL", "https:ssh:git:file"}};
    // A git that ran but failed still comes back as a value, so callers check both the result and
    // its status.
    return proc::run("git", args, o);
}

Fetched fetch(const std::string& name, const Source& source, const std::optional<std::string>& commit, bool offline) {
    std::string cache = cache_dir();
    // The name becomes part of cache paths, so it is checked before any path is built from it.
    if (!is_name(name))
        return fail("`" + name + "` is not a package name",
                    "a package name is lowercase letters, digits and `_`, like a module directory");
    // A locked commit names a cache path only when it is a commit id.
    std::optional<std::string> locked = commit && is_commit(*commit) ? commit : std::nullopt;
    // A locked commit in the cache needs neither git nor the network, so it works offline too.
    // Without a lock, git must be asked what the pin means now, even if the answer is cached.
    if (locked) {
        std::string dir = path::join(cache, name + "-" + *locked);
        if (fs::exists(dir)) return Fetched{*locked, dir, "", ""};
    }
    if (offline)
        return fail("dependency `" + name + "` isn't in the cache `" + cache + "`, and `--deny net` refuses to fetch it",
                    "run the program once without `--deny net` or `--deterministic` to fetch it");
    // Parents first: make_dir makes one level.
    std::string made;
    // For "/home/u/deps" the first part is empty and stands for the root; later empty parts, from
    // doubled slashes, are skipped.
    for (const std::string& part : text::split(cache, "/")) {
        made = made.empty() ? (part.empty() ? "/" : part) : path::join(made, part);
        if (part.empty() || fs::is_dir(made)) continue;
        // Another process may create the directory between the test and the call, so a failure
        // counts only if the directory still doesn't exist.
        if (auto r = fs::make_dir(made); !r && !fs::is_dir(made))
            return fail("can't create the cache `" + cache + "` for dependency `" + name + "`: " + r.error().to_str(),
                        "set `ZYL_HOME` to a writable directory");
    }
    // The temporary directory is made here, so no other process shares it.
    std::string tmp;
    // The first try has no suffix and later ones add -1, -2 and so on, in case the time alone
    // doesn't give a free name.
    for (int k = 0; k < 100 && tmp.empty(); k++) {
        std::string candidate =
            path::join(cache, ".fetch-" + name + "-" + std::to_string(time::now_ms()) + (k ? "-" + std::to_string(k) : ""));
        if (fs::make_dir(candidate)) tmp = candidate;
    }
    if (tmp.empty())
        return fail("can't create the cache `" + cache + "` for dependency `" + name + "`: no free temporary directory",
                    "set `ZYL_HOME` to a writable directory");
    (void)fs::set_mode(tmp, 0700);
    // git clones into an empty directory that exists.
    Fetched got = into_cache(name, source, locked, tmp, cache);
    // After a rename tmp no longer exists. It is still here after a failure, or when the commit
    // turned out to be cached.
    if (fs::exists(tmp)) scrap(tmp, tmp);
    return got;
}

void remove_quietly(const std::string& p) { (void)fs::remove(p); }

// Empties a directory before removing it, since only an empty one can be removed. Errors are
// ignored, so part of the tree may remain.
void scrap_tree(const std::string& dir, const std::set<std::string>& files) {
    auto names = fs::list_dir(dir);
    if (!names) return;
    for (const std::string& n : *names) {
        std::string c = path::join(dir, n);
        // A link is removed itself: the walk never leaves the tree.
        auto m = fs::link_metadata(c);
        // Anything without readable metadata is removed as a plain entry rather than entered.
        if (files.count(c) || !m || m->is_link || !m->is_dir) {
            (void)fs::remove(c);
        } else {
            scrap_tree(c, files);
        }
    }
    remove_quietly(dir);
}

// Deletes only when root is a temporary fetch directory and p begins with its path, so a wrong
// argument can't empty the rest of the cache. The second test compares text, so p must be built
// from root, as the callers do.
void scrap(const std::string& p, const std::string& root) {
    if (!text::starts_with(path::base(root), ".fetch-") || !text::starts_with(p, root)) return;
    auto m = fs::link_metadata(p);
    if (!m) return;
    if (m->is_dir) {
        auto files = fs::walk(p);
        // If the tree can't be listed, it is left in place.
        if (!files) return;
        scrap_tree(p, std::set<std::string>(files->begin(), files->end()));
        return;
    }
    remove_quietly(p);
}

}  // namespace zyl::pkg
