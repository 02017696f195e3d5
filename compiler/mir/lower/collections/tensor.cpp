// Tensor values: the constructors of the module `tensor`, `map`, the
// methods, operators and indexing. A tensor lives in the runtime; each
// operation calls its "rt.tensor_" entry, after the entry's fault check
// where it can fail, and `int` results are checked for overflow.
#include "mir/lower/collections/tensor.hpp"

#include "ast/walk.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "rules/rules.hpp"

namespace zyl::mir {

namespace {

std::string tick_tensor(const std::string& s) { return "`" + s + "`"; }

// Indexed by the numeric value of ast::BinOp, so the order must follow the enum's; op_word gives
// "?" for a value past the end.
const char* const OP_TEXTS[] = {"+", "-", "*", "/", "%", "==", "!=", "<", "<=", ">", ">=", "and", "or"};

std::string op_word(ast::BinOp op) {
    size_t k = (size_t)op;
    return k < sizeof(OP_TEXTS) / sizeof(OP_TEXTS[0]) ? OP_TEXTS[k] : "?";
}

int64_t c(Lower& lw, int64_t v) { return lw.konst(v, Ty::Int()); }

// Unknown for a type that isn't a tensor, so a caller can look at the tag without testing first.
Ty elem_of(const Ty& t) { return t.is_tensor() ? t.e() : Ty::Unknown(); }

bool plain_arg(const ast::Arg& a) { return !a.label && !a.mutable_; }

// A loop over i in 0..n whose body pushes what each(i) gives onto a list;
// the pushed values' type, Unknown when the body gave none.
struct Filled {
    int64_t list = -1;
    // Known at lowering time, since the body is lowered once however often it runs.
    Ty elem = Ty::Unknown();
};

// `each` is called once, while lowering, with the value id of the loop's index; what it emits
// becomes the body that runs n times. Afterwards lw.cur is the exit block, where the caller goes
// on.
template <typename Each>
Filled fill_loop(Lower& lw, int64_t n, Each each) {
    Filled out;
    // Typed as a list of int whatever is pushed; the real element type travels in out.elem, and
    // filled_tensor turns it into the kind the runtime is told.
    out.list = lw.call("rt.list_new", {n}, Ty::List(Ty::Int()));
    // The number keeps the counter's name apart from that of another fill, such as a `.map()`
    // inside the body of a `tensor.from_fn`.
    lw.nvars++;
    std::string counter = "#tn" + std::to_string(lw.nvars);
    lw.var_ty.set(counter, Ty::Int());
    lw.write_var(counter, lw.cur, c(lw, 0));
    int64_t head = lw.new_block(), body = lw.new_block(), exit = lw.new_block();
    lw.jump(head, {});
    lw.cur = head;
    int64_t i = lw.read_var(counter, head);
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, exit, {});
    lw.seal(body);
    lw.cur = body;
    // The scope holds the parameter that `each` declares, so its name ends with the body and
    // doesn't reach the code after the loop.
    lw.push_scope();
    OptVal v = each(i);
    lw.pop_scope();
    // A value of another type is not pushed, but its type is still recorded, so that filled_tensor
    // can name it in the problem it reports. When `each` gives nothing, elem stays Unknown.
    if (v && tag_in(v->ty, {TyTag::Int, TyTag::Float, TyTag::F32})) {
        lw.call(push_entry(v->ty), {out.list, v->id}, Ty::Unit());
        out.elem = v->ty;
    } else if (v) {
        out.elem = v->ty;
    }
    // The counter is read again in lw.cur, not in `body`: lowering the function may have opened
    // blocks of its own, and the loop continues from the last of them.
    lw.write_var(counter, lw.cur, lw.op(Opcode::Add, {lw.read_var(counter, lw.cur), c(lw, 1)}, Ty::Int()));
    lw.jump(head, {});
    // The head is sealed only here, after the jump back, because the body's end is one of its
    // predecessors and the counter read there depends on both.
    lw.seal(head);
    lw.seal(exit);
    lw.cur = exit;
    return out;
}

// The tensor of the pushed values, or the problem about their type.
OptVal filled_tensor(Lower& lw, const Filled& f, int64_t shape, const std::string& what, const ast::Pos& pos) {
    // Unknown means that the body gave no value, so this returns nothing and adds no problem of
    // its own.
    if (f.elem.is_unknown()) return std::nullopt;
    if (!tag_in(f.elem, {TyTag::Int, TyTag::Float, TyTag::F32})) {
        lw.problem(pos, "not in the native subset yet: a " + what + " function giving " + tick_tensor(f.elem.name()));
        return std::nullopt;
    }
    Ty t = Ty::Tensor(f.elem);
    return Val{lw.call("rt.tensor_from_shape", {f.list, c(lw, tensor_kind(f.elem)), shape}, t), t};
}

// Takes a list of int or float and, optionally, a shape. The list is lowered before the shape, so
// they are evaluated in the order written. With a shape, the fault check compares the two and has
// to come before the tensor is built from them.
OptVal from_call(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.empty() || args.size() > 2) return lw.unsupported(pos, "`tensor.from` with this many arguments");
    for (const auto& a : args)
        if (!plain_arg(a)) return lw.unsupported(pos, "`tensor.from` with a labelled argument");
    auto xs = lw.lower_value(args[0].value, std::nullopt);
    if (!xs) return std::nullopt;
    auto e = xs->ty.elem();
    if (!e || !tag_in(*e, {TyTag::Int, TyTag::Float}))
        return lw.unsupported(pos, "`tensor.from` of a " + tick_tensor(xs->ty.name()));
    Ty t = Ty::Tensor(*e);
    // The same numbers as tensor_kind gives for these two types; f32 can't occur here, as the test
    // above lets only int and float through.
    int64_t kind = c(lw, e->tag == TyTag::Float ? 1 : 0);
    if (args.size() == 1) return Val{lw.call("rt.tensor_from", {xs->id, kind}, t), t};
    auto shape = lw.lower_value(args[1].value, Ty::List(Ty::Int()));
    if (!shape) return std::nullopt;
    if (!same_ty(shape->ty, Ty::List(Ty::Int())))
        return lw.unsupported(pos, "`tensor.from` with a shape of " + tick_tensor(shape->ty.name()));
    tensor_trap_if(lw, lw.call("rt.tensor_shape_fault", {xs->id, shape->id}, Ty::Int()), rule(Rule::std_tensor_2), pos);
    return Val{lw.call("rt.tensor_from_shape", {xs->id, kind, shape->id}, t), t};
}

