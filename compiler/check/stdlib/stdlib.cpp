// Calls into the standard modules: `fs.read_text(p)`, or `rx.compile(p)`
// after `use std.regex as rx`. The module's function table decides which
// names exist; a few functions have argument rules of their own.
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "check/calls/args.hpp"
#include "check/stdlib/sigtable.hpp"
#include "check/stdlib/std_names.hpp"
#include "check/stdlib/stdlib.hpp"
#include "check/stdlib/tensor.hpp"
#include "check/ffi/unsafety.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "fix/edit.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"
#include "stdfn/stdfns.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {
// One module with its callable names. `fns` keeps table order, which is also the order the help
// texts list them in.
struct StdRow {
    std::string module;
    std::vector<std::string> fns;
};

// The modules in the order the standard function table first names them,
// each with its functions in table order.
const std::vector<StdRow>& STD_FUNCTIONS() {
    // Built on the first call and kept for the whole run, so the reference handed out stays valid.
    static const std::vector<StdRow> t = [] {
        std::vector<StdRow> out;
        for (const auto& r : stdfn::ROWS()) {
            // A name whose row isn't a function is left out, so `std_call` reports it as unknown
            // unless an earlier branch there has taken it.
            if (r.typing == stdfn::Typing::NotFn) continue;
            // Searching by name, rather than looking at the last row, lets a module's rows lie
            // apart in the table and still end up in one entry.
            auto at = std::find_if(out.begin(), out.end(), [&](const StdRow& o) { return o.module == r.module; });
            if (at == out.end()) at = out.insert(out.end(), StdRow{r.module, {}});
            at->fns.push_back(r.name);
        }
        return out;
    }();
    return t;
}

bool in_list(const std::vector<std::string>& xs, const std::string& n) { return std::count(xs.begin(), xs.end(), n) > 0; }
}  // namespace

// Gives a copy. An unknown module gives an empty list, which makes `in_list` refuse whatever name
// is asked for.
std::vector<std::string> std_functions(const std::string& m) {
    for (const auto& r : STD_FUNCTIONS())
        if (r.module == m) return r.fns;
    return {};
}

// Other languages' names of standard calls, each with what is written here
// in the order tried against the call's arguments, and whether the call
// then does the same in every case: `mkdir` fails on a folder that is there
// and `make_dir` doesn't, `unlink` refuses a folder that `remove` takes when
// empty.
struct StdSynonym {
    // The module's own name, not the alias a program gives it: with `use std.regex as rx` a lookup
    // for `rx.findall` must pass `regex`.
    std::string module;
    std::vector<std::string> names;
    // The order matters when there are several: `std_unknown_fn` stops at the first one that
    // accepts the arguments.
    std::vector<std::string> alts;
    // Picks between `with_sure_fix` and `with_fix`, and adds a pointer to the module's card when
    // false. Set it only where the renamed call behaves the same in edge cases too.
    bool sure;
};

static const std::vector<StdSynonym>& STD_SYNONYMS() {
    static const std::vector<StdSynonym> t{
        {"regex", {"matches"}, {"is_match"}, true},
        {"regex", {"findall"}, {"find_all"}, true},
        {"random", {"randint"}, {"int"}, true},
        {"random", {"random"}, {"float"}, true},
        {"env", {"argv", "arguments"}, {"args"}, true},
        {"fs", {"write", "write_file", "writeFile", "WriteFile", "writeFileSync"}, {"write_text", "write_bytes"}, true},
        {"fs", {"append", "append_file", "appendFile", "appendFileSync"}, {"append_text", "append_bytes"}, true},
        {"fs", {"read_to_string", "ReadAllText"}, {"read_text"}, true},
        {"fs", {"listdir", "readdir", "read_dir", "ReadDir", "readdirSync"}, {"list_dir"}, true},
        {"fs", {"path_exists", "existsSync"}, {"exists"}, true},
        {"fs",
         {"makedirs", "mkdir_all", "MkdirAll", "create_dir_all", "mkdirs", "mkdir", "create_dir", "mkdirSync"},
         {"make_dir"},
         false},
        {"fs", {"unlink", "remove_file", "delete", "unlinkSync", "rm", "rmdir"}, {"remove"}, false},
        {"fs", {"mv", "move"}, {"rename"}, false},
    };
    return t;
}

