// Declarations the build has no form of, refused by the check where the
// build refuses them and in its words: a `Task` written into a signature or
// a field.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/core/collect.hpp"

namespace zyl::check {

namespace {

// Whether a written type holds `Task`.
bool holds_task(const ast::TypeRef& t, int depth) {
    using TK = ast::TypeShape::Kind;
    // Levels 0 to 64 are searched; anything nested deeper counts as holding no task, which keeps
    // the recursion bounded.
    if (depth > 64) return false;
    // Each list of inner types is one level deeper. For `List[Task[int]]`, `List` fails the name
    // test at depth 0 and its argument `Task` matches at depth 1.
    auto any = [&](const std::vector<ast::TypeRef>& ts) {
        return std::any_of(ts.begin(), ts.end(), [&](const ast::TypeRef& a) { return holds_task(a, depth + 1); });
    };
    const auto& v = t.shape.v;
    switch (t.shape.kind()) {
        case TK::Named: {
            const auto& n = std::get<ast::TypeShape::Named>(v);
            // The test is on the name as written, with nothing resolved, so `writes_task` has to
            // rule out a program's own `Task` first.
            return n.name == "Task" || any(n.args);
        }
        case TK::Optional: return holds_task(*std::get<ast::TypeShape::Optional>(v).inner, depth + 1);
        case TK::RefTo: return holds_task(*std::get<ast::TypeShape::RefTo>(v).inner, depth + 1);
        case TK::PtrTo: return holds_task(*std::get<ast::TypeShape::PtrTo>(v).inner, depth + 1);
        case TK::Fallible: {
            const auto& f = std::get<ast::TypeShape::Fallible>(v);
            // Only the success type is searched; a fallible type without one holds no task.
            return f.ok && holds_task(**f.ok, depth + 1);
        }
        case TK::FnType: {
            const auto& f = std::get<ast::TypeShape::FnType>(v);
            return any(f.params) || (f.ret && holds_task(**f.ret, depth + 1));
        }
        case TK::TupleType: return any(std::get<ast::TypeShape::TupleType>(v).elems);
        case TK::AnyTrait: return false;
    }
    return false;
}

}  // namespace

// A program that defines its own `Task` turns the whole test off, since the name then means that
// type. `type_defs` must therefore be filled before this is asked.
bool writes_task(const Checker& c, const ast::TypeRef& t) { return !c.type_defs.find("Task") && holds_task(t, 0); }

// A task handle is a word the build follows only inside the function that
// spawned it.
const char* const TASK_TYPE_HELP =
    "a task is waited in the function that spawned it: wait there and pass the results on (`[t.wait()? for t in ts]`), "
    "or collect them with a `TaskGroup[T]` and `wait_all()?`";

// The counterpart of `holds_task` for checked types: it also asks for the `Conc` kind, and
// descends through `args` alone, to the same depth.
bool task_in(const Ty& t, int depth) {
    if (depth > 64) return false;
    if (t.is(Ty::Kind::Conc) && t.name == "Task") return true;
    return std::any_of(t.args.begin(), t.args.end(), [&](const Ty& a) { return task_in(a, depth + 1); });
}

// Catches a task that only the type arguments bring in: for a generic returning `T`, `s.ret` holds
// none, but with `T` bound to `Task[int]` the substituted result does. A result that holds a task
// before substitution is left out here.
void refuse_task_binds(Checker& c, const std::string& name, const Sig& s, const std::vector<Bind>& b, ast::Pos at) {
    if (c.type_defs.find("Task") || s.generics.empty() || task_in(s.ret, 0)) return;
    Ty r = subst(s.ret, b);
    if (task_in(r, 0))
        c.err_help(Rule::native_subset_1, at,
                   "not in the native subset yet: a task handle given back by the generic `" + name + "`, as " + c.show(r),
                   TASK_TYPE_HELP);
}

namespace {

void refuse_task_fields(Checker& c, const std::vector<ast::Field>& fields) {
    for (const auto& f : fields)
        if (writes_task(c, f.ty))
            c.err_help(Rule::native_subset_1, f.pos, "field `" + f.name + "`: its type isn't in the native subset yet",
                       TASK_TYPE_HELP);
}

void refuse_task_types(Checker& c) {
    for (const auto& f : c.prog.fns) {
        // Library declarations are passed over, so the reports point only at the program's own
        // source.
        if (ast::in_prelude(f.pos)) continue;
        for (const auto& p : f.params)
            if (writes_task(c, p.ty))
                c.err_help(Rule::native_subset_1, p.pos, "parameter `" + p.name + "`: its type isn't in the native subset yet",
                           TASK_TYPE_HELP);
        if (f.ret && writes_task(c, *f.ret))
            c.err_help(Rule::native_subset_1, f.ret->pos, "`" + f.name + "`: its result type isn't in the native subset yet",
                       TASK_TYPE_HELP);
    }
    for (const auto& s : c.prog.structs)
        if (!ast::in_prelude(s.pos)) refuse_task_fields(c, s.fields);
    // Variant payloads go through the same field test as structs, with one report for each
    // offending field.
    for (const auto& e : c.prog.enums)
        if (!ast::in_prelude(e.pos))
            for (const auto& v : e.variants) refuse_task_fields(c, v.fields);
}

}  // namespace

void refuse_unbuilt_decls(Checker& c) { refuse_task_types(c); }

}  // namespace zyl::check