OptVal zeros_call(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos, const std::optional<Ty>& want) {
    if (args.size() != 1 || !plain_arg(args[0])) return lw.unsupported(pos, "`tensor.zeros` with this many arguments");
    auto shape = lw.lower_value(args[0].value, Ty::List(Ty::Int()));
    if (!shape) return std::nullopt;
    if (!same_ty(shape->ty, Ty::List(Ty::Int())))
        return lw.unsupported(pos, "`tensor.zeros` with a shape of " + tick_tensor(shape->ty.name()));
    // Nothing in the arguments tells the element type, so it comes from the type wanted by the
    // context: where a `Tensor[int]` is wanted the kind is 0, and with no tensor wanted it is
    // float, kind 1.
    Ty e = want && want->is_tensor() ? want->e() : Ty::Float();
    tensor_trap_if(lw, lw.call("rt.tensor_dims_fault", {shape->id}, Ty::Int()), rule(Rule::std_tensor_2), pos);
    Ty t = Ty::Tensor(e);
    return Val{lw.call("rt.tensor_zeros", {shape->id, c(lw, tensor_kind(e))}, t), t};
}

// The shape may be a list of int or a single int, which the runtime first turns into a shape list,
// so that the rest deals with one form. The dimensions are checked before their count is taken,
// since that count bounds the fill loop.
OptVal from_fn_call(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.size() != 2 || !plain_arg(args[0])) return lw.unsupported(pos, "`tensor.from_fn` with this many arguments");
    if (!args[1].param) return lw.unsupported(pos, "`tensor.from_fn` with this argument");
    auto sv = lw.lower_value(args[0].value, std::nullopt);
    if (!sv) return std::nullopt;
    int64_t shape = sv->id;
    if (sv->ty.tag == TyTag::Int)
        shape = lw.call("rt.tensor_shape_of_len", {sv->id}, Ty::List(Ty::Int()));
    else if (!same_ty(sv->ty, Ty::List(Ty::Int())))
        return lw.unsupported(pos, "`tensor.from_fn` with a shape of " + tick_tensor(sv->ty.name()));
    tensor_trap_if(lw, lw.call("rt.tensor_dims_fault", {shape}, Ty::Int()), rule(Rule::std_tensor_2), pos);
    int64_t n = lw.call("rt.tensor_dims_count", {shape}, Ty::Int());
    const ast::Ident& p = *args[1].param;
    ast::Expr body = ast::arg_body(args[1]);
    // The function isn't called: its body is lowered in place, with its parameter bound to the
    // loop's index. That index is flat: for the shape [2, 3] it runs from 0 to 5, not over pairs.
    Filled f = fill_loop(lw, n, [&](int64_t i) {
        lw.declare(p.name, Ty::Int(), i);
        return lw.lower_value(body, std::nullopt);
    });
    return filled_tensor(lw, f, shape, "`tensor.from_fn`", expr_pos(args[1].value));
}

// Copies the elements to a list, runs the function's body over it and builds a new tensor of the
// receiver's shape. The element type is the one the body gives, so a map over a float tensor whose
// body gives an int makes a `Tensor[int]`.
OptVal map_method(Lower& lw, const Val& t, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.size() != 1 || !plain_arg(args[0]) || !args[0].param) return lw.unsupported(pos, "`.map()` with this argument");
    Ty e = elem_of(t.ty);
    int64_t xs = lw.call("rt.tensor_to_list", {t.id}, Ty::List(e));
    int64_t n = lw.op(Opcode::Len, {xs}, Ty::Int());
    const ast::Ident& p = *args[0].param;
    ast::Expr body = ast::arg_body(args[0]);
    Filled f = fill_loop(lw, n, [&](int64_t i) {
        // The index stays below the length of this very list, which no source name can reach, so
        // the read needs no bounds check.
        lw.declare(p.name, e, lw.op(Opcode::Get, {xs, i}, e));
        return lw.lower_value(body, std::nullopt);
    });
    if (f.elem.is_unknown()) return std::nullopt;
    int64_t shape = lw.call("rt.tensor_shape", {t.id}, Ty::List(Ty::Int()));
    return filled_tensor(lw, f, shape, "`.map()`", expr_pos(args[0].value));
}

