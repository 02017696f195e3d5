// Written types to MIR types, and whether a value of one type may stand
// where another is wanted.
#include <charconv>

#include "mir/lower/data/enums.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/tensor.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

bool list_elem_ok(const Ty& t) {
    if (t.tag == TyTag::Opt) return is_shared_opt(t);
    return tag_in(t,
                  {TyTag::Int,   TyTag::Float, TyTag::Bool, TyTag::Str,    TyTag::Bytes,  TyTag::Char,  TyTag::F32,
                   TyTag::Sized, TyTag::List,  TyTag::Map,  TyTag::Set,    TyTag::Struct, TyTag::Enum,  TyTag::Tensor,
                   TyTag::Tuple, TyTag::Any,   TyTag::Ref,  TyTag::Atomic, TyTag::Chan,   TyTag::Mutex, TyTag::Fn});
}

const char* list_new_entry(const Lower& lw, const Ty& t) {
    bool leaf = t.tag == TyTag::List && !t.ts.empty() &&
                tag_in(t.e(), {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::U8, TyTag::Char, TyTag::F32, TyTag::Sized});
    if (!leaf || lw.in_rt || lw.opts.off("leafstore")) return "rt.list_new";
    // Narrow numbers get storage of their own width, not a word each.
    if (lw.opts.on("narrowint") || t.e().tag == TyTag::Char) {
        switch (t.e().elem_bytes()) {
            case 1: return "rt.list_new_n1";
            case 2: return "rt.list_new_n2";
            case 4: return "rt.list_new_n4";
        }
    }
    return "rt.list_new_leaf";
}

bool can_be_optional(const Ty& t) {
    return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Bytes, TyTag::Char, TyTag::List,
                      TyTag::Map, TyTag::Set, TyTag::Opt, TyTag::Struct, TyTag::Enum, TyTag::Tensor, TyTag::F32,
                      TyTag::Tuple, TyTag::Ref, TyTag::Sized, TyTag::Fn, TyTag::Chan, TyTag::Mutex, TyTag::Atomic});
}

std::optional<Ty> Lower::type_of(const ast::TypeRef& t) {
    using K = ast::TypeShape::Kind;
    switch (t.shape.kind()) {
        case K::Named: break;
        case K::Optional: {
            auto inner = type_of(*std::get<ast::TypeShape::Optional>(t.shape.v).inner);
            if (!inner || !can_be_optional(*inner)) return std::nullopt;
            return Ty::Opt(*inner);
        }
        case K::FnType: {
            const auto& f = std::get<ast::TypeShape::FnType>(t.shape.v);
            std::vector<Ty> ps;
            for (const auto& p : f.params) {
                auto pt = type_of(p);
                if (!pt) return std::nullopt;
                ps.push_back(*pt);
            }
            Ty r = Ty::Unit(), err = Ty::Unit();
            if (f.ret) {
                bool fallible = (*f.ret)->shape.kind() == K::Fallible;
                auto rt = fallible ? ok_ty_of(*this, **f.ret) : type_of(**f.ret);
                if (!rt) return std::nullopt;
                r = *rt;
                if (fallible) err = error_ty_of(*this, **f.ret);
            }
            return Ty::Fn(ps, r, err);
        }
        // Fallible types are only results; `any`, refs, pointers and
        // tuples need the subsystems that lower them.
        case K::AnyTrait: return any_type_of(*this, std::get<ast::TypeShape::AnyTrait>(t.shape.v).trait_name);
        case K::RefTo: return ref_type(*this, *std::get<ast::TypeShape::RefTo>(t.shape.v).inner);
        case K::Fallible: return std::nullopt;
        case K::PtrTo: return ptr_type_of(*this, *std::get<ast::TypeShape::PtrTo>(t.shape.v).inner);
        case K::TupleType: {
            std::vector<Ty> es;
            for (const auto& x : std::get<ast::TypeShape::TupleType>(t.shape.v).elems) {
                auto et = type_of(x);
                if (!et) return std::nullopt;
                es.push_back(*et);
            }
            return Ty::Tuple(es);
        }
    }
    const auto& n = std::get<ast::TypeShape::Named>(t.shape.v);
    const std::string& name = n.name;
    // A constant generic argument travels as a type named by its digits.
    if (n.args.empty() && is_const_arg(name)) return Ty::Struct(name);
    // A type parameter of the generic declaration entered, or an instance.
    if (n.args.empty() && gen.tsubst.has(name)) return *gen.tsubst.find(name);
    if (!n.args.empty() && generic_type_key(*this, name)) return generic_type(*this, name, n.args);
    // `i64` and `f64` are `int` and `float` by other names, as the checker
    // reads them; C headers declare with them.
    if (name == "int" || name == "i64") return Ty::Int();
    if (name == "float" || name == "f64") return Ty::Float();
    if (name == "bool") return Ty::Bool();
    if (name == "str") return Ty::Str();
    if (name == "bytes") return Ty::Bytes();
    if (name == "char") return Ty::Char();
    if (name == "never") return Ty::Unit();
    if (name == "f32") return Ty::F32();
    if (auto k = int_kind_of(name)) return Ty::Sized(*k);
    if (name == "List") {
        if (n.args.size() != 1) return std::nullopt;
        auto e = type_of(n.args[0]);
        if (!e || !list_elem_ok(*e)) return std::nullopt;
        return Ty::List(*e);
    }
    if (name == "Map" || name == "Set") return coll_type_of(*this, name, n.args);
    if (name == "Channel") return chan_type_of(*this, n.args);
    if (name == "tensor.Tensor" || (name == "Tensor" && !structs.has(prefix + "Tensor")))
        return tensor_type_of(*this, n.args);
    if (name == "Atomic") {
        if (n.args.size() != 1) return std::nullopt;
        auto e = type_of(n.args[0]);
        if (!e || !(e->tag == TyTag::Int || e->tag == TyTag::Bool)) return std::nullopt;
        return Ty::Atomic(*e);
    }
    if (name == "TaskGroup" && threaded) return group_type_of(*this, n.args);
    if (name == "Mutex" && threaded) {
        if (n.args.size() != 1) return std::nullopt;
        auto e = type_of(n.args[0]);
        if (!e) return std::nullopt;
        return Ty::Mutex(*e);
    }
    if (name == "Self" && !self_ty.empty()) return named_ty(self_ty);
    if (!n.args.empty()) return std::nullopt;
    if (auto k = type_key(name)) return Ty::Struct(*k);
    if (auto k = enum_key(*this, name)) return Ty::Enum(*k);
    return std::nullopt;
}

