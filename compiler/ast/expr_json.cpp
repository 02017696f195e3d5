// JSON of expressions, their operators and the parts they hold.
#include "ast/json_io.hpp"

namespace zyl::ast {

namespace {
const char* const BIN_OPS[] = {"Add", "Sub", "Mul", "Div", "Rem", "Eq", "Ne", "Lt", "Le", "Gt", "Ge", "And", "Or"};
const char* const UN_OPS[] = {"Neg", "Not", "Spawn"};
const char* const COMP_KINDS[] = {"ListComp", "SetComp", "MapComp"};

// Enums without fields are bare names only: a `kind` object is refused.
template <class E, size_t N>
json_io::Err read_name(const Json& j, E& out, const char* const (&names)[N], const char* type) {
    auto s = json_need_str(j);
    if (!s) return s.error();
    for (size_t i = 0; i < N; ++i) {
        if (*s == names[i]) {
            out = E(i);
            return {};
        }
    }
    return JsonError{-1, std::string("unknown ") + type + " `" + *s + "`"};
}

template <class E>
Result<E, JsonError> from_name(json_io::Err e, E v) {
    if (e) return err(std::move(*e));
    return v;
}
}  // namespace

const char* bin_op_name(BinOp op) { return BIN_OPS[size_t(op)]; }
const char* un_op_name(UnOp op) { return UN_OPS[size_t(op)]; }
const char* comp_kind_name(CompKind k) { return COMP_KINDS[size_t(k)]; }

}  // namespace zyl::ast

