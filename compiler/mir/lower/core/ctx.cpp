// Declarations: every constant and function of every file gets its entry
// before any body is lowered, so a body may call what is declared later.
#include "mir/lower/core/consts.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/data/equality.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"

#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/system/ffi.hpp"
#include "mir/lower/own/unique.hpp"

namespace zyl::mir {

namespace {

// Attribute names that `declare_fn` accepts, spelled as the parser hands them over, so "export c"
// is one name with a space in it. Any other name is reported at the attribute's own position.
const OrderedSet& KNOWN_ATTRS() {
    static const OrderedSet t{"inline",   "pure", "caps",    "allow", "deprecated", "test",
                              "export c", "tool", "fixture", "needs", "variadic c"};
    return t;
}

// Asked only after `cell_of` has found no cell type for the parameter: these types go into the
// signature unchanged even when the parameter is `mut`.
bool mut_keeps_type(const Ty& t) {
    return tag_in(t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Tuple, TyTag::Any, TyTag::Unknown});
}

}  // namespace

// The built-in names stay bare in every file: with prefix "m.", `Point` becomes "m.Point" but
// `int` stays "int".
std::string prefix_name(const std::string& name, const std::string& pfx) {
    static const OrderedSet kept{"int", "float", "bool", "str", "char", "List"};
    return kept.has(name) ? name : pfx + name;
}

bool base_with_methods(const std::string& name) {
    static const OrderedSet t{"int", "float", "bool", "str", "char"};
    return t.has(name);
}

// With prefix "m.", method `area` of `Point` gets "m.Point.area" and a free function `area` gets
// "m.area". A method on `int` gets "int.area", which doesn't show the file it came from.
std::string decl_key(const ast::FnDecl& f, const std::string& pfx) {
    if (f.owner) return prefix_name(f.owner->name, pfx) + "." + f.name;
    return pfx + f.name;
}

bool is_test(const ast::FnDecl& f) {
    for (const auto& a : f.attrs)
        if (a.name == "test") return true;
    return false;
}

// Expects `lw.file` to be the file of `prog` already, since constants and functions are recorded
// under it.
void declare_all(Lower& lw, const ast::Program& prog, const std::string& pfx) {
    for (const auto& c : prog.consts) {
        // A constant expression is kept as syntax in `consts`; any other value is queued in
        // `global_consts` with its declaration. Runtime constants may only be of the first sort.
        if (is_const_expr(c.value)) {
            // Tested before the `set` below, which would otherwise make each name look like its
            // own duplicate.
            if (pfx == "rt." && lw.consts.has(pfx + c.name))
                lw.problem(c.pos, "runtime constant `" + c.name + "` is defined in two runtime files");
            lw.consts.set(pfx + c.name, c.value);
            lw.const_files.set(pfx + c.name, lw.file);
        } else if (pfx == "rt.") {
            lw.problem(c.pos, "runtime constant `" + c.name + "` must be a constant expression");
        } else {
            lw.const_files.set(pfx + c.name, lw.file);
            lw.global_consts.push_back({pfx + c.name, c});
        }
    }
    FnList listed;
    if (pfx == "rt.")
        for (const auto& f : prog.fns) listed.items.push_back(&f);
    else
        listed = program_fns(prog);
    for (const auto& f : listed) {
        if (is_test(f)) continue;
        // Problems past this count belong to the function declared next, whichever of the three
        // calls raised them.
        size_t mark = lw.problems.size();
        declare_fn(lw, f, pfx);
        note_contracts(lw, f, decl_key(f, pfx));
        note_inherited(lw, f, prog, pfx);
        // `declare_fn` can report a problem and still register a signature with Unknown in it, so
        // the entry is taken out again here and the key marked as refused.
        if (lw.problems.size() > mark) {
            std::string key = decl_key(f, pfx);
            lw.refused.add(key);
            lw.sigs.remove(key);
            if (lw.file >= lw.lazy_from && pfx != "rt.") hold_lazy(lw, key, mark);
        }
    }
    // `declare_fn` leaves the last function's owner here; cleared so that it can't leak into what
    // is lowered next.
    lw.self_ty = "";
}

