// Declarations: every constant and function of every file gets its entry
// before any body is lowered, so a body may call what is declared later.
#include "mir/lower/consts.hpp"
#include "mir/lower/contracts.hpp"
#include "mir/lower/declare.hpp"
#include "mir/lower/enums.hpp"
#include "mir/lower/equality.hpp"
#include "mir/lower/errors.hpp"
#include "mir/lower/generics.hpp"
#include "mir/lower/lower_ctx.hpp"

#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/lower/numbers.hpp"
#include "mir/lower/strings.hpp"
#include "mir/lower/structs.hpp"
#include "mir/lower/subsystems.hpp"
#include "mir/lower/types.hpp"
#include "mir/lower/unique.hpp"

namespace zyl::mir {

namespace {

const OrderedSet& KNOWN_ATTRS() {
    static const OrderedSet t{"inline",   "pure", "caps",    "allow", "deprecated", "test",
                              "export c", "tool", "fixture", "needs", "variadic c"};
    return t;
}

// Tells which types a `mut` parameter may have when it isn't passed as a cell. Unknown is accepted
// so that a type already reported as unsupported doesn't cause a second problem.
bool mut_keeps_type(const Ty& t) {
    return tag_in(t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Tuple, TyTag::Any, TyTag::Unknown});
}

}  // namespace

// Built-in type names are the same in all modules, so they take no prefix: with `geo.`, `Point`
// becomes `geo.Point` but `int` stays `int`.
std::string prefix_name(const std::string& name, const std::string& pfx) {
    static const OrderedSet kept{"int", "float", "bool", "str", "List"};
    return kept.has(name) ? name : pfx + name;
}

std::string decl_key(const ast::FnDecl& f, const std::string& pfx) {
    if (f.owner) return prefix_name(f.owner->name, pfx) + "." + f.name;
    return pfx + f.name;
}

bool is_test(const ast::FnDecl& f) {
    for (const auto& a : f.attrs)
        if (a.name == "test") return true;
    return false;
}

// Counting implies line instrumentation, while `steps` and `values` don't switch it on:
// "counts,values" sets `on`, `counts` and `vals` and leaves `steps` false.
InstrModes new_instr() {
    InstrModes m;
    auto v = env::get("ZYL_INSTRUMENT");
    if (!v) return m;
    for (const auto& part : text::split(*v, ",")) {
        if (part == "lines") m.on = true;
        if (part == "counts") m.on = m.counts = true;
        if (part == "steps") m.steps = true;
        if (part == "values" || part == "verbose") m.vals = true;
    }
    return m;
}

void Lower::declare_all(const ast::Program& prog, const std::string& pfx) {
    for (const auto& c : prog.consts) {
        // A constant expression is kept as an expression. Other constants go to `global_consts` to
        // be computed by code, which runtime files are not allowed.
        if (is_const_expr(c.value)) {
            if (pfx == "rt." && consts.has(pfx + c.name))
                problem(c.pos, "runtime constant `" + c.name + "` is defined in two runtime files");
            consts.set(pfx + c.name, c.value);
            const_files.set(pfx + c.name, file);
        } else if (pfx == "rt.") {
            problem(c.pos, "runtime constant `" + c.name + "` must be a constant expression");
        } else {
            const_files.set(pfx + c.name, file);
            global_consts.push_back({pfx + c.name, c});
        }
    }
    for (const auto& f : pfx == "rt." ? prog.fns : program_fns(prog)) {
        if (is_test(f)) continue;
        // Anything reported past this mark belongs to this function. It is then refused and loses
        // its signature, but the declarations after it are still handled.
        size_t mark = problems.size();
        declare_fn(f, pfx);
        note_contracts(*this, f, decl_key(f, pfx));
        note_inherited(*this, f, prog, pfx);
        if (problems.size() > mark) {
            std::string key = decl_key(f, pfx);
            refused.add(key);
            sigs.remove(key);
            // In files lowered on demand the problems are put aside, and they count only if
            // lower_lazy finds that the program uses the function.
            if (file >= lazy_from && pfx != "rt.") hold_lazy(key, mark);
        }
    }
    self_ty = "";
}

