// Tensors: the module functions that make them, their methods and the
// arithmetic between tensors and numbers. The checker knows them by these
// rules rather than by the standard struct's declaration.
#include <algorithm>

#include "check/calls/args.hpp"
#include "check/calls/member.hpp"
#include "check/stdlib/sigtable.hpp"
#include "check/stdlib/tensor.hpp"
#include "check/checker.hpp"
#include "check/late/lateknow.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

const char* FROM_FN_HELP = "write `tensor.from_fn([2, 3], |i| i.to_float())`";
const char* MAP_HELP = "write `t.map(|x| x * 2.0)`";

// Gives what has to be typed as the function's result: the body of a closure, or the argument
// itself where its value is the body already. The reference points into the syntax tree, so
// nothing is copied.
const ast::Expr& key_body_tensor(const ast::Arg& a) {
    if (auto* c = std::get_if<ast::Expr::Closure>(&a.value.v)) return *c->body;
    return a.value;
}

// `f32` is a sized type told apart by its name and is not `Float`, so code that means both has to
// ask `float_elem`.
bool is_f32(const Ty& t) { return t.is(K::Sized) && t.name == "f32"; }

// A method that `int` tensors lack, with the rule it is reported under.
struct FloatOnly {
    const char* method;
    Rule rule;
    const char* help;  // empty: the help names the method
};

// The methods refused on `int` tensors; the last row stands for every
// activation function.
const std::vector<FloatOnly>& FLOAT_ONLY() {
    // Rows are matched by exact name. A method without a row, such as `sum` or `dot`, stays open
    // to `int` tensors, so a new float-only method needs a row here.
    static const std::vector<FloatOnly> t{
        {"top2", Rule::std_tensor_23, "use `argmax` for the best index of an `int` tensor"},
        {"mean", Rule::std_tensor_11, "convert first: `t.map(|x| x.to_float()).mean()`"},
        {"round", Rule::std_tensor_19, "a tensor of `int` already has whole numbers"},
        {"clamp", Rule::std_tensor_18, "convert first: `t.map(|x| x.to_float()).clamp(lo, hi)`"},
        {"conv2d", Rule::std_tensor_16, "convert first: `t.map(|x| x.to_float()).conv2d(k)`"},
        {"relu", Rule::std_tensor_13, ""},
        {"sigmoid", Rule::std_tensor_13, ""},
        {"tanh", Rule::std_tensor_13, ""},
        {"softmax", Rule::std_tensor_24, "convert first: `t.map(|x| x.to_float()).softmax()`"},
    };
    return t;
}

}  // namespace

// Declared ahead because `tensor_from_body` below uses it before its definition.
bool tensor_elem_ok(const Ty& t);

namespace {

// The tensor that a function's numbers make, or the report of what else it
// gives.
Ty tensor_from_body(Checker& c, const Ty& out, Rule rule, const std::string& fn, ast::Pos at) {
    // An unknown result is handed on without a report, since its cause lies elsewhere. What
    // remains is a known type that can't be an element, such as `str`.
    if (tensor_elem_ok(out)) return tensor_of(c, out);
    if (out.is(K::Unknown)) return out;
    c.err_help(rule, at, "`" + fn + "`'s function gives " + c.show(out) + ", but a tensor holds `int` or `float`",
               "return a number from the function");
    return unknown_ty();
}

}  // namespace

bool tensor_elem_ok(const Ty& t) { return t.is(K::Int) || t.is(K::Float) || is_f32(t); }
bool float_elem(const Ty& t) { return t.is(K::Float) || is_f32(t); }
// Numbers go into and come out of an `f32` tensor as plain `float`, so parameter and list types
// are widened with this while the tensor keeps `f32`.
Ty widen_f32(const Ty& t) { return is_f32(t) ? Ty::of(K::Float) : t; }

// None says that `t` is no tensor, whereas unknown says that it is one whose element type isn't
// known. Callers use the first to choose a path, so the two must stay apart.
std::optional<Ty> tensor_elem(const Checker& c, const Ty& t) {
    if (!is_tensor(c, t)) return std::nullopt;
    return t.args.empty() ? unknown_ty() : t.args[0];
}

// When the struct can't be found, its unknown type is passed on as it is, without an element type
// put into it.
Ty tensor_of(const Checker& c, const Ty& e) {
    Ty s = std_struct_ty(c, "tensor.Tensor");
    if (s.is(K::Unknown)) return s;
    s.args = {e};
    return s;
}

