#include "compile/lower_file.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <numeric>
#include <tuple>

#include "compile/derive_run.hpp"
#include "compile/parallel_verdicts.hpp"
#include "compile/prelude_text.hpp"
#include "compile/runtime_sources.hpp"
#include "compile/toolchain_dirs.hpp"
#include "check/prove/prove.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "mir/lower/core/lower.hpp"
#include "mir/lower/core/subset_hint.hpp"
#include "mir/lower/core/tables.hpp"
#include "rules/rules.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::compile {

namespace {

const std::string& RULE_SUBSET = rules::code(Rule::native_subset_1);

const char* const GENERAL_HELP =
    "rewrite it with plain functions, structs, enums, lists, maps and loops; the other errors name what else is "
    "missing";

const std::vector<std::string>& PRELUDE_WORDS() {
    static const std::vector<std::string> t{"json", "Json",     "Default",   "Grid",        "Seq",
                                            "Heap", "Deque",    "Fail",      "@derive",     "TypeInfo",
                                            "FieldInfo", "VariantInfo", "DeriveError", "FromArgs"};
    return t;
}

// The contract prover for the lowering, which leaves out the checks it
// proves. Functions that the sources name as values may be entered without
// a checked call, so their clauses are not assumed inside them.
mir::ContractProver prover_for(const std::vector<ParsedSource>& sources) {
    std::set<std::string> unchecked;
    bool complete = true;
    for (const ParsedSource& s : sources) complete = check::pv_fn_values(s.prog, unchecked) && complete;
    if (!complete)
        for (const ParsedSource& s : sources)
            for (const auto& fn : s.prog.fns) unchecked.insert(fn.name);
    return [unchecked](const std::vector<ast::FnDecl>& fns) {
        check::Proofs p = check::prove_fns(fns, unchecked);
        mir::ProvenChecks out;
        for (const auto& k : p.requires_.keys()) out.calls.insert(k);
        for (const auto& k : p.ensures.keys()) out.ensures.insert(k);
        return out;
    };
}

using Sources = std::vector<ParsedSource>;
using Failable = Result<Unit, fs::IoError>;

std::vector<std::string> path_names(const ast::Use& u) {
    std::vector<std::string> out;
    for (const ast::Ident& i : u.path) out.push_back(i.name);
    return out;
}

bool is_c_use(const std::vector<std::string>& names) {
    return names.size() == 1 && text::starts_with(names[0], "__c_");
}

void append(Sources& to, Sources more) {
    for (ParsedSource& s : more) to.push_back(std::move(s));
}

Result<Sources, fs::IoError> root_sources(const std::string& path, const std::string& replacement,
                                          const FileTexts& over) {
    if (!text::ends_with(path, ".zyl")) {
        auto paths = source_paths(path);
        if (!paths) return err(paths.error());
        return parse_module("", *paths, over);
    }
    if (replacement.empty()) {
        auto one = parse_source("", path);
        if (!one) return err(one.error());
        return Sources{std::move(*one)};
    }
    std::set<std::string> names = prelude_generics();
    for (const std::string& n : syntax::generic_names(syntax::lex(replacement).tokens)) names.insert(n);
    return Sources{parse_with("", path, replacement, names)};
}

// Standard modules the text names by their short name without a `use`.
void add_implicit_std(ParsedSource& src, const std::string& std_dir) {
    if (std_dir.empty() || text::starts_with(src.module, "std.") || !load::may_name_std(src.text)) return;
    auto rows = load::std_mentions(syntax::lex(src.text).tokens, std_dir);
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
[[noreturn]] void refuse_missing_std(const ParsedSource& src, ast::Pos at, const std::string& module) {
    // Uses the loader added for a bare `ui.f` sit on no `use` line.
    std::vector<std::string> lines = text::split(src.text, "\n");
    bool written = at.line >= 1 && size_t(at.line) <= lines.size() &&
                   text::starts_with(text::trim(lines[size_t(at.line) - 1]), "use ");
    if (!written) at = first_mention(src.text, module.substr(module.rfind('.') + 1));
    mir::Problems p;
    p.items.push_back(mir::Problem{RULE_SUBSET, at, "not in the native subset yet: the standard module `" + module + "`"});
    p.files.push_back(src.path);
    for (const std::string& line : refusal_lines(p, {src})) io::eprint(line);
    io::exit(1);
}

// The sources one `use` adds; nothing for a module already followed.
Result<Sources, fs::IoError> follow_use(const ParsedSource& src, const std::vector<std::string>& names,
                                        ast::Pos use_pos, const load::Packages& k, const std::string& std_dir,
                                        std::set<std::string>& seen, const FileTexts& over) {
    std::string module = text::join(names, ".");
    if (is_c_use(names)) {
        if (!seen.insert(module).second) return Sources{};
        // A header that cannot be found, read or turned into a module adds
        // nothing; the use stays as it was written.
        auto text = load::c_module_for(load::header_of(module), dir_of(src.path));
        if (!text) return Sources{};
        return Sources{parse_with(module, "<" + module + ">", *text, {})};
    }
    if (names[0] == "std") {
        if (!seen.insert(module).second || std_dir.empty()) return Sources{};
        // The other standard modules are built into the lowering.
        const auto& written = mir::STD_ZYL();
        if (std::find(written.begin(), written.end(), module) == written.end()) return Sources{};
        if (!fs::exists(std_file(std_dir, module))) refuse_missing_std(src, use_pos, module);
        std::string file = std_file(std_dir, module);
        auto one = parse_source(module, file);
        if (!one) return err(one.error());
        // Traps and refusals name it as the loader does, wherever the
        // checkout lies.
        one->path = load::shown_path(one->path, std_dir);
        return Sources{std::move(*one)};
    }
    load::Target t = load::target(k, src.module, names);
    if (t.not_dep || !seen.insert(t.module).second) return Sources{};
    // The lowering reads `rt.NAME` as the runtime's own function, so a
    // program's module of that name would mix with the runtime and reach
    // its internals past the access checks.
    if (t.module == "rt")
        return err(fs::IoError(t.dir, fs::IoKind::Other,
                               "`rt` is the runtime's module name; a program's module needs another name"));
    auto paths = source_paths(t.dir);
    if (!paths) return err(paths.error());
    return parse_module(t.module, *paths, over);
}

// Every source, those appended on the way included, has its uses followed.
Failable follow_uses(Sources& sources, const load::Packages& k, const std::string& std_dir, const FileTexts& over) {
    std::set<std::string> seen;
    for (size_t i = 0; i < sources.size(); ++i) {
        add_implicit_std(sources[i], std_dir);
        std::vector<ast::Use> uses = sources[i].prog.uses;
        for (const ast::Use& u : uses) {
            if (u.path.empty()) continue;
            auto more = follow_use(sources[i], path_names(u), u.pos, k, std_dir, seen, over);
            if (!more) return err(more.error());
            append(sources, std::move(*more));
        }
    }
    return Unit{};
}

// A source that writes ".NAME[" for a generic type declared in another
// module's file is parsed again with the generic names of the whole program.
void reparse_generic(Sources& sources) {
    std::set<std::string> names;
    for (const ParsedSource& s : sources)
        for (const std::string& n : syntax::generic_names(syntax::lex(s.text).tokens)) names.insert(n);
    for (ParsedSource& s : sources) {
        if (s.path == "<prelude>") continue;
        bool needed = false;
        for (const std::string& n : names)
            if (text::contains(s.text, "." + n + "[")) needed = true;
        if (!needed) continue;
        std::vector<ast::Use> implicit;
        for (const ast::Use& u : s.prog.uses)
            if (load::is_implicit_use(u)) implicit.push_back(u);
        ParsedSource again = parse_with(s.module, s.path, s.text, names);
        again.prog.uses.insert(again.prog.uses.end(), implicit.begin(), implicit.end());
        s = std::move(again);
    }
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

std::string place(const std::string& file, ast::Pos pos) {
    return ast::place_text(file, pos);
}

// The impls the build's check derived, built-in and user ones alike, each
// as the source of its own "gen:impl:" file; generators don't run again.
Sources derived_sources(const load::Loaded& checked) {
    Sources out;
    const auto& files = checked.program.files;
    for (size_t k = 0; k < files.size() && k < checked.texts.size(); k++) {
        if (!text::starts_with(files[k].path, "gen:impl:")) continue;
        std::string label = files[k].path.substr(9);
        out.push_back(derived_source(files[k].module, label, text::split(checked.texts[k], "\n")));
    }
    return out;
}

}  // namespace

bool wants_prelude(const std::vector<ParsedSource>& sources) {
    for (const ParsedSource& s : sources)
        for (const std::string& w : PRELUDE_WORDS())
            if (text::contains(s.text, w)) return true;
    return false;
}

Result<Gathered, fs::IoError> gather_program(const std::string& path_in, const std::string& std_dir,
                                             const std::string& replacement, const std::string& mode,
                                             const load::Loaded* checked) {
    return gather_program_over(path_in, std_dir, replacement, mode, {}, checked);
}

Result<Gathered, fs::IoError> gather_program_over(const std::string& path_in, const std::string& std_dir,
                                                  const std::string& replacement, const std::string& mode,
                                                  const FileTexts& over, const load::Loaded* checked) {
    std::string path = fwd(path_in);
    // Files are read from disk unless `over` gives their text.
    auto roots = root_sources(path, replacement, over);
    if (!roots) return err(roots.error());
    Gathered g;
    g.sources = std::move(*roots);
    // Derived code names standard modules as the code written by hand does
    // (`args.parse`), so its uses are followed too.
    if (checked) append(g.sources, derived_sources(*checked));
    load::Packages k = load::read_packages(text::ends_with(path, ".zyl") ? dir_of(path) : path);
    auto followed = follow_uses(g.sources, k, std_dir, over);
    if (!followed) return err(followed.error());
    reparse_generic(g.sources);
    rename_package_uses(g.sources, k);
    g.program_count = int64_t(g.sources.size());
    if (wants_prelude(g.sources))
        g.sources.push_back(parse_text("", "<prelude>", prelude_text_for(load::PRELUDE(), g.sources)));
    int64_t chars = 0;
    for (const ParsedSource& s : g.sources) chars += text::char_count(s.text);
    g.verdicts = loop_verdicts_for(path, std_dir, chars, checked);
    if (!mode.empty()) g.verdicts.insert(mode);
    return g;
}

const mir::OptSwitches& build_switches() {
    static const mir::OptSwitches sw = mir::OptSwitches::from_env();
    return sw;
}

namespace {

std::string& lowered_notes() {
    static std::string notes;
    return notes;
}

}  // namespace

std::string take_lowered_notes() {
    std::string out = std::move(lowered_notes());
    lowered_notes().clear();
    return out;
}

Result<mir::Module, fs::IoError> lower_file_mode(const std::string& path, const std::optional<ast::Program>& rt,
                                                 const std::string& std_dir, const std::string& replacement,
                                                 const std::string& mode, const load::Loaded* checked) {
    auto g = gather_program(path, std_dir, replacement, mode, checked);
    if (!g) return err(g.error());
    mir::set_contract_prover(prover_for(g->sources));
    auto lowered = mir::lower_package_par(g->sources, rt, g->program_count, g->verdicts, build_switches());
    if (!lowered) {
        for (const std::string& line : refusal_lines(lowered.error(), g->sources)) io::eprint(line);
        io::exit(1);
    }
    // Remark lines and the image marker are left to the build and `perf`;
    // with ZYL_PERF_EXPLAIN set, the lowering's own remarks are shown.
    bool explain = !env::get("ZYL_PERF_EXPLAIN").value_or("").empty();
    for (const std::string& note : lowered->remarks) {
        auto parts = text::split(note, "\t");
        if (explain && parts.size() == 5 && parts[0] == "perf" && parts[3] == "func") io::eprint("perf: " + parts[4]);
        if (!text::starts_with(note, "perf\t") && note != "image\tdump") {
            io::eprint(note);
            std::string& kept = lowered_notes();
            kept += (kept.empty() ? "" : "\n") + note;
        }
    }
    return std::move(*lowered);
}

Result<mir::Module, fs::IoError> lower_file(const std::string& path, const std::optional<ast::Program>& rt,
                                            const std::string& std_dir) {
    return lower_file_mode(path, rt, std_dir, "", "");
}

Result<mir::Module, fs::IoError> lower_file_text(const std::string& path, const std::optional<ast::Program>& rt,
                                                 const std::string& std_dir, const std::string& replacement) {
    return lower_file_mode(path, rt, std_dir, replacement, "");
}

std::string subset_help(const std::string& message) {
    std::string hint = mir::subset_hint(message);
    return hint.empty() ? GENERAL_HELP : hint;
}

std::vector<std::string> refusal_lines(const mir::Problems& problems, const std::vector<ParsedSource>& sources) {
    auto file_rank = [&](const std::string& file) {
        for (size_t k = 0; k < sources.size(); ++k)
            if (sources[k].path == file) return k;
        return sources.size();
    };
    std::vector<size_t> order(problems.items.size());
    std::iota(order.begin(), order.end(), 0);
    auto key = [&](size_t i) {
        const mir::Problem& p = problems.items[i];
        std::string file = i < problems.files.size() ? problems.files[i] : "";
        return std::make_tuple(file_rank(file), p.pos.line, p.pos.col);
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    std::vector<std::string> out;
    std::map<size_t, std::vector<std::string>> lines;
    for (size_t i : order) {
        const mir::Problem& p = problems.items[i];
        std::string file = i < problems.files.size() ? problems.files[i] : "";
        out.push_back(place(file, p.pos) + ": error[" + p.rule + "]: " + p.message);
        // The source line and a caret under the column, as every report shows them.
        size_t rank = file_rank(file);
        if (rank < sources.size() && p.pos.line >= 1 && p.pos.col >= 1) {
            auto at = lines.find(rank);
            if (at == lines.end()) at = lines.emplace(rank, text::split(sources[rank].text, "\n")).first;
            if (size_t(p.pos.line) <= at->second.size()) {
                std::string line = at->second[size_t(p.pos.line) - 1];
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!line.empty() && int64_t(text::char_count(line)) >= p.pos.col - 1) {
                    out.push_back("    " + line);
                    out.push_back("    " + std::string(size_t(p.pos.col) - 1, ' ') + "^");
                }
            }
        }
        if (p.rule == RULE_SUBSET && !text::starts_with(p.message, "internal error"))
            out.push_back("help: " + subset_help(p.message));
    }
    return out;
}

}  // namespace zyl::compile
