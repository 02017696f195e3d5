// The lowering entry and its rounds: declare the runtime and the program,
// lower every function, generate what was queued by name, lower the runtime
// functions the result reaches, then check and optimise the module.
#include "mir/ir/width.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/lower.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "ast/lines.hpp"
#include "ast/runtime_name.hpp"
#include "host/phases.hpp"
#include "host/stack.hpp"
#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/calls/stack.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/distinct.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tables.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// Every build lowers these runtime entries, called or not (rt.list_new for
// the escape-time kernel's buffers in a program without lists).
const std::vector<std::string>& ALWAYS_RT() {
    static const std::vector<std::string> t{
        "rt.init",       "rt.exit",         "rt.trap",         "rt.list_push",     "rt.list_pushf",
        "rt.list_pushb", "rt.list_reserve", "rt.flat_reserve", "rt.list_rows_min", "rt.datarange_absmax",
        "rt.vec_axpyi",  "rt.vec_axpyf",    "rt.vec_escape",   "rt.list_new_for",  "rt.list_new_for_leaf", "rt.fill",
        "rt.list_new",   "rt.tb_new",       "rt.tb_str",       "rt.tb_take_joined",
        "rt.out_str",    "rt.tb_piece",     "rt.tb_sep_piece", "rt.tb_sep_str",
        "rt.tb_new_join", "rt.tb_new_cjoin", "rt.tb_cpiece",     "rt.tb_sep_cpiece", "rt.tb_take_cjoined",
        "rt.tb_cstr",    "rt.tb_sep_cstr"};
    return t;
}

Flat new_flat(bool on, const OrderedMap<std::string, bool>& boxed,
              const OrderedMap<std::string, std::string>& reasons, const OptSwitches& opts,
              const OrderedMap<std::string, std::vector<std::string>>& any_instances, const OrderedSet& any_enums,
              const OrderedMap<std::string, std::pair<std::string, std::vector<Ty>>>& any_args,
              const OrderedMap<std::string, Ty>& any_tys, const OrderedSet& shared_sends, bool last) {
    Flat f;
    f.shared_sends = shared_sends;
    f.any_instances = any_instances;
    f.any_enums = any_enums;
    f.any_args = any_args;
    f.any_tys = any_tys;
    f.last = last;
    f.on = on && opts.on("flat");
    f.by_ref = opts.on("flatref");
    f.by_map = opts.on("flatmap");
    f.tuples = opts.on("flattuple");
    f.text_tuples = opts.on("flattext");
    f.boxed = boxed;
    f.reasons = reasons;
    f.explain = opts.explaining();
    return f;
}

// The module aliases of a file's `use` lines: alias (or last segment) to the
// dotted path.
OrderedMap<std::string, std::string> aliases_of(const ast::Program& prog) {
    OrderedMap<std::string, std::string> out;
    for (const auto& u : prog.uses) {
        std::vector<std::string> parts;
        for (const auto& id : u.path)
            parts.push_back(id.name);
        std::string full = text::join(parts, ".");
        std::string name = u.alias ? u.alias->name : u.path.back().name;
        out.set(name, full);
    }
    return out;
}

Problems fail_with(std::vector<Problem> items, std::vector<std::string> files) {
    return Problems{std::move(items), std::move(files)};
}

// Problems in (file, line, column) order; equal positions keep report order.
// A runtime problem names the runtime file and its own line.
void runtime_place(const std::vector<ast::SourceFile>& files, Problem& p, std::string& path) {
    for (size_t k = files.size(); k-- > 0;) {
        if (files[k].base >= p.pos.line) continue;
        p.pos.line -= files[k].base;
        path = files[k].path;
        return;
    }
}

Problems sorted_problems(const Lower& lw) {
    std::vector<size_t> order(lw.problems.size());
    for (size_t k = 0; k < order.size(); k++)
        order[k] = k;
    auto key = [&](size_t k) {
        int64_t f = k < lw.problem_files.size() ? lw.problem_files[k] : 0;
        if (f == RT_FILE) f = (int64_t)lw.src_paths.size();
        return std::make_tuple(f, lw.problems[k].pos.line, lw.problems[k].pos.col);
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    Problems out;
    for (size_t k : order) {
        Problem p = lw.problems[k];
        int64_t f = k < lw.problem_files.size() ? lw.problem_files[k] : 0;
        std::string path = f >= 0 && f < (int64_t)lw.src_paths.size() ? lw.src_paths[f] : lw.path;
        if (f == RT_FILE) runtime_place(lw.rt_files, p, path);
        out.items.push_back(std::move(p));
        out.files.push_back(std::move(path));
    }
    return out;
}

}  // namespace