Ty tensor_call(Checker& c, const std::string& n, const std::vector<ast::Arg>& args, ast::Pos at,
                        const std::optional<Ty>& expect) {
    std::optional<Ty> want;
    // The expected type decides the element only if it is a tensor of a supported element;
    // otherwise it is ignored here and the arguments decide.
    if (expect)
        if (auto e = tensor_elem(c, *expect); e && tensor_elem_ok(*e)) want = *e;
    if (n == "from_fn") return tensor_from_fn(c, args, at);
    Ty list_int = Ty::wrap(K::ListOf, Ty::of(K::Int));
    // A shape says nothing about the elements, so without an expected type the result holds
    // `float`.
    if (n == "zeros")
        return check_call(c, "tensor.zeros", plain_sig(std::nullopt, {list_int}, tensor_of(c, want.value_or(Ty::of(K::Float)))),
                          {}, args, nullptr, at, expect);
    Ty elem = Ty::of(K::Float);
    if (want) {
        elem = *want;
    } else if (!args.empty()) {
        // The type is looked at early only to pick the element; `check_call` checks the same
        // argument below. `tensor.from([1, 2])` gives an `int` tensor, but where a `float` tensor
        // is expected this step is skipped and the list is checked as `List[float]`.
        Ty t = quiet_type(c, args[0].value);
        bool numbers = t.is(K::ListOf) && (t.inner().is(K::Int) || t.inner().is(K::Float));
        if (numbers) {
            // Lists that aren't known yet, or whose elements aren't, keep the `float` default
            // instead of being refused.
            elem = t.inner();
        } else if (!t.is(K::Unknown) && !(t.is(K::ListOf) && t.inner().is(K::Unknown))) {
            args_only(c, args);
            c.err_help(Rule::std_tensor_1, expr_pos(args[0].value),
                     "a tensor holds `int` or `float` elements, not " + c.show(t),
                     "pass a `List[int]` or `List[float]`, e.g. `tensor.from([1.0, 2.0])`");
            return unknown_ty();
        }
    }
    std::vector<Ty> params{Ty::wrap(K::ListOf, widen_f32(elem))};
    // The shape may be left out, so one argument is checked against the list alone. Zero or three
    // arguments meet two parameters, and `check_call` reports the count.
    if (args.size() != 1) params.push_back(list_int);
    return check_call(c, "tensor.from", plain_sig(std::nullopt, params, tensor_of(c, elem)), {}, args, nullptr, at, expect);
}

// Types the body of a `|x| ...` argument with its parameter bound to `param`.
Ty elem_fn_body(Checker& c, const ast::Arg& a, const Ty& param, const std::optional<Ty>& want) {
    // The parameter lives just for the body: `mark` remembers the number of locals before it, and
    // `end_scope` goes back to that. Callers must have checked that `a.param` is set, since it is
    // read without a test.
    size_t mark = c.locals.size();
    c.push_local(Local{a.param->name, param, false, 0, a.param->pos});
    Ty out = c.expr(key_body_tensor(a), want);
    end_scope(c, mark);
    return out;
}

Ty tensor_from_fn(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at) {
    if (args.size() != 2) {
        args_only(c, args);
        c.err_help(Rule::std_tensor_25, at,
                 "`from_fn` takes a shape and a function, but " + was_were(int64_t(args.size())) + " given",
                 FROM_FN_HELP);
        return unknown_ty();
    }
    const ast::Arg& shape = args[0];
    const ast::Arg& f = args[1];
    // Without a parameter there is no `|i| ...` to bind the index to, so this has to be settled
    // before `elem_fn_body` runs.
    if (!f.param) {
        args_only(c, args);
        c.err_help(Rule::std_tensor_25, expr_pos(f.value), "`from_fn` takes a function of the flat index", FROM_FN_HELP);
        return unknown_ty();
    }
    Ty st = c.expr(shape.value);
    bool shape_ok = st.is(K::Int) || st.is(K::Unknown) || (st.is(K::ListOf) && st.inner().is(K::Int));
    if (!shape_ok) {
        c.err_help(Rule::std_tensor_25, expr_pos(shape.value),
                 "the shape of `from_fn` is an `int` or a `List[int]`, not " + c.show(st), FROM_FN_HELP);
        return unknown_ty();
    }
    // The parameter is the flat index, an `int`. No result type is expected, so the body alone
    // fixes the element: `|i| i.to_float()` makes a `float` tensor.
    Ty out = elem_fn_body(c, f, Ty::of(K::Int), std::nullopt);
    return tensor_from_body(c, out, Rule::std_tensor_25, "from_fn", expr_pos(f.value));
}