bool is_const_arg(const std::string& name) { return !name.empty() && name[0] >= '0' && name[0] <= '9'; }

OptVal const_param_value(Lower& lw, const std::string& name) {
    const Ty* t = lw.gen.tsubst.find(name);
    if (!t || t->tag != TyTag::Struct || !is_const_arg(t->n)) return std::nullopt;
    // The checker let the argument through as an int, so every 64-bit value is taken.
    int64_t v = 0;
    auto [end, ec] = std::from_chars(t->n.data(), t->n.data() + t->n.size(), v);
    if (ec != std::errc() || end != t->n.data() + t->n.size()) return std::nullopt;
    return Val{lw.konst(v, Ty::Int()), Ty::Int()};
}

Ty Lower::named_ty(const std::string& key) {
    if (const Ty* b = gen.builtin_tys.find(key)) return *b;
    if (key == "int") return Ty::Int();
    if (key == "float") return Ty::Float();
    if (key == "bool") return Ty::Bool();
    if (key == "str") return Ty::Str();
    if (key == "char") return Ty::Char();
    if (structs.has(key)) return Ty::Struct(key);
    if (enums.has(key)) return Ty::Enum(key);
    return Ty::Unknown();
}

bool is_const_expr(const ast::Expr& e) {
    // Operator chains are as deep as they are long: walk them with a stack.
    std::vector<const ast::Expr*> todo{&e};
    while (!todo.empty()) {
        const ast::Expr* x = todo.back();
        todo.pop_back();
        switch (x->kind()) {
            case ast::Expr::Kind::Str:
            case ast::Expr::Kind::Int:
            case ast::Expr::Kind::Float:
            case ast::Expr::Kind::Bool:
            case ast::Expr::Kind::Name: break;
            case ast::Expr::Kind::Unary: todo.push_back(&*std::get<ast::Expr::Unary>(x->v).operand); break;
            case ast::Expr::Kind::Binary: {
                const auto& b = std::get<ast::Expr::Binary>(x->v);
                todo.push_back(&*b.lhs);
                todo.push_back(&*b.rhs);
                break;
            }
            default: return false;
        }
    }
    return true;
}

