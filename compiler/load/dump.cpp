// `zyl load`: each program as compact JSON, then its syntax diagnostics.
#include "host/json.hpp"
#include "host/sys.hpp"
#include "load/load.hpp"

namespace zyl::load {

int load_dump(const std::vector<std::string>& args, const std::string& std_dir) {
    for (auto& a : args) {
        if (args.size() > 1) io::print("== " + a);
        auto loaded = load_full(a, std_dir, {}, {});
        if (!loaded) {
            io::eprint(a + ": error: " + loaded.error().message);
            continue;
        }
        loaded->program.write_json(io::out);
        io::out("\n");
        for (auto& d : loaded->diags)
            io::print(ast::pos_text(d.pos) + " diag " + d.rule);
    }
    return 0;
}

}  // namespace zyl::load
