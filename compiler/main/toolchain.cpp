// Finding the toolchain checkout, and handing launcher commands to it when
// the compiler was started on its own.
#include <algorithm>
#include <optional>

#include "compile/toolchain_dirs.hpp"
#include "host/stamps.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/driver.hpp"
#include "rules/rules.hpp"

namespace zyl::main {

std::string standalone_help(const std::string& word) {
    std::string t =
        "zyl CMD: this file is the compiler alone, with no toolchain beside it. `zyl CMD` needs the launcher `zyl` "
        "(`zyl.ps1` on Windows) at the root of an ZYL checkout or release, which holds the standard library and the "
        "tools: get one with `git clone " +
        std::string(compile::REPO_URL) + "` and run `./zyl CMD ...` from it.";
    return text::replace_all(t, "CMD", word);
}

std::string chop(const std::string& s) {
    if (!s.empty() && s.back() == '\n') return s.substr(0, s.size() - 1);
    return s;
}

// The checkout is marked by the compiler's C++ entry file and the launcher.
static const char* const CHECKOUT_MARKER = "compiler/main/entry.cpp";

std::string checkout_root() {
    std::string prog = compile::fwd(env::program());
    std::string d = path::dir(prog);
    if (path::base(d) != ".native") return "";
    std::string root = path::dir(d);
    if (root.empty()) return "";
    if (fs::exists(path::join(root, CHECKOUT_MARKER)) && fs::exists(path::join(root, "zyl"))) return root;
    return "";
}

namespace {

const char* const SOURCES_VAR = "ZYL_LAUNCHER_SOURCES";
const char* const STALE_VAR = "ZYL_LAUNCHER_STALE";
const char* const SOURCES_HEAD = "zyl-sources 1";

// "SECONDS.FRACTION" as the file system's nanoseconds.
std::optional<int64_t> stamp_ns(const std::string& t) {
    size_t dot = t.find('.');
    std::string whole = t.substr(0, dot), frac = dot == std::string::npos ? "" : t.substr(dot + 1);
    if (whole.empty() || whole.size() > 12 || frac.size() > 12) return std::nullopt;
    for (char c : whole + frac)
        if (c < '0' || c > '9') return std::nullopt;
    frac = (frac + "000000000").substr(0, 9);
    return std::stoll(whole) * 1000000000 + std::stoll(frac);
}

}  // namespace

bool sources_changed(const std::string& list, bool folders_only) {
    std::vector<std::string> lines = text::split(list, "\n");
    if (lines.size() < 2 || lines[0] != SOURCES_HEAD) return true;
    auto start = stamp_ns(lines[1]);
    if (!start) return true;
    std::vector<std::string> paths;
    for (size_t i = 2; i < lines.size(); ++i)
        if (!lines[i].empty() && (!folders_only || lines[i].back() == '/')) paths.push_back(lines[i]);
    // The change time moves with every write and can't be set back; a
    // folder's moves when a file in it is added, removed or renamed.
    for (const auto& md : fs::metadata_all(paths))
        if (!md || std::max(md->modified_ns, md->changed_ns) >= *start) return true;
    return false;
}

void rebuild_when_stale(const std::vector<std::string>& args, bool folders_only) {
    auto list_path = env::get(SOURCES_VAR);
    if (!list_path) return;
    // Neither the program this compiler runs nor a compiler it starts is the
    // launcher's to check.
    env::unset(SOURCES_VAR);
    auto list = fs::read_text(*list_path);
    if (list && !sources_changed(*list, folders_only)) return;
    // The list lies in .native/ beside the launcher.
    std::string launcher = path::join(path::dir(path::dir(*list_path)), "zyl");
    proc::ProcError e = proc::exec(launcher, args, {{STALE_VAR, "1"}});
    io::eprint("error[" + rules::code(Rule::tool_path_2) + "]: can't start the launcher " + launcher + ": " + e.to_str());
    io::exit(2);
}

void standalone(const std::vector<std::string>& args) {
    const std::string& w = args[0];
    for (const char* never : {"mcp", "lsp", "edit", "attach", "help", "doctor"})
        if (w == never) return;
    if (w == "check" && args.size() > 1 && text::ends_with(args.back(), ".json")) return;
    std::string root = checkout_root();
    if (root.empty()) return;
    std::string program;
    std::vector<std::string> pargs;
    auto os = env::get("OS");
    if (os && *os == "Windows_NT") {
        program = "powershell";
        pargs = {"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", path::join(root, "zyl.ps1")};
    } else {
        program = path::join(root, "zyl");
    }
    pargs.insert(pargs.end(), args.begin(), args.end());
    proc::Options opts;
    opts.inherit_stdin = true;
    auto r = proc::run(program, pargs, opts);
    if (!r) {
        io::eprint("error[" + rules::code(Rule::tool_path_2) + "]: can't start the launcher " + program + ": " +
                   r.error().to_str());
        io::exit(2);
    }
    if (!r->out.empty()) io::print(chop(r->out));
    if (!r->err.empty()) io::eprint(chop(r->err));
    io::exit(r->status);
}

}  // namespace zyl::main