namespace zyl::ast::json_io {

Json write(BinOp op) { return Json::str(bin_op_name(op)); }
Json write(UnOp op) { return Json::str(un_op_name(op)); }
Json write(CompKind k) { return Json::str(comp_kind_name(k)); }
void emit(Sink& o, BinOp op) { emit_str(o, bin_op_name(op)); }
void emit(Sink& o, UnOp op) { emit_str(o, un_op_name(op)); }
void emit(Sink& o, CompKind k) { emit_str(o, comp_kind_name(k)); }
Err read(const Json& j, BinOp& out, Ctx&) { return read_name(j, out, BIN_OPS, "BinOp"); }
Err read(const Json& j, UnOp& out, Ctx&) { return read_name(j, out, UN_OPS, "UnOp"); }
Err read(const Json& j, CompKind& out, Ctx&) { return read_name(j, out, COMP_KINDS, "CompKind"); }

namespace {
template <class E, size_t N>
void bget_name(BinIn& in, E& out, const char* const (&)[N]) {
    uint64_t v = in.uint();
    if (v >= N) in.bad = true;
    else out = E(v);
}
}  // namespace

void bput(BinOut& o, BinOp op) { o.uint(uint64_t(op)); }
void bput(BinOut& o, UnOp op) { o.uint(uint64_t(op)); }
void bput(BinOut& o, CompKind k) { o.uint(uint64_t(k)); }
void bget(BinIn& in, BinOp& out) { bget_name(in, out, BIN_OPS); }
void bget(BinIn& in, UnOp& out) { bget_name(in, out, UN_OPS); }
void bget(BinIn& in, CompKind& out) { bget_name(in, out, COMP_KINDS); }

ZYL_VARIANT_NAME(Expr)
ZYL_DESC(expr::Str, "Str", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(expr::Bytes, "Bytes", ZYL_M(hex) ZYL_M(pos))
ZYL_DESC(expr::Interp, "Interp", ZYL_M(parts) ZYL_M(pos))
ZYL_DESC(expr::Int, "Int", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(expr::Float, "Float", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(expr::Char, "Char", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(expr::Bool, "Bool", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(expr::NoneLit, "NoneLit", ZYL_M(pos))
ZYL_DESC(expr::Hole, "Hole", ZYL_M(pos))
ZYL_DESC(expr::Name, "Name", ZYL_M(name) ZYL_M(pos))
ZYL_DESC(expr::TypeArgs, "TypeArgs", ZYL_M(name) ZYL_M(args) ZYL_M(pos))
ZYL_DESC(expr::ListLit, "ListLit", ZYL_M(items) ZYL_M(pos))
ZYL_DESC(expr::Call, "Call", ZYL_M(callee) ZYL_M(args) ZYL_M(pos))
ZYL_DESC(expr::Method, "Method", ZYL_M(recv) ZYL_M(name) ZYL_M(name_pos) ZYL_M(args))
ZYL_DESC(expr::Member, "Member", ZYL_M(recv) ZYL_M(name) ZYL_M(name_pos))
ZYL_DESC(expr::Index, "Index", ZYL_M(recv) ZYL_M(index) ZYL_M(pos))
ZYL_DESC(expr::Unary, "Unary", ZYL_M(op) ZYL_M(operand) ZYL_M(pos))
ZYL_DESC(expr::Binary, "Binary", ZYL_M(op) ZYL_M(lhs) ZYL_M(rhs) ZYL_M(pos))
ZYL_DESC(expr::Range, "Range", ZYL_M(lo) ZYL_M(hi) ZYL_M(inclusive) ZYL_M(pos))
ZYL_DESC(expr::MapLit, "MapLit", ZYL_M(entries) ZYL_M(pos))
ZYL_DESC(expr::SetLit, "SetLit", ZYL_M(items) ZYL_M(pos))
ZYL_DESC(expr::TupleLit, "TupleLit", ZYL_M(items) ZYL_M(pos))
ZYL_DESC(expr::If, "If", ZYL_M(branches) ZYL_M(els) ZYL_M(else_err) ZYL_M(pos))
ZYL_DESC(expr::Match, "Match", ZYL_M(scrutinee) ZYL_M(arms) ZYL_M(pos))
ZYL_DESC(expr::Try, "Try", ZYL_M(expr) ZYL_M(context) ZYL_M(pos))
ZYL_DESC(expr::Comp, "Comp", ZYL_M(form) ZYL_M(elem) ZYL_M(value) ZYL_M(clauses) ZYL_M(pos))
ZYL_DESC(expr::OrElse, "OrElse", ZYL_M(value) ZYL_M(otherwise) ZYL_M(pos))
ZYL_DESC(expr::NewRef, "NewRef", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(expr::Closure, "Closure", ZYL_M(params) ZYL_M(body) ZYL_M(pos))
ZYL_VARIANT_IO(Expr)

ZYL_DESC(Binder, "Binder", ZYL_M(name) ZYL_M(pos) ZYL_MK("mutable", s.mutable_))
ZYL_DESC(ClosureParam, "ClosureParam", ZYL_M(name) ZYL_M(pos) ZYL_M(ty))
ZYL_DESC(MapEntry, "MapEntry", ZYL_M(key) ZYL_M(value))
ZYL_DESC(Arg, "Arg", ZYL_M(label) ZYL_MK("mutable", s.mutable_) ZYL_M(moved) ZYL_M(value) ZYL_M(param))
ZYL_DESC(FormatSpec, "FormatSpec",
         ZYL_M(fill) ZYL_M(align) ZYL_M(width) ZYL_M(precision) ZYL_M(hex) ZYL_M(flags))
ZYL_DESC(Branch, "Branch", ZYL_M(cond) ZYL_M(body))
ZYL_DESC(Arm, "Arm", ZYL_M(pat) ZYL_M(guard) ZYL_M(body))
ZYL_DESC(CompFor, "CompFor",
         ZYL_M(is_par) ZYL_M(var) ZYL_M(var_pos) ZYL_M(iter) ZYL_M(cond) ZYL_M(unpack))
ZYL_RECORD_IO(Binder)
ZYL_RECORD_IO(ClosureParam)
ZYL_RECORD_IO(MapEntry)
ZYL_RECORD_IO(Arg)
ZYL_RECORD_IO(FormatSpec)
ZYL_RECORD_IO(Branch)
ZYL_RECORD_IO(Arm)
ZYL_RECORD_IO(CompFor)

ZYL_VARIANT_NAME(InterpPart)
ZYL_DESC(interp::Lit, "Lit", ZYL_M(text))
ZYL_DESC(interp::Hole, "Hole", ZYL_M(value))
ZYL_DESC(interp::Fmt, "Fmt", ZYL_M(value) ZYL_M(spec))
ZYL_VARIANT_IO(InterpPart)

ZYL_VARIANT_NAME(Cond)
ZYL_DESC(cond::Test, "Test", ZYL_M(value))
ZYL_DESC(cond::Bind, "Bind", ZYL_M(name) ZYL_M(pos) ZYL_M(value))
ZYL_VARIANT_IO(Cond)

}  // namespace zyl::ast::json_io

namespace zyl::ast {

Json to_json(BinOp op) { return json_io::write(op); }
Json to_json(UnOp op) { return json_io::write(op); }
Json to_json(CompKind k) { return json_io::write(k); }
Result<BinOp, JsonError> bin_op_from_json(const Json& j) {
    json_io::Ctx c;
    BinOp v{};
    json_io::Err e = json_io::read(j, v, c);
    return from_name(std::move(e), v);
}
Result<UnOp, JsonError> un_op_from_json(const Json& j) {
    json_io::Ctx c;
    UnOp v{};
    json_io::Err e = json_io::read(j, v, c);
    return from_name(std::move(e), v);
}
Result<CompKind, JsonError> comp_kind_from_json(const Json& j) {
    json_io::Ctx c;
    CompKind v{};
    json_io::Err e = json_io::read(j, v, c);
    return from_name(std::move(e), v);
}

Json to_json(const FormatSpec& s) { return json_io::write(s); }
Result<FormatSpec, JsonError> format_spec_from_json(const Json& j) {
    json_io::Ctx c;
    FormatSpec v;
    if (json_io::Err e = json_io::read(j, v, c)) return err(std::move(*e));
    return v;
}

ZYL_JSON_MEMBERS(Expr)
ZYL_JSON_MEMBERS(Binder)
ZYL_JSON_MEMBERS(ClosureParam)
ZYL_JSON_MEMBERS(MapEntry)
ZYL_JSON_MEMBERS(Arg)
ZYL_JSON_MEMBERS(InterpPart)
ZYL_JSON_MEMBERS(Cond)
ZYL_JSON_MEMBERS(Branch)
ZYL_JSON_MEMBERS(Arm)
ZYL_JSON_MEMBERS(CompFor)

}  // namespace zyl::ast