void Lower::problem(const ast::Pos& pos, const std::string& message) {
    problems.push_back(Problem{RULE_SUBSET, pos, message});
}

void Lower::note_problem_files() {
    while (problem_files.size() < problems.size())
        problem_files.push_back(in_rt ? RT_FILE : file);
}

// Problems raised by the declarations of a lazy source are dropped.
void Lower::quiet_lazy(size_t mark) {
    if (file >= lazy_from && problems.size() > mark) {
        problems.resize(mark);
        if (problem_files.size() > mark) problem_files.resize(mark);
    }
}

void Lower::enter_file(int64_t k, const std::vector<Source>& srcs) {
    note_problem_files();
    file = k;
    path = srcs[k].path;
    prefix = file_prefix[k];
    aliases = file_aliases[k];
}

// The std modules whose calls the lowering makes itself.
const std::vector<std::string>& STD_MODULES() {
    static const std::vector<std::string> t{"compress", "env",    "fs",     "io",    "net",  "os", "path",
                                            "proc",     "random", "regex",  "tensor", "time", "tz", "ui"};
    return t;
}

// `use std.fs as files` records "std:files" -> "fs"; a built-in module
// compiled from source keeps its own name beside the alias, as every file
// has it (`regex.RegexError` beside `use std.regex as rx`).
void Lower::share_std_aliases(const std::vector<Source>& srcs) {
    const auto& built_in = STD_MODULES();
    const auto& from_source = STD_ZYL();
    for (size_t k = 0; k < srcs.size() && k < file_aliases.size(); k++)
        for (const auto& u : srcs[k].prog.uses) {
            if (!u.alias || u.path.size() != 2 || u.path[0].name != "std") continue;
            const std::string& m = u.path[1].name;
            if (std::find(built_in.begin(), built_in.end(), m) == built_in.end()) continue;
            if (std::find(from_source.begin(), from_source.end(), "std." + m) != from_source.end()) {
                if (!file_aliases[k].has(m)) file_aliases[k].set(m, "std." + m);
                continue;
            }
            file_aliases[k].set("std:" + u.alias->name, m);
        }
}

// Generated files name whatever their module imports: they take the aliases
// of the module's ordinary files, their own and earlier files' entries first.
void Lower::share_gen_aliases(const std::vector<Source>& srcs) {
    share_std_aliases(srcs);
    for (size_t k = 0; k < srcs.size() && k < file_aliases.size(); k++) {
        if (!text::starts_with(srcs[k].path, "gen:")) continue;
        OrderedMap<std::string, std::string> merged = file_aliases[k];
        for (size_t j = 0; j < srcs.size() && j < file_aliases.size(); j++) {
            if (srcs[j].module != srcs[k].module || text::starts_with(srcs[j].path, "gen:")) continue;
            for (const auto& [name, m] : file_aliases[j])
                if (!merged.has(name)) merged.set(name, m);
        }
        file_aliases[k] = std::move(merged);
    }
}

std::optional<std::string> Lower::std_alias(const std::string& name) const {
    if (const std::string* m = aliases.find("std:" + name)) return *m;
    return std::nullopt;
}