// The single element of a one-element tensor.
Val first_of(Lower& lw, int64_t v, const Ty& e) {
    if (e.tag == TyTag::Int) return Val{lw.call("rt.tensor_first_i", {v}, Ty::Int()), Ty::Int()};
    // Float and f32 tensors share one entry; only the type put on the result differs.
    return Val{lw.call("rt.tensor_first_f", {v}, Ty::Float()), e.tag == TyTag::F32 ? Ty::F32() : Ty::Float()};
}

// The first of the pair is a value id, the second a plain number known while lowering: 1 when an
// axis was given, 0 when not. Without an axis the first is a constant 0 that only fills the
// operand, so the flag must go with it into each runtime call.
std::optional<std::pair<int64_t, int64_t>> axis_of(Lower& lw, const std::vector<ast::Arg>& args) {
    if (args.empty()) return std::pair<int64_t, int64_t>{c(lw, 0), 0};
    auto a = lw.lower_value(args[0].value, Ty::Int());
    if (!a) return std::nullopt;
    return std::pair<int64_t, int64_t>{a->id, 1};
}

// `kind` is 0 for sum, 1 for max and 2 for mean, as lower_tensor_method passes them. The runtime
// entry gives a tensor either way; with no axis its single element is taken out, so the result is
// a number. Sum comes here only with an axis, the plain sum having entries of its own.
OptVal reduce(Lower& lw, const Val& t, int64_t kind, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    auto ax = axis_of(lw, args);
    if (!ax) return std::nullopt;
    auto [axis, has] = *ax;
    Ty e = elem_of(t.ty);
    tensor_trap_if(lw, lw.call("rt.tensor_reduce_fault", {t.id, c(lw, kind), axis, c(lw, has)}, Ty::Int()),
                   rule(Rule::std_tensor_11), pos);
    int64_t v = lw.call("rt.tensor_reduce", {t.id, c(lw, kind), axis, c(lw, has)}, t.ty);
    // Among the int reductions only the sum is tested for overflow, and before the result is used
    // or returned.
    if (e.tag == TyTag::Int && kind == 0) tensor_overflow_trap(lw, v, pos);
    if (has) return Val{v, t.ty};
    return first_of(lw, v, e);
}

OptVal arg_extreme(Lower& lw, const Val& t, bool most, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    auto ax = axis_of(lw, args);
    if (!ax) return std::nullopt;
    auto [axis, has] = *ax;
    // The fault entry shared with reduce numbers these 3 and 4, while rt.tensor_arg below takes 1
    // for the greatest and 0 for the least. The two numberings are separate and must not be
    // merged.
    tensor_trap_if(lw, lw.call("rt.tensor_reduce_fault", {t.id, c(lw, most ? 3 : 4), axis, c(lw, has)}, Ty::Int()),
                   rule(Rule::std_tensor_11), pos);
    tensor_trap_if(lw, lw.call("rt.tensor_arg_empty_fault", {t.id, axis, c(lw, has)}, Ty::Int()),
                   rule(Rule::std_tensor_17), pos);
    // Indexes are ints whatever the receiver holds, so the result type isn't t.ty.
    Ty ti = Ty::Tensor(Ty::Int());
    int64_t v = lw.call("rt.tensor_arg", {t.id, c(lw, most ? 1 : 0), axis, c(lw, has)}, ti);
    if (has) return Val{v, ti};
    return Val{lw.call("rt.tensor_first_i", {v}, Ty::Int()), Ty::Int()};
}

// The best two along an axis: a tuple of the best indexes, the second
// indexes and a tensor of the receiver's type, each from its own call.
OptVal top2(Lower& lw, const Val& t, const ast::Arg& arg, const ast::Pos& pos) {
    auto axis = lw.lower_value(arg.value, Ty::Int());
    if (!axis) return std::nullopt;
    tensor_trap_if(lw, lw.call("rt.tensor_reduce_fault", {t.id, c(lw, 5), axis->id, c(lw, 1)}, Ty::Int()),
                   rule(Rule::std_tensor_11), pos);
    tensor_trap_if(lw, lw.call("rt.tensor_top2_fault", {t.id, axis->id}, Ty::Int()), rule(Rule::std_tensor_23), pos);
    Ty ti = Ty::Tensor(Ty::Int());
    Ty tup = Ty::Tuple({ti, ti, t.ty});
    int64_t o = lw.call("rt.obj_new", {c(lw, 24), c(lw, RECORD_KIND)}, tup);
    // Slots 0 and 1 take the index tensors and slot 2 the one of the receiver's type, in the order
    // of the tuple's types above; `which` is both the slot and the part asked of the runtime.
    for (int64_t which = 0; which < 3; which++)
        store(lw, o, which, lw.call("rt.tensor_top2", {t.id, axis->id, c(lw, which)}, which < 2 ? ti : t.ty));
    return Val{o, tup};
}

