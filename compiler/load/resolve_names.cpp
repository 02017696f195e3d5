// The resolver's scope of one declaration, item lookups through module
// aliases with their visibility check, and type names.
#include <algorithm>

#include "ast/visit.hpp"
#include "fix/edit.hpp"
#include "host/text.hpp"
#include "ast/runtime_name.hpp"
#include "load/load.hpp"
#include "load/resolve.hpp"
#include "report/report.hpp"
#include "stdfn/modules.hpp"

namespace zyl::load {

// Sets up the scope for one declaration and turns the names found there into qualified ones.
// `enter` has to succeed first: it fixes the file, module and type parameters that the later
// lookups read. From there `type_ref` descends through a type and hands its names to `type_name`,
// which treats a bare name as local to the module and sends a dotted one through the file's
// imports to `item`. Errors go to `diags` while a name is still returned, so one bad name does not
// stop the walk.
bool ascending(const std::vector<ast::SourceFile>& files) {
    return std::is_sorted(files.begin(), files.end(),
                          [](const ast::SourceFile& a, const ast::SourceFile& b) { return a.base < b.base; });
}

std::optional<int64_t> file_at(const std::vector<ast::SourceFile>& files, ast::Pos pos, bool ascending) {
    // Halving needs sorted bases; without them, and for prelude positions, the general lookup is
    // used.
    if (!ascending || ast::in_prelude(pos)) return report::file_at_line(files, pos);
    // The last file whose lines start before pos, found by halving.
    auto after = std::partition_point(files.begin(), files.end(),
                                      [&](const ast::SourceFile& f) { return f.base < pos.line; });
    if (after == files.begin()) return std::nullopt;
    return int64_t(after - files.begin()) - 1;
}

// On failure the previous declaration's scope stays in place, so a caller must skip the
// declaration when this returns false.
bool Resolver::enter(ast::Pos pos, const std::vector<std::string>& names) {
    auto fi = file_at(files, pos, files_ascending);
    if (!fi) return false;
    file = *fi;
    module = files[size_t(*fi)].module;
    type_params = names;
    locals.clear();
    return true;
}

// A type parameter hides an item of the same name: with a parameter `T` in scope, a struct `T` of
// the module is not seen.
bool Resolver::is_item(const std::string& name) const {
    if (std::find(type_params.begin(), type_params.end(), name) != type_params.end()) return false;
    return declared.has(item_key(module, name));
}

std::optional<Import> Resolver::import_of(const std::string& name) const {
    if (file < 0 || size_t(file) >= imports.size()) return std::nullopt;
    if (const Import* i = imports[size_t(file)].find(name)) return *i;
    return std::nullopt;
}

static std::vector<std::string> sorted_items(const OrderedMap<std::string, ItemMap>& items, const std::string& m) {
    std::vector<std::string> names;
    if (const ItemMap* own = items.find(m)) names = own->keys();
    std::sort(names.begin(), names.end());
    return names;
}

// A C header whose reader found no such function: it follows no nested
// include and expands no macro, so what glibc declares that way is missing.
static std::string header_gap(const std::string& header, const std::string& n) {
    return "the C header `" + header + "` gave no `" + n +
           "` that the header reader could take: it reads plain defines, enums and prototypes, and follows no "
           "nested include and no macro that declares functions (as glibc's headers do)";
}

static std::string header_gap_help(const std::string& header, const std::string& n) {
    // With glibc these functions live in a separate library, `m`, so the help names it.
    if (header == "math.h" || header == "complex.h")
        return "declare it from the maths library with its C types, such as `extern c \"m\" fn " + n +
               "(x float) float`";
    return "declare it with the library that has it and its C types: `extern c \"LIB\" fn " + n +
           "(...)`; without a library name it is looked up in the C library";
}

// Returns the qualified name in every case, even for a private or missing item, so that the caller
// carries on after the diagnostic.
std::string Resolver::item(const std::string& m, const std::string& alias, const std::string& n, ast::Pos pos) {
    if (const ast::Pos* d = declared.find(item_key(m, n))) {
        if (!ast::in_prelude(*d) && !public_.count(d->line)) {
            syntax::Diag diag =
                resolve_diag(rules::code(Rule::mod_vis_1), pos, "`" + n + "` is private to module `" + m + "`",
                             "mark it `pub` in module `" + m + "` to use it here");
            diag.fixed = true;
            diag.fix = "mark `" + n + "` `pub` in module `" + m + "`";
            diag.edits.push_back(fix::insert(ast::Pos{d->line, 1}, "pub "));
            diags.push_back(diag);
        }
    } else if (ast::is_header_module(m) && !suggest(n, sorted_items(items, m))) {
        // Reached just when no known name is close; a likely misspelling gets the `did you mean`
        // help further down instead.
        std::string header = header_of(m);
        diags.push_back(
            resolve_diag(rules::code(Rule::mod_use_2), pos, header_gap(header, n), header_gap_help(header, n)));
    } else {
        // Only what the module offers: a private name would be refused next.
        auto names = sorted_items(items, m);
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&](const std::string& x) {
                                       const ast::Pos* d = declared.find(item_key(m, x));
                                       return d && !ast::in_prelude(*d) && !public_.count(d->line);
                                   }),
                    names.end());
        std::string help;
        if (auto s = suggest(n, names)) {
            help = "did you mean `" + alias + "." + *s + "`?";
        } else if (names.empty()) {
            help = "module `" + m + "` has no public items";
        } else {
            std::vector<std::string> shown;
            // Lists at most 12 names, spelled with the alias used in this file so that they can be
            // copied as they stand.
            for (size_t i = 0; i < names.size() && i < 12; ++i) shown.push_back("`" + alias + "." + names[i] + "`");
            help = "the module's items include " + text::join(shown, ", ");
        }
        diags.push_back(
            resolve_diag(rules::code(Rule::mod_use_2), pos, "module `" + m + "` has no item `" + n + "`", help));
    }
    return report::qualified_name(m, n);
}

