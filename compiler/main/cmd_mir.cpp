#include "main/cmd_mir.hpp"

#include "compile/lower_file.hpp"
#include "compile/runtime_sources.hpp"
#include "host/fail.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/ir/mir_read.hpp"
#include "mir/ir/text.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/passes.hpp"
#include "main/driver.hpp"
#include "main/load_checked.hpp"
#include "main/stop.hpp"

namespace zyl::main {

namespace {

std::vector<mir::Pass> passes_named(const std::string& list) {
    std::vector<mir::Pass> out;
    for (const std::string& word : text::split(list, ",")) {
        auto p = mir::pass_named(word);
        if (!p) fail_main("no pass is named `" + word + "`");
        out.push_back(*p);
    }
    return out;
}

// The input must verify; the verifier runs again after every pass, and the
// first pass it finds fault with ends the run. ZYL_OPT_OFF holds as in a
// build: a named pass whose word it lists is left out, and so is a strategy
// inside a pass, so a case shows what switching one off leaves.
int run_passes(const std::string& list, const std::string& file) {
    std::vector<mir::Pass> passes = passes_named(list);
    auto src = fs::read_text(file);
    if (!src) fail_main(src.error().to_str());
    auto m = mir::read_module(*src);
    if (!m) fail_main(file + ": " + m.error());
    std::vector<std::string> unsound;
    for (const mir::Func& f : m->funcs)
        for (const std::string& t : mir::verify(f)) unsound.push_back(t);
    if (!unsound.empty()) fail_main(file + ": invalid MIR before the passes: " + unsound[0]);
    for (mir::Pass p : passes) {
        auto bad = mir::run_pass(*m, p, true, settings());
        if (bad.empty()) continue;
        for (const std::string& t : bad) io::eprint("error: invalid MIR " + t);
        return 1;
    }
    io::write_all(1, mir::module_text(*m) + "\n");
    return 0;
}

}  // namespace

int mir_command(const std::vector<std::string>&, const std::vector<std::string>& all) {
    if (all.size() == 2 && all[1] == "--switches") {
        io::print(mir::words_keeping_output());
        return 0;
    }
    if (all.size() == 4 && all[1] == "--passes") return run_passes(all[2], all[3]);
    const std::string& file = all[1];
    std::optional<ast::Program> rt;
    // Without a runtime, and without the standard library, only what the
    // file itself reaches; with a runtime folder, against the standard
    // library beside it, as a build lowers (the parallel loops included).
    // With a runtime folder the program is checked first, as a build checks
    // it, so that the impls the check derives are lowered too.
    std::string std_dir;
    std::optional<load::Loaded> checked;
    if (all.size() > 2) {
        auto r = compile::runtime(all[2], file, settings());
        if (!r) fail_main(unread_or_stop(r.error()).to_str());
        rt = std::move(*r);
        std_dir = all[2] + "/../../../std";
        checked = load_checked(file, std_dir, false);
        if (!checked) return 2;
    }
    auto lowered = compile::lower_file_mode(file, rt, std_dir, "", "", settings(), checked ? &*checked : nullptr);
    if (!lowered) fail_main(unread_or_stop(lowered.error()).to_str());
    // A module's text is large: written whole, also into a pipe that is
    // slower than the compiler.
    io::write_all(1, mir::module_text(*lowered) + "\n");
    return 0;
}

}  // namespace zyl::main
