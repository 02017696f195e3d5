#include "main/test_kit.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "compile/runtime_sources.hpp"
#include "compile/toolchain_dirs.hpp"
#include "check/checker.hpp"
#include "checktests/checktests.hpp"
#include "doc/doctest.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/check_tests.hpp"
#include "main/cmd_check.hpp"
#include "main/driver.hpp"
#include "main/load_checked.hpp"
#include "main/stop.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::main {

namespace {

using Texts = std::vector<std::string>;

// How deep generated values nest before every generator takes its
// smallest form, so recursive types end.
constexpr int MAX_DEPTH = 4;

// The helpers every property entry shares: a draw reads the next choice
// of the tape (replayed or shrunk) or makes a random one and records it;
// smaller choices give smaller values, so shrinking works on the tape.
const char* const GEN_PRELUDE = R"(struct ZytGen
    tape List[int]
    pos int
    replay bool

fn zyt_draw(mut g ZytGen, n int) int
    mut v := 0
    if g.pos < g.tape.len()
        v = g.tape[g.pos]
        if v >= n
            v = n - 1
        if v < 0
            v = 0
        g.tape[g.pos] = v
    else
        if not g.replay and n > 1
            v = random.int(0, n - 1)
        g.tape.push(v)
    g.pos += 1
    v

fn zyt_int(mut g ZytGen) int
    k := zyt_draw(mut g, 4)
    mut lim := 10
    if k == 1
        lim = 1000
    if k == 2
        lim = 1000000
    if k == 3
        lim = 1000000000000
    v := zyt_draw(mut g, lim + 1)
    if zyt_draw(mut g, 2) == 1
        return 0 - v
    v

fn zyt_float(mut g ZytGen) float
    n := zyt_int(mut g)
    d := zyt_draw(mut g, 8) + 1
    n.to_float() / d.to_float()

fn zyt_bool(mut g ZytGen) bool
    zyt_draw(mut g, 2) == 1

fn zyt_char(mut g ZytGen) char
    cs := "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-.,;:!?'/éß√€😀".chars()
    cs[zyt_draw(mut g, cs.len())]

fn zyt_str(mut g ZytGen, d int) str
    mut s := ""
    while d < 5 and zyt_draw(mut g, 4) != 0
        c := zyt_char(mut g)
        s = "{s}{c}"
    s

fn zyt_bytes(mut g ZytGen, d int) bytes
    mut xs := List[u8]()
    while d < 5 and zyt_draw(mut g, 4) != 0
        xs.push(zyt_draw(mut g, 256).to_u8())
    bytes.from_list(xs)

# A value as it reads inside a list, so that texts and characters show
# quoted: the empty text, or one holding ", ", can't be mistaken.
fn zyt_inner(s str) str
    s.slice(1, s.len() - 1)

# The seed after s, wrapping, so that every case of a run has its own.
fn zyt_next_seed(s int) int
    if s == 9223372036854775807
        return -9223372036854775807 - 1
    s + 1

fn zyt_tape_text(t List[int]) str
    mut s := ""
    mut first := true
    for v in t
        if first
            s = "{v}"
        else
            s = "{s},{v}"
        first = false
    s
)";

// Writes the generator functions of the types a property's parameters
// have, one function per distinct written type.
struct Gens {
    const ast::Program& prog;
    std::map<std::string, std::string> made;
    Texts code;

    const ast::StructDecl* find_struct(const std::string& name) const {
        for (const auto& s : prog.structs)
            if (s.name == name || checktests::last_part(s.name) == checktests::last_part(name)) return &s;
        return nullptr;
    }
    const ast::EnumDecl* find_enum(const std::string& name) const {
        for (const auto& e : prog.enums)
            if (e.name == name || checktests::last_part(e.name) == checktests::last_part(name)) return &e;
        return nullptr;
    }

    // The type as the generated code writes it; unlike the checker's
    // written form it spells tuples, which fields and lists may hold.
    std::string type_text(const ast::TypeRef& t) const {
        if (auto* tu = std::get_if<ast::TypeShape::TupleType>(&t.shape.v)) {
            Texts parts;
            for (const auto& e : tu->elems) parts.push_back(type_text(e));
            return "(" + text::join(parts, ", ") + ")";
        }
        if (auto* o = std::get_if<ast::TypeShape::Optional>(&t.shape.v)) return type_text(*o->inner) + "?";
        if (auto* n = std::get_if<ast::TypeShape::Named>(&t.shape.v)) {
            if (n->args.empty()) return n->name;
            Texts parts;
            for (const auto& a : n->args) parts.push_back(type_text(a));
            return n->name + "[" + text::join(parts, ", ") + "]";
        }
        return check::written_type(t);
    }