std::string Resolver::type_name(const std::string& name, ast::Pos pos) {
    size_t dot = name.find('.');
    // Bare names that are not items of this module, such as type parameters and built-in types,
    // pass through without a diagnostic.
    if (dot == std::string::npos) return is_item(name) ? report::qualified_name(module, name) : name;
    std::string head = name.substr(0, dot);
    std::string rest = name.substr(dot + 1);
    // Imports are asked before the built-in modules, so a `use` that binds a name such as `fs`
    // takes precedence. A `Std` binding, including the placeholder of a failed `use`, leaves the
    // name as written.
    if (auto imp = import_of(head)) {
        if (imp->kind == Import::Kind::Module) return item(imp->module, head, rest, pos);
        return name;
    }
    const auto& builtin = stdfn::module_names();
    if (std::find(builtin.begin(), builtin.end(), head) != builtin.end()) return name;
    std::string u = is_std_source("std." + head) ? "std." + head : head;
    // Go's `sync` types are the language's own, not a module's.
    std::string help = "add `use " + u + "` at the top of this file";
    if (head == "sync" && !is_std_source("std.sync")) {
        if (rest == "Mutex" || rest == "RWMutex")
            help = "a `Mutex[T]` is built in and holds the value it guards: a field `count Mutex[int]` made with "
                   "`Mutex(0)`, and `with m as mut v` in place of `Lock()` ... `Unlock()` (conc.share.6)";
        else if (rest == "WaitGroup")
            help = "tasks are waited for with the built-in `TaskGroup`: `mut g := TaskGroup()`, `g.add(spawn f(x))` "
                   "for `Add(1)` and `go`, and `g.wait_all()?` for `Wait()` (conc.task.5)";
    }
    diags.push_back(resolve_diag(rules::code(Rule::mod_use_2), pos, "`" + head + "` is not an imported module", help));
    return name;
}

std::vector<ast::TypeRef> Resolver::types(const std::vector<ast::TypeRef>& ts) {
    std::vector<ast::TypeRef> out;
    out.reserve(ts.size());
    for (auto& t : ts) out.push_back(type_ref(t));
    return out;
}

ast::TypeRef Resolver::type_ref(const ast::TypeRef& t) {
    // At the limit the type comes back unresolved, without a diagnostic; `type_inner` recurses
    // through here, so each level is counted.
    if (depth >= RESOLVE_DEPTH_LIMIT) return t;
    ++depth;
    ast::TypeRef out = type_inner(t);
    --depth;
    return out;
}

ast::TypeRef Resolver::type_inner(const ast::TypeRef& t) {
    using S = ast::TypeShape;
    // Works on a copy of the shape, so `t` stays untouched, and keeps the position for
    // diagnostics.
    ast::TypeRef out{t.shape, t.pos};
    std::visit(
        [&](auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, S::Named>) {
                s.name = type_name(s.name, t.pos);
                s.args = types(s.args);
            } else if constexpr (std::is_same_v<T, S::Optional> || std::is_same_v<T, S::RefTo> ||
                                 std::is_same_v<T, S::PtrTo>) {
                s.inner = Box<ast::TypeRef>(type_ref(*s.inner));
            } else if constexpr (std::is_same_v<T, S::Fallible>) {
                if (s.ok) s.ok = Box<ast::TypeRef>(type_ref(**s.ok));
                if (s.errors) s.errors = types(*s.errors);
            } else if constexpr (std::is_same_v<T, S::AnyTrait>) {
                s.trait_name = type_name(s.trait_name, t.pos);
            } else if constexpr (std::is_same_v<T, S::FnType>) {
                s.params = types(s.params);
                if (s.ret) s.ret = Box<ast::TypeRef>(type_ref(**s.ret));
            } else if constexpr (std::is_same_v<T, S::TupleType>) {
                s.elems = types(s.elems);
            } else {
                // A new type shape fails to compile here until a branch handles it.
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        out.shape.v);
    return out;
}

std::vector<ast::GenericParam> Resolver::generic_bounds(const std::vector<ast::GenericParam>& gs) {
    std::vector<ast::GenericParam> out = gs;
    // Only the bounds change; parameter names stay bare, since `is_item` compares against them.
    for (auto& g : out)
        for (auto& b : g.bounds) b.name = type_name(b.name, b.pos);
    return out;
}

void Resolver::bind(const std::string& name, ast::Pos pos) {
    // A local may share its name with a free function, and in the root module with an item of
    // another kind as well; other clashes are reported. The local is added either way, so the walk
    // treats it as bound.
    if (!module.empty() && is_item(name) && !fns.count(item_key(module, name)))
        diags.push_back(resolve_diag(rules::code(Rule::expr_bind_5), pos, "`" + name + "` is already an item name",
                                     "choose a different name for the local"));
    locals.push_back(name);
}

// `mark` is an earlier `locals.size()`, and popping back to it drops what was bound since; a mark
// at or above the current size changes nothing.
void Resolver::pop_to(size_t mark) {
    while (locals.size() > mark) locals.pop_back();
}

}  // namespace zyl::load
