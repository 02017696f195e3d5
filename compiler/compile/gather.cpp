// Gathering a program for the native build: its root files, the modules
// their uses reach (standard, C headers, local and package ones), the impls
// the check derived, and the prelude sections the sources name.
#include <algorithm>

#include "compile/derive_run.hpp"
#include "compile/lower_file.hpp"
#include "compile/parallel_verdicts.hpp"
#include "compile/prelude_text.hpp"
#include "compile/runtime_sources.hpp"
#include "compile/toolchain_dirs.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "mir/lower/core/tables.hpp"
#include "rules/rules.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::compile {

namespace {

using Sources = std::vector<ParsedSource>;
using Failable = Result<Unit, Unbuilt>;

// Sources beside what their tokens said, one entry each.
struct Parsed {
    Sources sources;
    std::vector<TokenFacts> facts;
};
using Found = Result<Parsed, Unbuilt>;

Found one_found(Stopping<ParsedSource> one, TokenFacts facts) {
    if (!one) return err(one.error());
    Parsed p;
    p.sources.push_back(std::move(*one));
    p.facts.push_back(std::move(facts));
    return p;
}

Found module_found(const std::string& module, const std::vector<std::string>& paths, const FileTexts& over,
                   const std::string& std_dir, const load::Loaded* checked) {
    Parsed p;
    auto sources = parse_module(module, paths, over, &p.facts, std_dir, checked);
    if (!sources) return err(sources.error());
    p.sources = std::move(*sources);
    return p;
}

std::vector<std::string> path_names(const ast::Use& u) {
    std::vector<std::string> out;
    for (const ast::Ident& i : u.path) out.push_back(i.name);
    return out;
}

bool is_c_use(const std::vector<std::string>& names) {
    return names.size() == 1 && text::starts_with(names[0], "__c_");
}

void append(Parsed& to, Parsed more) {
    for (ParsedSource& s : more.sources) to.sources.push_back(std::move(s));
    for (TokenFacts& f : more.facts) to.facts.push_back(std::move(f));
}

Found root_sources(const std::string& path, const std::string& replacement, const FileTexts& over,
                   const std::string& std_dir, const load::Loaded* checked) {
    if (!text::ends_with(path, ".zyl")) {
        auto paths = source_paths(path);
        if (!paths) return err(paths.error());
        // A program of no files has nothing to lower; said as the loader says it.
        if (paths->empty()) return err(Stop{2, "error: " + path + " has no .zyl files (mod.unit.5)"});
        return module_found("", *paths, over, std_dir, checked);
    }
    if (replacement.empty()) return module_found("", {path}, {}, std_dir, checked);
    std::set<std::string> names = prelude_generics();
    syntax::Lexed lexed = syntax::lex(replacement);
    for (const std::string& n : syntax::generic_names(lexed.tokens)) names.insert(n);
    TokenFacts facts;
    auto one = parse_lexed("", path, replacement, std::move(lexed), names, &facts, std_dir);
    return one_found(std::move(one), std::move(facts));
}

// Standard modules the text names by their short name without a `use`.
void add_implicit_std(ParsedSource& src, const TokenFacts& facts, const std::string& std_dir) {
    if (std_dir.empty() || text::starts_with(src.module, "std.") || !load::may_name_std(src.text)) return;
    const std::vector<int64_t>& rows = facts.std_rows;
    auto kept = load::keep_implicit(load::implicit_uses(rows, 1), src.prog.uses, ast::FILE_LINES);
    src.prog.uses.insert(src.prog.uses.end(), kept.begin(), kept.end());
}

// Where a source first names the standard module `std.NAME` as `NAME.`:
// an implicit use has no place of its own.
ast::Pos first_mention(const std::string& text, const std::string& name) {
    std::vector<std::string> lines = text::split(text, "\n");
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (text::starts_with(text::trim(line), "#")) continue;
        for (size_t at = line.find(name + "."); at != std::string::npos; at = line.find(name + ".", at + 1)) {
            char before = at == 0 ? ' ' : line[at - 1];
            if (std::isalnum(static_cast<unsigned char>(before)) || before == '_' || before == '.') continue;
            return ast::Pos{int32_t(k + 1), int32_t(text::char_count(line.substr(0, at)) + 1)};
        }
    }
    return ast::Pos{1, 1};
}