    // Whether a value of t can be made without going through one of the
    // types being made (`open`): optionals and collections can stay empty.
    bool ends(const ast::TypeRef& t, std::vector<const void*>& open) const {
        if (auto* tu = std::get_if<ast::TypeShape::TupleType>(&t.shape.v))
            return std::all_of(tu->elems.begin(), tu->elems.end(), [&](const auto& e) { return ends(e, open); });
        auto* n = std::get_if<ast::TypeShape::Named>(&t.shape.v);
        if (!n || !n->args.empty()) return true;
        const void* decl = find_struct(n->name);
        if (!decl) decl = find_enum(n->name);
        if (!decl) return true;
        if (std::find(open.begin(), open.end(), decl) != open.end()) return false;
        open.push_back(decl);
        bool ok = false;
        if (const ast::StructDecl* s = find_struct(n->name)) ok = fields_end(s->fields, open);
        else
            for (const auto& v : find_enum(n->name)->variants) ok = ok || fields_end(v.fields, open);
        open.pop_back();
        return ok;
    }
    bool fields_end(const std::vector<ast::Field>& fields, std::vector<const void*>& open) const {
        return std::all_of(fields.begin(), fields.end(), [&](const auto& f) { return ends(f.ty, open); });
    }

    // The variant an enum takes past the depth limit: the first that ends
    // without coming back to the enum, so a recursive variant listed first
    // still ends.
    size_t leaf_of(const ast::EnumDecl& e) const {
        std::vector<const void*> open{&e};
        for (size_t i = 0; i < e.variants.size(); ++i)
            if (fields_end(e.variants[i].fields, open)) return i;
        return 0;
    }

    // The expression that makes one value of t, with g and d in scope.
    std::string expr(const ast::TypeRef& t) {
        if (auto* n = std::get_if<ast::TypeShape::Named>(&t.shape.v)) {
            if (n->args.empty()) {
                if (n->name == "int") return "zyt_int(mut g)";
                if (n->name == "float") return "zyt_float(mut g)";
                if (n->name == "bool") return "zyt_bool(mut g)";
                if (n->name == "char") return "zyt_char(mut g)";
                if (n->name == "str") return "zyt_str(mut g, d)";
                if (n->name == "bytes") return "zyt_bytes(mut g, d)";
            }
        }
        return fn_for(t) + "(mut g, d + 1)";
    }