// The match is exact, case included. The pointer goes into the static table, so it may be kept;
// null means that no row knows the name.
static const StdSynonym* std_synonym(const std::string& m, const std::string& n) {
    for (const auto& r : STD_SYNONYMS())
        if (r.module == m && std::count(r.names.begin(), r.names.end(), n)) return &r;
    return nullptr;
}

// Finds the module that `head` stands for, or none. Imports are tried first: `use std.regex as rx`
// makes `rx` give `regex`. Failing that, a module's own name works without an import as long as
// the program gives that name no other meaning. Locals are not looked at here, so a caller that
// cares about shadowing has to check them itself.
std::optional<std::string> std_module(const Checker& c, const std::string& head) {
    for (const auto& u : c.prog.uses) {
        // Only a two-part path such as `std.fs` imports a module as a whole; longer or foreign
        // paths are skipped here and weighed in the second loop.
        if (u.path.size() != 2 || u.path[0].name != "std" || !in_list(STD_MODULES(), u.path[1].name)) continue;
        if ((u.alias ? u.alias->name : u.path[1].name) == head) return u.path[1].name;
    }
    // A declared type, trait, constant or function takes the name away from a module that wasn't
    // imported. An explicit import has already returned above and so wins over these.
    if (!in_list(STD_MODULES(), head) || c.type_defs.has(head) || c.trait_ids.has(head) || c.const_ids.has(head) || c.fns.has(head))
        return std::nullopt;
    for (const auto& u : c.prog.uses) {
        // `use std.fs as files` leaves `fs` the module it always is.
        bool std_aliased = u.alias && u.path.size() == 2 && u.path[0].name == "std" && u.path[1].name == head;
        // Another alias `head`, or another path that ends in it, has claimed the name. A plain
        // `use std.fs` can't trip this for `fs`, because the first loop has returned by then.
        if ((u.alias && u.alias->name == head) || (!u.path.empty() && u.path.back().name == head && !std_aliased))
            return std::nullopt;
    }
    return head;
}

ast::Pos file_top(const Checker& c, ast::Pos at) {
    // In a program of several files the one that needs a line is not
    // always the first.
    int64_t top = 1;
    for (const auto& f : c.prog.files)
        if (f.base < at.line) top = f.base + 1;
    return ast::Pos{top, 1};
}

// Takes the module's own name, since `m` goes into the import as written. The inserted text ends
// in a newline so that the old first line moves down intact.
void std_not_imported(Checker& c, const std::string& m, ast::Pos at) {
    c.push(Diag::new_(rules::code(Rule::std_use_2), at, "the standard module `" + m + "` is not imported")
             .with_help("add `use std." + m + "` at the top of the file")
             .with_sure_fix("add `use std." + m + "`", {fix::insert(file_top(c, at), "use std." + m + "\n")}));
}

// The message builds `std.` from `head` itself, so this is for a head that is the module's own
// name and not an alias.
void std_no_item(Checker& c, const std::string& head, const std::string& item, ast::Pos at) {
    c.err_help(Rule::std_use_4, at,
             "no local `" + head + "` is in scope here, and `std." + head + "` has no item `" + item + "`",
             "this file binds `" + head + "` elsewhere, so `" + head +
                 ".ITEM` names the standard module only for one of its items (`zyl card std." + head +
                 "` lists them); otherwise declare the local here");
}