// A standard module that the lowering reads from source, but whose source
// the checkout doesn't hold yet, is refused where the program names it.
Stop refuse_missing_std(const ParsedSource& src, ast::Pos at, const std::string& module) {
    // Uses the loader added for a bare `ui.f` sit on no `use` line.
    std::vector<std::string> lines = text::split(src.text, "\n");
    bool written = at.line >= 1 && size_t(at.line) <= lines.size() &&
                   text::starts_with(text::trim(lines[size_t(at.line) - 1]), "use ");
    if (!written) at = first_mention(src.text, module.substr(module.rfind('.') + 1));
    mir::Problems p;
    p.items.push_back(mir::Problem{rules::code(Rule::native_subset_1), at, "not in the native subset yet: the standard module `" + module + "`"});
    p.files.push_back(src.path);
    return Stop{1, text::join(refusal_lines(p, {src}), "\n")};
}

// The sources one `use` adds; nothing for a module already followed.
Found follow_use(const ParsedSource& src, const std::vector<std::string>& names,
                                        ast::Pos use_pos, const load::Packages& k, const std::string& std_dir,
                                        std::set<std::string>& seen, const FileTexts& over,
                                        const load::Loaded* checked) {
    std::string module = text::join(names, ".");
    if (is_c_use(names)) {
        if (!seen.insert(module).second) return Parsed{};
        // A header that cannot be found, read or turned into a module adds
        // nothing; the use stays as it was written.
        auto text = load::c_module_for(load::header_of(module), dir_of(src.path));
        if (!text) return Parsed{};
        TokenFacts facts;
        auto one = parse_with(module, "<" + module + ">", *text, {}, &facts, std_dir);
        return one_found(std::move(one), std::move(facts));
    }
    if (names[0] == "std") {
        if (!seen.insert(module).second || std_dir.empty()) return Parsed{};
        // The other standard modules are built into the lowering.
        const auto& written = mir::STD_ZYL();
        if (std::find(written.begin(), written.end(), module) == written.end()) return Parsed{};
        if (!fs::exists(std_file(std_dir, module))) return err(refuse_missing_std(src, use_pos, module));
        auto one = module_found(module, {std_file(std_dir, module)}, {}, std_dir, checked);
        if (!one) return one;
        // Traps and refusals name it as the loader does, wherever the
        // checkout lies.
        ParsedSource& s = one->sources.front();
        s.path = load::shown_path(s.path, std_dir);
        return one;
    }
    load::Target t = load::target(k, src.module, names);
    if (t.not_dep || !seen.insert(t.module).second) return Parsed{};
    // The lowering reads `rt.NAME` as the runtime's own function, so a
    // program's module of that name would mix with the runtime and reach
    // its internals past the access checks.
    if (t.module == "rt")
        return err(fs::IoError(t.dir, fs::IoKind::Other,
                               "`rt` is the runtime's module name; a program's module needs another name"));
    auto paths = source_paths(t.dir);
    if (!paths) return err(paths.error());
    return module_found(t.module, *paths, over, std_dir, checked);
}

// Every source, those appended on the way included, has its uses followed.
Failable follow_uses(Parsed& found, const load::Packages& k, const std::string& std_dir, const FileTexts& over,
                     const load::Loaded* checked) {
    std::set<std::string> seen;
    for (size_t i = 0; i < found.sources.size(); ++i) {
        add_implicit_std(found.sources[i], found.facts[i], std_dir);
        std::vector<ast::Use> uses = found.sources[i].prog.uses;
        for (const ast::Use& u : uses) {
            if (u.path.empty()) continue;
            auto more = follow_use(found.sources[i], path_names(u), u.pos, k, std_dir, seen, over, checked);
            if (!more) return err(more.error());
            append(found, std::move(*more));
        }
    }
    return Unit{};
}

// A source that writes ".NAME[" for a generic type declared in another
// module's file is parsed again with the generic names of the whole program.
// The first lexing gave the names that choose the prelude's sections, as the
// check's loader reads them from the program's tokens.
Failable reparse_generic(Sources& sources, const std::vector<TokenFacts>& facts, load::PreludeNames& mentions,
                         const std::string& std_dir, const load::Loaded* checked) {
    std::set<std::string> names;
    for (const TokenFacts& f : facts) {
        names.insert(f.generics.begin(), f.generics.end());
        mentions.add(f.mentions);
    }
    for (ParsedSource& s : sources) {
        if (s.path == "<prelude>") continue;
        bool needed = false;
        for (const std::string& n : names)
            if (text::contains(s.text, "." + n + "[")) needed = true;
        if (!needed) continue;
        std::vector<ast::Use> implicit;
        for (const ast::Use& u : s.prog.uses)
            if (load::is_implicit_use(u)) implicit.push_back(u);
        auto again = parse_lexed(s.module, s.path, s.text, lexed_text(checked, s.path, s.text, std_dir), names);
        if (!again) return err(again.error());
        again->prog.uses.insert(again->prog.uses.end(), implicit.begin(), implicit.end());
        s = std::move(*again);
    }
    return Unit{};
}

