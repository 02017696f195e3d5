// Which tests a check runs: the `@test` functions of the root file, and the
// parameterless ones of the program's own modules that the root file uses.
#include <algorithm>

#include "checktests/checktests.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::checktests {

const std::vector<std::string>& OUTSIDE_EFFECTS() {
    static const std::vector<std::string> t{"fs", "env", "proc", "clock", "random", "net", "net.serve", "ui", "app"};
    return t;
}

// Names are compared whole, which is why `net.serve` is listed beside `net`.
bool touches_outside(const std::vector<std::string>& effects) {
    for (const auto& e : effects)
        if (std::count(OUTSIDE_EFFECTS().begin(), OUTSIDE_EFFECTS().end(), e)) return true;
    return false;
}

// A file is taken as given. For a directory, `main.zyl` wins, then a lone `.zyl` file; two such
// files without a `main.zyl` give "", as does a path with no metadata.
std::string test_file(const std::string& given) {
    auto md = fs::metadata(given);
    if (!md) return "";
    if (!md->is_dir) return given;
    std::string main = path::join(given, "main.zyl");
    if (fs::exists(main)) return main;
    auto names = fs::list_dir(given);
    std::vector<std::string> zyl;
    if (names)
        for (const auto& n : *names)
            if (text::ends_with(n, ".zyl")) zyl.push_back(n);
    return zyl.size() == 1 ? path::join(given, zyl[0]) : "";
}

// Strips each leading `./`, so `././a.zyl` becomes `a.zyl`; `../a.zyl` is left alone.
std::string plain_path(const std::string& p) {
    std::string s = p;
    while (text::starts_with(s, "./")) s = s.substr(2);
    return s;
}

// An exact path match returns at once. Failing that, a file with the same base name is accepted if
// it is the only one; otherwise the result is -1. Files belonging to a module are passed over, and
// the bound on `texts` means a found index is valid there too.
int64_t root_index(const ast::Program& prog, const std::vector<std::string>& texts, const std::string& root) {
    std::string want = plain_path(root);
    std::vector<int64_t> by_base;
    for (size_t k = 0; k < prog.files.size() && k < texts.size(); ++k) {
        const auto& f = prog.files[k];
        if (!f.module.empty()) continue;
        if (plain_path(f.path) == want) return int64_t(k);
        if (path::base(f.path) == path::base(want)) by_base.push_back(int64_t(k));
    }
    return by_base.size() == 1 ? by_base[0] : -1;
}

// Reads the source text line by line, so only a `use` at the very start of a line counts. `use
// math` gives `math`, while `use std.fs` and other dotted names are dropped; repeats are kept
// once.
std::vector<std::string> used_modules(const std::string& t) {
    std::vector<std::string> out;
    for (const auto& line : text::split(t, "\n")) {
        if (!text::starts_with(line, "use ")) continue;
        std::string name = text::trim(line.substr(4));
        if (name.empty() || text::starts_with(name, "std.") || text::contains(name, ".")) continue;
        if (!std::count(out.begin(), out.end(), name)) out.push_back(name);
    }
    return out;
}

bool has_attr(const ast::FnDecl& f, const std::string& name) {
    return std::any_of(f.attrs.begin(), f.attrs.end(), [&](const ast::Attr& a) { return a.name == name; });
}

std::vector<FnCase> cases(const ast::Program& prog, const std::vector<std::string>& texts,
                          const std::vector<std::vector<std::string>>& effects, const Reach& g, int64_t root) {
    std::vector<FnCase> out;
    // A root of -1, as `root_index` returns when it finds none, yields no cases.
    if (root < 0 || size_t(root) >= texts.size()) return out;
    std::vector<std::string> used = used_modules(texts[size_t(root)]);
    // Line counts per file, which `place` and `block_at` take along with the position to locate a
    // function.
    std::vector<int64_t> sizes;
    for (const auto& l : g.line_block) sizes.push_back(int64_t(l.size()));
    auto made = [&](const std::string& n) {
        return std::any_of(out.begin(), out.end(), [&](const FnCase& c) { return c.c.name == n; });
    };
    for (size_t i = 0; i < prog.fns.size(); ++i) {
        const auto& f = prog.fns[i];
        if (!has_attr(f, "test")) continue;
        int64_t b = block_at(g.line_block, prog.files, sizes, f.pos);
        auto p = place(prog.files, sizes, f.pos);
        if (b < 0 || !p) continue;
        const auto& file = prog.files[p->file];
        std::string short_name = last_part(f.name);
        std::string name;
        // Root tests keep their short name and may have parameters. A test from a used module must
        // have none and gets a prefix, such as `math.adds`.
        if (int64_t(p->file) == root) name = short_name;
        else if (!file.module.empty() && std::count(used.begin(), used.end(), file.module) && f.params.empty())
            name = file.module + "." + short_name;
        else continue;
        // Case names stay unique: the first function to claim a name keeps it.
        if (made(name)) continue;
        // `effects` may be shorter than the function list. A function without an entry counts as
        // reaching outside, so its result is not cached on a guess.
        bool outside = i >= effects.size() || touches_outside(effects[i]);
        out.push_back(FnCase{Case{name, b, outside, has_attr(f, "needs")}, int64_t(i)});
    }
    return out;
}

}  // namespace zyl::checktests