// Expects two tensors of one type, which tensor_op and same_arg see to, and gives the result a's
// type. `code` is one of tensor_op_code's numbers.
OptVal tensor_zip(Lower& lw, int64_t code, const Val& a, const Val& b, const ast::Pos& pos) {
    tensor_trap_if(lw, lw.call("rt.tensor_zip_fault", {a.id, b.id, c(lw, code)}, Ty::Int()), rule(Rule::std_tensor_4), pos);
    int64_t v = lw.call("rt.tensor_zip", {a.id, b.id, c(lw, code)}, a.ty);
    if (elem_of(a.ty).tag == TyTag::Int) tensor_overflow_trap(lw, v, pos);
    return Val{v, a.ty};
}

// `left` tells that the scalar was written on the left, which matters for `-` and `/`: `2 - t`
// comes as code 1 with left true, `t - 2` as code 1 with left false. An int beside a float tensor
// is widened first. A float is taken as it is beside an f32 tensor, but an int there is refused.
OptVal tensor_scalar(Lower& lw, int64_t code, const Val& t, Val s, bool left, const ast::Pos& pos) {
    Ty e = elem_of(t.ty);
    if (s.ty.tag == TyTag::Int && e.tag == TyTag::Float) s = Val{lw.op(Opcode::Itof, {s.id}, Ty::Float()), Ty::Float()};
    bool ok = same_ty(s.ty, e) || (e.tag == TyTag::F32 && s.ty.tag == TyTag::Float);
    if (!ok) {
        lw.problem(pos, "a " + tick_tensor(s.ty.name()) + " beside a " + tick_tensor(t.ty.name()) + " isn't in the native subset yet");
        // The problem is already reported; returning the tensor gives the enclosing expression a
        // value of the expected type to go on with.
        return t;
    }
    int64_t flag = lw.konst(left ? 1 : 0, Ty::Bool());
    if (e.tag == TyTag::Int) {
        int64_t v = lw.call("rt.tensor_scalar_i", {t.id, s.id, c(lw, code), flag}, t.ty);
        tensor_overflow_trap(lw, v, pos);
        return Val{v, t.ty};
    }
    return Val{lw.call("rt.tensor_scalar_f", {t.id, s.id, c(lw, code), flag}, t.ty), t.ty};
}

// A method argument lowered wanting the receiver's type, refused otherwise.
OptVal same_arg(Lower& lw, const Val& t, const std::string& name, const ast::Arg& a, const ast::Pos& pos) {
    auto b = lw.lower_value(a.value, t.ty);
    if (!b) return std::nullopt;
    if (!same_ty(b->ty, t.ty)) return lw.unsupported(pos, "`." + name + "()` with a " + tick_tensor(b->ty.name()));
    return b;
}

// Only a gate by name for f32 receivers. A name listed here must still match a branch of
// lower_tensor_method, with its argument count, to be lowered; a new method stays refused on f32
// until it is added.
const char* const F32_TENSOR_METHODS[] = {"top2",    "sum",   "max",   "mean",   "dot",      "argmax", "argmin",
                                          "clamp",   "conv2d", "round", "item",   "map",      "reshape", "len",
                                          "shape",   "to_list", "to_float", "transpose", "add", "mul", "matmul",
                                          "relu",    "sigmoid", "tanh",  "softmax"};

}  // namespace

std::optional<Ty> tensor_type_of(Lower& lw, const std::vector<ast::TypeRef>& args) {
    if (args.size() != 1) return std::nullopt;
    // f32 is matched by its written name before type_of is asked; what type_of gives is accepted
    // only when it is int or float.
    if (const auto* n = std::get_if<ast::TypeShape::Named>(&args[0].shape.v); n && n->name == "f32" && n->args.empty())
        return Ty::Tensor(Ty::F32());
    auto e = lw.type_of(args[0]);
    if (!e || !tag_in(*e, {TyTag::Int, TyTag::Float})) return std::nullopt;
    return Ty::Tensor(*e);
}

// Element kinds as the runtime entries take them. Anything that is neither int nor f32 counts as
// float, so callers must have ruled out other types.
int64_t tensor_kind(const Ty& e) { return e.tag == TyTag::Int ? 0 : e.tag == TyTag::F32 ? 2 : 1; }

// The numbers go to the zip, scalar and fusion entries, and the methods `add` and `mul` write 0
// and 2 directly, so they must change together. -1 marks an operator that isn't elementwise
// arithmetic, and callers test for it by sign.
int64_t tensor_op_code(ast::BinOp op) {
    switch (op) {
        case ast::BinOp::Add: return 0;
        case ast::BinOp::Sub: return 1;
        case ast::BinOp::Mul: return 2;
        case ast::BinOp::Div: return 3;
        default: return -1;
    }
}

void tensor_trap_if(Lower& lw, int64_t fault, const std::string& r, const ast::Pos& pos) {
    trap_if_message(lw, fault, r, pos);
}

// The runtime's int operations answer 0 in place of a tensor when an element overflows, and that
// is what is tested here. It has to run before v is read, and it leaves lw.cur at the block
// reached when all went well, so the caller's next instructions land there.
void tensor_overflow_trap(Lower& lw, int64_t v, const ast::Pos& pos) {
    int64_t fail = lw.new_block(), ok = lw.new_block();
    lw.branch(lw.op(Opcode::Ne, {v, c(lw, 0)}, Ty::Bool()), ok, {}, fail, {});
    lw.seal(fail);
    lw.seal(ok);
    lw.cur = fail;
    message_trap(lw, lw.str_value("integer overflow in a tensor operation"), rule(Rule::std_tensor_6), pos);
    lw.cur = ok;
}

