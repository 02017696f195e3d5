// Derive requests over parsed programs: the built-in derives run here, user
// generators become jobs for the driver to run.
#include <set>

#include "derive/derive.hpp"

namespace zyl::derive {

namespace {

struct Builtin {
    const char* trait;
    const char* generator;
};

// The generator string is only a tag that `run_builtin` compares. A new row needs a branch there
// as well, because a tag it doesn't know ends in `derive_observe`.
const std::vector<Builtin>& BUILTIN_DERIVES() {
    static const std::vector<Builtin> table = {
        {"ToJson", "derive_to_json"},     {"FromJson", "derive_from_json"}, {"Default", "derive_default"},
        {"FromArgs", "derive_from_args"}, {"Observe", "derive_observe"},
    };
    return table;
}

Text run_builtin(const std::string& gen, const TypeInfo& info, const std::vector<ast::Program>& progs,
                 const std::string& type) {
    if (gen == "derive_to_json") return derive_to_json(info);
    if (gen == "derive_from_json") return derive_from_json(info);
    // The fields named by `defaulted_fields` are left out of the constructor call; the other
    // generators take all their facts from `info`.
    if (gen == "derive_default") return default_text(info, defaulted_fields(progs, type));
    if (gen == "derive_from_args") return derive_from_args(info);
    return derive_observe(info, observe_facts(progs, type));
}

// Gives an empty module name where the list of modules is shorter than the list of programs, so
// the index can't run past its end.
std::string module_of(const std::vector<std::string>& modules, size_t k) {
    return k < modules.size() ? modules[k] : std::string();
}

}  // namespace

// Gives jobs in program order, then impl order. A generator that refuses a type fills the `error`
// of its own job, so the other jobs still get their text.
std::vector<BuiltinJob> expand(const std::vector<std::string>& modules, const std::vector<ast::Program>& progs) {
    // Gathered over all programs before the main loop, so that a trait declared in a later program
    // still shadows the built-in one.
    std::set<std::string> declared;
    for (auto& p : progs)
        for (auto& t : p.traits) declared.insert(t.name);
    std::vector<BuiltinJob> jobs;
    for (size_t k = 0; k < progs.size(); k++) {
        for (auto& imp : progs[k].impls) {
            std::string name = last(imp.trait_name);
            const Builtin* row = nullptr;
            for (auto& b : BUILTIN_DERIVES())
                if (name == b.trait) row = &b;
            // An impl that has methods of its own is written by hand and gets no generated text.
            if (!row || !imp.methods.empty()) continue;
            std::string gen = row->generator;
            // A program's own trait of a built-in name shadows the derive;
            // Observe is dispatched regardless.
            if (declared.count(name) && gen != "derive_observe") continue;
            std::string type = last(imp.target.name);
            auto info = type_info(modules, progs, type, module_of(modules, k));
            if (!info) continue;
            // The label uses the last piece of each name: `ToJson` for `shop.Item` is labelled
            // `Item.ToJson`.
            BuiltinJob job{module_of(modules, k), type + "." + name, int64_t(k), imp.pos, "", ""};
            auto text = run_builtin(gen, *info, progs, type);
            if (text)
                job.text = *text;
            else
                job.error = text.error().message;
            jobs.push_back(std::move(job));
        }
    }
    return jobs;
}

std::vector<UserJob> user_jobs(const std::vector<std::string>& modules, const std::vector<ast::Program>& progs) {
    std::vector<UserJob> jobs;
    for (size_t k = 0; k < progs.size(); k++) {
        for (auto& imp : progs[k].impls) {
            if (!imp.methods.empty()) continue;
            std::string name = last(imp.trait_name);
            // The first matching trait that names a generator wins. The `break` leaves only the
            // inner loop; the `!gen` test ends the outer one.
            std::optional<std::pair<std::string, std::string>> gen;  // generator, its module
            for (size_t g = 0; g < progs.size() && !gen; g++)
                for (auto& t : progs[g].traits)
                    if (t.name == name && t.derive) {
                        gen = {t.derive->name, module_of(modules, g)};
                        break;
                    }
            // The generator has to be declared in the module of the trait that names it, not in
            // the module of the impl. If it isn't, the impl gives no job.
            if (!gen || !declares_fn(modules, progs, gen->second, gen->first)) continue;
            std::string type = last(imp.target.name);
            auto info = type_info(modules, progs, type, module_of(modules, k));
            if (!info) continue;
            jobs.push_back(UserJob{module_of(modules, k), type + "." + name, int64_t(k), imp.pos, gen->first,
                                   gen->second, info_text(*info)});
        }
    }
    return jobs;
}

}  // namespace zyl::derive
