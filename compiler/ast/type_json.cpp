// JSON of the leaves of the tree: scalars, positions, names and written types.
#include <charconv>
#include <cstdint>
#include <cstring>

#include "ast/json_io.hpp"

namespace zyl::ast::json_io {

Err too_deep() { return JsonError{-1, "nesting deeper than " + std::to_string(MAX_DEPTH) + " levels"}; }
Err under_item(const JsonError& e, const char* key, size_t i) {
    return e.under(std::string(key) + "[" + std::to_string(i) + "]");
}

Json write(const std::string& s) { return Json::str(s); }
Json write(int64_t n) { return Json::num(static_cast<double>(n)); }
Json write(bool b) { return Json::boolean(b); }
Json write(double d) { return Json::num(d); }
Json write(Coord<const int32_t> n) { return write(int64_t(n.v)); }

// The walks every record and alternative goes through (json_io.hpp).
Json write_walk(const void* r, Walk w) {
    Json o = Json::obj();
    w(const_cast<void*>(r), FieldVisit{&o, [](void* env, Key key, void* field, const FieldOps& ops) {
                                           static_cast<Json*>(env)->add(key.s, ops.write(field));
                                       }});
    return o;
}

Json write_alt(const char* name, const void* alt, Walk w) {
    Json o = Json::obj();
    o.add("kind", Json::str(name));
    w(const_cast<void*>(alt), FieldVisit{&o, [](void* env, Key key, void* field, const FieldOps& ops) {
                                             static_cast<Json*>(env)->add(key.s, ops.write(field));
                                         }});
    if (o.members.size() == 1) return Json::str(name);
    return o;
}

Err read_walk(const Json& j, void* r, Walk w, Ctx& c) {
    struct Env {
        const Json& j;
        Ctx& c;
        Err e;
    } env{j, c, {}};
    w(r, FieldVisit{&env, [](void* p, Key key, void* field, const FieldOps& ops) {
                        auto& en = *static_cast<Env*>(p);
                        if (!en.e) en.e = ops.read(en.j, key.s, field, en.c);
                    }});
    return std::move(env.e);
}

void bput_walk(BinOut& o, const void* r, Walk w) {
    w(const_cast<void*>(r), FieldVisit{&o, [](void* env, Key, void* field, const FieldOps& ops) {
                                           ops.bput(*static_cast<BinOut*>(env), field);
                                       }});
}

void Sink::widen(size_t need) { buf.resize(std::max(need, buf.size() * 2 + (size_t(1) << 17))); }

namespace {

// Whether a word of eight bytes may hold a byte that needs an escape (a
// control character, a quote or a backslash): never false for one that does.
[[gnu::always_inline]] inline bool may_escape(uint64_t w) {
    constexpr uint64_t ONES = 0x0101010101010101u, HIGH = 0x8080808080808080u;
    uint64_t quote = w ^ (ONES * '"'), slash = w ^ (ONES * '\\');
    return (((w - ONES * 0x20) & ~w) | ((quote - ONES) & ~quote) | ((slash - ONES) & ~slash)) & HIGH;
}

// Names and short texts with nothing to escape, as most are: two
// overlapping words tested at once and copied whole.
[[gnu::always_inline]] inline bool plain_short(const char* s, size_t k) {
    uint64_t a = 0, b = 0;
    if (k >= 8) {
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + k - 8, 8);
    } else if (k >= 4) {
        uint32_t x, y;
        std::memcpy(&x, s, 4);
        std::memcpy(&y, s + k - 4, 4);
        // The upper halves are spaces, which need no escape.
        a = x | (uint64_t(0x20202020) << 32);
        b = y | (uint64_t(0x20202020) << 32);
    } else {
        return false;
    }
    return !may_escape(a) && !may_escape(b);
}

}  // namespace

void emit_str(Sink& o, const std::string& s) {
    // Room for the worst case: every byte a six-byte escape.
    char* p = o.room(s.size() * 6 + 2);
    char* q = p;
    *q++ = '"';
    if (s.size() <= 16 && plain_short(s.data(), s.size())) {
        Sink::copy(q, s.data(), s.size());
        q += s.size();
        *q++ = '"';
        o.n += static_cast<size_t>(q - p);
        return;
    }
    // Longer texts a word at a time while no byte of it needs an escape.
    const char* at = s.data();
    const char* end = at + s.size();
    while (end - at >= 8) {
        uint64_t w;
        std::memcpy(&w, at, 8);
        if (may_escape(w)) break;
        std::memcpy(q, at, 8);
        q += 8;
        at += 8;
    }
    for (; at < end; ++at) {
        char ch = *at;
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != '"' && c != '\\') {
            *q++ = ch;
            continue;
        }
        *q++ = '\\';
        switch (c) {
            case '"': *q++ = '"'; break;
            case '\\': *q++ = '\\'; break;
            case '\n': *q++ = 'n'; break;
            case '\r': *q++ = 'r'; break;
            case '\t': *q++ = 't'; break;
            case '\b': *q++ = 'b'; break;
            case '\f': *q++ = 'f'; break;
            default: {
                static const char HEX[] = "0123456789abcdef";
                *q++ = 'u';
                *q++ = '0';
                *q++ = '0';
                *q++ = HEX[c >> 4];
                *q++ = HEX[c & 15];
            }
        }
    }
    *q++ = '"';
    o.n += static_cast<size_t>(q - p);
}