void declare_fn(Lower& lw, const ast::FnDecl& f, const std::string& pfx) {
    if (declare_generic_fn(lw, f)) return;
    lw.self_ty = f.owner ? prefix_name(f.owner->name, pfx) : "";
    std::vector<Ty> params;
    if (f.owner) {
        bool generic_owner = f.owner->params && !f.owner->params->empty();
        // The owner is looked up under its prefixed key, so structs and enums have to be
        // registered before functions are declared. Base types are tested by their bare name.
        if (generic_owner || !(lw.structs.has(lw.self_ty) || lw.enums.has(lw.self_ty) || base_with_methods(f.owner->name))) {
            lw.problem(f.pos, "`" + f.owner->name + "." + f.name + "`: methods of `" + f.owner->name +
                               "` aren't in the native subset yet");
            return;
        }
        if (f.receiver) params.push_back(receiver_ty(lw, f, lw.self_ty));
    } else if (f.receiver) {
        lw.problem(f.pos, "`" + f.name + "`: methods of traits and `impl` blocks aren't in the native subset yet");
        return;
    }
    for (const auto& a : f.attrs)
        if (!KNOWN_ATTRS().has(a.name)) lw.problem(a.pos, "attribute `@" + a.name + "` isn't in the native subset yet");
    for (const auto& p : f.params) {
        auto t = lw.type_of(p.ty);
        if (!t) {
            lw.problem(p.pos, "parameter `" + p.name + "`: its type isn't in the native subset yet");
            // Unknown holds the parameter's place, so the remaining parameters and the result are
            // still checked in the same pass.
            t = Ty::Unknown();
        }
        // A `mut` parameter whose type has a cell is declared with the cell's type, so callers
        // must pass the cell and not the bare value.
        if (auto c = cell_of(*t); p.mutable_ && c) {
            params.push_back(*c);
            continue;
        }
        if (p.mutable_ && !mut_keeps_type(*t))
            lw.problem(p.pos, "`mut` parameter `" + p.name + "` of type `" + t->name() + "` isn't in the native subset yet");
        params.push_back(*t);
    }
    Ty result = Ty::Unit();
    bool fallible = false;
    if (f.ret) {
        fallible = f.ret->shape.kind() == ast::TypeShape::Kind::Fallible;
        // When `is_main_text_fail` holds, the success type is Unit, yet `fallible` keeps its
        // value, so the signature can still be marked as failing.
        auto t = is_main_text_fail(f) ? Ty::Unit() : fallible ? ok_ty_of(lw, *f.ret) : lw.type_of(*f.ret);
        if (!t) {
            lw.problem(f.ret->pos, "`" + f.name + "`: its result type isn't in the native subset yet");
            t = Ty::Unknown();
        }
        result = *t;
    }
    std::string key = decl_key(f, pfx);
    if (pfx == "rt." && lw.sigs.has(key))
        lw.problem(f.pos, "runtime function `" + f.name + "` is defined in two runtime files");
    lw.sigs.set(key, Sig{params, result, fallible});
    if (fallible) lw.call_errs.set(key, error_ty_of(lw, *f.ret));
    if (fallible && pfx != "rt." && infers_errors(lw, *f.ret) && !is_main_text_fail(f)) lw.infer_errs.set(key, Ty::Unknown());
    // Runtime functions get a signature but no `fn_decl` entry, which is why `ct_call` returns
    // their keys unchanged and they get no step-counted copy.
    if (pfx != "rt.") {
        lw.fn_decl.set(key, f);
        lw.fn_file.set(key, lw.file);
    }
}

