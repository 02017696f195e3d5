// Finding derive jobs in a loaded program and getting the text of each.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "derive/derive.hpp"
#include "host/text.hpp"
#include "load/expand.hpp"
#include "load/resolve.hpp"
#include "load/tables_derive.hpp"
#include "report/report.hpp"

namespace zyl::load {

namespace {

// Both tag and text must match, so an identifier or a literal whose text happens to be `impl`
// doesn't count as the keyword.
bool is_word(const syntax::Token& t, syntax::TokTag tag, const std::string& text) {
    return t.tok.tag == tag && t.tok.text == text;
}

// What the jobs look up in the program, gathered once: a program has about
// as many derived impls as it has types, so a search of every declaration
// per impl grows with the square of its size.
struct Index {
    // The index borrows the program: the trait pointers below point into p.traits and the numbers
    // in `structs` and `enums` are positions in its lists. It must not outlive the program, and
    // those lists must not change while it is in use.
    const ast::Program& p;
    // Worked out once from the file list and passed to each file_at call, as a position is looked
    // up for many declarations and fields.
    bool ascending;
    std::unordered_map<std::string, const ast::TraitDecl*> trait_named;    // first deriving trait of a name
    std::unordered_map<std::string, const ast::TraitDecl*> trait_ending;   // and of a last name
    std::unordered_set<std::string> free_fns;
    std::unordered_set<std::string> methods;  // "Type.name", by the type's last name
    std::unordered_map<std::string, std::vector<size_t>> structs, enums;  // by last name, in order
    std::unordered_set<int64_t> public_lines;

    explicit Index(const ast::Program& program) : p(program), ascending(load::ascending(program.files)) {
        for (auto& t : p.traits) {
            if (!t.derive) continue;
            // emplace leaves an entry that is already there, so the first deriving trait of a name
            // wins; plain assignment would let the last one win.
            trait_named.emplace(t.name, &t);
            trait_ending.emplace(last(t.name), &t);
        }
        for (auto& f : p.fns)
            if (!f.owner && f.within.kind() == ast::Within::Kind::TopLevel) free_fns.insert(f.name);
        // A method can be known in two ways: by the owner on the function itself, or by an impl
        // that lists its index. Both go into one set under the same "Type.name" key.
        for (auto& f : p.fns)
            if (f.owner) methods.insert(last(f.owner->name) + "." + f.name);
        for (auto& im : p.impls)
            for (int64_t m : im.methods)
                if (m >= 0 && size_t(m) < p.fns.size()) methods.insert(last(im.target.name) + "." + p.fns[size_t(m)].name);
        // The indices go in ascending, so front() is the first declaration. A list exists only
        // once something is pushed into it, and pick relies on that when it calls front().
        for (size_t i = 0; i < p.structs.size(); i++) structs[last(p.structs[i].name)].push_back(i);
        for (size_t i = 0; i < p.enums.size(); i++) enums[last(p.enums[i].name)].push_back(i);
        public_lines.insert(p.public_.begin(), p.public_.end());
    }

    // Gives "" for a position that lies in none of the files, the same as for a file whose module
    // is empty.
    std::string module_holding(ast::Pos pos) const {
        auto at = file_at(p.files, pos, ascending);
        return at ? p.files[size_t(*at)].module : "";
    }
    // Null means that no such type is declared. The pointer leads into the map, so it lasts as
    // long as the index does.
    const std::vector<size_t>* named(const std::unordered_map<std::string, std::vector<size_t>>& m,
                                     const std::string& name) const {
        auto it = m.find(name);
        return it == m.end() ? nullptr : &it->second;
    }
    // The first of the type's declarations in the module, else the first.
    template <class Decl>
    std::optional<size_t> pick(const std::vector<Decl>& decls, const std::vector<size_t>* of,
                               const std::string& module) const {
        // With declarations 2 and 5 of one name, in modules a and b, asking for b gives 5, while
        // asking for c matches neither and gives 2.
        if (!of) return std::nullopt;
        for (size_t i : *of)
            if (module_holding(decls[i].pos) == module) return i;
        return of->front();
    }

    std::vector<derive::FieldInfo> field_infos(const std::vector<ast::Field>& fields) const {
        std::vector<derive::FieldInfo> out;
        // Each field loses its own file's module: a type's fields may come
        // from files of different modules.
        for (auto& f : fields)
            out.push_back(derive::field_info(f, module_holding(f.pos), public_lines.count(f.pos.line) > 0));
        return out;
    }

