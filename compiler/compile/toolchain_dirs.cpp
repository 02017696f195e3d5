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
    auto c = env::get("ZYL_COMPILER");
    if (c && !c->empty()) return *c;
    // A root set to the empty text is the current directory's `compiler`.
    auto r = env::get("ZYL_ROOT");
    if (r) return path::join(*r, "compiler");
    return err(Stop{2, missing_toolchain_text()});
}

std::optional<std::string> toolchain_root() {
    auto r = env::get("ZYL_ROOT");
    if (r && !r->empty()) return *r;
    auto c = env::get("ZYL_COMPILER");
    if (!c || c->empty()) return std::nullopt;
    std::string d = *c;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return path::dir(d);
}

Stopping<std::string> std_dir() {
    auto c = compiler_dir();
    if (!c) return c;
    return path::join(path::dir(*c), "std");
}

}  // namespace zyl::compile
