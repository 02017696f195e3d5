// `print`: one value, or the pieces of an interpolated string, then a
// newline, through the runtime's output entries.
#include <algorithm>

#include "mir/lower/errors/errors.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

// The kind code "rt.out_list_deep" reads for the innermost element type;
// -1 when it has none.
int64_t deep_kind(const Ty& t) {
    switch (t.tag) {
        case TyTag::Int: return 0;
        case TyTag::Float: return 1;
        case TyTag::Bool: return 2;
        case TyTag::Str: return 3;
        case TyTag::Char: return 4;
        case TyTag::F32: return 5;
        case TyTag::Sized:
            switch (t.int_kind) {
                // Signed kinds in narrow storage read sign-extended.
                case IntKind::I8: return t.elem_bytes() == 1 ? 10 : 0;
                case IntKind::I16: return t.elem_bytes() == 2 ? 11 : 0;
                case IntKind::I32: return t.elem_bytes() == 4 ? 12 : 0;
                case IntKind::U8: return 6;
                case IntKind::U16: return 7;
                case IntKind::U32: return 8;
                case IntKind::U64: return 9;
            }
            return -1;
        default: return -1;
    }
}

namespace {

bool int_like_elem(const Ty& e) {
    return e.tag == TyTag::Int || (e.is_sized() && e.elem_bytes() == 8 && !e.is_sized(IntKind::U64));
}

}  // namespace

std::string out_entry(const Ty& t) {
    switch (t.tag) {
        case TyTag::Sized: return t.is_sized(IntKind::U64) ? "rt.out_u64" : "rt.out_int";
        case TyTag::Int: return "rt.out_int";
        case TyTag::Float: return "rt.out_float";
        case TyTag::F32: return "rt.out_f32";
        case TyTag::Bool: return "rt.out_bool";
        case TyTag::Str: return "rt.out_str";
        case TyTag::Char: return "rt.out_char";
        case TyTag::List:
            if (int_like_elem(t.e())) return "rt.out_list_int";
            if (t.e().tag == TyTag::Float) return "rt.out_list_float";
            if (t.e().tag == TyTag::Bool) return "rt.out_list_bool";
            return "";
        case TyTag::Tensor: return "rt.out_tensor";
        case TyTag::Atomic: return t.e().tag == TyTag::Bool ? "rt.out_atomic_bool" : "rt.out_atomic_int";
        default: return "";
    }
}

namespace {

// The values a `print` shows, in order: the holes of an interpolation, or
// the one argument.
std::vector<const ast::Expr*> printed_exprs(const std::vector<ast::Arg>& args) {
    std::vector<const ast::Expr*> out;
    if (args.size() != 1) return out;
    const ast::Expr& x = args[0].value;
    if (x.kind() != ast::Expr::Kind::Interp) return {&x};
    for (const auto& part : std::get<ast::Expr::Interp>(x.v).parts) {
        if (part.kind() == ast::InterpPart::Kind::Hole) out.push_back(&std::get<ast::InterpPart::Hole>(part.v).value);
        if (part.kind() == ast::InterpPart::Kind::Fmt) out.push_back(&std::get<ast::InterpPart::Fmt>(part.v).value);
    }
    return out;
}

// Whether working out e can run code of the program, which may change a
// collection or record an earlier hole gave: anything but names, literals,
// and fields and elements of them.
bool may_run_code(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Str:
        case K::Int:
        case K::Float:
        case K::Char:
        case K::Bool:
        case K::NoneLit:
        case K::Name: return false;
        case K::Member: return may_run_code(*std::get<ast::Expr::Member>(e.v).recv);
        case K::Index: {
            const auto& i = std::get<ast::Expr::Index>(e.v);
            return may_run_code(*i.recv) || may_run_code(*i.index);
        }
        default: return true;
    }
}

// The format spec of x when it is a hole of the interpolation print takes
// with one; none for a hole without.
const ast::FormatSpec* spec_of(const std::vector<ast::Arg>& args, const ast::Expr* x) {
    const ast::Expr& a = args[0].value;
    if (a.kind() != ast::Expr::Kind::Interp) return nullptr;
    for (const auto& part : std::get<ast::Expr::Interp>(a.v).parts)
        if (part.kind() == ast::InterpPart::Kind::Fmt && &std::get<ast::InterpPart::Fmt>(part.v).value == x)
            return &*std::get<ast::InterpPart::Fmt>(part.v).spec;
    return nullptr;
}

// A value that a later change can reach: a collection, a record or what holds one.
bool changeable(const Ty& t) {
    return tag_in(t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Enum, TyTag::Tuple, TyTag::Opt,
                      TyTag::Any, TyTag::Ref});
}

}  // namespace