namespace {

bool declares_default(const ast::Program& prog, const ast::FnDecl& f) {
    for (const auto& t : prog.traits)
        for (int64_t m : t.methods)
            if (prog.fns[m].name == plain_method(f.name) && prog.fns[m].pos == f.pos && prog.fns[m].body) return true;
    return false;
}

// The source whose trait declares a default method that an impl of source k
// inherited: its body names what that source sees.
std::optional<int64_t> default_home(const std::vector<Source>& srcs, int64_t k, const ast::FnDecl& f) {
    if (f.within.kind() != ast::Within::Kind::InTrait || declares_default(srcs[k].prog, f)) return std::nullopt;
    for (int64_t j = 0; j < (int64_t)srcs.size(); j++)
        if (j != k && declares_default(srcs[j].prog, f)) return j;
    return std::nullopt;
}

Result<RoundResult, Problems> lower_round(const std::vector<Source>& input, const std::optional<ast::Program>& rt,
                                          int64_t lazy, const std::set<std::string>& auto_par, Flat flat,
                                          const OptSwitches& opts, const ContractProver& prover) {
    // Distinct types, shadowed prelude sources and impl owners need the
    // subsystems that rewrite them; sources without them pass unchanged.
    // One copy of the sources per round, rewritten in place.
    std::vector<Source> rewritten = input;
    erase_distinct_in(rewritten);
    impl_owned(rewritten);
    derive_operators(rewritten);
    share_trait_defaults(rewritten);
    ClashSet clash = split_method_names(rewritten);
    with_error_owners(rewritten);
    const std::vector<Source>& srcs = rewritten;
    Lower lw;
    lw.clash = std::move(clash);
    lw.path = srcs[0].path;
    for (const auto& s : srcs) {
        lw.file_paths.push_back(s.path);
        lw.src_paths.push_back(s.path);
        lw.src_lines.push_back(text::lines(s.text));
    }
    lw.error_types.add("fs.IoError");
    lw.error_types.add("IoError");
    lw.instr = new_instr(opts.instrument);
    lw.auto_par = auto_par;
    lw.flat = std::move(flat);
    lw.opts = opts;
    lw.prover = prover;
    lw.narrow = narrow_sources(srcs);
    for (size_t k = 0; k < srcs.size(); k++)
        for (int64_t key : srcs[k].text_raises) lw.text_raises.insert(int64_t(k) * ast::NARROW_FILE + key);
    lw.lazy_from = lazy;
    lw.inherited.srcs = &srcs;
    for (int64_t k = lazy; k < (int64_t)srcs.size(); k++) {
        for (const auto& f : srcs[k].prog.fns)
            lw.lazy_names.add(f.name);
        for (const auto& s : srcs[k].prog.structs)
            lw.lazy_structs.add(s.name);
        for (const auto& e : srcs[k].prog.enums)
            lw.lazy_enums.add(e.name);
    }
    for (const auto& s : srcs) {
        lw.file_aliases.push_back(aliases_of(s.prog));
        lw.file_prefix.push_back(s.module.empty() ? "" : s.module + ".");
    }
    lw.share_gen_aliases(srcs);
    if (rt) lw.rt_files = rt->files;
    if (rt) declare_all(lw, *rt, "rt.");
    lw.threaded = lw.sigs.has("rt.task_new");
    lw.cells = std::any_of(srcs.begin(), srcs.end(), [](const Source& s) {
        return mentions_word(s.text, "ref") || mentions_word(s.text, "unsafe");
    });
    lw.traps_seen = std::any_of(srcs.begin(), srcs.end(), [](const Source& s) {
        for (const char* w : {"defer", "Drop", "spawn", "par", "TaskGroup", "Mutex"})
            if (mentions_word(s.text, w)) return true;
        return false;
    });
    scan_changed_fields(lw, srcs);
    lw.problem_files.assign(lw.problems.size(), RT_FILE);

    int64_t n = (int64_t)srcs.size();
    for (int64_t k = 0; k < n; k++) {
        size_t mark = lw.problems.size();
        lw.enter_file(k, srcs);
        note_std_errors(lw, srcs[k].prog);
        note_asks(lw, srcs[k].prog);
        declare_structs(lw, srcs[k].prog);
        declare_enums(lw, srcs[k].prog);
        lw.quiet_lazy(mark);
    }
    // An impl may name the type of a module that comes after its file.
    for (int64_t k = 0; k < n; k++) {
        size_t mark = lw.problems.size();
        lw.enter_file(k, srcs);
        declare_impls(lw, srcs[k].prog);
        lw.quiet_lazy(mark);
    }
    declare_any_instances(lw);
    declare_ordering(lw);
    for (int64_t k = 0; k < n; k++) {
        size_t mark = lw.problems.size();
        lw.enter_file(k, srcs);
        struct_fields(lw, srcs[k].prog);
        enum_fields(lw, srcs[k].prog);
        lw.quiet_lazy(mark);
    }
    for (int64_t k = 0; k < n; k++) {
        size_t mark = lw.problems.size();
        lw.enter_file(k, srcs);
        declare_all(lw, srcs[k].prog, lw.prefix);
        lw.quiet_lazy(mark);
    }
    lw.note_problem_files();
    gen_const_init(lw);
    settle_inferred(lw, srcs, std::min(lazy, n));

    // The program's functions are cleaned up side by side in runs of this
    // many: none of them reads another's body while it is lowered.
    const size_t clean_run = 512 * std::max<size_t>(opts.threads, 1);
    lw.clean_later = opts.threads > 1;
    for (int64_t k = 0; k < std::min(lazy, n); k++) {
        lw.enter_file(k, srcs);
        for (const auto& f : program_fns(srcs[k].prog)) {
            if (lw.unclean.size() >= clean_run) lw.settle_clean();
            if (is_test(f) || deferred_reader(srcs[k], f)) continue;
            std::string owner = f.owner ? prefix_name(f.owner->name, lw.prefix) : "";
            std::string key = decl_key(f, lw.prefix);
            if (auto home = default_home(srcs, k, f)) {
                // Its qualified parameter types use the impl's aliases.
                lw.enter_file(*home, srcs);
                for (const auto& [name, m] : lw.file_aliases[k])
                    if (!lw.aliases.has(name)) lw.aliases.set(name, m);
                lw.lower_fn_as(f, key, key, owner);
                lw.enter_file(k, srcs);
                continue;
            }
            lw.lower_fn_as(f, key, key, owner);
        }
        lw.note_problem_files();
    }
    lw.settle_clean();
    lw.clean_later = false;
    phases::mark("lower: the program");

    lw.lower_lazy(srcs);
    lw.enter_file(0, srcs);
    lw.run_generators();
    lw.note_problem_files();
    // Generated instances may call prelude functions nothing else reached.
    while (true) {
        size_t before = lw.funcs.size();
        lw.lower_lazy(srcs);
        if (lw.funcs.size() == before) break;
        lw.enter_file(0, srcs);
        lw.run_generators();
        lw.note_problem_files();
    }

    if (lw.flat.retry || lw.flat.any_retry || lw.flat.send_retry)
        return RoundResult{std::nullopt, lw.flat.boxed, lw.flat.reasons, lw.flat.any_instances, lw.flat.any_enums, lw.flat.any_args, lw.flat.any_tys, lw.flat.shared_sends};
    flat_share_empty(lw);

    if (rt) {
        // Runtime code may ask for generated functions, and generated code
        // for runtime entries: go round until neither adds a function.
        while (true) {
            lw.lower_rt(*rt);
            lw.note_problem_files();
            size_t before = lw.funcs.size();
            lw.run_generators();
            lw.note_problem_files();
            if (lw.funcs.size() == before && lw.rt_queue.empty()) break;
        }
    }

    phases::mark("lower: the runtime");
    if (phases::on()) {
        long rt_fns = 0, rt_insts = 0, insts = 0;
        for (const auto& f : lw.funcs) {
            long k = 0;
            for (const auto& b : f.blocks) k += (long)b.insts.size();
            insts += k;
            if (f.name.rfind("rt.", 0) == 0) rt_fns++, rt_insts += k;
        }
        phases::count("functions lowered", (long)lw.funcs.size());
        phases::count("runtime functions lowered", rt_fns);
        phases::count("instructions lowered", insts);
        phases::count("runtime instructions", rt_insts);
    }
    if (lw.flat.any_retry || lw.flat.send_retry) return RoundResult{std::nullopt, lw.flat.boxed, lw.flat.reasons, lw.flat.any_instances, lw.flat.any_enums, lw.flat.any_args, lw.flat.any_tys, lw.flat.shared_sends};
    if (!lw.problems.empty()) return err(sorted_problems(lw));
    flat_report(lw);

    Module m;
    m.path = srcs[0].path;
    m.funcs = std::move(lw.funcs);
    m.strs = std::move(lw.strs);
    m.sites = std::move(lw.sites);
    // The lines were split once as the round began.
    m.lines = lw.src_lines[0];
    for (const auto& s : srcs) m.files.push_back(s.path);
    m.file_lines = std::move(lw.src_lines);
    m.remarks = std::move(lw.remarks);
    m.image_dump = lw.sigs.has("init.image.dump");
    if (!rt) {
        m.rt_assumed = ALWAYS_RT();
        m.rt_assumed.push_back("rt.list_new_for_zero");
        m.rt_assumed.push_back("rt.list_local_free");
        m.rt_assumed.push_back("rt.list_frame_free");
        m.rt_assumed.push_back("rt.map_local_free");
        for (const auto& [op, lent] : lent_forms(true, true).form)
            m.rt_assumed.push_back(lent);
        m.rt_assumed.push_back("rt.group_take");
        m.rt_assumed.push_back("rt.list_join_in");
        m.rt_assumed.push_back("rt.list_steal");
        m.rt_assumed.push_back("rt.list_eq_reversed");
        m.rt_assumed.push_back("rt.bytes_take_list");
    }
    phases::mark("lower: the module");
    std::vector<Problem> bad;
    for (const auto& t : optimize(m, opts))
        bad.push_back(Problem{RULE_BUILD, {1, 1}, "internal error: invalid MIR " + t});
    phases::mark("optimised");
    std::vector<std::vector<std::string>> faults(m.funcs.size());
    stack::run_each(m.funcs.size(), opts.threads, [&](size_t k) { faults[k] = verify(m.funcs[k]); });
    for (size_t k = 0; k < m.funcs.size(); ++k)
        for (const auto& t : faults[k])
            bad.push_back(Problem{RULE_BUILD, {1, 1},
                                  "internal error: invalid MIR after inlining: " + m.funcs[k].name + ": " + t});
    if (!bad.empty()) {
        std::vector<std::string> files(bad.size(), srcs[0].path);
        return err(fail_with(std::move(bad), std::move(files)));
    }
    return RoundResult{std::move(m), lw.flat.boxed, lw.flat.reasons, lw.flat.any_instances, lw.flat.any_enums, lw.flat.any_args, lw.flat.any_tys, lw.flat.shared_sends};
}

// A program name `rt` would share the keys of the runtime's entries, so
// nothing is lowered while one is declared.
std::optional<Problems> runtime_name_clashes(const std::vector<Source>& input) {
    Problems out;
    for (const Source& s : input) {
        if (ast::is_header_module(s.module)) continue;
        for (const ast::RuntimeNameDecl& d : ast::runtime_name_decls(s.prog)) {
            if (ast::in_prelude(d.pos)) continue;
            out.items.push_back(Problem{RULE_NAME_CLASH, d.pos, ast::runtime_name_message(d)});
            out.files.push_back(s.path);
        }
    }
    if (out.items.empty()) return std::nullopt;
    return out;
}

// Declarations the lowering can't build from: a function declared twice in
// one module (one body would silently stand for both), and, in a program, no
// `main` that can start it. The checker refuses them too; `zyl mir` and an
// unchecked build meet them here.
std::optional<Problems> decl_problems(const std::vector<Source>& input, int64_t program_count, bool program) {
    Problems out;
    auto add = [&](const std::string& rule, const ast::Pos& pos, const std::string& message, const std::string& path) {
        out.items.push_back(Problem{rule, pos, message});
        out.files.push_back(path);
    };
    std::set<std::string> seen;
    const ast::FnDecl* main = nullptr;
    std::string main_path;
    int64_t n = std::min(program_count, (int64_t)input.size());
    for (int64_t k = 0; k < n; k++) {
        const Source& s = input[k];
        if (ast::is_header_module(s.module) || text::starts_with(s.path, "gen:")) continue;
        for (const auto& f : s.prog.fns) {
            if (f.within.kind() != ast::Within::Kind::TopLevel || is_test(f) || ast::in_prelude(f.pos)) continue;
            std::string name = f.owner ? f.owner->name + "." + f.name : f.name;
            if (!seen.insert(s.module + "|" + name).second) {
                add(RULE_DECLARED_TWICE, f.pos, "`" + name + "` is declared more than once in this module", s.path);
                continue;
            }
            if (s.module.empty() && !f.owner && f.name == "main") {
                main = &f;
                main_path = s.path;
            }
        }
    }
    if (!main && program && n > 0) {
        add(RULE_MAIN, {1, 1}, "program has no `main` function", input[0].path);
    } else if (main) {
        if (!main->generics.empty()) add(RULE_MAIN, main->generics[0].pos, "`main` can't have type parameters", main_path);
        if (!main->params.empty()) add(RULE_MAIN, main->params[0].pos, "`main` takes no parameters", main_path);
    }
    if (out.items.empty()) return std::nullopt;
    return out;
}

}  // namespace