    // The name must be in the form that last() gives, because the maps are keyed by it. A struct
    // is taken before an enum of the same name, even where only the enum is in the wanted module.
    // Nothing is returned when neither exists.
    std::optional<derive::TypeInfo> type_info(const std::string& name, const std::string& module) const {
        std::optional<size_t> si = pick(p.structs, named(structs, name), module);
        std::optional<size_t> ei = pick(p.enums, named(enums, name), module);
        derive::TypeInfo t;
        t.name = name;
        t.id = "type:" + name;
        if (si) {
            auto& s = p.structs[*si];
            // This is the module of the declaration found, which differs from the one asked for
            // when pick fell back to the first declaration.
            t.module = module_holding(s.pos);
            t.kind = derive::TypeKind::Struct;
            t.is_error = s.is_error;
            t.params = generic_names(s.generics);
            t.fields = field_infos(s.fields);
            return t;
        }
        if (ei) {
            auto& e = p.enums[*ei];
            t.module = module_holding(e.pos);
            t.kind = derive::TypeKind::Enum;
            t.is_error = e.is_error;
            t.params = generic_names(e.generics);
            for (auto& v : e.variants) t.variants.push_back(derive::VariantInfo{v.name, field_infos(v.fields)});
            return t;
        }
        return std::nullopt;
    }