// Every value is computed before the first piece goes out, as the whole
// text would be: a hole may print, leave with `?` or trap. A list or record
// that a later hole's code may change is made into its text at its own
// place, as the text would hold it. The output lock matters only when other
// threads may print too; it is taken after them, since one may wait for a
// task that prints, or give the scheduler a turn.
OptVal lower_print(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    std::vector<Val> vals;
    std::vector<char> shown;
    std::vector<const ast::Expr*> exprs = printed_exprs(args);
    for (size_t k = 0; k < exprs.size(); ++k) {
        auto v = lw.lower_value(*exprs[k], std::nullopt);
        if (!v) return std::nullopt;
        bool early = changeable(v->ty) && args[0].value.kind() == ast::Expr::Kind::Interp &&
                     std::any_of(exprs.begin() + int64_t(k) + 1, exprs.end(),
                                 [](const ast::Expr* x) { return may_run_code(*x); });
        if (early) {
            const ast::FormatSpec* spec = spec_of(args, exprs[k]);
            OptVal t = spec ? fmt_text(lw, *v, *spec, expr_pos(*exprs[k])) : OptVal{};
            if (!spec) {
                auto h = hole_text(lw, *v, expr_pos(*exprs[k]));
                if (h) t = Val{*h, Ty::Str()};
            }
            if (!t) return std::nullopt;
            v = Val{t->id, Ty::Str()};
        }
        vals.push_back(*v);
        shown.push_back(early);
    }
    if (!lw.threaded) return lower_print_body(lw, args, pos, &vals, &shown);
    lw.call("rt.out_lock", {}, Ty::Unit());
    OptVal v = lower_print_body(lw, args, pos, &vals, &shown);
    if (v) lw.call("rt.out_unlock", {}, Ty::Unit());
    return v;
}

OptVal lower_print_body(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                        const std::vector<Val>* vals, const std::vector<char>* shown) {
    if (args.size() != 1) return lw.unsupported(pos, "this `print`");
    size_t next = 0;
    bool ready = false;
    auto value = [&](const ast::Expr& e) -> OptVal {
        ready = shown && next < shown->size() && (*shown)[next];
        if (vals && next < vals->size()) return (*vals)[next++];
        return lw.lower_value(e, std::nullopt);
    };
    const ast::Expr& x = args[0].value;
    if (x.kind() == ast::Expr::Kind::Interp) {
        for (const auto& part : std::get<ast::Expr::Interp>(x.v).parts) {
            switch (part.kind()) {
                case ast::InterpPart::Kind::Lit: {
                    int64_t s = lw.str_value(std::get<ast::InterpPart::Lit>(part.v).text);
                    lw.call("rt.out_str", {s}, Ty::Unit());
                    break;
                }
                case ast::InterpPart::Kind::Hole: {
                    auto v = value(std::get<ast::InterpPart::Hole>(part.v).value);
                    if (!v || !out(lw, *v, pos)) return std::nullopt;
                    break;
                }
                case ast::InterpPart::Kind::Fmt: {
                    const auto& f = std::get<ast::InterpPart::Fmt>(part.v);
                    auto v = value(f.value);
                    if (!v) return std::nullopt;
                    if (ready)
                        lw.call("rt.out_str", {v->id}, Ty::Unit());
                    else if (!lower_fmt_print(lw, *v, *f.spec, pos))
                        return std::nullopt;
                    break;
                }
            }
        }
    } else {
        auto v = value(x);
        if (!v || (!print_join_direct(lw, x, *v) && !out(lw, *v, pos))) return std::nullopt;
    }
    lw.call("rt.out_nl", {}, Ty::Unit());
    return Val{-1, Ty::Unit()};
}

OptVal out(Lower& lw, const Val& v, const ast::Pos& pos) {
    const Ty& t = v.ty;
    if (t.tag == TyTag::Opt) return out_opt(lw, v, pos);
    if (t.tag == TyTag::List && t.e().tag == TyTag::Opt) {
        // Inside the list the values show nested: strings quoted.
        if (!t.e().t().is_unknown() && text_gap(lw, t).empty()) {
            lw.call("rt.out_str", {compound_text(lw, v)}, Ty::Unit());
            return Val{-1, Ty::Unit()};
        }
        return out_opt_list(lw, v, pos);
    }
    if (t.is_coll()) return out_table(lw, v, pos);
    if (t.tag == TyTag::List) {
        int64_t levels = 0;
        Ty inner = t.e();
        while (inner.tag == TyTag::List) {
            levels++;
            inner = inner.e();
        }
        int64_t kind = deep_kind(inner);
        if (kind >= 0 && (levels >= 1 || kind >= 3)) {
            int64_t d = lw.konst(levels, Ty::Int());
            int64_t k = lw.konst(kind, Ty::Int());
            lw.call("rt.out_list_deep", {v.id, d, k}, Ty::Unit());
            return Val{-1, Ty::Unit()};
        }
    }
    if (t.tag == TyTag::Bytes) {
        int64_t s = lw.call("rt.bytes_show", {v.id}, Ty::Str());
        lw.call("rt.out_str", {s}, Ty::Unit());
        return Val{-1, Ty::Unit()};
    }
    if (tag_in(t, {TyTag::Struct, TyTag::Enum, TyTag::Any, TyTag::Ref})) {
        if (std::string gap = text_gap(lw, t); !gap.empty())
            return lw.unsupported(pos, "printing a `" + t.name() + "`, which holds a `" + gap + "`");
        lw.call("rt.out_str", {plain_text(lw, v)}, Ty::Unit());
        return Val{-1, Ty::Unit()};
    }
    if (t.tag == TyTag::Tuple || (t.tag == TyTag::List && walk_printed(t.e()))) return out_nested(lw, v, pos);
    std::string entry = out_entry(t);
    if (entry.empty() && is_compound_text(t) && text_gap(lw, t).empty()) {
        lw.call("rt.out_str", {compound_text(lw, v)}, Ty::Unit());
        return Val{-1, Ty::Unit()};
    }
    if (entry.empty()) return lw.unsupported(pos, "printing a `" + t.name() + "`");
    lw.call(entry, {v.id}, Ty::Unit());
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir
