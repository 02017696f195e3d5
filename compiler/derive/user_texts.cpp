// The generator map of user derive jobs. User generators run as built
// programs, through the runner the driver installs; without one every user
// job maps to an error that says so, and the impl gets a diagnostic instead
// of silently staying without methods.
#include "ast/lines.hpp"
#include "derive/derive.hpp"

namespace zyl::derive {

namespace {

// The module of the file holding a line; the prelude and lines before every
// file belong to the root module.
std::string module_at_line(const std::vector<ast::SourceFile>& files, int64_t line) {
    if (line >= ast::PRELUDE_BASE) return "";
    std::string m;
    for (auto& f : files)
        if (f.base < line) m = f.module;
    return m;
}

// Resolution qualifies the items of named modules; `user_jobs` reads names
// as each module declares them.
std::string bare(const std::string& name, const std::string& module) {
    std::string prefix = module + ".";
    if (!module.empty() && name.compare(0, prefix.size(), prefix) == 0) return name.substr(prefix.size());
    return name;
}

}  // namespace

ModulePrograms by_module(const ast::Program& loaded) {
    ModulePrograms out;
    auto slot = [&](const std::string& m) -> ast::Program& {
        for (size_t k = 0; k < out.modules.size(); k++)
            if (out.modules[k] == m) return out.progs[k];
        out.modules.push_back(m);
        ast::Program p;
        p.public_ = loaded.public_;
        p.files = loaded.files;
        out.progs.push_back(std::move(p));
        return out.progs.back();
    };
    slot("");
    for (auto& f : loaded.files) slot(f.module);
    const auto& files = loaded.files;
    for (auto f : loaded.fns) {
        std::string m = module_at_line(files, f.pos.line);
        if (!f.owner) f.name = bare(f.name, m);
        slot(m).fns.push_back(std::move(f));
    }
    for (auto& s : loaded.structs) slot(module_at_line(files, s.pos.line)).structs.push_back(s);
    for (auto& e : loaded.enums) slot(module_at_line(files, e.pos.line)).enums.push_back(e);
    for (auto t : loaded.traits) {
        std::string m = module_at_line(files, t.pos.line);
        t.name = bare(t.name, m);
        slot(m).traits.push_back(std::move(t));
    }
    for (auto& i : loaded.impls) slot(module_at_line(files, i.pos.line)).impls.push_back(i);
    return out;
}

namespace {

GeneratorRunner& runner() {
    static GeneratorRunner r;
    return r;
}

}  // namespace

void set_generator_runner(GeneratorRunner run) { runner() = std::move(run); }

std::vector<UserJob> user_derive_jobs(const ast::Program& loaded) {
    static const std::vector<std::string> BUILT_IN = {"derive_to_json", "derive_from_json", "derive_default",
                                                      "derive_from_args", "derive_observe"};
    ModulePrograms mp = by_module(loaded);
    std::vector<UserJob> out;
    for (auto& job : user_jobs(mp.modules, mp.progs)) {
        bool builtin = false;
        for (auto& b : BUILT_IN) builtin = builtin || b == job.generator;
        if (!builtin) out.push_back(std::move(job));
    }
    return out;
}

Stopping<OrderedMap<std::string, std::string>> user_derive_texts(const ast::Program& loaded,
                                                                 const std::vector<std::string>& texts,
                                                                 const std::string& path) {
    OrderedMap<std::string, std::string> out;
    std::vector<UserJob> jobs = user_derive_jobs(loaded);
    if (jobs.empty()) return out;
    if (!runner()) {
        for (auto& job : jobs)
            out.set(job.label, "@@err the generator `" + job.generator +
                                   "` can't run here: user generators run as built programs, and this tool "
                                   "can't build one");
        return out;
    }
    auto got = runner()(loaded, texts, path, jobs);
    if (!got) return err(got.error());
    for (size_t k = 0; k < jobs.size() && k < got->size(); k++) out.set(jobs[k].label, (*got)[k]);
    return out;
}

std::string derive_failure(const std::string& label) {
    size_t dot = label.rfind('.');
    if (dot == std::string::npos) return "`" + label + "` can't be derived for `" + label + "`";
    size_t first = label.find('.');
    return "`" + label.substr(dot + 1) + "` can't be derived for `" + label.substr(0, first) + "`";
}

}  // namespace zyl::derive