Ty tensor_method(Checker& c, const ast::Expr& recv, const Ty& rt, const std::string& n, ast::Pos at,
                          const std::vector<ast::Arg>& args, const std::optional<Ty>& expect) {
    Ty e = tensor_elem(c, rt).value_or(unknown_ty());
    const auto& names = TENSOR_METHODS();
    if (std::find(names.begin(), names.end(), n) == names.end()) {
        args_only(c, args);
        auto near = suggest(n, names);
        c.err_help(Rule::std_tensor_3, at, "`tensor.Tensor` has no method `" + n + "`",
                 near ? "did you mean `" + *near + "`?" : "a tensor's methods are " + list_names(names));
        return unknown_ty();
    }
    // Noted once the name is known to be a method, and before the branches below return, so all
    // real tensor methods are recorded.
    c.std_uses.insert(check::pos_key(at));
    // These must come before the refusals for `int` tensors: `map` is the way its help texts tell
    // the reader to convert.
    if (n == "map") return tensor_map(c, rt, e, args, at);
    if (n == "to_f32" || n == "to_float") return tensor_convert(c, n, e, args, at);
    if (e.is(K::Int)) {
        for (const auto& row : FLOAT_ONLY()) {
            if (n != row.method) continue;
            args_only(c, args);
            // An empty help text in the row means the general advice, completed with the method's
            // name.
            std::string help = *row.help ? row.help : "convert first: `t.map(|x| x.to_float())." + n + "()`";
            c.err_help(row.rule, at, "`" + n + "` is on `float` tensors, and this one holds `int`", help);
            return unknown_ty();
        }
    }
    Ty w = widen_f32(e);
    Ty ints = tensor_of(c, Ty::of(K::Int));
    bool given = !args.empty();
    std::vector<Ty> ps;
    // Starts as the receiver's type. Methods that give a tensor of the same kind, such as `clamp`,
    // `add` or `reshape`, leave it alone.
    Ty ret = rt;
    if (n == "shape") {
        ret = Ty::wrap(K::ListOf, Ty::of(K::Int));
    } else if (n == "len") {
        ret = Ty::of(K::Int);
    } else if (n == "to_list") {
        ret = Ty::wrap(K::ListOf, w);
    } else if (n == "item") {
        ret = e;
    } else if (n == "sum" || n == "max" || n == "mean") {
        // The dimension is optional. `t.sum()` gives one element, while `t.sum(0)` gives a tensor
        // of the receiver's type. With two arguments there is still one parameter, so the count is
        // reported by `check_call`.
        if (given) ps = {Ty::of(K::Int)};
        ret = given ? rt : e;
    } else if (n == "round") {
        ret = ints;
    } else if (n == "argmax" || n == "argmin") {
        if (given) ps = {Ty::of(K::Int)};
        // Positions are `int` whatever the tensor holds: one index for the whole tensor, or a
        // tensor of them along a dimension.
        ret = given ? ints : Ty::of(K::Int);
    } else if (n == "clamp") {
        ps = {w, w};
    } else if (n == "dot") {
        ps = {rt};
        ret = e;
    } else if (n == "add" || n == "mul" || n == "matmul" || n == "conv2d") {
        // The other operand must have the receiver's own type, so `float` and `f32` tensors don't
        // mix here either.
        ps = {rt};
    } else if (n == "reshape") {
        ps = {Ty::wrap(K::ListOf, Ty::of(K::Int))};
    } else if (n == "top2") {
        ps = {Ty::of(K::Int)};
        // A tuple of three tensors: two of `int`, then one with the receiver's element type.
        ret = Ty::of(K::Tuple);
        ret.args = {ints, ints, rt};
    }
    return check_call(c, "tensor.Tensor." + n, plain_sig(false, ps, ret), {}, args, &recv, at, expect);
}

Ty tensor_convert(Checker& c, const std::string& n, const Ty& elem, const std::vector<ast::Arg>& args, ast::Pos at) {
    args_only(c, args);
    Ty from = n == "to_f32" ? Ty::of(K::Float) : Ty::sized("f32");
    Ty to = n == "to_f32" ? Ty::sized("f32") : Ty::of(K::Float);
    // Only the exact source type converts. An `int` tensor is refused by both methods, and so is
    // one that already has the target type.
    if (elem == from) return tensor_of(c, to);
    c.err_help(Rule::std_tensor_22, at, "`" + n + "` converts a " + c.show(from) + " tensor, but this one holds " + c.show(elem),
             "`to_f32()` takes `float` tensors and `to_float()` takes `f32` ones");
    return unknown_ty();
}