bool is_number(const Ty& t) {
    return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Char, TyTag::F32, TyTag::Sized});
}

bool is_shared_opt(const Ty& t) {
    const Ty* x = &t;
    while (x->tag == TyTag::Opt) {
        const Ty& in = x->t();
        switch (in.tag) {
            case TyTag::List:
            case TyTag::Map:
            case TyTag::Set:
            case TyTag::Struct:
            case TyTag::Tuple:
            case TyTag::Any:
            case TyTag::Str:
            case TyTag::Bytes:
            case TyTag::Fn:
            case TyTag::Ref:
            case TyTag::Tensor:
            // The handles are heap objects: 0 is never one of them.
            case TyTag::Chan:
            case TyTag::Mutex:
            case TyTag::Atomic:
            case TyTag::Enum: return true;
            case TyTag::Opt: x = &in; continue;
            default: return is_number(in);
        }
    }
    return false;
}

bool same_ty(const Ty& x, const Ty& y) {
    if ((x.tag == TyTag::Opt || x.tag == TyTag::List) && !x.ts.empty()) {
        if (y.tag != x.tag || y.ts.empty()) return false;
        return x.ts[0].is_unknown() || y.ts[0].is_unknown() || same_ty(x.ts[0], y.ts[0]);
    }
    return x.name() == y.name();
}

bool is_shared_ty(const Ty& t) {
    return tag_in(t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Tuple, TyTag::Any});
}

bool Lower::fits(const Ty& have, const Ty& want) const {
    if (same_ty(have, want)) return true;
    return in_rt && want.is_fn() && have.tag == TyTag::Int;
}

// Whether have is want but for empty lists made before their element type
// was known, inside tuples as well (`([], 3)` for `(List[T], T)`).
static bool open_lists_fit(const Ty& have, const Ty& want) {
    if (have.tag == TyTag::List && have.e().is_unknown()) return want.tag == TyTag::List;
    if (have.tag != TyTag::Tuple || want.tag != TyTag::Tuple || have.ts.size() != want.ts.size())
        return same_ty(have, want);
    for (size_t k = 0; k < have.ts.size(); k++)
        if (!open_lists_fit(have.ts[k], want.ts[k])) return false;
    return true;
}

int64_t Lower::convert(const Val& v, const Ty& want, const ast::Pos& pos) {
    if (want.tag == TyTag::Any && !v.ty.is_unknown() && v.ty.tag != TyTag::Any) return box_any(*this, v, want.n, pos);
    if (settle_on_convert(*this, v, want)) return v.id;
    if (want.tag == TyTag::Opt && !v.ty.is_unknown() && !fits(v.ty, want)) return convert_opt(*this, v, want, pos);
    // An empty list made before its element type was known takes the
    // wanted one.
    if (v.ty.tag == TyTag::List && v.ty.e().is_unknown() && want.tag == TyTag::List && !want.e().is_unknown() &&
        v.id >= 0 && v.id < (int64_t)vals.size()) {
        vals[v.id] = want;
        return v.id;
    }
    if (v.ty.tag == TyTag::Tuple && !same_ty(v.ty, want) && open_lists_fit(v.ty, want) && v.id >= 0 &&
        v.id < (int64_t)vals.size()) {
        vals[v.id] = want;
        return v.id;
    }
    if (want.is_unknown() || v.ty.is_unknown()) {
        broken = true;
        return v.id;
    }
    // A function that never fails goes where one that may fail is wanted:
    // the caller's test of the failure flag after each call finds it clear.
    if (want.is_fn() && v.ty.is_fn() && v.ty.err().is_unit() && !want.err().is_unit() &&
        same_ty(v.ty, Ty::Fn(want.params(), want.ret(), Ty::Unit())))
        return op(Opcode::Copy, {v.id}, want);
    // A function declared `!T` whose body raised nothing has no settled
    // error type; the check lets it go where a plain one is wanted, and the
    // failure flag it never sets is not read there.
    if (want.is_fn() && v.ty.is_fn() && want.err().is_unit() && v.ty.err().is_unknown() &&
        same_ty(Ty::Fn(v.ty.params(), v.ty.ret(), Ty::Unit()), want))
        return op(Opcode::Copy, {v.id}, want);
    if (!fits(v.ty, want)) problem(pos, "expected `" + want.name() + "`, found `" + v.ty.name() + "`");
    return v.id;
}

}  // namespace zyl::mir
