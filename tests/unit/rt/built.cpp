/*
 * Builds a program together with the runtime when the object is constructed, and runs the
 * resulting executable on request. The temporary folder is made first, since the source and the
 * executable are written there, and the destructor removes it with everything inside. The build's
 * outcome is kept as text, empty for success and otherwise the reason, so callers check it before
 * running.
 */
#include "built.hpp"

#include "compile/runtime_sources.hpp"
#include "host/sys.hpp"
#include "mir/lower/core/lower.hpp"
#include "run_limit.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "temp_dir.hpp"

namespace zyl::rt_test {

Built::Built(const std::string& program, const std::string& target, const std::string& rt_dir) {
    dir_ = zyl::test_support::make_temp_dir("zyl-rtbuilt");
    exe_ = dir_ + (compile::is_windows_target(target) ? "/main.exe" : "/main");
    why_ = build(program, target, rt_dir);
}

Built::~Built() { std::filesystem::remove_all(dir_); }

proc::Output Built::run(const std::string& grants, const std::string& gc_stress,
                        const std::vector<std::pair<std::string, std::string>>& env) const {
    proc::Options opts;
    opts.timeout_ms = zyl::test_support::RUN_LIMIT_MS;
    opts.env = {{"ZYL_ALLOW", grants}, {"ZYL_GC_STRESS", gc_stress}};
    opts.env.insert(opts.env.end(), env.begin(), env.end());
    auto out = proc::run(exe_, {}, opts);
    // A process that can't be run becomes status -1 with the reason as error text, so a test's
    // status check fails and prints why.
    if (!out.ok()) return proc::Output{-1, "", "can't run: " + out.error().to_str()};
    return *out;
}

std::string Built::build(const std::string& program, const std::string& target, const std::string& rt_dir) const {
    std::string src = dir_ + "/main.zyl";
    if (!fs::write_text(src, program).ok()) return "can't write " + src;
    // The instrumentation a test asks for, read as a command reads it.
    mir::OptSwitches settings;
    // Just this one field is taken from the environment; the other switches keep their defaults,
    // whatever the caller has set.
    settings.instrument = mir::OptSwitches::read(zyl::env::get).instrument;
    auto rt = compile::runtime(rt_dir, src, settings);
    if (!rt.ok()) return "can't read the runtime: " + (rt.error().stop ? rt.error().stop->text : rt.error().to_str());
    ast::Program prog = syntax::parse_tokens(syntax::lex(program).tokens).prog;
    auto m = mir::lower_sources({mir::Source{"", src, program, prog, {}, {}, {}}}, *rt, settings);
    if (!m.ok()) {
        const auto& p = m.error().items.front();
        return m.error().files.front() + ":" + std::to_string(p.pos.line) + ": " + p.message;
    }
    auto bytes = compile::executable_bytes(*m, src, target, settings);
    if (!bytes) return bytes.error().text;
    if (!fs::write_bytes(exe_, *bytes).ok() || !fs::set_mode(exe_, 0755).ok()) return "can't write " + exe_;
    return "";
}

}  // namespace zyl::rt_test
