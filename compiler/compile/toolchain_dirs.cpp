/*
 * Turns the host layer's lookup of the toolchain into results a command can return. A compiler
 * directory that isn't found becomes a Stop with status 2 and a text that tells the user how to
 * get a checkout, and the library lookup passes that Stop on.
 */
#include "compile/toolchain_dirs.hpp"

#include "host/sys.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::compile {

const char* const REPO_URL = "https://github.com/zyl-lang/zyl";

std::string missing_toolchain_text() {
    return "error[" + rules::code(Rule::native_build_3) +
           "]: can't find the `compiler/` directory: this file is the compiler alone. Run the "
           "`zyl` launcher (`zyl.ps1` on Windows) at the root of an ZYL checkout (`git clone " +
           std::string(REPO_URL) + "`), or set ZYL_ROOT to the directory that holds `compiler/` and `std/`";
}

std::string fwd(const std::string& p) {
    if (env::windows_host()) return text::replace_all(p, "\\", "/");
    return p;
}

Stopping<std::string> compiler_dir() {
    if (auto c = env::compiler_folder()) return *c;
    return err(Stop{2, missing_toolchain_text()});
}

std::optional<std::string> toolchain_root() { return env::toolchain_root(); }

Stopping<std::string> std_dir() {
    auto c = compiler_dir();
    if (!c) return c;
    // The library is a sibling, not a child: `/opt/zyl/compiler` gives `/opt/zyl/std`.
    return path::join(path::dir(*c), "std");
}

}  // namespace zyl::compile