// Whether the standard function m.n takes the call's arguments as they are:
// their count, no labels, and each value of its parameter's type.
static bool std_takes(Checker& c, const std::string& m, const std::string& n, const std::vector<Ty>& tys,
                      const std::vector<ast::Arg>& args) {
    StdSig t = std_signature(c, m, n);
    const stdfn::Row* row = stdfn::find(m, n);
    // Capping at the parameter count keeps `all - optional` from wrapping around, as both are
    // unsigned. With three parameters and one optional, two or three arguments pass; a function
    // without a row has no optional ones.
    size_t all = t.params.size(), optional = row ? std::min(size_t(row->optional), all) : 0;
    if (tys.size() < all - optional || tys.size() > all) return false;
    // `tys` and `args` run in parallel, one type for each argument in call order. A label rules
    // the function out at once, since parameter names aren't compared here.
    for (size_t k = 0; k < tys.size(); ++k)
        if (args[k].label || !c.accepts(t.params[k], tys[k])) return false;
    return true;
}

// Reports one diagnostic for the name, with the most specific help found: a known synonym, then
// the special `fs` names, then a name from another language, a moved function, a near spelling,
// and last the full list. `at` must be the position of the function's name, because the edits
// replace `n` there.
void std_unknown_fn(Checker& c, const std::string& head, const std::string& m, const std::string& n, ast::Pos at,
                             const std::vector<ast::Arg>& args) {
    std::vector<Ty> tys;
    // The arguments are typed even though the call fails, so that mistakes inside them are
    // reported too; the types then choose among the synonyms.
    for (const auto& a : args) tys.push_back(c.expr(a.value));
    Diag d = Diag::new_(rules::code(Rule::std_use_2), at, "module `" + head + "` has no function `" + n + "`");
    std::vector<std::string> fns_of = std_functions(m);
    if (const StdSynonym* row = std_synonym(m, n)) {
        // The first name whose arguments these are (a text or bytes to
        // write) is written; where none takes them (`re.match` takes the
        // pattern's text) the names are only given.
        for (const auto& alt : row->alts)
            if (std_takes(c, m, alt, tys, args)) {
                Diag x = d.with_help("write `" + head + "." + alt + "`" +
                                     (row->sure ? "" : ", and check `zyl card std." + m + "` for what it does at the edges"));
                // The head stays as the program wrote it, alias included; only the part after the
                // dot changes.
                std::vector<fix::Edit> edits{fix::replace(at, n, alt)};
                return c.push(row->sure ? x.with_sure_fix("write `" + alt + "`", edits)
                                        : x.with_fix("write `" + alt + "`", edits));
            }
        // The one candidate has just refused these arguments, so no edit is offered: a bare rename
        // would swap one error for another.
        if (row->alts.size() == 1)
            return c.push(d.with_help("write `" + head + "." + row->alts[0] +
                                      "`, whose arguments differ from these: `zyl card std." + m + "` shows them"));
        std::vector<std::string> shown;
        for (const auto& alt : row->alts) shown.push_back(head + "." + alt);
        return c.push(d.with_help("write " + list_names(shown) + " (`zyl card std." + m + "` shows their arguments)"));
    }
    // A bare `read` gives bytes in some languages and text in others, and a
    // file test is no mere existence: both are only named.
    if (m == "fs" && (n == "is_file" || n == "isfile" || n == "is_dir" || n == "isdir" || n == "IsDir"))
        return c.push(d.with_help("`" + head + ".exists(path)` tells whether anything is there; `" + head +
                                  ".metadata(path)` gives its kind"));
    if (m == "fs" && (n == "read" || n == "read_file" || n == "readFile" || n == "ReadFile" || n == "readFileSync" ||
                      n == "open"))
        return c.push(d.with_help("write `" + head + ".read_text(path)` for a text, or `" + head +
                                  ".read_bytes(path)` for its bytes"));
    // The whole dotted name is looked up, and the edit starts at the head instead of the name
    // because the replacement covers both. Names whose arguments differ (`call` is false) get no
    // rename.
    if (auto e = foreign_std_name(head + "." + n); e && e->call)
        d = renamed_call(c, d, *e, int64_t(args.size()), fix::replace(head_pos(head, at), head + "." + n, e->text),
                         &args);
    // A known move goes first, since a near spelling in this module would point to the wrong
    // place.
    if (auto h = std_move_help(m, n))
        d = d.with_help(*h);
    else if (auto near = suggest(n, fns_of))
        d = d.with_help("did you mean `" + head + "." + *near + "`?");
    else
        d = d.with_help("`std." + m + "` provides " + list_names(fns_of));
    c.push(d);
}

