// The resolution pass: module and item tables, `use` bindings, cycle
// reports, then both walks over the declarations.
#include <algorithm>
#include <utility>

#include "host/sys.hpp"
#include "host/text.hpp"
#include "load/resolve.hpp"
#include "report/report.hpp"
#include "stdfn/modules.hpp"
#include "syntax/rewrite/rewrite_self.hpp"

namespace zyl::load {

// Rewrites the names in a program's declarations to module-qualified ones. `resolve` first has a
// `Pass` build its tables from the names as written, then bind the `use` lines into one import map
// per file while recording graph edges for the cycle report. Those tables then move into a
// `Resolver`, whose first walk qualifies declared names and whose second walk, after the self
// rewrite, handles types, contracts and bodies. The order matters: binding reads the tables, and
// both walks look names up in them. `resolve_added` repeats only the walks, for functions added
// later.
syntax::Diag resolve_diag(std::string rule, ast::Pos pos, std::string message, std::string help) {
    syntax::Diag d;
    d.rule = std::move(rule);
    d.pos = pos;
    d.message = std::move(message);
    d.help = std::move(help);
    return d;
}

// An empty result means either that no file holds the position or that the file belongs to the
// root module, whose name is empty.
std::string module_at(const std::vector<ast::SourceFile>& files, ast::Pos pos) {
    auto fi = report::file_at_line(files, pos);
    return fi ? files[size_t(*fi)].module : "";
}

// The newline keeps the two halves apart, since module names contain dots themselves: module
// `net.http` and name `get` give `net.http`, a line break, `get`.
std::string item_key(const std::string& module, const std::string& name) { return module + "\n" + name; }

bool has_item(const OrderedMap<std::string, ItemMap>& items, const std::string& module, const std::string& name) {
    const ItemMap* m = items.find(module);
    return m && m->has(name);
}

std::string use_text(const ast::Use& u) {
    std::vector<std::string> names;
    for (auto& s : u.path) names.push_back(s.name);
    return text::join(names, ".");
}

// The path must not be empty, as `back()` has no element to return then; `bind_use` returns early
// on such a `use`.
ast::Ident use_name(const ast::Use& u) { return u.path.back(); }

std::vector<std::string> generic_names(const std::vector<ast::GenericParam>& gs) {
    std::vector<std::string> out;
    for (auto& g : gs) out.push_back(g.name);
    return out;
}

std::vector<std::string> owner_generics(const ast::Owner& o) {
    return o.params ? generic_names(*o.params) : std::vector<std::string>{};
}

bool is_std_source(const std::string& module) { return std_file_of(module).has_value(); }

// Whether `std.` before the path names a module of the standard library:
// one of the built-in modules, or a module with sources (`net.http`).
static bool std_module_path(const std::vector<std::string>& parts) {
    const auto& builtin = stdfn::module_names();
    if (parts.size() == 1 && std::find(builtin.begin(), builtin.end(), parts[0]) != builtin.end()) return true;
    return is_std_source("std." + text::join(parts, "."));
}

// Picks the first help that fits: a file sitting where the directory should be, a path not written
// from the package root, a near miss of a standard module name, then a general explanation. For
// `dir` `src/util` with `src/util.zyl` present, the advice is to move it to `src/util/util.zyl`.
std::string misplaced_module(const Packages& k, const std::string& module, const std::vector<std::string>& parts,
                             const std::string& dir) {
    if (fs::exists(dir + ".zyl"))
        return "`" + dir + ".zyl` is a file, but a module is a directory (mod.unit.1): move it to `" +
               path::join(dir, parts.back()) + ".zyl`";
    if (auto rest = rooted_rest(k, module, parts))
        return "an import path is relative to the package root (mod.unit.2), the directory of the file built: "
               "write `use " +
               text::join(*rest, ".") + "`";
    if (auto s = suggest(text::join(parts, "."), stdfn::module_names()))
        return "did you mean `" + *s + "`? The standard module `std." + *s + "` needs no `use` (std.use.4)";
    return "a module is a directory of `.zyl` files, and the program's folder has no `" + text::join(parts, "/") +
           "/` with any; the standard modules need no `use` and are named `regex`, `fs`, `net`, `time` and so on "
           "(std.use.4)";
}

static bool is_free_fn(const ast::FnDecl& f) { return f.within.kind() == ast::Within::Kind::TopLevel && !f.owner; }

namespace {

// The tables of one run, before the resolver is built.
struct Pass {
    // Refers to the program rather than owning it, so nothing may go through `p` once `resolve`
    // has moved the program away.
    const ast::Program& p;
    const Packages& k;
    std::vector<syntax::Diag>& diags;
    bool ascending = false;  // of p.files
    std::vector<std::string> modules;
    ItemMap declared;
    std::vector<std::pair<std::string, std::string>> listed;  // (module, name) in entry order
    OrderedMap<std::string, ItemMap> items;
    std::set<std::string> fns;
    std::vector<OrderedMap<std::string, Import>> imports;
    std::vector<int64_t> first_decl;
    // By file, the names whose `use` failed; they are bound to a `Std` placeholder, and this set
    // tells them from real standard imports.
    std::vector<std::set<std::string>> unresolved;
    std::vector<Edge> edges;