OptVal lower_tensor_call(Lower& lw, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                         const std::optional<Ty>& want) {
    if (name == "from") {
        auto v = from_call(lw, args, pos);
        // from_call knows nothing of the wanted type, so a float tensor is converted here where
        // f32 is wanted. A tensor of ints is returned as it is. `zeros` looks at the wanted type
        // itself.
        if (v && want && want->is_tensor() && want->e().tag == TyTag::F32 && v->ty.e().tag == TyTag::Float)
            return Val{lw.call("rt.tensor_to_f32", {v->id}, *want), *want};
        return v;
    }
    if (name == "zeros") return zeros_call(lw, args, pos, want);
    if (name == "from_fn") return from_fn_call(lw, args, pos);
    return lw.unsupported(pos, "`tensor." + name + "`");
}

// Each branch tests the name, the argument count and, where it matters, the element type. A call
// that fails one of these falls through to the refusal at the end: `.relu()` on a `Tensor[int]`
// ends there, as does `.len()` with an argument.
OptVal lower_tensor_method(Lower& lw, const Val& t, const std::string& name, const ast::Pos& pos,
                           const std::vector<ast::Arg>& args) {
    std::string shown = "`." + name + "()`";
    for (const auto& a : args)
        if (!plain_arg(a)) return lw.unsupported(pos, shown + " on a tensor with a labelled or `mut` argument");
    Ty e = elem_of(t.ty);
    if (e.tag == TyTag::F32) {
        bool known = false;
        for (const char* m : F32_TENSOR_METHODS) known = known || name == m;
        if (!known) return lw.unsupported(pos, shown + " on `Tensor[f32]`");
    }
    size_t n = args.size();
    bool ints = e.tag == TyTag::Int;
    // Emits the check that must precede the operation itself, with the operands that the fault
    // entry needs.
    auto fault = [&](const char* entry, const Ids& ops, Rule r) {
        tensor_trap_if(lw, lw.call(entry, ops, Ty::Int()), rule(r), pos);
    };
    if (name == "to_f32" && n == 0 && e.tag == TyTag::Float) {
        Ty r = Ty::Tensor(Ty::F32());
        return Val{lw.call("rt.tensor_to_f32", {t.id}, r), r};
    }
    if (name == "to_float" && n == 0 && e.tag == TyTag::F32) {
        Ty r = Ty::Tensor(Ty::Float());
        return Val{lw.call("rt.tensor_to_float", {t.id}, r), r};
    }
    if (name == "item" && n == 0) {
        fault("rt.tensor_item_fault", {t.id}, Rule::std_tensor_15);
        return first_of(lw, t.id, e);
    }
    // Read straight from slot 2 of the tensor's object without a runtime call, so this depends on
    // the runtime's layout.
    if (name == "len" && n == 0) return Val{load(lw, t.id, 2, Ty::Int()), Ty::Int()};
    if (name == "shape" && n == 0)
        return Val{lw.call("rt.tensor_shape", {t.id}, Ty::List(Ty::Int())), Ty::List(Ty::Int())};
    if (name == "to_list" && n == 0) {
        // The elements of an f32 tensor come out as floats, so its list is a `list` of float and
        // not of f32.
        Ty l = Ty::List(e.tag == TyTag::F32 ? Ty::Float() : e);
        return Val{lw.call("rt.tensor_to_list", {t.id}, l), l};
    }
    if ((name == "relu" || name == "sigmoid" || name == "tanh") && n == 0 && !ints) {
        int64_t code = name == "relu" ? 0 : name == "sigmoid" ? 1 : 2;
        return Val{lw.call("rt.tensor_activate", {t.id, c(lw, code)}, t.ty), t.ty};
    }
    if (name == "softmax" && n == 0 && !ints) {
        fault("rt.tensor_softmax_fault", {t.id}, Rule::std_tensor_24);
        return Val{lw.call("rt.tensor_softmax", {t.id}, t.ty), t.ty};
    }
    if (name == "transpose" && n == 0) {
        fault("rt.tensor_transpose_fault", {t.id}, Rule::std_tensor_12);
        return Val{lw.call("rt.tensor_transpose", {t.id}, t.ty), t.ty};
    }
    if (name == "sum" && n == 0) {
        if (ints) {
            // The int sum comes back as a one-element tensor, not as a number, because 0 is a
            // perfectly good sum and couldn't also signal overflow. The element is taken out only
            // after the test. `dot` on ints works the same way.
            int64_t v = lw.call("rt.tensor_sum_i", {t.id}, t.ty);
            tensor_overflow_trap(lw, v, pos);
            return Val{lw.call("rt.tensor_first_i", {v}, Ty::Int()), Ty::Int()};
        }
        int64_t s = lw.call("rt.tensor_sum_f", {t.id}, Ty::Float());
        // The sum is computed as a float and rounded to f32 once, at the end.
        if (e.tag == TyTag::F32) return Val{emit_f32_round(lw, s), Ty::F32()};
        return Val{s, Ty::Float()};
    }
    if ((name == "max" || name == "mean") && n == 0) return reduce(lw, t, name == "max" ? 1 : 2, args, pos);
    if ((name == "argmax" || name == "argmin") && n <= 1) return arg_extreme(lw, t, name == "argmax", args, pos);
    if (name == "top2" && n == 1 && !ints) return top2(lw, t, args[0], pos);
    if (name == "round" && n == 0 && !ints) {
        fault("rt.tensor_round_fault", {t.id}, Rule::std_tensor_19);
        Ty r = Ty::Tensor(Ty::Int());
        return Val{lw.call("rt.tensor_round", {t.id}, r), r};
    }
    if (name == "clamp" && n == 2 && !ints) {
        auto lo = lw.lower_value(args[0].value, Ty::Float());
        if (!lo) return std::nullopt;
        auto hi = lw.lower_value(args[1].value, Ty::Float());
        if (!hi) return std::nullopt;
        // The bounds must be floats on an f32 tensor too, unlike the operands of `add` or `dot`,
        // which must have the receiver's own type.
        for (const Val* b : {&*lo, &*hi})
            if (b->ty.tag != TyTag::Float) return lw.unsupported(pos, "`.clamp()` with a " + tick_tensor(b->ty.name()) + " bound");
        fault("rt.tensor_clamp_fault", {lo->id, hi->id}, Rule::std_tensor_18);
        return Val{lw.call("rt.tensor_clamp", {t.id, lo->id, hi->id}, t.ty), t.ty};
    }
    if (name == "conv2d" && n == 1 && !ints) {
        auto k = lw.lower_value(args[0].value, t.ty);
        if (!k) return std::nullopt;
        if (!same_ty(k->ty, t.ty)) return lw.unsupported(pos, "`.conv2d()` with a " + tick_tensor(k->ty.name()));
        fault("rt.tensor_conv2d_fault", {t.id, k->id}, Rule::std_tensor_16);
        return Val{lw.call("rt.tensor_conv2d", {t.id, k->id}, t.ty), t.ty};
    }
    if (name == "map" && n == 1) return map_method(lw, t, args, pos);
    if (name == "reshape" && n == 1) {
        auto s = lw.lower_value(args[0].value, Ty::List(Ty::Int()));
        if (!s) return std::nullopt;
        if (!same_ty(s->ty, Ty::List(Ty::Int()))) return lw.unsupported(pos, "`.reshape()` with a " + tick_tensor(s->ty.name()));
        fault("rt.tensor_reshape_fault", {t.id, s->id}, Rule::std_tensor_2);
        return Val{lw.call("rt.tensor_reshape", {t.id, s->id}, t.ty), t.ty};
    }
    if ((name == "sum" || name == "max" || name == "mean") && n == 1)
        return reduce(lw, t, name == "sum" ? 0 : name == "max" ? 1 : 2, args, pos);
    if ((name == "add" || name == "mul") && n == 1) {
        // same_arg wants a tensor of exactly the receiver's type, so `t.add(1)` is refused
        // although `t + 1` is lowered by tensor_op.
        auto b = same_arg(lw, t, name, args[0], pos);
        if (!b) return std::nullopt;
        return tensor_zip(lw, name == "add" ? 0 : 2, t, *b, pos);
    }
    if (name == "dot" && n == 1) {
        auto b = same_arg(lw, t, name, args[0], pos);
        if (!b) return std::nullopt;
        fault("rt.tensor_dot_fault", {t.id, b->id}, Rule::std_tensor_4);
        if (ints) {
            int64_t v = lw.call("rt.tensor_dot_i", {t.id, b->id}, t.ty);
            tensor_overflow_trap(lw, v, pos);
            return Val{lw.call("rt.tensor_first_i", {v}, Ty::Int()), Ty::Int()};
        }
        int64_t d = lw.call("rt.tensor_dot_f", {t.id, b->id}, Ty::Float());
        if (e.tag == TyTag::F32) return Val{emit_f32_round(lw, d), Ty::F32()};
        return Val{d, Ty::Float()};
    }
    if (name == "matmul" && n == 1) {
        auto b = same_arg(lw, t, name, args[0], pos);
        if (!b) return std::nullopt;
        fault("rt.tensor_matmul_fault", {t.id, b->id}, Rule::std_tensor_7);
        int64_t v = lw.call("rt.tensor_matmul", {t.id, b->id}, t.ty);
        if (ints) tensor_overflow_trap(lw, v, pos);
        return Val{v, t.ty};
    }
    return lw.unsupported(pos, shown + " on " + tick_tensor(t.ty.name()));
}

