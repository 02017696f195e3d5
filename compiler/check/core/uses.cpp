// The program's `use` lines of the standard library: a module that exists,
// no submodules, each imported once per file.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/core/uses.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"
#include "stdfn/modules.hpp"

namespace zyl::check {

const std::vector<std::string>& STD_PACKAGE_PATHS() { return stdfn::package_module_names(); }

// Takes the last file whose `base` lies below the line, as positions count lines across all files.
// Prelude positions, and lines before every file, give an empty path.
std::string file_path_at(const Checker& c, ast::Pos at) {
    if (ast::in_prelude(at)) return "";
    std::string p;
    for (const auto& f : c.prog.files)
        if (f.base < at.line) p = f.path;
    return p;
}

void check_uses(Checker& c) {
    // The source modules (`std.csv`) are imported as packages; a misspelt
    // one is told of them too.
    std::vector<std::string> sources;
    // Only paths with one dot are listed: `std.csv` becomes `csv` once the four characters of
    // `std.` are cut. Deeper package paths stay out of the list but are still accepted below by
    // their full path.
    for (const auto& p : STD_PACKAGE_PATHS())
        if (std::count(p.begin(), p.end(), '.') == 1) sources.push_back(p.substr(4));
    std::vector<std::string> all = STD_MODULES();
    all.insert(all.end(), sources.begin(), sources.end());
    const std::string listed = "the standard modules are " + list_names(STD_MODULES());
    const std::string listed_all = listed + ", and the source modules " + list_names(sources);
    std::vector<std::pair<std::string, ast::Pos>> seen;
    for (const auto& u : c.prog.uses) {
        // The emptiness test must come first, as `path[0]` is read next; imports outside `std`
        // aren't judged here.
        if (u.path.empty() || u.path[0].name != "std") continue;
        std::vector<std::string> names;
        for (const auto& p : u.path) names.push_back(p.name);
        std::string dotted = text::join(names, ".");
        bool package = std::count(STD_PACKAGE_PATHS().begin(), STD_PACKAGE_PATHS().end(), dotted) > 0;
        if (u.path.size() == 1) {
            c.err_help(Rule::std_use_1, u.path[0].pos, "`std` is a collection of modules; import one of them",
                     "e.g. `use std.fs`; " + listed);
        } else if (u.path.size() == 2) {
            if (package) continue;
            const ast::Ident& m = u.path[1];
            if (!std::count(STD_MODULES().begin(), STD_MODULES().end(), m.name) && m.name == "json" && !u.alias) {
                // Python's `import json`: JSON is built in, and a `json.` the
                // program still names is reported where it stands.
                c.push(Diag::new_(rules::code(Rule::std_use_1), m.pos, "there is no standard module `std.json`")
                           .with_help("JSON is built in: `parse_json(text)` gives a `Json`, `j.to_text()` writes one; "
                                      "no `use` is needed")
                           .with_sure_fix("remove the `use`", {fix::line_delete(ast::Pos{u.pos.line, 1})}));
                continue;
            }
            if (!std::count(STD_MODULES().begin(), STD_MODULES().end(), m.name)) {
                // The suggestion draws on built-in and source modules alike; without a near name
                // the help lists both.
                auto near = suggest(m.name, all);
                c.err_help(Rule::std_use_1, m.pos, "there is no standard module `std." + m.name + "`",
                         near ? "did you mean `use std." + *near + "`?" : listed_all);
                continue;
            }
            // What counts as a repeat is the name bound, not the module: `use std.fs` and `use
            // std.fs as disk` can stand together, while two modules given one alias clash.
            const ast::Ident& bound = u.alias ? *u.alias : m;
            // The file path is part of the key, so two files may import the same module.
            std::string key = file_path_at(c, bound.pos) + "/" + bound.name;
            auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == key; });
            if (it != seen.end()) {
                // The remainder by `FILE_LINES` turns the program-wide line of the first import
                // into a line of its file.
                c.err_help(Rule::std_use_3, bound.pos, "`" + bound.name + "` is already imported",
                         "it is first imported on line " + std::to_string(it->second.line % ast::FILE_LINES) +
                             "; remove one import, or import it under another name with `as`");
                continue;
            }
            // Only accepted imports are remembered, so a misspelt module written twice is reported
            // twice as unknown and not as a repeat.
            seen.push_back({key, bound.pos});
        } else if (!package && u.path[1].name == "collections" && !u.alias) {
            // Rust's `use std::collections::HashMap;`: the collections are built in.
            c.push(Diag::new_(rules::code(Rule::std_use_1), u.path[1].pos, "the standard modules have no submodules")
                       .with_help("maps, sets and lists are built in, `Map[K, V]()`, `Set[T]()`, `List[T]()`: no "
                                  "`use` is needed")
                       .with_sure_fix("remove the `use`", {fix::line_delete(ast::Pos{u.pos.line, 1})}));
        } else if (!package) {
            // Reached with three or more parts, such as `std.fs.path`; a path that is itself a
            // package passes without a report.
            c.err_help(Rule::std_use_1, u.path.back().pos, "the standard modules have no submodules", listed);
        }
    }
}

}  // namespace zyl::check
