// The doctor's rows and its command.
#include "doctor/doctor.hpp"

#include <algorithm>

#include "host/json.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "pkg/pkg.hpp"

namespace zyl::doctor {

// Looks at the checkout and the machine, builds one row per part and prints the rows as text or
// JSON. command normalizes the root once, with forward slashes and no trailing one, and the path
// comparison in same_root relies on that form. checks gathers the rows in a fixed order through
// small builders for each status. The exit status depends only on required rows that fail, so a
// warning never fails the command.
std::string norm(const std::string& p) {
    std::string s = text::replace_all(p, "\\", "/");
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string os_of(const std::string& host) {
    if (text::ends_with(host, "macos")) return "macos";
    if (text::ends_with(host, "windows")) return "windows";
    // Any host text without one of the two endings above counts as linux.
    return "linux";
}

bool on_windows() { return env::windows_host(); }

std::string path_line(const std::string& root) {
    // The Windows form is a PowerShell assignment, so the root's slashes are turned into
    // backslashes; elsewhere it is a shell export. Both put the root first, ahead of any other
    // `zyl` on PATH.
    if (on_windows()) return "$env:PATH = \"" + text::replace_all(root, "/", "\\") + ";\" + $env:PATH";
    return "export PATH=\"" + root + ":$PATH\"";
}

std::string check_text(const Check& row) {
    // Names line up across states: "ok" and four spaces take 6 columns, as do the status padded to
    // 5 and one space below. An ok row has no fix to show.
    if (row.status == "ok") return "ok    " + row.name + ": " + row.detail;
    return text::pad_right(row.status, 5) + " " + row.name + ": " + row.detail + "; fix: " + row.fix;
}

std::string quote(const std::string& t) { return json_quote(t); }

std::string check_json(const Check& row) {
    return "{\"name\":" + quote(row.name) + ",\"status\":" + quote(row.status) + ",\"detail\":" + quote(row.detail) +
           ",\"fix\":" + quote(row.fix) + ",\"required\":" + (row.required ? "true" : "false") + "}";
}

// A file that can't be read and one with a blank first line both give "", so callers need a single
// test.
std::string read_line(const std::string& p) {
    auto t = fs::read_text(p);
    if (!t) return "";
    std::vector<std::string> ls = text::lines(*t);
    return ls.empty() ? "" : text::trim(ls[0]);
}

// Tries it for real: makes the directory, writes a probe file and removes it. If any of the three
// steps fails, the directory counts as not writable.
bool can_write(const std::string& dir) {
    if (!fs::make_dir(dir)) return false;
    std::string probe = path::join(dir, ".doctor-probe");
    if (!fs::write_text(probe, "ok")) return false;
    return fs::remove(probe).ok();
}

bool same_root(const std::string& found, const std::string& root) { return same_root(found, root, SAME_ROOT_MS); }

bool same_root(const std::string& found, const std::string& root, int64_t limit_ms) {
    // A launcher lying directly in the root settles it without starting a process. Only the found
    // side is normalized here, so the root has to arrive normalized.
    if (norm(path::dir(found)) == root) return true;
    // On Windows the directory comparison alone decides and the found program isn't run.
    if (on_windows()) return false;
    proc::Options opts;
    opts.timeout_ms = limit_ms;
    // A compiler alone would otherwise report the root it inherits from us.
    opts.env = {{"ZYL_ROOT", ""}, {"ZYL_COMPILER", ""}};
    // The --print-root branch of command returns before any checks are made, so asking another
    // doctor for its root can't set off a chain of doctors.
    auto r = proc::run(found, {"doctor", "--print-root"}, opts);
    if (!r || r->status != 0) return false;
    return norm(text::trim(r->out)) == root;
}

static Check ok(const std::string& name, const std::string& detail) { return Check{name, "ok", detail, "", false}; }

// Warnings aren't required, and the exit status looks only for "fail", so these rows inform
// without failing the command.
static Check warn(const std::string& name, const std::string& detail, const std::string& fix) {
    return Check{name, "warn", detail, fix, false};
}

static Check fail(const std::string& name, const std::string& detail, const std::string& fix) {
    return Check{name, "fail", detail, fix, true};
}

// The rows whose failure fails the doctor say so in every state.
static Check required(Check row) {
    row.required = true;
    return row;
}

static Check app_host(const std::string& root, const std::string& family, const std::optional<std::string>& given) {
    // An empty variable counts as unset. A set one is final: when it names a missing file the row
    // warns, even if a built host lies in the usual place.
    if (given && !given->empty()) {
        if (fs::exists(*given)) return ok("app host", *given);
        return warn("app host", "ZYL_APP_HOST names " + *given + ", which does not exist",
                    "unset ZYL_APP_HOST or build the host");
    }
    // The linux paths are the defaults, which matches os_of giving linux for every host it doesn't
    // recognize.
    std::string program = "tools/app-host/linux/build/zyl-app-host", script = "tools/app-host/linux/run.sh";
    if (family == "macos") {
        program = "tools/app-host/macos/build/ZYL App Host.app/Contents/MacOS/ZYLAppHost";
        script = "tools/app-host/macos/run.sh";
    } else if (family == "windows") {
        program = "tools/app-host/windows/build/ZYLAppHost.exe";
        script = "tools\\app-host\\windows\\run.ps1";
    }
    std::string p = path::join(root, program);
    if (fs::exists(p)) return ok("app host", p);
    // A checkout without the host's sources can only be pointed at one.
    std::string how = fs::exists(path::join(root, script)) ? "run " + script
                                                            : "this checkout has no host sources; set ZYL_APP_HOST to a built host";
    return warn("app host", "no std.app host is built for " + family,
                how + " (only programs that use std.app need it)");
}

static Check audio_host(const std::string& root, const std::string& family, const std::optional<std::string>& given) {
    if (given && !given->empty()) {
        if (fs::exists(*given)) return ok("audio host", *given);
        return warn("audio host", "ZYL_AUDIO_HOST names " + *given + ", which does not exist",
                    "unset ZYL_AUDIO_HOST or build the host");
    }
    std::string dir = path::join(root, "tools/audio-host/" + family);
    std::string p = path::join(dir, std::string("build/zyl-audio-host") + (family == "windows" ? ".exe" : ""));
    if (fs::exists(p)) return ok("audio host", p);
    // An existing directory for the family means the host can be built here. Without one there is
    // nothing to run, so the last row offers no fix.
    if (fs::exists(dir))
        return warn("audio host", "no std.audio host is built for " + family,
                    "run tools/audio-host/" + family + "/run.sh (only programs that play or record sound need it)");
    return warn("audio host", "this toolchain has no std.audio host for " + family,
                "none: std.audio.device is not available here");
}

// Each row is worked out whatever the earlier ones found, so a single run shows all the problems.
// This isn't a pure look: the cache row writes a probe file and the path row may run another
// `zyl`.
std::vector<Check> checks(const std::string& root, const std::string& cache_dir, const std::string& host,
                          const Hosts& hosts) {
    std::vector<Check> rows;
    // One known source file stands for the whole checkout; nothing else under the root is looked
    // at for this row.
    rows.push_back(required(fs::exists(path::join(root, "compiler/main/entry.cpp"))
                       ? ok("toolchain", root)
                       : fail("toolchain", "no compiler/main/entry.cpp under " + root,
                              "run `zyl` from a checkout of the ZYL repository (README, Install)")));
    std::string v = read_line(path::join(root, "tools/release/VERSION"));
    std::string seed = read_line(path::join(root, "tools/release/SEED_TAG"));
    // Only the version decides the status. A missing seed tag shows as "unknown" in a row that is
    // still ok.
    rows.push_back(!v.empty() ? ok("version", v + ", seed " + (seed.empty() ? "unknown" : seed))
                              : warn("version", "tools/release/VERSION is missing",
                                     "check out a release of the ZYL repository"));
    // The manifest is looked for in the working directory, not under the root, so this row can
    // change with where the command is run.
    std::string where = fs::exists("zyl.pkg") ? "zyl.pkg" : "no zyl.pkg, so this compiler's own";
    rows.push_back(ok("language", pkg::manifest_version(".") + " (" + where + "), this compiler implements " +
                                      pkg::lang_version()));
    std::string f = proc::which("zyl");
    if (f.empty())
        rows.push_back(warn("path", "no `zyl` on PATH", "add this line to your shell profile: " + path_line(root)));
    else if (same_root(f, root))
        rows.push_back(ok("path", f));
    else
        rows.push_back(warn("path", "the first `zyl` on PATH is " + f + ", which is not this toolchain (" + root + ")",
                            "put this toolchain first: " + path_line(root)));
    std::string git = proc::which("git");
    rows.push_back(required(!git.empty() ? ok("git", git)
                                         : fail("git", "git is not on PATH",
                                                "install git (zyl pkg and the version line use it)")));
    // This asks about the machine the program runs on, while the two host rows at the end go by
    // the host text passed in.
    bool windows = on_windows();
    std::string curl = proc::which("curl");
    if (windows) rows.push_back(ok("curl", "not needed: tools\\release\\fetch-seed.ps1 downloads the seed"));
    else if (!curl.empty()) rows.push_back(ok("curl", curl));
    else rows.push_back(warn("curl", "curl is not on PATH", "install curl: the first run downloads the seed with it"));
    std::string hash = proc::which("sha256sum");
    // shasum is only a fallback; when sha256sum is found, the row names that one.
    if (hash.empty()) hash = proc::which("shasum");
    if (windows) rows.push_back(ok("hash", "not needed: PowerShell hashes the seed"));
    else if (!hash.empty()) rows.push_back(ok("hash", hash));
    else
        rows.push_back(warn("hash", "neither sha256sum nor shasum is on PATH",
                            "install coreutils (sha256sum) or perl's shasum: the seed is verified with one"));
    rows.push_back(required(can_write(cache_dir) ? ok("cache", cache_dir)
                                                 : fail("cache", "can't write to " + cache_dir,
                                                        "set ZYL_CACHE_DIR to a directory you can write to")));
    rows.push_back(app_host(root, os_of(host), hosts.app));
    rows.push_back(audio_host(root, os_of(host), hosts.audio));
    return rows;
}

int command(const std::vector<std::string>& args, const std::string& given_root, const std::string& cache_dir,
            const std::string& host) {
    std::string root = norm(given_root);
    auto has = [&](const char* w) { return std::find(args.begin(), args.end(), w) != args.end(); };
    // This goes before the argument check and wins over everything else: "--print-root --bogus"
    // prints the root and returns 0. same_root reads that output from another toolchain, so
    // nothing else may be printed here.
    if (has("--print-root")) {
        io::print(root);
        return 0;
    }
    if (has("--path")) {
        io::print(path_line(root));
        return 0;
    }
    // --print-root and --path have already returned, so --json is the only argument that can still
    // be valid.
    for (auto& a : args)
        if (a != "--json") {
            io::eprint("usage: zyl doctor [--json] [--path]");
            return 2;
        }
    Hosts hosts{env::get("ZYL_APP_HOST"), env::get("ZYL_AUDIO_HOST")};
    std::vector<Check> rows = checks(root, cache_dir, host, hosts);
    // A missing git is a required failure and gives exit status 1; a missing curl is only a
    // warning and leaves it at 0. A usage error gives 2.
    bool failed = std::any_of(rows.begin(), rows.end(), [](const Check& c) { return c.required && c.status == "fail"; });
    if (has("--json")) {
        // The rows go out as one array on one line, in the same order as the text form.
        std::vector<std::string> objs;
        for (auto& r : rows) objs.push_back(check_json(r));
        io::print("[" + text::join(objs, ",") + "]");
    } else {
        for (auto& r : rows) io::print(check_text(r));
    }
    return failed ? 1 : 0;
}

}  // namespace zyl::doctor
