#include "main/load_checked.hpp"

#include "check/checker.hpp"
#include "host/sys.hpp"
#include "report/diag.hpp"
#include "report/report.hpp"

namespace zyl::main {

std::optional<load::Loaded> load_checked(const std::string& path, const std::string& std_dir, bool json) {
    auto loaded = load::load(path, std_dir);
    if (!loaded) {
        io::eprint("error: " + loaded.error().message);
        return std::nullopt;
    }
    std::vector<report::Diag> diags;
    for (const auto& d : loaded->diags) diags.push_back(report::from_syntax_diag(d));
    if (diags.empty())
        for (const auto& d : check::analyze_dump(loaded->program).diags) diags.push_back(report::from_check_diag(d));
    if (!diags.empty()) {
        io::eprint(report::report(loaded->program.files, loaded->texts, diags, json));
        for (const auto& d : diags)
            if (!d.warning) return std::nullopt;
    }
    return std::move(*loaded);
}

}  // namespace zyl::main