    // Looks at structs only, so an enum or an unknown name gives an empty list.
    std::vector<std::string> defaulted_fields(const std::string& name) const {
        std::vector<std::string> out;
        if (auto* of = named(structs, name))
            for (auto& f : p.structs[of->front()].fields)
                if (f.default_) out.push_back(f.name);
        return out;
    }
};

}  // namespace

std::string last(const std::string& name) { return derive::last(name); }

std::string unqualify(const std::string& text, const std::string& module) { return derive::unqualify(text, module); }

// A cheap test on tokens alone. True means only that derivation is possible: the names may stand
// anywhere, and find_jobs decides from the parsed program.
bool wanted(const std::vector<syntax::Token>& tokens) {
    using syntax::TokTag;
    bool has_impl = std::any_of(tokens.begin(), tokens.end(),
                                [](const syntax::Token& t) { return is_word(t, TokTag::Kw, "impl"); });
    if (!has_impl) return false;
    // Starts at 1 so that tokens[i - 1] always exists.
    for (size_t i = 1; i < tokens.size(); i++) {
        const auto& t = tokens[i];
        if (t.tok.tag != TokTag::Ident) continue;
        const std::string& n = t.tok.text;
        if (n == "derive" && is_word(tokens[i - 1], TokTag::Sym, "@")) return true;
        if (n == "ToJson" || n == "FromJson" || n == "Default" || n == "FromArgs") return true;
    }
    return false;
}

// This and the two lookups below build a whole index for a single answer. Code with many questions
// should keep one Index, as find_jobs does.
std::vector<derive::FieldInfo> field_infos(const ast::Program& program, const std::vector<ast::Field>& fields) {
    return Index(program).field_infos(fields);
}

std::optional<derive::TypeInfo> type_info(const ast::Program& program, const std::string& name,
                                          const std::string& module) {
    return Index(program).type_info(name, module);
}

std::vector<std::string> defaulted_fields(const ast::Program& program, const std::string& name) {
    return Index(program).defaulted_fields(name);
}

// Jobs come out in the order of the impls. Diagnostics are appended to what the caller already has
// in `diags`.
std::vector<Job> find_jobs(const ast::Program& program, std::vector<syntax::Diag>& diags) {
    std::vector<Job> jobs;
    Index index(program);
    for (size_t i = 0; i < program.impls.size(); i++) {
        const auto& imp = program.impls[i];
        // Only an impl without methods asks for derivation; a single handwritten method turns it
        // off.
        if (!imp.methods.empty()) continue;
        // A trait of another module is named with its module, as resolution
        // qualified it; a bare name finds a trait of any module.
        const ast::TraitDecl* trait = nullptr;
        if (auto t = index.trait_named.find(imp.trait_name); t != index.trait_named.end()) trait = t->second;
        if (!trait)
            if (auto t = index.trait_ending.find(last(imp.trait_name)); t != index.trait_ending.end()) trait = t->second;
        if (!trait) continue;
        const std::string& gen = trait->derive->name;
        size_t dot = trait->name.rfind('.');
        // For a trait `json.ToJson` with generator `make`, rfind gives 4 and substr(0, 5) keeps
        // "json.", so the result is `json.make`. A trait without a dot leaves `make` as it is.
        std::string qualified = dot == std::string::npos ? gen : trait->name.substr(0, dot + 1) + gen;
        ast::Pos genpos = trait->derive->pos;
        bool declared = index.free_fns.count(gen) || index.free_fns.count(qualified);
        if (!declared) {
            // Reported once at the trait, however many impls use it.
            bool already = std::any_of(diags.begin(), diags.end(), [&](const syntax::Diag& d) { return d.pos == genpos; });
            // The test above compares positions, so it works because the diagnostic is placed at
            // genpos, which all impls of the trait share.
            if (!already)
                diags.push_back(resolve_diag(rules::code(Rule::ct_derive_1), genpos,
                                             "the derive generator `" + gen + "` of `" + trait->name + "` isn't declared",
                                             "declare `fn " + gen + "(t TypeInfo) str ! DeriveError`"));
            continue;
        }
        std::string type = last(imp.target.name);
        std::vector<std::string> params;
        if (auto* st = index.named(index.structs, type)) {
            params = generic_names(program.structs[st->front()].generics);
        } else if (auto* en = index.named(index.enums, type)) {
            params = generic_names(program.enums[en->front()].generics);
        }
        // Parameters written on the target must be the type's own, in the same order: for a type
        // with A, B, a target with B, A is passed over without a diagnostic. A target with no
        // parameter list goes through.
        if (imp.target.params && generic_names(*imp.target.params) != params) continue;
        // The impl's module is passed, so among types of one name the one declared beside the impl
        // is preferred.
        auto info = index.type_info(type, index.module_holding(imp.pos));
        if (!info) {
            diags.push_back(resolve_diag(rules::code(Rule::ct_derive_2), imp.pos,
                                         "`" + trait->name + "` is derived by its generator `" + gen +
                                             "`, which needs a struct or enum; `" + imp.target.name +
                                             "` isn't one declared in this program",
                                         "define the methods of `" + trait->name + "` in this `impl`"));
            continue;
        }
        // The readers straight from JSON text sit beside a derived from_json
        // unless the program has a method of one of their names.
        bool direct = gen == "derive_from_json";
        for (const char* r : {"json_direct", "json_direct_read", "json_direct_list", "json_direct_list_read"})
            direct = direct && !index.methods.count(type + "." + r);
        // The label uses the trait's full name, such as `Point.json.ToJson`. The first member is
        // the impl's index in program.impls, so that list must keep its order while jobs are in
        // use.
        jobs.push_back(Job{int64_t(i), gen, type + "." + trait->name, type, *info, trait->name,
                           index.defaulted_fields(type), direct});
    }
    return jobs;
}

// The last return takes whatever generator is left, so callers must first check that the name is a
// built-in one, as generated_text does.
Result<std::string, derive::DeriveError> builtin_text(const Job& job) {
    if (job.generator == "derive_to_json") return derive::derive_to_json(job.info);
    if (job.generator == "derive_from_json") {
        auto text = derive::derive_from_json(job.info);
        if (!text) return text;
        std::string direct = job.direct ? derive::json_direct_readers(job.info) : "";
        return direct.empty() ? *text : *text + "\n" + direct;
    }
    if (job.generator == "derive_default") return derive::default_text(job.info, job.defaulted);
    return derive::derive_from_args(job.info);
}

// Built-in generators are tried first, so an entry in `gens` can't replace their text.
Result<std::string, derive::DeriveError> generated_text(const Job& job, const Gens& gens) {
    const auto& builtin = BUILTIN_GENERATORS();
    if (std::find(builtin.begin(), builtin.end(), job.generator) != builtin.end()) return builtin_text(job);
    const std::string* got = gens.find(job.label);
    // The generator runs name a job by the trait's bare name.
    if (!got) got = gens.find(job.type_name + "." + last(job.trait_name));
    // An empty message stands for no output at all; err_at turns it into no diagnostic.
    if (!got) return err(derive::DeriveError{""});
    // The marker is six characters long, so substr(6) leaves the bare message.
    if (text::starts_with(*got, "@@err ")) return err(derive::DeriveError{got->substr(6)});
    // The marker stays on here, since err_at needs it to choose the other rule.
    if (text::starts_with(*got, "@@fx ")) return err(derive::DeriveError{*got});
    return *got;
}

// Reads the messages that generated_text makes: empty gives nothing, "@@fx " gives ct_derive_3,
// and the rest give ct_derive_4. "@@fx reads a file" loses its five-character marker and ends the
// sentence as "runs at compile time but reads a file".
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