    std::string fn_for(const ast::TypeRef& t) {
        std::string ty = type_text(t);
        auto it = made.find(ty);
        if (it != made.end()) return it->second;
        std::string name = "zyt_gen_" + std::to_string(made.size());
        made[ty] = name;
        Texts body;
        auto field_locals = [&](const std::vector<ast::Field>& fields, Texts& out, const std::string& ind) {
            Texts parts;
            for (size_t i = 0; i < fields.size(); ++i) {
                out.push_back(ind + "f" + std::to_string(i) + " := " + expr(fields[i].ty));
                std::string v = "f" + std::to_string(i);
                parts.push_back(fields[i].name.empty() ? v : fields[i].name + ": " + v);
            }
            return text::join(parts, ", ");
        };
        if (auto* o = std::get_if<ast::TypeShape::Optional>(&t.shape.v)) {
            body = {"    if d > " + std::to_string(MAX_DEPTH) + " or zyt_draw(mut g, 4) == 0", "        return none",
                    "    v := " + expr(*o->inner), "    v"};
        } else if (auto* tu = std::get_if<ast::TypeShape::TupleType>(&t.shape.v)) {
            Texts parts;
            for (size_t i = 0; i < tu->elems.size(); ++i) {
                body.push_back("    e" + std::to_string(i) + " := " + expr(tu->elems[i]));
                parts.push_back("e" + std::to_string(i));
            }
            body.push_back("    (" + text::join(parts, ", ") + ")");
        } else if (auto* n = std::get_if<ast::TypeShape::Named>(&t.shape.v)) {
            std::string more = "d < " + std::to_string(MAX_DEPTH + 1) + " and zyt_draw(mut g, 4) != 0";
            if ((n->name == "List" || n->name == "Set") && n->args.size() == 1) {
                body = {"    mut xs := " + ty + "()", "    while " + more, "        x := " + expr(n->args[0]),
                        n->name == "List" ? "        xs.push(x)" : "        xs.add(x)", "    xs"};
            } else if (n->name == "Map" && n->args.size() == 2) {
                body = {"    mut m := " + ty + "()", "    while " + more, "        k := " + expr(n->args[0]),
                        "        v := " + expr(n->args[1]), "        m[k] = v", "    m"};
            } else if (const ast::StructDecl* s = find_struct(n->name)) {
                std::string args = field_locals(s->fields, body, "    ");
                body.push_back("    " + n->name + "(" + args + ")");
            } else if (const ast::EnumDecl* e = find_enum(n->name)) {
                // The draw 0 takes the variant that ends, as shrinking
                // lowers draws toward 0 and past the depth limit all are 0.
                std::vector<size_t> order{leaf_of(*e)};
                for (size_t i = 0; i < e->variants.size(); ++i)
                    if (i != order[0]) order.push_back(i);
                body = {"    mut k := zyt_draw(mut g, " + std::to_string(e->variants.size()) + ")",
                        "    if d > " + std::to_string(MAX_DEPTH), "        k = 0"};
                for (size_t j = 0; j < order.size(); ++j) {
                    const auto& v = e->variants[order[j]];
                    bool last = j + 1 == order.size();
                    std::string ind = last ? "    " : "        ";
                    if (!last) body.push_back("    if k == " + std::to_string(j));
                    std::string head = n->name + "." + v.name;
                    if (v.fields.empty()) {
                        body.push_back(ind + (last ? "" : "return ") + head);
                        continue;
                    }
                    std::string args = field_locals(v.fields, body, ind);
                    body.push_back(ind + (last ? "" : "return ") + head + "(" + args + ")");
                }
            } else {
                body = {"    zyt_int(mut g)"};
            }
        } else {
            body = {"    zyt_int(mut g)"};
        }
        code.push_back("fn " + name + "(mut g ZytGen, d int) " + ty);
        for (auto& l : body) code.push_back(l);
        code.push_back("");
        return name;
    }
};

// A `@test` function that `zyl test` can't run, and why.
struct Left {
    std::string name;
    int64_t fn = 0;  // -1 for a doc example, placed at its fence in `file`
    std::string why;
    size_t file = 0;
    int64_t fence = 0;
};

// A doc example with the file it comes from, whose text gets its lines,
// and the file whose text gets the `main` that runs them: the same file in
// the root module; for a module's example, the root file or another file
// of the root module that uses the module.
struct DocCase {
    doc::Example ex;
    size_t file = 0;
    size_t host = 0;
    std::string module;
};

struct Kit {
    load::Loaded loaded;
    std::string given;  // the program: the path given, or the folder of the root file given
    std::string root;
    int64_t ri = -1;
    std::vector<checktests::FnCase> cases;
    std::vector<DocCase> examples;
    std::vector<Left> left;
};

// A test of a module is named by the module's whole path, which may have
// dots of its own: the test's name is what follows the last dot.
std::string module_of(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(0, dot);
}

// The program's own modules that a text's `use` lines name, each with the
// name the text calls it by: its alias, or else its path's last part.
std::vector<std::pair<std::string, std::string>> own_uses(const std::string& t) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& line : text::split(t, "\n")) {
        if (!text::starts_with(line, "use ")) continue;
        std::string rest = text::trim(line.substr(4));
        size_t hash = rest.find('#');
        if (hash != std::string::npos) rest = text::trim(rest.substr(0, hash));
        std::string module = rest, as;
        size_t cut = rest.find(" as ");
        if (cut != std::string::npos) {
            module = text::trim(rest.substr(0, cut));
            as = text::trim(rest.substr(cut + 4));
        }
        if (module.empty() || text::starts_with(module, "std.") || module == "std") continue;
        if (!std::all_of(module.begin(), module.end(), [](char c) { return c == '.' || c == '_' || std::isalnum((unsigned char)c); }))
            continue;
        if (as.empty()) as = module.substr(module.rfind('.') + 1);
        if (std::none_of(out.begin(), out.end(), [&](const auto& u) { return u.first == module; })) out.push_back({module, as});
    }
    return out;
}

// The name a file calls a module by, for the entry written into it.
std::string call_name(const load::Loaded& loaded, size_t host, const std::string& module) {
    if (module.empty()) return "";
    if (host < loaded.texts.size())
        for (const auto& [m, as] : own_uses(loaded.texts[host]))
            if (m == module) return as;
    return module.substr(module.rfind('.') + 1);
}