void emit_num(Sink& o, double v) {
    std::string t = json_num(v);
    o.add(t.data(), t.size());
}

void emit(Sink& o, const std::string& s) { emit_str(o, s); }
namespace {

// Most numbers written are positions, and most columns have one or two digits.
[[gnu::always_inline]] inline char* put_int(char* p, int64_t v) {
    if (v >= 0 && v < 100) {
        if (v >= 10) *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
        return p;
    }
    return std::to_chars(p, p + 24, v).ptr;
}

}  // namespace

void emit(Sink& o, int64_t n) {
    // Whole numbers below 1e15 print as they are; the rest as write() does.
    if (n > -1000000000000000LL && n < 1000000000000000LL) {
        char* p = o.room(24);
        o.n += static_cast<size_t>(put_int(p, n) - p);
        return;
    }
    emit_num(o, static_cast<double>(n));
}
void emit(Sink& o, bool b) {
    if (b) o.lit("true");
    else o.lit("false");
}
void emit(Sink& o, double d) { emit_num(o, d); }
void emit(Sink& o, Coord<const int32_t> n) { emit(o, int64_t(n.v)); }

Err read(const Json& j, std::string& out, Ctx&) {
    auto r = json_need_str(j);
    if (!r) return r.error();
    out = std::move(*r);
    return {};
}

Err read(const Json& j, int64_t& out, Ctx&) {
    auto r = json_need_int(j);
    if (!r) return r.error();
    out = *r;
    return {};
}

Err read(const Json& j, bool& out, Ctx&) {
    auto r = json_need_bool(j);
    if (!r) return r.error();
    out = *r;
    return {};
}

Err read(const Json& j, double& out, Ctx&) {
    auto r = json_need_num(j);
    if (!r) return r.error();
    out = *r;
    return {};
}

// Later stages index source lines by position; keep them in a sane range.
Err read(const Json& j, Coord<int32_t> out, Ctx& c) {
    int64_t n = 0;
    if (Err e = read(j, n, c)) return e;
    if (n < 0 || n > MAX_COORD)
        return JsonError{-1, "expected a whole number from 0 to " + std::to_string(MAX_COORD) + ", found " +
                                 std::to_string(n)};
    out.v = int32_t(n);
    return {};
}

ZYL_DESC(Pos, "Pos", ZYL_MK("line", coord(s.line)) ZYL_MK("col", coord(s.col)))
ZYL_DESC(Ident, "Ident", ZYL_M(name) ZYL_M(pos))
Json write(const Pos& x) { return write_record(x); }
// The most written record of all, with its fields spelt out.
void emit(Sink& o, const Pos& x) {
    if (x.line != o.line) {
        o.line = x.line;
        std::memcpy(o.line_head, "{\"line\":", 8);
        char* e = put_int(o.line_head + 8, x.line);
        std::memcpy(e, ",\"col\":", 7);
        o.line_len = static_cast<size_t>(e + 7 - o.line_head);
    }
    // One check for room: a tree has a position at nearly every node. The
    // line's text is copied whole, a few fixed-size moves.
    char* start = o.room(64);
    std::memcpy(start, o.line_head, sizeof o.line_head);
    char* p = put_int(start + o.line_len, x.col);
    *p++ = '}';
    o.n += static_cast<size_t>(p - start);
    o.step();
}
Err read(const Json& j, Pos& out, Ctx& c) { return read_record(j, out, c); }
// Its two fields in their order, without a walk.
void bput(BinOut& o, const Pos& x) {
    o.uint(uint64_t(x.line));
    o.uint(uint64_t(x.col));
}
void bget(BinIn& in, Pos& out) { bget_record(in, out); }
ZYL_RECORD_IO(Ident)

ZYL_VARIANT_NAME(TypeShape)
ZYL_DESC(shape::Named, "Named", ZYL_M(name) ZYL_M(args))
ZYL_DESC(shape::Optional, "Optional", ZYL_M(inner))
ZYL_DESC(shape::Fallible, "Fallible", ZYL_M(ok) ZYL_M(errors))
ZYL_DESC(shape::AnyTrait, "AnyTrait", ZYL_M(trait_name))
ZYL_DESC(shape::RefTo, "RefTo", ZYL_M(inner))
ZYL_DESC(shape::PtrTo, "PtrTo", ZYL_M(inner))
ZYL_DESC(shape::FnType, "FnType", ZYL_M(params) ZYL_M(ret))
ZYL_DESC(shape::TupleType, "TupleType", ZYL_M(elems))
ZYL_VARIANT_IO(TypeShape)

ZYL_DESC(TypeRef, "TypeRef", ZYL_M(shape) ZYL_M(pos))
ZYL_RECORD_IO(TypeRef)

}  // namespace zyl::ast::json_io

namespace zyl::ast {

ZYL_JSON_MEMBERS(Pos)
ZYL_JSON_MEMBERS(Ident)
ZYL_JSON_MEMBERS(TypeShape)
ZYL_JSON_MEMBERS(TypeRef)

}  // namespace zyl::ast