// With a mark of 3 and 5 problems, the last 2 move to `held` and the list shrinks back to 3.
void hold_lazy(Lower& lw, const std::string& key, size_t mark) {
    std::vector<Problem> mine(lw.problems.begin() + (int64_t)mark, lw.problems.end());
    lw.held.set(key, {std::move(mine), lw.file});
    lw.problems.resize(mark);
    // `problem_files` may lag behind `problems`; without the test, `resize` could lengthen it with
    // zeros.
    if (lw.problem_files.size() > mark) lw.problem_files.resize(mark);
}

void release_held(Lower& lw, const std::string& key) {
    auto* h = lw.held.find(key);
    if (!h) return;
    // Both lists grow in step below, so a problem and its file share an index only if the lists
    // are level first.
    lw.note_problem_files();
    for (const auto& p : h->first) {
        lw.problems.push_back(p);
        lw.problem_files.push_back(h->second);
    }
    lw.held.remove(key);
}

// Works from a list of names: lowering a function appends to `funcs`, whose calls and function
// addresses name further declarations, until nothing new is named.
void Lower::lower_lazy(const std::vector<Source>& srcs) {
    OrderedMap<std::string, std::pair<int64_t, ast::FnDecl>> decls;
    for (int64_t k = lazy_from; k < (int64_t)srcs.size(); k++)
        for (const auto& f : program_fns(srcs[k].prog))
            decls.set(decl_key(f, file_prefix[k]), {k, f});
    // Files before `lazy_from` add only the functions that `deferred_reader` picks out.
    for (int64_t k = 0; k < std::min(lazy_from, (int64_t)srcs.size()); k++)
        for (const auto& f : program_fns(srcs[k].prog))
            if (deferred_reader(srcs[k], f)) decls.set(decl_key(f, file_prefix[k]), {k, f});
    if (decls.empty()) return;
    int64_t scan = 0;
    // The text methods of the types the program holds come first: display
    // code calls them by name.
    std::vector<std::string> named = lazy_texts(*this, decls);
    while (!named.empty() || scan < (int64_t)funcs.size()) {
        // One function is scanned per turn, and only `named` grows meanwhile; lowering starts
        // after the scan, so the references into `funcs` stay valid.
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
            // Marked before lowering, so a recursive function or a name queued twice is lowered
            // once.
            lazy_done.add(key);
            auto [k, f] = *decls.find(key);
            // Comes before the lowering because `prefix` below must be that of the function's own
            // file.
            enter_file(k, srcs);
            release_held(*this, key);
            std::string owner = f.owner ? prefix_name(f.owner->name, prefix) : "";
            lower_fn_as(f, key, key, owner);
        }
    }
}

// Generators in their fixed order, each draining its own queue.
void Lower::run_generators() {
    gen_instances(*this);
    build_task_fns(*this);
    gen_with_calls(*this);
    gen_ct_copies(*this);
    gen_give_copies(*this);
    gen_unchecked(*this);
    gen_dispatch(*this);
    gen_json_texts(*this);
    write_instr_sites(*this);
    gen_drops(*this);
    gen_copies(*this);
    gen_enum_eqs(*this);
    gen_init_enums(*this);
    call_inits(*this);
    call_c_guard(*this);
    // Run again, as is `build_task_fns`, for requests made by the generators since their first
    // turn.
    gen_with_calls(*this);
    build_task_fns(*this);
    // Such copies asked for by the code made since, and the copies of
    // values they ask for in turn.
    if (give_made < give_list.size()) {
        gen_give_copies(*this);
        gen_copies(*this);
    }
    gen_task_dispatch(*this);
}

void gen_copies(Lower& lw) {
    bool more = true;
    while (more) {
        more = false;
        for (const auto& [name, t] : lw.copy_tys.entries()) {
            if (lw.copies_done.has(name)) continue;
            // Copied out because `gen_copy` may add to `copy_tys`, which could invalidate the
            // references; the scan then restarts from the front.
            std::string nm = name;
            Ty ty = t;
            // Set before the call, so a type that asks for its own copy again isn't generated
            // twice.
            lw.copies_done.add(nm);
            gen_copy(lw, nm, ty);
            more = true;
            break;  // the queue may have grown
        }
    }
}

}  // namespace zyl::mir