// At least one operand must be a tensor: when a isn't, b is taken to be one. Two tensors of
// different types are refused rather than converted, so a float tensor doesn't mix with an f32
// one.
OptVal tensor_op(Lower& lw, ast::BinOp op, const Val& a, const Val& b, const ast::Pos& pos) {
    std::string mixed = tick_tensor(op_word(op)) + " on " + tick_tensor(a.ty.name()) + " and " + tick_tensor(b.ty.name());
    if (a.ty.is_tensor() && b.ty.is_tensor() && !same_ty(a.ty, b.ty)) {
        lw.problem(pos, mixed);
        return a;
    }
    int64_t code = tensor_op_code(op);
    if (code >= 0) {
        if (a.ty.is_tensor() && b.ty.is_tensor()) return tensor_zip(lw, code, a, b, pos);
        if (a.ty.is_tensor()) return tensor_scalar(lw, code, a, b, false, pos);
        // The tensor always goes first and the flag keeps the written order: `10 - t` becomes code
        // 1 on t and 10 with left true.
        return tensor_scalar(lw, code, b, a, true, pos);
    }
    if (a.ty.is_tensor() && b.ty.is_tensor()) {
        int64_t eq = lw.call("rt.tensor_eq", {a.id, b.id}, Ty::Bool());
        if (op == ast::BinOp::Eq) return Val{eq, Ty::Bool()};
        if (op == ast::BinOp::Ne) return Val{lw.op(Opcode::Not, {eq}, Ty::Bool()), Ty::Bool()};
        // Orderings of two tensors are reported; the equality already emitted then serves as a
        // value of type bool to go on with.
        lw.problem(pos, tick_tensor(op_word(op)) + " on a tensor isn't in the native subset yet");
        return Val{eq, Ty::Bool()};
    }
    lw.problem(pos, mixed);
    return a;
}