// A use of a package module names it by the package set's module name; the
// code keeps the old last name through the alias.
void rename_package_uses(Sources& sources, const load::Packages& k) {
    for (ParsedSource& s : sources)
        for (ast::Use& u : s.prog.uses) {
            auto names = path_names(u);
            if (names.empty() || names[0] == "std" || is_c_use(names)) continue;
            load::Target t = load::target(k, s.module, names);
            if (t.module == text::join(names, ".") || t.not_dep) continue;
            ast::Use renamed;
            for (const std::string& n : text::split(t.module, ".")) renamed.path.push_back(ast::Ident{n, u.pos});
            renamed.alias = u.alias ? *u.alias : ast::Ident{names.back(), u.pos};
            renamed.pos = u.pos;
            u = std::move(renamed);
        }
}

// The impls the build's check derived, built-in and user ones alike, each
// as the source of its own "gen:impl:" file; generators don't run again.
Found derived_sources(const load::Loaded& checked, const std::string& std_dir) {
    Parsed out;
    const auto& files = checked.program.files;
    for (size_t k = 0; k < files.size() && k < checked.texts.size(); k++) {
        if (!text::starts_with(files[k].path, "gen:impl:")) continue;
        std::string label = files[k].path.substr(9);
        TokenFacts facts;
        auto one = derived_source(files[k].module, label, text::split(checked.texts[k], "\n"), &facts, std_dir);
        auto got = one_found(std::move(one), std::move(facts));
        if (!got) return got;
        append(out, std::move(*got));
    }
    return out;
}

}  // namespace

Result<Gathered, Unbuilt> gather_program(const std::string& path_in, const std::string& std_dir,
                                             const std::string& replacement, const std::string& mode,
                                             const load::Loaded* checked, bool parallel, bool show_gaps) {
    return gather_program_over(path_in, std_dir, replacement, mode, {}, checked, parallel, show_gaps);
}

Result<Gathered, Unbuilt> gather_program_over(const std::string& path_in, const std::string& std_dir,
                                                  const std::string& replacement, const std::string& mode,
                                                  const FileTexts& over, const load::Loaded* checked,
                                                  bool parallel, bool show_gaps) {
    std::string path = fwd(path_in);
    // Files are read from disk unless `over` gives their text.
    auto roots = root_sources(path, replacement, over, std_dir, checked);
    if (!roots) return err(roots.error());
    Parsed found = std::move(*roots);
    // Derived code names standard modules as the code written by hand does
    // (`args.parse`), so its uses are followed too.
    if (checked) {
        auto derived = derived_sources(*checked, std_dir);
        if (!derived) return err(derived.error());
        append(found, std::move(*derived));
    }
    load::Packages k = load::read_packages(text::ends_with(path, ".zyl") ? dir_of(path) : path);
    auto followed = follow_uses(found, k, std_dir, over, checked);
    if (!followed) return err(followed.error());
    Gathered g;
    g.sources = std::move(found.sources);
    load::PreludeNames mentions;
    if (auto again = reparse_generic(g.sources, found.facts, mentions, std_dir, checked); !again)
        return err(again.error());
    rename_package_uses(g.sources, k);
    g.program_count = int64_t(g.sources.size());
    std::vector<bool> wanted = load::wanted_sections(mentions);
    if (std::find(wanted.begin(), wanted.end(), true) != wanted.end()) {
        auto prelude = parse_text("", "<prelude>", prelude_text_for(load::PRELUDE(), g.sources, wanted));
        if (!prelude) return err(prelude.error());
        g.sources.push_back(std::move(*prelude));
    }
    if (checked && !checked->trait_picks.empty())
        for (ParsedSource& s : g.sources)
            if (auto it = checked->trait_picks.find(s.path); it != checked->trait_picks.end()) s.trait_picks = it->second;
    if (checked && !checked->text_raises.empty())
        for (ParsedSource& s : g.sources)
            if (auto it = checked->text_raises.find(s.path); it != checked->text_raises.end()) s.text_raises = it->second;
    if (checked && !checked->field_owners.empty())
        for (ParsedSource& s : g.sources)
            if (auto it = checked->field_owners.find(s.path); it != checked->field_owners.end())
                s.field_owners = it->second;
    int64_t chars = 0;
    for (const ParsedSource& s : g.sources) chars += text::char_count(s.text);
    g.verdicts = loop_verdicts_for(path, std_dir, chars, checked, parallel, show_gaps);
    if (!mode.empty()) g.verdicts.insert(mode);
    return g;
}

}  // namespace zyl::compile