void Lower::declare_fn(const ast::FnDecl& f, const std::string& pfx) {
    if (declare_generic_fn(*this, f)) return;
    self_ty = f.owner ? prefix_name(f.owner->name, pfx) : "";
    std::vector<Ty> params;
    if (f.owner) {
        static const OrderedSet builtin{"int", "float", "bool", "str"};
        bool generic_owner = f.owner->params && !f.owner->params->empty();
        // These owners return before a signature is entered; declare_all sees the new problem and
        // marks the function as refused.
        if (generic_owner || !(structs.has(self_ty) || enums.has(self_ty) || builtin.has(f.owner->name))) {
            problem(f.pos, "`" + f.owner->name + "." + f.name + "`: methods of `" + f.owner->name +
                               "` aren't in the native subset yet");
            return;
        }
        if (f.receiver) params.push_back(receiver_ty(*this, f, self_ty));
    } else if (f.receiver) {
        problem(f.pos, "`" + f.name + "`: methods of traits and `impl` blocks aren't in the native subset yet");
        return;
    }
    for (const auto& a : f.attrs)
        if (!KNOWN_ATTRS().has(a.name)) problem(a.pos, "attribute `@" + a.name + "` isn't in the native subset yet");
    int64_t floats = 0;
    for (const auto& p : f.params) {
        auto t = type_of(p.ty);
        if (!t) {
            problem(p.pos, "parameter `" + p.name + "`: its type isn't in the native subset yet");
            // Goes on with Unknown, so one pass reports the problems of all parameters and of the
            // result.
            t = Ty::Unknown();
        }
        // The signature then holds the cell type, which is what check_requires recognises when it
        // loads the value. The `continue` also keeps a `mut` float out of the float count.
        if (auto c = cell_of(*t); p.mutable_ && c) {
            params.push_back(*c);
            continue;
        }
        if (p.mutable_ && !mut_keeps_type(*t))
            problem(p.pos, "`mut` parameter `" + p.name + "` of a number type isn't in the native subset yet");
        if (t->is_float()) floats++;
        params.push_back(*t);
    }
    if (floats > 8 && !(pfx == "rt." && PRIMS().has(f.name)))
        problem(f.pos, "`" + f.name + "` has more than 8 float parameters");
    Ty result = Ty::Unit();
    bool fallible = false;
    if (f.ret) {
        fallible = f.ret->shape.kind() == ast::TypeShape::Kind::Fallible;
        auto t = is_main_text_fail(f) ? Ty::Unit() : fallible ? ok_ty_of(*this, *f.ret) : type_of(*f.ret);
        if (!t) {
            problem(f.ret->pos, "`" + f.name + "`: its result type isn't in the native subset yet");
            t = Ty::Unknown();
        }
        result = *t;
    }
    std::string key = decl_key(f, pfx);
    if (pfx == "rt." && sigs.has(key))
        problem(f.pos, "runtime function `" + f.name + "` is defined in two runtime files");
    sigs.set(key, Sig{params, result, fallible});
    if (fallible) call_errs.set(key, error_ty_of(*this, *f.ret));
    if (fallible && pfx != "rt." && infers_errors(*this, *f.ret) && !is_main_text_fail(f)) infer_errs.set(key, Ty::Unknown());
    // Runtime functions stay out of these tables, so contract_key and the prover don't treat them
    // as program functions.
    if (pfx != "rt.") {
        fn_decl.set(key, f);
        fn_file.set(key, file);
    }
}

// Moves the problems from `mark` on out of the main list. `problem_files` can be shorter than
// `problems`, hence the test before it is cut.
void Lower::hold_lazy(const std::string& key, size_t mark) {
    std::vector<Problem> mine(problems.begin() + (int64_t)mark, problems.end());
    held.set(key, {std::move(mine), file});
    problems.resize(mark);
    if (problem_files.size() > mark) problem_files.resize(mark);
}

void Lower::release_held(const std::string& key) {
    auto* h = held.find(key);
    if (!h) return;
    // Problems and files are pushed in pairs below, so the files of the problems already listed
    // must be filled in first.
    note_problem_files();
    for (const auto& p : h->first) {
        problems.push_back(p);
        problem_files.push_back(h->second);
    }
    held.remove(key);
}

void Lower::lower_lazy(const std::vector<Source>& srcs) {
    OrderedMap<std::string, std::pair<int64_t, ast::FnDecl>> decls;
    for (int64_t k = lazy_from; k < (int64_t)srcs.size(); k++)
        for (const auto& f : program_fns(srcs[k].prog))
            decls.set(decl_key(f, file_prefix[k]), {k, f});
    if (decls.empty()) return;
    int64_t scan = 0;
    // The text methods of the types the program holds come first: display
    // code calls them by name.
    std::vector<std::string> named = lazy_texts(*this, decls);
    // Runs until no name is waiting and all functions have been scanned. If `main` calls lazy `f`
    // and `f` calls lazy `g`, scanning `main` names `f`; its lowered body joins `funcs`, and
    // scanning that names `g`.
    while (!named.empty() || scan < (int64_t)funcs.size()) {
        if (scan < (int64_t)funcs.size()) {
            for (const auto& b : funcs[scan].blocks)
                for (const auto& i : b.insts)
                    if ((i.opcode == Opcode::Call || i.opcode == Opcode::Fnaddr) && decls.has(i.name) && !lazy_done.has(i.name))
                        named.push_back(i.name);
            scan++;
        }
        std::vector<std::string> now = std::move(named);
        named.clear();
        for (const auto& key : now) {
            if (lazy_done.has(key)) continue;
            // Marked before lowering, so a function that calls itself isn't lowered again when its
            // own body is scanned.
            lazy_done.add(key);
            auto [k, f] = *decls.find(key);
            enter_file(k, srcs);
            release_held(key);
            std::string owner = f.owner ? prefix_name(f.owner->name, prefix) : "";
            lower_fn_as(f, key, key, owner);
        }
    }
}

// Generators in their fixed order, each draining its own queue.
void Lower::run_generators() {
    gen_instances(*this);
    build_task_fns(*this);
    gen_ct_copies(*this);
    gen_unchecked(*this);
    gen_dispatch(*this);
    gen_drops(*this);
    gen_copies();
    gen_enum_eqs(*this);
    gen_init_enums(*this);
    call_inits(*this);
    // The second call handles task functions asked for by the generators that ran since the first.
    build_task_fns(*this);
    gen_task_dispatch(*this);
}

void Lower::gen_copies() {
    bool more = true;
    while (more) {
        more = false;
        for (const auto& [name, t] : copy_tys.entries()) {
            if (copies_done.has(name)) continue;
            // Name and type are copied and the entry is marked done before gen_copy runs, because
            // that call can add to `copy_tys` and disturb the loop's references.
            std::string nm = name;
            Ty ty = t;
            copies_done.add(nm);
            gen_copy(*this, nm, ty);
            more = true;
            break;  // the queue may have grown
        }
    }
}

}  // namespace zyl::mir