    // The first declaration of a name keeps its position; a later duplicate changes nothing in
    // `declared` or `listed`. Prelude items stay out of both, so they do not count as items of a
    // module, but a free function enters `fns` in either case.
    void item(const std::string& name, ast::Pos pos, bool free_fn) {
        auto fi = file_at(p.files, pos, ascending);
        std::string m = fi ? p.files[size_t(*fi)].module : "";
        if (!ast::in_prelude(pos) && !declared.has(item_key(m, name))) {
            declared.set(item_key(m, name), pos);
            listed.push_back({m, name});
        }
        if (free_fn) fns.insert(item_key(m, name));
    }
    void tables();
    void bind_use(const ast::Use& u);
};

void Pass::tables() {
    // Only neighbouring repeats are dropped here: files of modules a, a, b, a leave a, b, a, and
    // the `items.has` test below skips the second a.
    for (auto& f : p.files)
        if (modules.empty() || modules.back() != f.module) modules.push_back(f.module);
    for (auto& f : p.fns)
        if (is_free_fn(f)) item(f.name, f.pos, true);
    for (auto& s : p.structs) item(s.name, s.pos, false);
    for (auto& e : p.enums) item(e.name, e.pos, false);
    for (auto& t : p.traits) item(t.name, t.pos, false);
    for (auto& c : p.consts) item(c.name, c.pos, false);
    for (auto& [m, n] : listed)
        if (std::find(modules.begin(), modules.end(), m) == modules.end()) modules.push_back(m);
    for (auto& m : modules) {
        if (items.has(m)) continue;
        ItemMap own;
        for (auto& [lm, n] : listed)
            if (lm == m) own.set(n, *declared.find(item_key(lm, n)));
        // A module without items still gets an empty map, because `bind_use` takes the presence of
        // an entry as proof that the module exists.
        items.set(m, own);
    }
    size_t nf = p.files.size();
    imports.assign(nf, {});
    unresolved.assign(nf, {});
    // Far above real line numbers, so in a file without declarations no `use` counts as late.
    first_decl.assign(nf, int64_t(1) << 62);
    auto lower = [&](ast::Pos pos) {
        if (auto fi = file_at(p.files, pos, ascending)) first_decl[size_t(*fi)] = std::min<int64_t>(first_decl[size_t(*fi)], pos.line);
    };
    for (auto& f : p.fns)
        if (f.within.kind() == ast::Within::Kind::TopLevel) lower(f.pos);
    for (auto& s : p.structs) lower(s.pos);
    for (auto& e : p.enums) lower(e.pos);
    for (auto& t : p.traits) lower(t.pos);
    for (auto& i : p.impls) lower(i.pos);
    for (auto& c : p.consts) lower(c.pos);
}

// Works in two steps: find what the path means, leaving `to` empty on failure, then bind the name
// in the file's map. A failure in the first step does not skip the second, so a name clash is
// reported as well.
void Pass::bind_use(const ast::Use& u) {
    if (u.path.empty()) return;
    auto fi_opt = file_at(p.files, u.pos, ascending);
    if (!fi_opt) return;
    size_t fi = size_t(*fi_opt);
    const std::string& module = p.files[fi].module;
    std::string path = use_text(u);
    // `use net.http` binds `http`; `use net.http as h` binds `h`.
    ast::Ident nm = u.alias ? *u.alias : use_name(u);
    auto& imp = imports[fi];
    // A `use` at column 0 binds without checks: its path is taken as the module name, an existing
    // import or item of that name wins silently, and no edge is recorded for the cycle report.
    if (u.pos.col == 0) {
        if (!imp.has(nm.name) && !has_item(items, module, nm.name)) imp.set(nm.name, Import{Import::Kind::Module, path});
        return;
    }
    if (u.pos.line > first_decl[fi])
        diags.push_back(resolve_diag(rules::code(Rule::mod_use_3), u.pos, rules::message(Rule::mod_use_3),
                                     "move the import to the top of the file"));
    const ast::Ident& head = u.path[0];
    std::vector<std::string> parts;
    for (auto& s : u.path) parts.push_back(s.name);
    Target t = target(k, module, parts);
    std::optional<Import> to;
    if (parts.size() == 1 && text::starts_with(parts[0], "__c_")) {
        if (report::has_module(p.files, path))
            to = Import{Import::Kind::Module, path};
        else
            // Missing, unreadable or not text: the loader found no module for it.
            diags.push_back(resolve_diag(rules::code(Rule::ffi_decl_1), head.pos,
                                         "can't find the C header `" + header_of(path) + "`",
                                         "put it next to this file, or in a system include directory such as "
                                         "/usr/include"));
    } else if (head.name == "std") {
        // With source files the module's items can be looked up like those of a user module;
        // without them the binding carries no module name, and `type_name` leaves names under it
        // as written.
        to = is_std_source(path) ? Import{Import::Kind::Module, path} : Import{Import::Kind::Std, ""};
    } else if (t.module == module) {
        // No edge is added for a self-import, so `report_cycles` does not report it a second time.
        diags.push_back(resolve_diag(rules::code(Rule::mod_use_5), head.pos, "module `" + path + "` imports itself",
                                     "remove the import; a module's own items are used without one"));
    } else if (t.not_dep) {
        diags.push_back(resolve_diag(rules::code(Rule::mod_pkg_3), head.pos,
                                     "package `" + head.name + "` is not a dependency of this package",
                                     "add `dep " + head.name + " path DIR` to this package's `zyl.pkg`"));
    } else if (items.has(t.module)) {
        edges.push_back(Edge{module, t.module, head.pos});
        to = Import{Import::Kind::Module, t.module};
    } else if (k.lock_stale) {
        // The package set already reported the refused dependency.
    } else {
        syntax::Diag d = resolve_diag(rules::code(Rule::mod_use_4), head.pos, "there is no module `" + path + "`",
                                      misplaced_module(k, module, parts, t.dir));
        // When the path names a file instead of a directory, the file has to be moved, which a
        // text edit cannot do, so no fix is attached.
        if (!fs::exists(t.dir + ".zyl")) {
            if (auto rest = rooted_rest(k, module, parts)) {
                std::string written = text::join(*rest, ".");
                const ast::Ident& last = u.path.back();
                // The edit covers the whole dotted path: in `use app.util`, `util` starts at
                // column 9 and has 4 characters, so the span runs from column 5 to column 13.
                ast::Pos end{last.pos.line, last.pos.col + text::char_count(last.name)};
                d.fixed = true;
                d.fix = "write `use " + written + "`";
                d.edits.push_back(fix::span(head.pos, end, written));
                // The corrected path is looked up at once and bound as if the fix were already
                // made, which keeps later uses of the name from failing and lets a cycle through
                // this import be seen.
                Target t2 = target(k, module, *rest);
                if (t2.module != module && items.has(t2.module)) {
                    edges.push_back(Edge{module, t2.module, head.pos});
                    to = Import{Import::Kind::Module, t2.module};
                }
            } else if (std_module_path(parts)) {
                // `use csv` or `use os` (an `import` made into a `use`): the
                // program has no such module, the standard library has.
                const ast::Ident& last = u.path.back();
                ast::Pos end{last.pos.line, last.pos.col + text::char_count(last.name)};
                d.fixed = true;
                d.help = "`" + path + "` is a standard module, there by name without a `use` line; one that names it "
                         "is written `use std." + path + "`";
                d.fix = "write `use std." + path + "`";
                d.edits.push_back(fix::span(head.pos, end, "std." + path));
            }
        }
        diags.push_back(d);
    }
    if (const Import* earlier = imp.find(nm.name)) {
        // Two standard imports of one name pass quietly, but a placeholder from a failed `use` has
        // the kind `Std` as well. After a failing `use foo`, a `use std.foo` without sources is
        // therefore still reported, because `unresolved` holds `foo`.
        bool both_std = earlier->kind == Import::Kind::Std && to && to->kind == Import::Kind::Std;
        if (!(both_std && !unresolved[fi].count(nm.name))) {
            syntax::Diag d = resolve_diag(rules::code(Rule::mod_use_6), nm.pos,
                                          "`" + nm.name + "` is already imported in this file",
                                          "write `use " + path + " as OTHER` to give it another name");
            // The same module imported twice under one name: the line goes.
            if (to && *to == *earlier && to->kind == Import::Kind::Module) {
                d.help = "it is imported above already; remove this line";
                d.fixed = true;
                d.fix = "remove the second import";
                d.edits.push_back(fix::line_delete(ast::Pos{u.path[0].pos.line, 1}));
            }
            diags.push_back(d);
        }
    } else if (has_item(items, module, nm.name)) {
        // The item wins: nothing is set in the import map, so the name keeps meaning the module's
        // own declaration.
        diags.push_back(resolve_diag(rules::code(Rule::mod_use_6), nm.pos,
                                     "`" + nm.name + "` is already the name of an item in this module",
                                     "write `use " + path + " as OTHER`, or rename the item"));
    } else if (!to) {
        unresolved[fi].insert(nm.name);
        // The placeholder makes the name known, so `type_name` returns such types as written
        // instead of adding an error for each use.
        imp.set(nm.name, Import{Import::Kind::Std, ""});
    } else {
        imp.set(nm.name, *to);
    }
}

void first_walk_fn(Resolver& r, ast::FnDecl& f) {
    if (!r.enter(f.pos, {}) || f.within.kind() != ast::Within::Kind::TopLevel) return;
    if (f.owner)
        f.owner->name = r.type_name(f.owner->name, f.owner->pos);
    else
        f.name = report::qualified_name(r.module, f.name);
}

// Declared names change here while the lookup tables keep the names as written, so it does not
// matter that an impl is handled after the struct it names has been renamed.
void first_walk(Resolver& r, ast::Program& out) {
    for (auto& s : out.structs)
        if (r.enter(s.pos, {})) s.name = report::qualified_name(r.module, s.name);
    for (auto& e : out.enums)
        if (r.enter(e.pos, {})) e.name = report::qualified_name(r.module, e.name);
    for (auto& t : out.traits)
        if (r.enter(t.pos, {})) t.name = report::qualified_name(r.module, t.name);
    for (auto& c : out.consts)
        if (r.enter(c.pos, {})) c.name = report::qualified_name(r.module, c.name);
    for (auto& i : out.impls) {
        // The target's type parameters go into scope first, so a parameter that shares its name
        // with an item is not qualified as that item.
        if (!r.enter(i.pos, owner_generics(i.target))) continue;
        i.trait_name = r.type_name(i.trait_name, i.trait_pos);
        i.target.name = r.type_name(i.target.name, i.target.pos);
    }
    for (auto& f : out.fns) first_walk_fn(r, f);
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Type parameters of the function, its owner and its enclosing impl must be gathered before
// `enter`, which replaces the scope with the list it is given.
void second_walk_fn(Resolver& r, ast::FnDecl& f, const std::vector<std::vector<std::string>>& impl_generics) {
    std::vector<std::string> names = generic_names(f.generics);
    if (f.owner) names = concat(names, owner_generics(*f.owner));
    if (auto* in = std::get_if<ast::Within::InImpl>(&f.within.v))
        if (in->index >= 0 && size_t(in->index) < impl_generics.size())
            names = concat(names, impl_generics[size_t(in->index)]);
    if (!r.enter(f.pos, names)) return;
    f.generics = r.generic_bounds(f.generics);
    if (f.owner && f.owner->params) f.owner->params = r.generic_bounds(*f.owner->params);
    for (auto& prm : f.params) {
        r.bind(prm.name, prm.pos);
        prm.ty = r.type_ref(prm.ty);
    }
    if (f.ret) f.ret = r.type_ref(*f.ret);
    for (auto& c : f.contracts) {
        r.expr_in(c.cond);
        for (auto& o : c.olds) r.expr_in(o.value);
    }
    if (f.body) r.block_in(*f.body);
}

void second_walk(Resolver& r, ast::Program& out) {
    for (auto& s : out.structs) {
        if (!r.enter(s.pos, generic_names(s.generics))) continue;
        s.generics = r.generic_bounds(s.generics);
        for (auto& f : s.fields) f.ty = r.type_ref(f.ty);
        for (auto& c : s.invariants) r.expr_in(c.cond);
    }
    for (auto& e : out.enums) {
        if (!r.enter(e.pos, generic_names(e.generics))) continue;
        e.generics = r.generic_bounds(e.generics);
        for (auto& v : e.variants)
            for (auto& f : v.fields) f.ty = r.type_ref(f.ty);
    }
    for (auto& c : out.consts)
        if (r.enter(c.pos, {})) r.expr_in(c.value);
    std::vector<std::vector<std::string>> impl_generics;
    // Every impl adds an entry, even an empty one, because a function finds its impl by index in
    // this list.
    for (auto& i : out.impls) impl_generics.push_back(owner_generics(i.target));
    for (auto& f : out.fns) second_walk_fn(r, f, impl_generics);
    for (auto& i : out.impls) {
        if (!i.target.params || !r.enter(i.pos, generic_names(*i.target.params))) continue;
        i.target.params = r.generic_bounds(*i.target.params);
    }
}

}  // namespace

// Generated code sees the imports of the other files of its module.
static void generated_imports(const std::vector<ast::SourceFile>& files,
                              std::vector<OrderedMap<std::string, Import>>& imports) {
    imports.resize(files.size());
    for (size_t gi = 0; gi < files.size(); ++gi) {
        if (!text::starts_with(files[gi].path, "gen:impl:")) continue;
        OrderedMap<std::string, Import> merged;
        for (size_t fi = 0; fi < files.size(); ++fi) {
            const auto& f = files[fi];
            if (fi == gi || f.module != files[gi].module || text::starts_with(f.path, "gen:")) continue;
            // The earliest file wins a clash: if file 0 binds `h` to module `a` and file 1 binds
            // it to `b`, generated code sees `a`.
            for (auto& [name, imp] : imports[fi])
                if (!merged.has(name)) merged.set(name, imp);
        }
        imports[gi] = merged;
    }
}

Loaded resolve(ast::Program program, const std::vector<syntax::Diag>& given, const Packages& k) {
    // The diagnostics passed in come first and keep their order, so `syntax_count` later marks
    // where they end: with 2 given, indexes 0 and 1 are theirs.
    std::vector<syntax::Diag> diags = given;
    Pass pass{program, k, diags, ascending(program.files), {}, {}, {}, {}, {}, {}, {}, {}, {}};
    pass.tables();
    for (auto& u : program.uses) pass.bind_use(u);
    report_cycles(pass.edges, diags);
    generated_imports(program.files, pass.imports);
    Resolver r;
    r.items = std::move(pass.items);
    r.declared = std::move(pass.declared);
    r.imports = std::move(pass.imports);
    r.public_ = std::set<int64_t>(program.public_.begin(), program.public_.end());
    r.files = program.files;
    r.files_ascending = pass.ascending;
    r.fns = std::move(pass.fns);
    r.diags = std::move(diags);
    ast::Program out = std::move(program);
    first_walk(r, out);
    // Sits between the walks: it receives owner and impl names already qualified, and the second
    // walk then resolves what it produced.
    syntax::SelfRewrite rewritten = syntax::rewrite_self(std::move(out));
    out = std::move(rewritten.prog);
    r.diags.insert(r.diags.end(), rewritten.diags.begin(), rewritten.diags.end());
    second_walk(r, out);
    Loaded res;
    res.program = link_contracts(std::move(out));
    res.diags = std::move(r.diags);
    res.syntax_count = int64_t(given.size());
    res.tables = std::make_shared<ResolveTables>(
        ResolveTables{std::move(r.items), std::move(r.declared), std::move(r.imports), std::move(r.fns)});
    return res;
}

std::vector<syntax::Diag> resolve_added(ast::Program& program, const std::vector<size_t>& fresh,
                                        ResolveTables&& t) {
    Resolver r;
    r.items = std::move(t.items);
    r.declared = std::move(t.declared);
    r.imports = std::move(t.imports);
    generated_imports(program.files, r.imports);
    r.public_ = std::set<int64_t>(program.public_.begin(), program.public_.end());
    r.files = program.files;
    r.files_ascending = ascending(program.files);
    r.fns = std::move(t.fns);
    for (size_t k : fresh) first_walk_fn(r, program.fns[k]);
    syntax::SelfRewrite rewritten = syntax::rewrite_self_fns(std::move(program), fresh);
    program = std::move(rewritten.prog);
    r.diags.insert(r.diags.end(), rewritten.diags.begin(), rewritten.diags.end());
    std::vector<std::vector<std::string>> impl_generics;
    for (auto& i : program.impls) impl_generics.push_back(owner_generics(i.target));
    // The same indexes are used before and after the self rewrite, which therefore must not
    // reorder or remove functions.
    for (size_t k : fresh) second_walk_fn(r, program.fns[k], impl_generics);
    program = link_contracts(std::move(program));
    // `diags` is a member of `r`, so a plain return would copy the vector; the explicit move
    // avoids that.
    return std::move(r.diags);
}

}  // namespace zyl::load