void Lower::lower_rt(const ast::Program& rt) {
    note_problem_files();
    prefix = "rt.";
    aliases = {};
    in_rt = true;
    if (rt_decls.empty()) {
        // The runtime's own dispatcher serves a program that generated none.
        bool generated = std::any_of(funcs.begin(), funcs.end(), [](const Func& g) { return g.name == "rt.dispatch"; });
        for (const auto& f : rt.fns) {
            if (is_rt_prim(f.name)) continue;
            if (f.name == "dispatch" && threaded && generated) continue;
            rt_decls.set("rt." + f.name, &f);
        }
        for (const auto& name : ALWAYS_RT())
            rt_queue.push_back(name);
    }
    // The functions of each wave are cleaned side by side once the queue
    // runs dry; their calls, read from the cleaned bodies, make the next.
    // On one thread too: the waves decide the order the functions are
    // lowered in, and so the executable's bytes.
    bool was_later = clean_later;
    clean_later = opts.on("rtwaves");
    const LentForms key_forms = lent_forms(true, true);
    while (true) {
        // A body waiting for its clean-up is not read yet.
        int64_t scan_end = unclean.empty() ? (int64_t)funcs.size() : (int64_t)unclean.front().at;
        while (rt_scan < scan_end) {
            for (const auto& b : funcs[rt_scan].blocks)
                for (const auto& i : b.insts) {
                    if ((i.opcode == Opcode::Call || i.opcode == Opcode::Fnaddr) && rt_decls.has(i.name)) rt_queue.push_back(i.name);
                    // The list reuse may copy into a list kept from before.
                    if (i.opcode == Opcode::Call && i.name == "rt.list_copy") {
                        rt_queue.push_back("rt.list_copy_into");
                        // or take the storage of a list overwritten next.
                        rt_queue.push_back("rt.list_steal");
                    }
                    if (i.opcode == Opcode::Call && i.name == "rt.list_slice") rt_queue.push_back("rt.list_slice_into");
                    // A list turned into bytes as it dies may give its storage.
                    if (i.opcode == Opcode::Call && i.name == "rt.bytes_from_list") rt_queue.push_back("rt.bytes_take_list");
                    // A list compared with a reversed copy may be read from its end.
                    if (i.opcode == Opcode::Call && i.name == "rt.list_eq") rt_queue.push_back("rt.list_eq_reversed");
                    // A group's results may move out of it.
                    if (i.opcode == Opcode::Call && i.name == "rt.group_result") rt_queue.push_back("rt.group_take");
                    // An append to a text field may write in place.
                    if (i.opcode == Opcode::Call && i.name == "rt.str_cat") rt_queue.push_back("rt.str_append");
                    // and take an interpolation from the builder.
                    if (i.opcode == Opcode::Call && i.name == "rt.sb_text") rt_queue.push_back("rt.sb_text_onto");
                    // A list kept to its function is freed as it returns.
                    if (i.opcode == Opcode::Call && (is_list_new(i.name) || i.name == "rt.str_chars"))
                    {
                        rt_queue.push_back("rt.list_local_free");
                        // or kept in its frame.
                        rt_queue.push_back("rt.list_frame_free");
                    }
                    if (i.opcode == Opcode::Call && (i.name == "rt.map_new" || i.name == "rt.map_new_for"))
                        rt_queue.push_back("rt.map_local_free");
                    // A key record made for one map operation may live in the frame.
                    if (const std::string* lent = key_forms.of(i, 1)) rt_queue.push_back(*lent);
                    // A counted loop may size such a list up front.
                    if (i.opcode == Opcode::Call && i.name != "rt.list_new" && is_list_new(i.name)) {
                        rt_queue.push_back("rt.list_new_for_leaf");
                        // and drop a fill of zeros that follows.
                        rt_queue.push_back("rt.list_new_for_zero");
                    }
                    if (i.prim == Prim::Clone || i.prim == Prim::Restart)
                        rt_queue.push_back("rt.worker_main");
                    if (i.prim == Prim::FnAddr)
                        rt_queue.push_back(prim_symbol(i.name));
                }
            rt_scan++;
        }
        if (rt_queue.empty()) {
            if (unclean.empty()) break;
            settle_clean();
            continue;
        }
        std::string name = rt_queue.back();
        rt_queue.pop_back();
        if (rt_done.has(name) || !rt_decls.has(name)) continue;
        rt_done.add(name);
        const ast::FnDecl& f = **rt_decls.find(name);
        if (f.later.body && opts.threads > 1 && opts.on("rtahead")) settle_queued();
        if (std::string bad = ast::settle_later(f); !bad.empty()) {
            problem(f.pos, "internal error: the runtime's `" + f.name + "` does not parse: " + bad);
            continue;
        }
        lower_fn(f);
    }
    clean_later = was_later;
    note_problem_files();
    in_rt = false;
}

