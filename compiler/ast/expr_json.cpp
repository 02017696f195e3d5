// JSON of expressions and their operators (the parts they hold are in
// expr_parts_json.cpp).
#include "ast/expr_desc.hpp"

namespace zyl::ast {

namespace {
// Each table is indexed by the enum's numeric value and searched to turn a name back into one, so
// its order must match the enumerators in expr.hpp: "Mul" sits at index 2 because BinOp::Mul is 2.
// A new operator needs its name at the same position here.
const char* const BIN_OPS[] = {"Add", "Sub", "Mul", "Div", "Rem", "Eq", "Ne", "Lt", "Le", "Gt", "Ge", "And", "Or"};
const char* const UN_OPS[] = {"Neg", "Not", "Spawn"};
const char* const COMP_KINDS[] = {"ListComp", "SetComp", "MapComp"};

// Enums without fields are bare names only: a `kind` object is refused.
template <class E, size_t N>
json_io::Err read_name(const Json& j, E& out, const char* const (&names)[N], const char* type) {
    // A value that is not a string fails here, before any name is compared.
    auto s = json_need_str(j);
    if (!s) return s.error();
    for (size_t i = 0; i < N; ++i) {
        if (*s == names[i]) {
            // The match is exact, case included, and its index becomes the enum value; `out` is
            // written only on a match.
            out = E(i);
            return {};
        }
    }
    return JsonError{-1, std::string("unknown ") + type + " `" + *s + "`"};
}

// Joins a reader's error and its output into one Result; when an error is set, `v` is dropped.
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
// The table is passed only so that N, the number of valid tags, is deduced from it.
template <class E, size_t N>
void bget_name(BinIn& in, E& out, const char* const (&)[N]) {
    uint64_t v = in.uint();
    // The range check comes before the cast because the enums are one byte wide: 256 would
    // otherwise wrap to 0 and pass as the first enumerator. For UnOp, 2 gives Spawn while 3 marks
    // the input bad and leaves `out` alone.
    if (v >= N) in.bad = true;
    else out = E(v);
}
}  // namespace

// The binary form stores the enumerator's number, not its name, so renumbering an enum changes
// what existing binary data means.
void bput(BinOut& o, BinOp op) { o.uint(uint64_t(op)); }
void bput(BinOut& o, UnOp op) { o.uint(uint64_t(op)); }
void bput(BinOut& o, CompKind k) { o.uint(uint64_t(k)); }
void bget(BinIn& in, BinOp& out) { bget_name(in, out, BIN_OPS); }
void bget(BinIn& in, UnOp& out) { bget_name(in, out, UN_OPS); }
void bget(BinIn& in, CompKind& out) { bget_name(in, out, COMP_KINDS); }

#define ZYL_EXTERN_ALT(A) ZYL_ALT_FNS(extern, Expr, A)
ZYL_EXPR_NODES(ZYL_EXTERN_ALT)
#undef ZYL_EXTERN_ALT
ZYL_VARIANT_IO(Expr)


}  // namespace zyl::ast::json_io

namespace zyl::ast {

Json to_json(BinOp op) { return json_io::write(op); }
Json to_json(UnOp op) { return json_io::write(op); }
Json to_json(CompKind k) { return json_io::write(k); }
Result<BinOp, JsonError> bin_op_from_json(const Json& j) {
    json_io::Ctx c;
    // Only a starting value, the enumerator 0; it reaches the caller only after a successful read
    // has replaced it.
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
    // Returning here keeps a partly filled `v` from reaching the caller.
    if (json_io::Err e = json_io::read(j, v, c)) return err(std::move(*e));
    return v;
}

ZYL_JSON_MEMBERS(Expr)

}  // namespace zyl::ast