Ty tensor_map(Checker& c, const Ty& rt, const Ty& elem, const std::vector<ast::Arg>& args, ast::Pos at) {
    if (args.size() != 1) {
        args_only(c, args);
        c.err_help(Rule::std_tensor_8, at, "`map` takes one function, but " + was_were(int64_t(args.size())) + " given",
                 MAP_HELP);
        // After an error `map` gives the receiver's type instead of unknown, so methods chained
        // behind it are still checked.
        return rt;
    }
    const ast::Arg& a = args[0];
    if (!a.param) {
        c.expr(a.value);
        c.err_help(Rule::std_tensor_8, expr_pos(a.value), "`map` takes a function of each element", MAP_HELP);
        return rt;
    }
    // The old element type is passed as the one expected of the body but doesn't bind it: `|x|
    // x.to_float()` over `int` gives a `float` tensor.
    Ty out = elem_fn_body(c, a, elem, elem);
    return tensor_from_body(c, out, Rule::std_tensor_8, "map", expr_pos(a.value));
}

// An integer literal, possibly negated, read as a float; its position is
// kept for the later stages.
bool float_literal(Checker& c, const ast::Expr& e) {
    const ast::Expr* x = &e;
    // Takes off one minus sign, so `-2` counts as a literal and a doubly negated number doesn't.
    if (auto* u = std::get_if<ast::Expr::Unary>(&x->v); u && u->op == ast::UnOp::Neg) x = &*u->operand;
    auto* lit = std::get_if<ast::Expr::Int>(&x->v);
    if (!lit) return false;
    // The key is the position of the digits, not of the minus sign. This mark changes how the
    // literal is read later, so call the function only once a float is known to be wanted.
    c.literal_keys.insert(check::pos_key(lit->pos));
    return true;
}

bool tensor_literal_operand(Checker& c, const Ty& tt, const Ty& ot, const ast::Expr& oe) {
    auto e = tensor_elem(c, tt);
    // Covers `t * 2` on a `float` tensor, where the `2` is read as `2.0`. `float_literal` must
    // stay last: it marks the literal, which must not happen when an earlier test fails. An `int`
    // variable doesn't qualify.
    return ot.is(K::Int) && e && e->is(K::Float) && float_literal(c, oe);
}

// None leaves the operator to the caller's other rules: neither side is a tensor, or the operator
// isn't arithmetic. A type means it was judged here, and unknown that it was refused.
std::optional<Ty> tensor_binary(Checker& c, const std::string& op, bool arith, const Ty& lt, const Ty& rt, ast::Pos at) {
    auto le = tensor_elem(c, lt), re = tensor_elem(c, rt);
    if ((!le && !re) || !arith) return std::nullopt;
    if (op != "+" && op != "-" && op != "*" && op != "/") {
        c.err_help(Rule::std_tensor_10, at, "`" + op + "` is not defined for tensors", "use `t.map(|x| ...)`");
        return unknown_ty();
    }
    // Tested before the general mismatch, because here one of the two conversion methods settles
    // it and the help can name them.
    if (le && re && !(*le == *re) && float_elem(*le) && float_elem(*re)) {
        c.err_help(Rule::std_tensor_21, at,
                 "`" + op + "` needs tensors of one element type, but found " + c.show(lt) + " and " + c.show(rt),
                 "convert one with `t.to_f32()` or `t.to_float()`");
        return unknown_ty();
    }
    bool ok = false;
    // Two tensors need equal elements. A number must have the element type, except that a plain
    // `float` also goes with an `f32` tensor. So `int` tensor plus `int` passes, and `float`
    // tensor plus an `int` value doesn't.
    if (le && re) ok = *le == *re;
    else if (le) ok = *le == rt || (is_f32(*le) && rt.is(K::Float));
    else ok = *re == lt || (is_f32(*re) && lt.is(K::Float));
    const Ty& tensor = le ? lt : rt;
    const Ty& elem = le ? *le : *re;
    // Asked only of operands that fit together, so an `int` tensor divided by a `float` gets the
    // mismatch report below instead.
    if (ok && op == "/" && elem.is(K::Int)) {
        c.err_help(Rule::std_tensor_10, at, "`/` is not defined for `int` tensors",
                 "convert first: `t.map(|x| x.to_float())`");
        return unknown_ty();
    }
    // The result has the type of the tensor side, whichever side that is; between two tensors it
    // is the left one.
    if (ok) return tensor;
    const Ty& other = le ? rt : lt;
    std::string help = le && re ? "convert one with `t.map(|x| x.to_float())`"
                       : other.is(K::Int) || other.is(K::Float)
                           ? "convert the number to the element type: `x.to_float()` or `x.to_int()`"
                           : "a tensor combines with a tensor or a number of its element type";
    c.err_help(Rule::std_tensor_10, at,
             "`" + op + "` needs two tensors of one element type, or a tensor and a scalar of its element type, found " +
                 c.show(lt) + " and " + c.show(rt),
             help);
    return unknown_ty();
}

}  // namespace zyl::check