OptVal tensor_neg(Lower& lw, const Val& t, const ast::Pos& pos) {
    int64_t v = lw.call("rt.tensor_neg", {t.id}, t.ty);
    // Negation can overflow as well: the least int has no positive counterpart.
    if (elem_of(t.ty).tag == TyTag::Int) tensor_overflow_trap(lw, v, pos);
    return Val{v, t.ty};
}

OptVal lower_tensor_index(Lower& lw, const Val& t, const ast::Expr& index, const ast::Pos& pos) {
    if (const auto* r = std::get_if<ast::Expr::Range>(&index.v)) {
        int64_t lo = c(lw, 0), hi = c(lw, 0);
        if (r->lo) {
            auto v = lw.lower_value(**r->lo, Ty::Int());
            if (!v) return std::nullopt;
            lo = v->id;
        }
        if (r->hi) {
            auto v = lw.lower_value(**r->hi, Ty::Int());
            if (!v) return std::nullopt;
            hi = v->id;
        }
        // The same operands go to the check and to the slice, so both see the same range. The last
        // flag tells a missing upper bound from a written 0: `t[2..]` passes lo 2, hi 0 and flag
        // 0, while `t[2..0]` passes flag 1. A missing lower bound needs no flag, since 0 is what
        // it means.
        Ids ops{t.id, lo, hi, c(lw, r->inclusive ? 1 : 0), c(lw, r->hi ? 1 : 0)};
        tensor_trap_if(lw, lw.call("rt.tensor_slice_fault", ops, Ty::Int()), rule(Rule::std_tensor_15), pos);
        return Val{lw.call("rt.tensor_slice", ops, t.ty), t.ty};
    }
    auto i = lw.lower_value(index, Ty::Int());
    if (!i) return std::nullopt;
    tensor_trap_if(lw, lw.call("rt.tensor_row_fault", {t.id, i->id}, Ty::Int()), rule(Rule::std_tensor_15), pos);
    // A single index gives a tensor of the receiver's type, whatever the number of dimensions;
    // `.item()` turns a one-element result into a number.
    return Val{lw.call("rt.tensor_row", {t.id, i->id}, t.ty), t.ty};
}

// ---- Fusion ----

namespace {

// An expression tree as parallel arrays, one entry per node: kind 0 is a tensor leaf, 1 a float
// leaf, 2 an operation. `vals` holds a leaf's value id and -1 for an operation; `ops`, `lhs` and
// `rhs` are plain numbers, the last two being node indexes. Operands come before the operation
// that uses them. `ty` is the one type shared by the tensor leaves.
struct FusePlan {
    std::vector<int64_t> kinds, vals, ops, lhs, rhs;
    Ty ty = Ty::Unknown();
};

// Counts the arithmetic operators in a tree without emitting anything; below depth 200 it stops
// counting.
int64_t fuse_ops(const ast::Expr& e, int depth) {
    const auto* b = std::get_if<ast::Expr::Binary>(&e.v);
    if (!b || tensor_op_code(b->op) < 0 || depth > 200) return 0;
    return 1 + fuse_ops(*b->lhs, depth + 1) + fuse_ops(*b->rhs, depth + 1);
}

// Whether the tree is made of `+ - * /`, names and float literals only,
// with a name of a tensor variable among its leaves: only such a tree
// lowers its leaves while collecting.
bool fusable_shape(Lower& lw, const ast::Expr& e, bool& tensor, int depth) {
    if (depth > 200) return false;
    if (const auto* b = std::get_if<ast::Expr::Binary>(&e.v))
        return tensor_op_code(b->op) >= 0 && fusable_shape(lw, *b->lhs, tensor, depth + 1) &&
               fusable_shape(lw, *b->rhs, tensor, depth + 1);
    if (const auto* n = std::get_if<ast::Expr::Name>(&e.v)) {
        auto key = lw.lookup(n->name);
        if (!key) return false;
        tensor = tensor || lw.var_ty.get_or(*key, Ty::Unknown()).is_tensor();
        return true;
    }
    return e.kind() == ast::Expr::Kind::Float;
}

int64_t add_node(FusePlan& p, int64_t kind, int64_t val, int64_t op, int64_t l, int64_t r) {
    p.kinds.push_back(kind);
    p.vals.push_back(val);
    p.ops.push_back(op);
    p.lhs.push_back(l);
    p.rhs.push_back(r);
    return (int64_t)p.kinds.size() - 1;
}

// Lowers the leaves and adds the nodes in postorder, giving the node's index or -1 to give up. For
// `a * b + c` the nodes are 0 a, 1 b, 2 the product of 0 and 1, 3 c, 4 the sum of 2 and 3, and the
// root is 4.
int64_t fuse_collect(Lower& lw, const ast::Expr& e, FusePlan& p, int depth) {
    if (depth > 200) return -1;
    if (const auto* b = std::get_if<ast::Expr::Binary>(&e.v)) {
        int64_t code = tensor_op_code(b->op);
        if (code < 0) return -1;
        int64_t a = fuse_collect(lw, *b->lhs, p, depth + 1);
        if (a < 0) return -1;
        int64_t r = fuse_collect(lw, *b->rhs, p, depth + 1);
        if (r < 0) return -1;
        // Two plain floats make a number, not a tensor, so `2.0 * 3.0 + t` isn't fused. This also
        // ensures that each operation node has a tensor somewhere beneath it.
        if (p.kinds[(size_t)a] == 1 && p.kinds[(size_t)r] == 1) return -1;
        return add_node(p, 2, -1, code, a, r);
    }
    if (e.kind() != ast::Expr::Kind::Name && e.kind() != ast::Expr::Kind::Float) return -1;
    auto v = lw.lower_value(e, std::nullopt);
    if (!v) return -1;
    if (v->ty.is_tensor()) {
        // Int tensors are left to the ordinary path: the fused one has no overflow test.
        if (!tag_in(v->ty.e(), {TyTag::Float, TyTag::F32})) return -1;
        if (!p.ty.is_unknown() && !same_ty(p.ty, v->ty)) return -1;
        p.ty = v->ty;
        return add_node(p, 0, v->id, 0, 0, 0);
    }
    if (v->ty.tag == TyTag::Float) return add_node(p, 1, v->id, 0, 0, 0);
    return -1;
}

}  // namespace