// `proc.run("ls -la")`: a command line where the program and its arguments
// go apart. A literal of plain words gets them split as a fix; no shell
// runs, so quotes, globs and pipes are left to the help.
static Ty run_one_line(Checker& c, const std::string& name, const ast::Arg& a, ast::Pos at) {
    args_only(c, {a});
    Diag d = Diag::new_(rules::code(Rule::expr_call_1), at, "`" + name + "` takes 2 arguments, but 1 was given");
    d = d.with_help("`" + name + "` takes the program and a list of its arguments, and no shell splits the text: write `" +
                    name + "(\"ls\", [\"-la\"])`, or `" + name + "(\"sh\", [\"-c\", line])` for a shell line");
    if (auto* s = std::get_if<ast::Expr::Str>(&a.value.v)) {
        // Splitting at each space leaves empty pieces where spaces repeat; dropping them makes `ls
        // -la` two words. A text of spaces alone leaves no words, and so no fix.
        std::vector<std::string> words;
        for (const auto& w : text::split(s->value, " "))
            if (!w.empty()) words.push_back(w);
        // The allowed characters hold no quote, backslash, brace or shell sign, so each word can
        // be put between quotes again without escaping. The `unsigned char` matters: `isalnum` is
        // undefined for negative values, which bytes outside ASCII can be.
        bool plain = !words.empty() && std::all_of(s->value.begin(), s->value.end(), [](unsigned char ch) {
            return std::isalnum(ch) || std::string_view(" ./_-=:,+@%").find(char(ch)) != std::string_view::npos;
        });
        if (plain) {
            // The first word is the program and the others become the list: `"ls -la src"` turns
            // into `"ls", ["-la", "src"]`, and `"ls"` into `"ls", []`.
            std::vector<std::string> rest;
            for (size_t k = 1; k < words.size(); ++k) rest.push_back("\"" + words[k] + "\"");
            d = d.with_fix("split the words", {fix::replace(s->pos, "\"" + s->value + "\"",
                                                            "\"" + words[0] + "\", [" + text::join(rest, ", ") + "]")});
        }
    }
    c.push(d);
    return unknown_ty();
}