bool is_property(const Kit& k, const ast::FnDecl& f, const std::string& module) {
    bool fails = false;
    for (const auto& p : f.params)
        if (!fixture_call(k.loaded.program, f, module, p, fails)) return true;
    return false;
}

std::string caps_of(const ast::FnDecl& f) {
    Texts caps;
    for (const auto& a : f.attrs)
        if (a.name == "needs" && text::starts_with(a.arg.value_or(""), "cap:"))
            for (const auto& w : text::split(a.arg->substr(4), ","))
                if (!w.empty()) caps.push_back(w);
    return text::join(caps, ",");
}

// The file that holds a position of the program's own text.
std::optional<size_t> file_of(const Kit& k, ast::Pos p) {
    const auto& files = k.loaded.program.files;
    if (ast::in_prelude(p)) return std::nullopt;
    for (size_t i = files.size(); i-- > 0;)
        if (files[i].base < p.line) return i;
    return std::nullopt;
}

// The line and column of a position within its own file.
std::pair<int64_t, int64_t> local_pos(const Kit& k, ast::Pos p) {
    if (auto i = file_of(k, p)) return {p.line - k.loaded.program.files[*i].base, p.col};
    return {p.line, p.col};
}

// The file whose text gets a test's `main`: the root file, or in a folder
// without one the test's own file.
size_t host_of(const Kit& k, const ast::FnDecl& f) {
    if (k.ri >= 0) return size_t(k.ri);
    return file_of(k, f.pos).value_or(0);
}

}  // namespace

// The root file of a folder program stands for the whole folder, so its
// tests see every file of the program (and the check of the folder, which
// names its root file here, finds the program it checked).
std::string program_of(const std::string& given) {
    if (!text::ends_with(given, ".zyl")) return given;
    std::string dir = compile::dir_of(given);
    if (checktests::plain_path(checktests::test_file(dir)) != checktests::plain_path(given)) return given;
    return load::source_files(dir).size() > 1 ? dir : given;
}