// The waiting bodies of what the queue holds are parsed side by side, not
// one at a time as each is lowered: a wave of the runtime's functions is
// queued at once.
void Lower::settle_queued() {
    std::vector<const ast::FnDecl*> batch;
    std::set<const ast::FnDecl*> seen;
    for (const std::string& n : rt_queue) {
        if (rt_done.has(n)) continue;
        auto d = rt_decls.find(n);
        if (d && (*d)->later.body && seen.insert(*d).second) batch.push_back(*d);
    }
    if (batch.size() >= 8) ast::settle_later_each(batch, opts.threads);
}

Result<Module, Problems> lower_input(const std::vector<Source>& input, const std::optional<ast::Program>& rt,
                                     int64_t lazy, const std::set<std::string>& auto_par, const OptSwitches& opts,
                                     bool program, const ContractProver& prover) {
    if (auto clash = runtime_name_clashes(input)) return err(std::move(*clash));
    // List widths of i8/i16/i32 hold for the lowering and the back end alike.
    set_narrow_signed(opts.on("narrowint"));
    set_narrow_char(opts.on("narrowchar"));
    if (auto bad = decl_problems(input, lazy, program)) return err(std::move(*bad));
    OrderedMap<std::string, bool> boxed;
    OrderedMap<std::string, std::string> reasons;
    OrderedMap<std::string, std::vector<std::string>> any_instances;
    OrderedSet any_enums;
    OrderedMap<std::string, std::pair<std::string, std::vector<Ty>>> any_args;
    OrderedMap<std::string, Ty> any_tys;
    OrderedSet shared_sends;
    for (int round = 0; round < 3; round++) {
        auto r = lower_round(input, rt, lazy, auto_par, new_flat(true, boxed, reasons, opts, any_instances, any_enums, any_args, any_tys, shared_sends, false), opts, prover);
        if (!r.ok()) return err(std::move(r.error()));
        if (r->module) return std::move(*r->module);
        boxed = r->boxed;
        reasons = r->reasons;
        any_instances = r->any_instances;
        any_enums = r->any_enums;
        any_args = r->any_args;
        any_tys = r->any_tys;
        shared_sends = r->shared_sends;
    }
    auto r = lower_round(input, rt, lazy, auto_par, new_flat(false, boxed, reasons, opts, any_instances, any_enums, any_args, any_tys, shared_sends, true), opts, prover);
    if (!r.ok()) return err(std::move(r.error()));
    if (r->module) return std::move(*r->module);
    return err(fail_with({Problem{RULE_BUILD, {1, 1}, "internal error: lowering with every list boxed did not finish"}},
                         {input[0].path}));
}

Result<Module, Problems> lower_sources(const std::vector<Source>& input, const std::optional<ast::Program>& rt,
                                       const OptSwitches& opts) {
    return lower_package(input, rt, (int64_t)input.size(), opts);
}

}  // namespace zyl::mir