// Evaluates a whole tree of tensor arithmetic in one runtime call instead of one per operator.
// Returning nothing tells the caller to lower the expression the ordinary way. A single operator
// such as `a + b` isn't worth it: the operands must hold at least one more, as in `a * b + c`.
OptVal try_fuse(Lower& lw, ast::BinOp op, const ast::Expr& lhs, const ast::Expr& rhs, const ast::Pos& pos,
                const std::optional<Ty>& want) {
    if (lw.nofuse || tensor_op_code(op) < 0 || fuse_ops(lhs, 0) + fuse_ops(rhs, 0) < 1) return std::nullopt;
    ast::Expr whole{ast::Expr::Binary{op, Box<ast::Expr>(lhs), Box<ast::Expr>(rhs), pos}};
    bool tensor = false;
    if (!fusable_shape(lw, whole, tensor, 0) || !tensor) return std::nullopt;
    FusePlan p;
    int64_t root = fuse_collect(lw, whole, p, 0);
    if (root < 0 || p.ty.is_unknown() || p.kinds[(size_t)root] != 2) return std::nullopt;
    int64_t f = lw.call("rt.fuse_new", {c(lw, (int64_t)p.kinds.size())}, Ty::Int());
    for (size_t i = 0; i < p.kinds.size(); i++) {
        int64_t at = c(lw, (int64_t)i);
        if (p.kinds[i] == 0)
            lw.call("rt.fuse_set", {f, at, c(lw, 0), p.vals[i], c(lw, 0), c(lw, 0)}, Ty::Unit());
        else if (p.kinds[i] == 1)
            lw.call("rt.fuse_set_f", {f, at, p.vals[i]}, Ty::Unit());
        else
            lw.call("rt.fuse_set", {f, at, c(lw, 2), c(lw, p.ops[i]), c(lw, p.lhs[i]), c(lw, p.rhs[i])}, Ty::Unit());
    }
    // Whether the plan can run is decided when the program runs. If not, the same expression is
    // computed by its ordinary operations; its leaves are only names and float literals, so
    // lowering them a second time repeats no effect.
    int64_t ok = lw.call("rt.fuse_ok", {f}, Ty::Bool());
    int64_t join = lw.new_block(), yes = lw.new_block(), no = lw.new_block();
    int64_t res = lw.new_value(p.ty, "");
    // The result is a parameter of the join block, so each of the two jumps must pass exactly one
    // value.
    lw.blocks[join].params.push_back(res);
    lw.branch(ok, yes, {}, no, {});
    lw.seal(yes);
    lw.seal(no);
    lw.cur = yes;
    lw.jump(join, {lw.call("rt.tensor_fused", {f, c(lw, root)}, p.ty)});
    lw.cur = no;
    // Keeps the slow path from being fused again, which would never end. Setting it back to false
    // restores the old state, as try_fuse gets this far only when it was false.
    lw.nofuse = true;
    auto w = lw.lower_binary_expr(op, lhs, rhs, pos, want);
    lw.nofuse = false;
    // When the ordinary lowering gives no value, res itself fills the argument so that the jump
    // keeps its form.
    lw.jump(join, {w ? w->id : res});
    lw.seal(join);
    lw.cur = join;
    return Val{res, p.ty};
}

}  // namespace zyl::mir
