// Finding derive jobs in a loaded program and getting the text of each.
#include <algorithm>

#include "derive/derive.hpp"
#include "host/text.hpp"
#include "load/expand.hpp"
#include "load/resolve.hpp"
#include "load/tables_derive.hpp"
#include "report/report.hpp"

namespace zyl::load {

namespace {

std::string module_holding(const ast::Program& program, ast::Pos pos) {
    auto at = report::file_at_line(program.files, pos);
    return at ? program.files[*at].module : "";
}

bool is_word(const syntax::Token& t, syntax::TokTag tag, const std::string& text) {
    return t.tok.tag == tag && t.tok.text == text;
}

}  // namespace

std::string last(const std::string& name) { return derive::last(name); }

std::string unqualify(const std::string& text, const std::string& module) { return derive::unqualify(text, module); }

bool wanted(const std::vector<syntax::Token>& tokens) {
    using syntax::TokTag;
    bool has_impl = std::any_of(tokens.begin(), tokens.end(),
                                [](const syntax::Token& t) { return is_word(t, TokTag::Kw, "impl"); });
    if (!has_impl) return false;
    for (size_t i = 1; i < tokens.size(); i++) {
        const auto& t = tokens[i];
        if (t.tok.tag != TokTag::Ident) continue;
        const std::string& n = t.tok.text;
        if (n == "derive" && is_word(tokens[i - 1], TokTag::Sym, "@")) return true;
        if (n == "ToJson" || n == "FromJson" || n == "Default" || n == "FromArgs") return true;
    }
    return false;
}

std::vector<derive::FieldInfo> field_infos(const ast::Program& program, const std::vector<ast::Field>& fields) {
    std::vector<derive::FieldInfo> out;
    for (auto& f : fields) {
        // Each field loses its own file's module: a type's fields may come
        // from files of different modules.
        auto one = derive::field_infos(program, {f}, module_holding(program, f.pos));
        out.push_back(one[0]);
    }
    return out;
}

std::optional<derive::TypeInfo> type_info(const ast::Program& program, const std::string& name,
                                          const std::string& module) {
    std::optional<size_t> si, ei;
    for (size_t i = 0; i < program.structs.size(); i++) {
        auto& s = program.structs[i];
        if (!derive::last_is(s.name, name)) continue;
        if (!si || (module_holding(program, s.pos) == module &&
                    module_holding(program, program.structs[*si].pos) != module))
            si = i;
    }
    for (size_t i = 0; i < program.enums.size(); i++) {
        auto& e = program.enums[i];
        if (!derive::last_is(e.name, name)) continue;
        if (!ei ||
            (module_holding(program, e.pos) == module && module_holding(program, program.enums[*ei].pos) != module))
            ei = i;
    }
    derive::TypeInfo t;
    t.name = name;
    t.id = "type:" + name;
    if (si) {
        auto& s = program.structs[*si];
        t.module = module_holding(program, s.pos);
        t.kind = derive::TypeKind::Struct;
        t.is_error = s.is_error;
        t.params = generic_names(s.generics);
        t.fields = field_infos(program, s.fields);
        return t;
    }
    if (ei) {
        auto& e = program.enums[*ei];
        t.module = module_holding(program, e.pos);
        t.kind = derive::TypeKind::Enum;
        t.is_error = e.is_error;
        t.params = generic_names(e.generics);
        for (auto& v : e.variants) t.variants.push_back(derive::VariantInfo{v.name, field_infos(program, v.fields)});
        return t;
    }
    return std::nullopt;
}

std::vector<std::string> defaulted_fields(const ast::Program& program, const std::string& name) {
    // One program: no copy of it into a list.
    return derive::defaulted_fields(program, name).value_or(std::vector<std::string>{});
}

std::vector<Job> find_jobs(const ast::Program& program, std::vector<syntax::Diag>& diags) {
    std::vector<Job> jobs;
    for (size_t i = 0; i < program.impls.size(); i++) {
        const auto& imp = program.impls[i];
        if (!imp.methods.empty()) continue;
        // A trait of another module is named with its module, as resolution
        // qualified it; a bare name finds a trait of any module.
        const ast::TraitDecl* trait = nullptr;
        for (auto& t : program.traits)
            if (t.derive && t.name == imp.trait_name) trait = trait ? trait : &t;
        for (auto& t : program.traits)
            if (!trait && t.derive && derive::last_is(imp.trait_name, last(t.name))) trait = &t;
        if (!trait) continue;
        const std::string& gen = trait->derive->name;
        size_t dot = trait->name.rfind('.');
        std::string qualified = dot == std::string::npos ? gen : trait->name.substr(0, dot + 1) + gen;
        ast::Pos genpos = trait->derive->pos;
        bool declared = std::any_of(program.fns.begin(), program.fns.end(), [&](const ast::FnDecl& f) {
            return (f.name == gen || f.name == qualified) && !f.owner &&
                   f.within.kind() == ast::Within::Kind::TopLevel;
        });
        if (!declared) {
            // Reported once at the trait, however many impls use it.
            bool already = std::any_of(diags.begin(), diags.end(), [&](const syntax::Diag& d) { return d.pos == genpos; });
            if (!already)
                diags.push_back(resolve_diag(rules::code(Rule::ct_derive_1), genpos,
                                             "the derive generator `" + gen + "` of `" + trait->name + "` isn't declared",
                                             "declare `fn " + gen + "(t TypeInfo) str ! DeriveError`"));
            continue;
        }
        std::string type = last(imp.target.name);
        std::vector<std::string> params;
        auto st = std::find_if(program.structs.begin(), program.structs.end(),
                               [&](const ast::StructDecl& s) { return derive::last_is(s.name, type); });
        if (st != program.structs.end()) {
            params = generic_names(st->generics);
        } else {
            auto en = std::find_if(program.enums.begin(), program.enums.end(),
                                   [&](const ast::EnumDecl& e) { return derive::last_is(e.name, type); });
            if (en != program.enums.end()) params = generic_names(en->generics);
        }
        if (imp.target.params && generic_names(*imp.target.params) != params) continue;
        auto info = type_info(program, type, module_holding(program, imp.pos));
        if (!info) {
            diags.push_back(resolve_diag(rules::code(Rule::ct_derive_2), imp.pos,
                                         "`" + trait->name + "` is derived by its generator `" + gen +
                                             "`, which needs a struct or enum; `" + imp.target.name +
                                             "` isn't one declared in this program",
                                         "define the methods of `" + trait->name + "` in this `impl`"));
            continue;
        }
        jobs.push_back(Job{int64_t(i), gen, type + "." + trait->name, type, *info, trait->name,
                           defaulted_fields(program, type)});
    }
    return jobs;
}

Result<std::string, derive::DeriveError> builtin_text(const Job& job) {
    if (job.generator == "derive_to_json") return derive::derive_to_json(job.info);
    if (job.generator == "derive_from_json") return derive::derive_from_json(job.info);
    if (job.generator == "derive_default") return derive::default_text(job.info, job.defaulted);
    return derive::derive_from_args(job.info);
}

Result<std::string, derive::DeriveError> generated_text(const Job& job, const Gens& gens) {
    const auto& builtin = BUILTIN_GENERATORS();
    if (std::find(builtin.begin(), builtin.end(), job.generator) != builtin.end()) return builtin_text(job);
    const std::string* got = gens.find(job.label);
    // The generator runs name a job by the trait's bare name.
    if (!got) got = gens.find(job.type_name + "." + last(job.trait_name));
    if (!got) return err(derive::DeriveError{""});
    if (text::starts_with(*got, "@@err ")) return err(derive::DeriveError{got->substr(6)});
    if (text::starts_with(*got, "@@fx ")) return err(derive::DeriveError{*got});
    return *got;
}

std::optional<syntax::Diag> err_at(const Job& job, const ast::ImplDecl& imp, const std::string& message) {
    if (message.empty()) return std::nullopt;
    if (text::starts_with(message, "@@fx "))
        return resolve_diag(rules::code(Rule::ct_derive_3), imp.pos,
                            "the derive generator `" + job.generator + "` runs at compile time but " +
                                message.substr(5),
                            "a generator may not do I/O or use a capability; compute the text from its `TypeInfo` "
                            "only");
    return resolve_diag(rules::code(Rule::ct_derive_4), imp.pos,
                        "`" + last(imp.trait_name) + "` can't be derived for `" + job.type_name + "`: " + message,
                        "define the methods in this `impl`, or change `" + job.generator + "`");
}

}  // namespace zyl::load
