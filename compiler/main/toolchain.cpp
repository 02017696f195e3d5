// Finding the toolchain checkout, and handing launcher commands to it when
// the compiler was started on its own.
#include "build/toolchain_dirs.hpp"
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
        std::string(build::REPO_URL) + "` and run `./zyl CMD ...` from it.";
    return text::replace_all(t, "CMD", word);
}

std::string chop(const std::string& s) {
    if (!s.empty() && s.back() == '\n') return s.substr(0, s.size() - 1);
    return s;
}

// The checkout is marked by the compiler's C++ entry file and the launcher.
static const char* const CHECKOUT_MARKER = "compiler/main/entry.cpp";

std::string checkout_root() {
    std::string prog = build::fwd(env::program());
    std::string d = path::dir(prog);
    if (path::base(d) != ".native") return "";
    std::string root = path::dir(d);
    if (root.empty()) return "";
    if (fs::exists(path::join(root, CHECKOUT_MARKER)) && fs::exists(path::join(root, "zyl"))) return root;
    return "";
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
