#include "main/cmd_mir.hpp"

#include "build/lower_file.hpp"
#include "build/runtime_sources.hpp"
#include "host/fail.hpp"
#include "host/sys.hpp"
#include "mir/ir/text.hpp"

namespace zyl::main {

int mir_command(const std::vector<std::string>&, const std::vector<std::string>& all) {
    const std::string& file = all[1];
    std::optional<ast::Program> rt;
    if (all.size() > 2) {
        auto r = build::runtime(all[2], file);
        if (!r) fail_main(r.error().to_str());
        rt = std::move(*r);
    }
    // Without the standard library: only what the file itself reaches.
    auto lowered = build::lower_file(file, rt, "");
    if (!lowered) fail_main(lowered.error().to_str());
    io::print(mir::module_text(*lowered));
    return 0;
}

}  // namespace zyl::main
