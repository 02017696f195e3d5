// `for x in s` over a value whose type has a `next` method: the loop takes
// `next()` until it gives none. A generator's `Seq[T]` is one such type.
#include "mir/lower/control/control.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

namespace {

// The generator constructor whose call made `s` in the current block.
std::optional<std::string> made_by_call(const Lower& lw, int64_t s) {
    const auto& insts = lw.blocks[(size_t)lw.cur].insts;
    for (size_t k = insts.size(); k-- > 0;)
        if (insts[k].dst == s)
            return insts[k].opcode == Opcode::Call ? std::optional<std::string>(insts[k].name) : std::nullopt;
    return std::nullopt;
}

// `for x in g(...)` over a generator: the loop calls the step function on
// the frame itself, not `next` through the sequence; when its elements
// would be boxed, the plain step hands them out and the state word tells
// the end, so no element is boxed.
bool gen_call_for(Lower& lw, const std::string& var, const Val& s, const std::vector<ast::Stmt>& body,
                  const ast::Pos& pos) {
    auto made = made_by_call(lw, s.id);
    if (!made) return false;
    auto step = gen_loop_step(lw, *made);
    if (!step) return false;
    const Ty o = Ty::Opt(step->elem);
    int64_t frame = load(lw, s.id, 0, Ty::Int());
    int64_t head = lw.new_block();
    lw.jump(head, {});
    lw.cur = head;
    loop_poll(lw, pos);
    int64_t v = lw.call_at(step->fn, {frame}, step->plain ? step->elem : o, pos);
    int64_t inside = lw.new_block(), exit = lw.new_block();
    if (step->plain)
        lw.branch(gen_ended(lw, frame), exit, {}, inside, {});
    else
        lw.branch(lw.op(Opcode::Ne, {v, lw.konst(0, Ty::Int())}, Ty::Bool()), inside, {}, exit, {});
    lw.seal(inside);
    lw.cur = inside;
    lw.declare(var, step->elem, step->plain ? v : unwrap_word(lw, Val{v, o}));
    loop_back(lw, body, head, exit, pos);
    lw.pop_scope();
    return true;
}

}  // namespace

bool lower_iter_for(Lower& lw, const std::string& var, const ast::Expr& iter, const Val& s,
                    const std::vector<ast::Stmt>& body, bool mutable_, const ast::Pos& pos) {
    if (mutable_ || !tag_in(s.ty, {TyTag::Struct, TyTag::Enum})) return false;
    if (gen_call_for(lw, var, s, body, pos)) return true;
    if (!lw.sigs.has(s.ty.n + ".next") && !instance_method(lw, s.ty, "next")) return false;
    std::string it = "#it" + std::to_string(++lw.nvars);
    lw.declare(it, s.ty, lw.copy_if_place(iter, s));
    ast::Expr next{ast::Expr::Method{ast::Expr{ast::Expr::Name{it, pos}}, "next", pos, {}}};
    ast::Stmt leave{ast::Stmt::Break{pos, std::nullopt}};
    ast::Else otherwise{ast::Else::Leave{leave}};
    std::vector<ast::Stmt> steps;
    steps.push_back(ast::Stmt{ast::Stmt::Let{var, pos, false, next, otherwise}});
    for (const auto& st : body) steps.push_back(st);
    lower_while(lw, ast::Expr{ast::Expr::Bool{true, pos}}, steps, pos);
    lw.pop_scope();
    return true;
}

}  // namespace zyl::mir