namespace {

// The tests that the check's cases leave out: those in the root module's
// other files (in a folder without a root file, all of them) and those of
// the modules that any file of the root module uses. A test of a module
// that none uses is left, with the reason.
void add_folder_tests(Kit& k) {
    const ast::Program& prog = k.loaded.program;
    Texts used;
    for (size_t i = 0; i < prog.files.size() && i < k.loaded.texts.size(); ++i)
        if (prog.files[i].module.empty())
            for (const auto& u : own_uses(k.loaded.texts[i]))
                if (std::find(used.begin(), used.end(), u.first) == used.end()) used.push_back(u.first);
    auto taken = [&](const std::string& name) {
        return std::any_of(k.cases.begin(), k.cases.end(), [&](const auto& c) { return c.c.name == name; }) ||
               std::any_of(k.left.begin(), k.left.end(), [&](const auto& l) { return l.name == name; });
    };
    for (size_t i = 0; i < prog.fns.size(); ++i) {
        const ast::FnDecl& f = prog.fns[i];
        if (!checktests::has_attr(f, "test")) continue;
        if (std::any_of(k.cases.begin(), k.cases.end(), [&](const auto& c) { return c.fn == int64_t(i); })) continue;
        auto fi = file_of(k, f.pos);
        if (!fi || !checktests::own_file(prog.files[*fi])) continue;
        const std::string& mod = prog.files[*fi].module;
        std::string name = (mod.empty() ? "" : mod + ".") + checktests::last_part(f.name);
        if (taken(name)) continue;
        if (!mod.empty() && std::find(used.begin(), used.end(), mod) == used.end())
            k.left.push_back({name, int64_t(i),
                              "its module `" + mod + "` is not named by a `use` line of the program's files"});
        else
            k.cases.push_back(checktests::FnCase{checktests::Case{name, -1, false, false}, int64_t(i)});
    }
}

// The doc examples of the root file (named as the check names them), then
// those of the root module's other files (all of them in a folder without
// a root file), numbered on, then those of each module a file of the root
// module uses, named after the module. A name a test already has goes to
// the example with "_doc" added.
void add_examples(Kit& k) {
    const ast::Program& prog = k.loaded.program;
    Texts names;
    for (const auto& c : k.cases) names.push_back(c.c.name);
    for (const auto& l : k.left) names.push_back(l.name);
    std::map<std::string, size_t> count;
    auto add = [&](size_t fi, size_t host, const std::string& module) {
        const std::string& text = k.loaded.texts[fi];
        if (!text::contains(text, "```zyl")) return;
        syntax::Parsed parsed = syntax::parse_tokens(syntax::lex(text).tokens);
        for (auto& ex : doc::collect(text, parsed.prog)) {
            std::string name = (module.empty() ? "" : module + ".") + "doc_example_" + std::to_string(++count[module]);
            while (std::find(names.begin(), names.end(), name) != names.end()) name += "_doc";
            names.push_back(name);
            ex.name = name;
            k.examples.push_back(DocCase{std::move(ex), fi, host, module});
        }
    };
    auto own = [&](size_t i) { return i < k.loaded.texts.size() && checktests::own_file(prog.files[i]); };
    std::vector<size_t> hosts;
    if (k.ri >= 0) hosts.push_back(size_t(k.ri));
    for (size_t j = 0; j < prog.files.size(); ++j)
        if (int64_t(j) != k.ri && prog.files[j].module.empty() && own(j)) hosts.push_back(j);
    for (size_t j : hosts) add(j, j, "");
    // A module's example sees the module's own names, as its code does; a
    // file of the root module that names the module calls it.
    // One that none names is left, as its module's tests are.
    for (size_t i = 0; i < prog.files.size(); ++i) {
        const std::string& mod = prog.files[i].module;
        if (mod.empty() || !own(i)) continue;
        auto host = std::find_if(hosts.begin(), hosts.end(), [&](size_t j) {
            auto used = own_uses(k.loaded.texts[j]);
            return std::any_of(used.begin(), used.end(), [&](const auto& u) { return u.first == mod; });
        });
        size_t from = k.examples.size();
        add(i, host == hosts.end() ? i : *host, mod);
        if (host != hosts.end()) continue;
        for (size_t e = from; e < k.examples.size(); ++e)
            k.left.push_back({k.examples[e].ex.name, -1,
                              "its module `" + mod + "` is not named by a `use` line of the program's files", i,
                              k.examples[e].ex.fence});
        k.examples.resize(from);
    }
}

std::optional<Kit> open_kit(const std::string& given_path) {
    // A file of a module that a program above it uses is tested as part of
    // that program, as `zyl check` checks it: its module's tests only.
    std::string given = given_path, module;
    if (auto home = module_home(given_path, or_stop(compile::std_dir()), {}, true); home && !home->module.empty()) {
        given = home->program;
        module = home->module;
    }
    std::string program = program_of(given);
    Checked c = load_quiet(program, or_stop(compile::std_dir()), false, true);
    // A folder of separate programs, one of them main.zyl: that file alone.
    if (program != given && c.errors) {
        Checked alone = load_quiet(given, or_stop(compile::std_dir()), false, true);
        if (!alone.errors) {
            c = std::move(alone);
            program = given;
        }
    }
    auto loaded = report_checked(std::move(c));
    if (!loaded) return std::nullopt;
    Kit k{std::move(*loaded), program, program == given ? checktests::test_file(given) : given, -1, {}, {}, {}};
    const ast::Program& prog = k.loaded.program;
    if (!k.root.empty()) k.ri = checktests::root_index(prog, k.loaded.texts, k.root);
    if (k.ri >= 0) {
        std::vector<std::vector<std::string>> effects = check::analyze(prog, true, settings().check_gaps).effects;
        checktests::Reach g = checktests::graph(prog, k.loaded.texts, effects, compile::dir_of(k.root));
        k.cases = checktests::cases(prog, k.loaded.texts, effects, g, k.ri);
    }
    add_folder_tests(k);
    add_examples(k);
    if (!module.empty()) {
        auto other = [&](const std::string& name) { return module_of(name) != module; };
        std::erase_if(k.cases, [&](const auto& c) { return other(c.c.name); });
        std::erase_if(k.examples, [&](const DocCase& d) { return other(d.ex.name); });
        std::erase_if(k.left, [&](const auto& l) { return other(l.name); });
    }
    return k;
}

// A field of a listing line: tabs and line breaks would cut it.
std::string cell(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    return out;
}

// The line after the test's text: the next top-level declaration of its
// file, or the file's end.
int64_t end_line(const Kit& k, const ast::FnDecl& f) {
    auto fi = file_of(k, f.pos);
    if (!fi || *fi >= k.loaded.texts.size()) return 0;
    const ast::Program& prog = k.loaded.program;
    int64_t line = f.pos.line - prog.files[*fi].base;
    Texts lines = text::split(k.loaded.texts[*fi], "\n");
    int64_t end = int64_t(lines.size()) + 1;
    // Only a declaration whose line is not indented ends the test: a local
    // function inside it does not.
    auto note = [&](ast::Pos p) {
        int64_t l = p.line - prog.files[*fi].base;
        if (file_of(k, p) != fi || l <= line || l >= end) return;
        const std::string& t = lines[size_t(l - 1)];
        if (!t.empty() && t[0] != ' ' && t[0] != '\t') end = l;
    };
    for (const auto& g : prog.fns) note(g.pos);
    for (const auto& g : prog.structs) note(g.pos);
    for (const auto& g : prog.enums) note(g.pos);
    for (const auto& g : prog.traits) note(g.pos);
    for (const auto& g : prog.impls) note(g.pos);
    for (const auto& g : prog.consts) note(g.pos);
    return end;
}

std::string file_cell(const Kit& k, const ast::FnDecl& f) {
    auto fi = file_of(k, f.pos);
    return fi ? cell(k.loaded.program.files[*fi].path) : "";
}

// The test lines end with the test's file and the line after its text, so
// that the runner can tell where an error left the test.
int list(const Kit& k) {
    io::print("root\t" + cell(k.root.empty() ? k.given : k.root));
    for (const auto& c : k.cases) {
        if (c.fn < 0) continue;
        const ast::FnDecl& f = k.loaded.program.fns[size_t(c.fn)];
        auto [line, col] = local_pos(k, f.pos);
        io::print("test\t" + cell(c.c.name) + "\t" + (is_property(k, f, module_of(c.c.name)) ? "prop" : "plain") + "\t" +
                  std::to_string(line) + "\t" + std::to_string(col) + "\t" + caps_of(f) + "\t\t" + file_cell(k, f) +
                  "\t" + std::to_string(end_line(k, f)));
    }
    // An example's lines follow its file's text and the line of the
    // function that holds them in the program built for it (`build_one`);
    // its test line ends with the first of them and the doc line of each,
    // so that a trap is placed on the doc line it comes from.
    for (const auto& d : k.examples) {
        const doc::Example& ex = d.ex;
        int64_t first = int64_t(text::split(k.loaded.texts[d.file], "\n").size()) + 3;
        Texts doc_lines;
        for (const auto& l : ex.body) doc_lines.push_back(std::to_string(l.line));
        io::print("test\t" + cell(ex.name) + "\tdoc\t" + std::to_string(ex.fence) + "\t1\t\t" + cell(ex.label) + "\t" +
                  cell(k.loaded.program.files[d.file].path) + "\t0\t" + std::to_string(first) + "\t" +
                  text::join(doc_lines, ","));
        for (const auto& e : ex.expected) io::print("expect\t" + cell(ex.name) + "\t" + cell(e));
    }
    for (const auto& l : k.left) {
        if (l.fn < 0) {
            io::print("left\t" + cell(l.name) + "\t" + cell(k.loaded.program.files[l.file].path) + "\t" +
                      std::to_string(l.fence) + "\t1\t" + cell(l.why));
            continue;
        }
        const ast::FnDecl& f = k.loaded.program.fns[size_t(l.fn)];
        auto [line, col] = local_pos(k, f.pos);
        io::print("left\t" + cell(l.name) + "\t" + file_cell(k, f) + "\t" + std::to_string(line) + "\t" +
                  std::to_string(col) + "\t" + cell(l.why));
    }
    return 0;
}

// A text or a character, or an optional one: shown quoted, as inside a
// list, since its own text form is bare. Other values already quote the
// texts they hold.
bool quoted(const ast::TypeRef& t) {
    const ast::TypeRef* in = &t;
    if (auto* o = std::get_if<ast::TypeShape::Optional>(&t.shape.v)) in = &o->inner.get();
    auto* n = std::get_if<ast::TypeShape::Named>(&in->shape.v);
    return n && n->args.empty() && (n->name == "str" || n->name == "char");
}

// The entry of a property test: `run SEED COUNT` tries COUNT tapes,
// printing each before its case runs; `replay TAPE` runs one and prints
// the input it makes.
Texts property_entry(const Kit& k, const ast::FnDecl& f, const std::string& module) {
    std::string call = call_name(k.loaded, host_of(k, f), module);
    Gens gens{k.loaded.program, {}, {}};
    bool fails = f.ret.has_value();
    Texts call_args, shown, locals, texts, setup;
    for (size_t i = 0; i < f.params.size(); ++i) {
        const auto& p = f.params[i];
        // A fixture is set up for each case and its teardown deferred, as
        // for a plain test.
        if (auto c = fixture_call(k.loaded.program, f, module, p, fails, call)) {
            std::string local = "zyt_f" + std::to_string(i);
            setup.push_back("    io.eprint(\"zyltest: fixture " + c->substr(0, c->find('(')) + "\")");
            setup.push_back("    " + local + " := " + *c);
            std::string down = fixture_teardown(k.loaded.program, module, p, call);
            if (!down.empty()) setup.push_back("    defer " + down + "(" + local + ")");
            call_args.push_back(local);
            continue;
        }
        std::string v = "zyt_a" + std::to_string(i);
        locals.push_back("    " + v + " := " + gens.expr(p.ty));
        call_args.push_back(v);
        if (!quoted(p.ty)) {
            shown.push_back(p.name + " = {" + v + "}");
            continue;
        }
        texts.push_back("        zyt_s" + std::to_string(i) + " := zyt_inner(\"{[" + v + "]}\")");
        shown.push_back(p.name + " = {zyt_s" + std::to_string(i) + "}");
    }
    // The fixtures come first; the notes tell the runner which setup
    // failed, as for a plain test.
    if (!setup.empty()) {
        setup.push_back("    io.eprint(\"zyltest: fixtures ready\")");
        locals.insert(locals.begin(), setup.begin(), setup.end());
    }
    Texts out = text::split(GEN_PRELUDE, "\n");
    for (auto& l : gens.code) out.push_back(l);
    std::string bang = fails ? " !" : "";
    std::string q = fails ? "?" : "";
    out.push_back("fn zyt_case(mut g ZytGen, show bool)" + bang);
    out.push_back("    d := 0");
    for (auto& l : locals) out.push_back(l);
    out.push_back("    if show");
    for (auto& l : texts) out.push_back(l);
    out.push_back("        io.eprint(\"zyltest: input " + text::join(shown, ", ") + "\")");
    out.push_back("    else");
    out.push_back("        io.eprint(\"zyltest: tape {zyt_tape_text(g.tape)}\")");
    std::string callee = (module.empty() ? "" : call + ".") + checktests::last_part(f.name);
    out.push_back("    " + callee + "(" + text::join(call_args, ", ") + ")" + (f.ret ? "?" : ""));
    out.push_back("");
    for (const std::string& l : Texts{
             "fn main()" + bang,
             "    zyt_args := env.args()",
             "    mut zyt_mode := \"\"",
             "    if zyt_args.len() > 0",
             "        zyt_mode = zyt_args[0]",
             "    if zyt_mode == \"replay\"",
             "        mut tape := List[int]()",
             "        if zyt_args.len() > 1",
             "            for w in zyt_args[1].split(\",\")",
             "                if n := w.to_int()",
             "                    tape.push(n)",
             "        mut g := ZytGen(tape: tape, pos: 0, replay: true)",
             "        zyt_case(mut g, true)" + q,
             std::string("    ") + RETURNED,
             "        return",
             "    mut seed := 1",
             "    mut count := 100",
             "    if zyt_args.len() > 2",
             "        seed = zyt_args[1].to_int() else 1",
             "        count = zyt_args[2].to_int() else 100",
             // Each case starts from a seed of its own, noted before it, so
             // that the seed of a failing case brings it back as the first,
             // whatever the number of cases.
             "    for i in 0..count",
             "        io.eprint(\"zyltest: seed {seed}\")",
             "        random.seed(seed)",
             "        seed = zyt_next_seed(seed)",
             "        mut g := ZytGen(tape: List[int](), pos: 0, replay: false)",
             "        zyt_case(mut g, false)" + q,
             RETURNED,
         })
        out.push_back(l);
    return out;
}

// The first error of the program with the example as its test, at the doc
// line it comes from; none when the example checks.
std::optional<std::pair<int64_t, std::string>> example_error(const Kit& k, const DocCase& d) {
    const doc::Example& ex = d.ex;
    const std::string& file_path = k.loaded.program.files[d.file].path;
    // A module's example is named after the module, which no function can be.
    doc::Example plain = ex;
    plain.name = "zyt_doc_example";
    doc::Augmented a = doc::augment(k.loaded.texts[d.file], {plain});
    load::TextMap texts;
    texts.set(file_path, a.text);
    Found f = find_diags(k.given, or_stop(compile::std_dir()), texts, {});
    if (!f.loaded) return std::make_pair(ex.fence, "the example does not load: " + f.error);
    const auto& files = f.loaded->program.files;
    for (const auto& d : f.diags) {
        if (d.warning || missing_main(d.rule, d.message)) continue;
        int64_t line = ex.fence;
        for (size_t i = 0; i < files.size(); ++i) {
            if (files[i].path != file_path || d.pos.line <= files[i].base) continue;
            int64_t local = d.pos.line - files[i].base;
            if (local >= 1 && local <= int64_t(a.line_map.size()) && a.line_map[size_t(local - 1)] > 0)
                line = a.line_map[size_t(local - 1)];
        }
        return std::make_pair(line, "the example does not check: error[" + d.rule + "]: " + d.message);
    }
    return std::nullopt;
}

int build_one(const Kit& k, const std::string& name) {
    std::map<size_t, std::string> texts;
    int64_t host = k.ri;
    bool found = false;
    for (const auto& c : k.cases) {
        if (c.fn < 0) continue;
        if (c.c.name != name) continue;
        const ast::FnDecl& f = k.loaded.program.fns[size_t(c.fn)];
        std::string module = module_of(name);
        if (is_property(k, f, module)) {
            texts = with_entry(k.loaded, host_of(k, f), &f, property_entry(k, f, module));
        } else {
            bool fails = false;
            Texts args;
            std::string call = call_name(k.loaded, host_of(k, f), module);
            for (const auto& p : f.params) args.push_back(*fixture_call(k.loaded.program, f, module, p, fails, call));
            texts = as_main(k.loaded, host_of(k, f), f, module, args, fails, call);
        }
        host = int64_t(host_of(k, f));
        found = true;
        break;
    }
    for (const auto& d : k.examples) {
        const doc::Example& ex = d.ex;
        if (found || ex.name != name) continue;
        if (auto broken = example_error(k, d)) {
            io::print("fail\t" + cell(name) + "\t" + std::to_string(broken->first) + "\t" + cell(broken->second));
            return 1;
        }
        Texts body;
        for (const auto& l : ex.body) body.push_back(text::trim(l.text).empty() ? "" : "    " + l.text);
        host = int64_t(d.host);
        found = true;
        if (d.module.empty()) {
            Texts entry{"fn main()"};
            entry.insert(entry.end(), body.begin(), body.end());
            entry.push_back(RETURNED);
            texts = with_entry(k.loaded, d.host, nullptr, entry);
            continue;
        }
        // A module's example: a function of its file, which `main` calls.
        texts = with_entry(k.loaded, d.host, nullptr, {"fn main()", "    " + call_name(k.loaded, d.host, d.module) + ".zyt_doc_example()", RETURNED});
        std::string own = texts.count(d.file) ? texts[d.file] : k.loaded.texts[d.file];
        texts[d.file] = own + "\n\npub fn zyt_doc_example()\n" + text::join(body, "\n") + "\n";
    }
    if (!found) {
        io::print("error\t" + cell(name) + "\tno test is called " + cell(name));
        return 1;
    }
    std::string why;
    auto exe = build_test_exe(k.loaded, k.given, host, texts, why);
    if (!exe) {
        io::print("error\t" + cell(name) + "\tnot built: " + cell(why));
        return 1;
    }
    io::print("exe\t" + cell(name) + "\t" + *exe);
    return 0;
}

}  // namespace

int testkit_command(const std::vector<std::string>& rest) {
    const char* usage = "usage: zyl testkit list PATH | zyl testkit build PATH NAME...";
    if (rest.size() < 2 || (rest[0] == "list" && rest.size() != 2) || (rest[0] == "build" && rest.size() < 3) ||
        (rest[0] != "list" && rest[0] != "build")) {
        io::eprint(std::string("error: ") + usage);
        return 2;
    }
    // A folder named with a final slash is the folder: its files' paths
    // must read as the build reads them, or the tests' texts go unused.
    std::string given = rest[1];
    while (given.size() > 1 && given.back() == '/') given.pop_back();
    auto k = open_kit(given);
    if (!k) return 2;
    if (rest[0] == "list") return list(*k);
    int status = 0;
    for (size_t i = 2; i < rest.size(); ++i)
        if (build_one(*k, rest[i]) != 0) status = 1;
    return status;
}

}  // namespace zyl::main
