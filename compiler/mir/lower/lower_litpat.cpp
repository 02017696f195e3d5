// Literal patterns of `match`: the condition that the scrutinee equals the
// literal, and the integer value of an `int` or `char` literal for ranges.
#include <charconv>

#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// Turns a literal in a pattern into a host integer or into an emitted Bool test on the scrutinee.
// The test for `int` and `char` literals goes through the integer conversion first, so both uses
// share one check of type and range. An empty optional means no value; a type mismatch or a bad
// integer has then been reported at the pattern's position.
std::optional<int64_t> Lower::literal_int(const ast::Literal& lit, const Val& x, const ast::Pos& pos) {
    switch (lit.kind()) {
        case ast::Literal::Kind::IntLit: {
            if (x.ty.tag != TyTag::Int && x.ty.tag != TyTag::Sized) {
                problem(pos, "an `int` pattern on `" + x.ty.name() + "`");
                return std::nullopt;
            }
            const std::string& s = std::get<ast::Literal::IntLit>(lit.v).value;
            int64_t v = 0;
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            // The whole text must be consumed: `12x` stops before its end, and 9223372036854775808
            // sets an error code, so both are refused with the same message.
            if (ec != std::errc() || end != s.data() + s.size() || s.empty()) {
                problem(pos, "integer literal `" + s + "` out of range");
                return std::nullopt;
            }
            return v;
        }
        case ast::Literal::Kind::CharLit: {
            if (x.ty.tag != TyTag::Char) {
                problem(pos, "a `char` pattern on `" + x.ty.name() + "`");
                return std::nullopt;
            }
            auto cs = text::chars(std::get<ast::Literal::CharLit>(lit.v).value);
            // Only the first decoded character counts, and an empty literal gives 0 instead of
            // failing.
            return cs.empty() ? 0 : (int64_t)cs[0];
        }
        default: problem(pos, "only `int` and `char` ranges are in the native subset yet"); return std::nullopt;
    }
}

std::optional<int64_t> Lower::literal_test(const ast::Literal& lit, const Val& x, const ast::Pos& pos) {
    switch (lit.kind()) {
        case ast::Literal::Kind::IntLit:
        case ast::Literal::Kind::CharLit: {
            auto v = literal_int(lit, x, pos);
            if (!v) return std::nullopt;
            // The constant is typed Int even when the scrutinee is a Sized type, which literal_int
            // also accepts.
            Ty t = lit.kind() == ast::Literal::Kind::IntLit ? Ty::Int() : Ty::Char();
            return op("eq", {x.id, konst(*v, t)}, Ty::Bool());
        }
        case ast::Literal::Kind::StrLit:
            if (x.ty.tag != TyTag::Str) {
                problem(pos, "a `str` pattern on `" + x.ty.name() + "`");
                return std::nullopt;
            }
            return call("rt.str_eq", {x.id, str_value(std::get<ast::Literal::StrLit>(lit.v).value)}, Ty::Bool());
        case ast::Literal::Kind::BoolLit:
            if (x.ty.tag != TyTag::Bool) {
                problem(pos, "a `bool` pattern on `" + x.ty.name() + "`");
                return std::nullopt;
            }
            return op("eq", {x.id, konst(std::get<ast::Literal::BoolLit>(lit.v).value ? 1 : 0, Ty::Bool())}, Ty::Bool());
    }
    // Other literal kinds end here with no message from this method.
    return std::nullopt;
}

// A sort key of this type is sorted as a plain `int`.
bool unsigned_key(const Ty& t) { return t.tag == TyTag::Char || (t.tag == TyTag::Sized && t.n != "u64"); }

}  // namespace zyl::mir