// None means that `head` is no standard module and nothing was reported about it, so the caller
// may try other meanings. A type means the call is dealt with, and is unknown after most errors.
// The branches go from special to general: a function with its own rules must return before the
// table's signature is used at the end.
std::optional<Ty> std_call(Checker& c, const std::string& head, const std::string& n, ast::Pos at,
                                    const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    auto m = std_module(c, head);
    if (!m) {
        // `std_dotted` gives true when it has reported the name; going on to another meaning would
        // then report the same call twice.
        if (!std_dotted(c, head, n, head_pos(head, at), at, int64_t(args.size()), &args)) return std::nullopt;
        args_only(c, args);
        return unknown_ty();
    }
    // Stands before the struct lookup below, which would otherwise accept the type as an ordinary
    // literal with fields.
    if (*m == "tensor" && n == "Tensor") {
        args_only(c, args);
        c.err_help(Rule::std_tensor_1, at, "a tensor isn't built from fields",
                 "use `" + head + ".from(xs, shape)` or `" + head + ".zeros(shape)`");
        return unknown_ty();
    }
    // Type definitions of standard modules are kept under `module.Name`. Kinds other than structs
    // fall through and are looked up as functions.
    if (const TypeDef* d = c.type_defs.find(*m + "." + n); d && d->kind == TypeDef::Kind::DStruct) {
        c.std_uses.insert(check::pos_key(at));
        return struct_literal(c, d->index, std::nullopt, args, at, want);
    }
    if (!in_list(std_functions(*m), n)) {
        std_unknown_fn(c, head, *m, n, at, args);
        return unknown_ty();
    }
    // Recorded before the special cases return, so their calls are noted as well. The value is the
    // module's own name, whatever alias the call used.
    c.std_calls[check::pos_key(at)] = *m;
    c.std_uses.insert(check::pos_key(at));
    if (*m == "io" && n == "eprint") return eprint_call(c, args, at);
    if (*m == "hash" || (*m == "compress" && (n == "deflate" || n == "gzip" || n == "zlib")))
        return bytes_like_call(c, *m, n, args, at);
    if (*m == "random" && n == "shuffle") return shuffle_call(c, args, at);
    if (*m == "task" && n == "select") return select_call(c, args, at);
    // The unsafety check covers the whole module and comes first. `mem_generic` gives none for
    // functions it has no typing for, and these go on to the table's signature.
    if (*m == "mem") {
        unsafe_op(c, "`" + head + "." + n + "`", at);
        if (auto t = mem_generic(c, n, args, at, want)) return *t;
    }
    // Two separate conditions apply here, unsafety and `hw_allowed`, and both are checked before
    // any typing.
    if (*m == "hw") {
        unsafe_op(c, "`" + head + "." + n + "`", at);
        hw_allowed(c, "`" + head + "." + n + "`", at);
        if (n == "at") return hw_at(c, args, at, want);
    }
    if (*m == "tensor") return tensor_call(c, n, args, at, want);
    // Only a single argument without a label looks like a command line. Other wrong counts get the
    // usual report from `check_call`.
    if (*m == "proc" && (n == "run" || n == "run_bytes") && args.size() == 1 && !args[0].label)
        return run_one_line(c, head + "." + n, args[0], at);
    StdSig t = std_signature(c, *m, n);
    // Trailing parameters the call leaves out are not checked.
    const stdfn::Row* row = stdfn::find(*m, n);
    size_t all = t.params.size(), optional = row ? std::min(size_t(row->optional), all) : 0;
    // Cuts the optional parameters that got no argument. With three parameters and one optional,
    // two arguments keep two; one argument still keeps two and five keep three, so `check_call`
    // sees the mismatch and reports it.
    t.params.resize(std::clamp(args.size(), all - optional, all));
    Sig s = plain_sig(std::nullopt, t.params, t.ret);
    // Names are passed on only when the table names all parameters, compared with the count before
    // the cut; they are then cut to the same length so that both lists line up.
    if (t.names.size() == all) s.names.assign(t.names.begin(), t.names.begin() + int64_t(t.params.size()));
    // Marks the first argument as moved: the call takes the process handle over from the caller.
    if (*m == "proc" && (n == "wait" || n == "kill")) s.moves = {true};
    return check_call(c, head + "." + n, s, {}, args, nullptr, at, want);
}

// The result is an optional `int`, the index of a channel in the list. It is the same after an
// error, so code that uses the result is still checked.
Ty select_call(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at) {
    Ty out = Ty::wrap(K::Opt, Ty::of(K::Int));
    if (args.size() != 1) {
        args_only(c, args);
        c.err(Rule::conc_select_1, at, "`select` takes exactly one argument, but " + was_were(int64_t(args.size())) + " given");
        return out;
    }
    Ty t = c.expr(args[0].value);
    // Unknown passes at both levels, as the list or as its element type, so an argument that
    // already failed isn't reported a second time.
    bool fine = t.is(K::Unknown) ||
                (t.is(K::ListOf) && (t.inner().is(K::Unknown) || (t.inner().is(K::Conc) && t.inner().name == "Channel")));
    if (!fine)
        c.err_help(Rule::conc_select_1, expr_pos(args[0].value), "`select` needs a list of channels, not " + c.ty_name(t),
                 "write `task.select([a, b])`, then `recv` from the channel at the index it gives");
    return out;
}

Ty shuffle_call(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at) {
    if (args.size() != 1) {
        args_only(c, args);
        c.err(Rule::std_random_4, at, "`shuffle` takes exactly one argument, but " + was_were(int64_t(args.size())) + " given");
        return Ty::of(K::Unit);
    }
    const auto& v = args[0].value;
    Ty t = c.expr(v);
    // The list is changed in place, so the call must say `mut` and the argument must be something
    // mutable. The type is tested separately below, so one argument can draw both reports.
    if (args[0].mutable_)
        require_mutable(c, v, Rule::own_param_2, "passed `mut`");
    else
        c.err_help(Rule::own_param_2, expr_pos(v), "this parameter is `mut`, so the argument must be marked `mut`",
                 "write `mut` before the argument");
    if (!t.is(K::ListOf) && !t.is(K::Unknown))
        c.err_help(Rule::std_random_4, expr_pos(v), "`shuffle` needs a list, not " + c.ty_name(t),
                 "to pick one element, use `xs[random.int(0, xs.len() - 1)]`");
    return Ty::of(K::Unit);
}

Ty eprint_call(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at) {
    // Runs before the count is checked, so a label or a stray `mut` is reported even when the
    // number of arguments is wrong as well.
    for (const auto& a : args) {
        if (a.label) refuse_label(c, *a.label);
        if (a.mutable_)
            c.err_help(Rule::own_param_2, expr_pos(a.value), "`eprint`'s parameter isn't `mut`", "remove the `mut`");
    }
    if (args.size() != 1) {
        args_only(c, args);
        c.err(Rule::std_io_3, at, "`eprint` takes exactly one argument, but " + was_were(int64_t(args.size())) + " given");
        return Ty::of(K::Unit);
    }
    const auto& v = args[0].value;
    Ty t = c.expr(v);
    // The tests form one chain so that an argument draws a single complaint: no value at all, then
    // a failure left unhandled, and only then a type that has no text form.
    if (t.is(K::Unit))
        c.err(Rule::std_io_3, expr_pos(v), "this expression produces no value to print");
    else if (!c.unhandled_failure(t, expr_pos(v)))
        refuse_textless(c, t, v, Rule::std_io_3, "to print");
    return Ty::of(K::Unit);
}

Ty bytes_like_call(Checker& c, const std::string& module, const std::string& n, const std::vector<ast::Arg>& args,
                            ast::Pos at) {
    Rule rule = module == "hash" ? Rule::std_hash_1 : Rule::std_compress_1;
    // Finding the prefix at position 0 is a starts-with test. The `hmac_` functions take two
    // arguments, and the loop below accepts text or bytes for both.
    size_t want = n.rfind("hmac_", 0) == 0 ? 2 : 1;
    std::string full = "`" + module + "." + n + "`";
    if (args.size() != want) {
        args_only(c, args);
        c.err(rule, at,
            full + " takes " + std::to_string(want) + " argument(s), but " + was_were(int64_t(args.size())) + " given");
    } else {
        for (const auto& a : args) {
            // The build calls the runtime's entry, which takes no labels.
            if (a.label)
                c.err_help(Rule::expr_call_3, a.label->pos, full + " doesn't take named arguments",
                           "pass the arguments by position");
            if (a.mutable_) c.err_help(Rule::own_param_2, expr_pos(a.value), "this parameter isn't `mut`", "remove the `mut`");
            Ty t = c.expr(a.value);
            if (!t.is(K::Str) && !t.is(K::Bytes) && !t.is(K::Unknown))
                c.err_help(rule, expr_pos(a.value), full + " needs `bytes` or `str`, not " + c.ty_name(t),
                         "convert a list of ints with `bytes.from_list(xs)`");
        }
    }
    // The result depends on the name alone, even after an error: an `int` for the two checksums,
    // `bytes` for compressed data, and `str` for the other hashes.
    if (n == "crc32" || n == "hash64") return Ty::of(K::Int);
    if (n == "deflate" || n == "gzip" || n == "zlib") return Ty::of(K::Bytes);
    return Ty::of(K::Str);
}

}  // namespace zyl::check
