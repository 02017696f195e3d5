#pragma once
// Internal to the ast module: the one generic JSON writer and reader of the
// syntax tree. Each type describes its fields once (Desc<T>, in the
// *_json.cpp file of its group); the writer and the reader both walk that
// description, so a field cannot be written but not read.
//
// Records are objects in field order. A variant with fields is an object led
// by "kind"; one without fields is its bare name. Absent optionals are null;
// a missing or null member reads as absent. Reader failures carry the member
// path (JsonError::under).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ast/program.hpp"
#include "host/json.hpp"

namespace zyl::ast::json_io {

using Err = std::optional<JsonError>;

// Nesting bound of the reader, in objects read one inside the other; the
// text parser stops at the same depth (JSON_MAX_DEPTH), above the deepest
// tree the parser builds.
constexpr int MAX_DEPTH = 20000;
// Bound of a position's line and column (program-wide lines stay below it).
constexpr int64_t MAX_COORD = 2147483647;

// The lengths of the program's lists that index fields point into, taken
// before reading; -1 while not known (a declaration read on its own).
struct Lists {
    int64_t fns = -1;
    int64_t traits = -1;
    int64_t impls = -1;
    int64_t files = -1;
};

struct Ctx {
    int depth = 0;
    Lists lists;
};

// Per type: `name` (variant alternatives and the variant types themselves)
// and `fields(s, f)`, which calls f(key, member) for each field in order.
template <class T>
struct Desc;

// A line or column: a whole number that the reader also bounds.
template <class I>
struct Coord {
    I& v;
};
inline Coord<int32_t> coord(int32_t& v) { return {v}; }
inline Coord<const int32_t> coord(const int32_t& v) { return {v}; }

// Every syntax tree type with its own writer and reader.
#define ZYL_AST_JSON_TYPES(X) \
    X(Pos)                    \
    X(Ident)                  \
    X(TypeShape)              \
    X(TypeRef)                \
    X(Literal)                \
    X(Pattern)                \
    X(FormatSpec)             \
    X(Binder)                 \
    X(ClosureParam)           \
    X(Expr)                   \
    X(MapEntry)               \
    X(Arg)                    \
    X(InterpPart)             \
    X(Cond)                   \
    X(Branch)                 \
    X(Arm)                    \
    X(CompFor)                \
    X(Else)                   \
    X(SelectOp)               \
    X(SelectArm)              \
    X(Stmt)                   \
    X(Attr)                   \
    X(GenericParam)           \
    X(Owner)                  \
    X(Receiver)               \
    X(Param)                  \
    X(Within)                 \
    X(Old)                    \
    X(Contract)               \
    X(Extern)                 \
    X(FnDecl)                 \
    X(Field)                  \
    X(StructDecl)             \
    X(Variant)                \
    X(EnumDecl)               \
    X(TraitDecl)              \
    X(ImplDecl)               \
    X(ConstDecl)              \
    X(Use)                    \
    X(Grant)                  \
    X(Generated)              \
    X(SourceFile)             \
    X(Program)

// The text of write(x).to_text() made straight into a buffer that is handed
// on in pieces, without building the Json tree. Bytes go in through a
// cursor: a string's append checks and grows on every call.
struct Sink {
    // Takes the bytes written so far; the buffer is reused after.
    void (*put)(const char* bytes, size_t n) = nullptr;
    std::string buf;  // its size is the room; the first n bytes are written
    size_t n = 0;
    // The text of the line of the position written last, `{"line":N,"col":`:
    // the positions of a tree come in runs on the same line.
    int64_t line = -1;
    char line_head[32] = {};
    size_t line_len = 0;
    // Inlined by force: the writers of large records are too large for
    // GCC to inline these on its own.
    [[gnu::always_inline]] char* room(size_t k) {
        if (n + k > buf.size()) [[unlikely]]
            widen(n + k);
        return buf.data() + n;
    }
    void widen(size_t need);
    [[gnu::always_inline]] void ch(char c) { *room(1) = c, ++n; }
    [[gnu::always_inline]] void add(const char* s, size_t k) {
        copy(room(k), s, k);
        n += k;
    }
    // Keys and names are a few bytes: two overlapping fixed-size moves
    // instead of a call to memcpy.
    [[gnu::always_inline]] static void copy(char* d, const char* s, size_t k) {
        if (k >= 8 && k <= 16) {
            std::memcpy(d, s, 8);
            std::memcpy(d + k - 8, s + k - 8, 8);
        } else if (k >= 4 && k < 8) {
            std::memcpy(d, s, 4);
            std::memcpy(d + k - 4, s + k - 4, 4);
        } else if (k < 4) {
            if (k > 0) d[0] = s[0];
            if (k > 1) d[1] = s[1];
            if (k > 2) d[2] = s[2];
        } else {
            std::memcpy(d, s, k);
        }
    }
    template <size_t N>
    [[gnu::always_inline]] void lit(const char (&s)[N]) {
        std::memcpy(room(N - 1), s, N - 1);
        n += N - 1;
    }
    void flush() {
        if (n > 0) put(buf.data(), n);
        n = 0;
    }
    // Between values: hands on a full buffer.
    void step() {
        if (n >= (size_t(1) << 16)) flush();
    }
};
// A field's key, with its quoted form `"key":` made at compile time.
struct Key {
    const char* s;
    const char* quoted;
    size_t n;
    operator const char*() const { return s; }
};
void emit_str(Sink& o, const std::string& s);
void emit_num(Sink& o, double v);

#define ZYL_DECLARE_IO(T) \
    Json write(const T& x); \
    void emit(Sink& o, const T& x); \
    Err read(const Json& j, T& out, Ctx& c);
ZYL_AST_JSON_TYPES(ZYL_DECLARE_IO)
#undef ZYL_DECLARE_IO

Json write(const std::string& s);
Json write(int64_t n);
Json write(bool b);
Json write(double d);
Json write(BinOp op);
Json write(UnOp op);
Json write(CompKind k);
Json write(Coord<const int32_t> n);
inline Json write(Coord<int32_t> n) { return write(Coord<const int32_t>{n.v}); }
void emit(Sink& o, const std::string& s);
void emit(Sink& o, int64_t n);
void emit(Sink& o, bool b);
void emit(Sink& o, double d);
void emit(Sink& o, BinOp op);
void emit(Sink& o, UnOp op);
void emit(Sink& o, CompKind k);
void emit(Sink& o, Coord<const int32_t> n);
inline void emit(Sink& o, Coord<int32_t> n) { emit(o, Coord<const int32_t>{n.v}); }
template <class T>
void emit(Sink& o, const std::vector<T>& xs);
template <class T>
void emit(Sink& o, const std::optional<T>& x);
template <class T>
void emit(Sink& o, const Box<T>& b);
template <class T>
void emit(Sink& o, const OptBox<T>& x);
Err read(const Json& j, std::string& out, Ctx& c);
Err read(const Json& j, int64_t& out, Ctx& c);
Err read(const Json& j, bool& out, Ctx& c);
Err read(const Json& j, double& out, Ctx& c);
Err read(const Json& j, BinOp& out, Ctx& c);
Err read(const Json& j, UnOp& out, Ctx& c);
Err read(const Json& j, CompKind& out, Ctx& c);
Err read(const Json& j, Coord<int32_t> out, Ctx& c);

template <class T>
Json write(const std::vector<T>& xs);
template <class T>
Json write(const std::optional<T>& o);
template <class T>
Json write(const Box<T>& b);
template <class T>
Json write(const OptBox<T>& o);
template <class T>
Err read(const Json& j, Box<T>& out, Ctx& c);

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_optional<OptBox<T>> : std::true_type {};

template <class T>
Json write(const std::vector<T>& xs) {
    Json a = Json::arr();
    a.items.reserve(xs.size());
    for (const T& x : xs) a.items.push_back(write(x));
    return a;
}

template <class T>
Json write(const std::optional<T>& o) {
    return o ? write(*o) : Json::null();
}

template <class T>
Json write(const Box<T>& b) {
    return write(*b);
}

template <class T>
Json write(const OptBox<T>& o) {
    return o ? write(*o) : Json::null();
}

template <class T>
Err read(const Json& j, Box<T>& out, Ctx& c) {
    return read(j, *out, c);
}

template <class T>
void emit(Sink& o, const std::vector<T>& xs) {
    o.ch('[');
    for (size_t i = 0; i < xs.size(); ++i) {
        if (i) o.ch(',');
        emit(o, xs[i]);
    }
    o.ch(']');
}

template <class T>
void emit(Sink& o, const std::optional<T>& x) {
    if (x) emit(o, *x);
    else o.lit("null");
}

template <class T>
void emit(Sink& o, const Box<T>& b) {
    emit(o, *b);
}

template <class T>
void emit(Sink& o, const OptBox<T>& x) {
    if (x) emit(o, *x);
    else o.lit("null");
}

// Counts one level of nesting for as long as it lives.
struct Deeper {
    Ctx& c;
    explicit Deeper(Ctx& ctx) : c(ctx) { ++c.depth; }
    ~Deeper() { --c.depth; }
    bool over() const { return c.depth > MAX_DEPTH; }
};
Err too_deep();
// A read index field that points past its list (of `count` items; -1: not
// known, anything goes).
Err bad_index(int64_t i, int64_t count);
// A list element's failure, under the list's key and the element's index.
Err under_item(const JsonError& e, const char* key, size_t i);

// Converts a present member's value; failures go under the key, a list
// element's under the key and its index.
template <class F>
Err read_value(const Json& m, const char* key, F& field, Ctx& c) {
    if constexpr (is_vector<F>::value) {
        if (m.tag != Json::Arr) return json_need_arr(m).error().under(key);
        // Read in place: a failure drops the whole value, so the elements
        // made up front never show.
        F items(m.items.size());
        for (size_t i = 0; i < items.size(); ++i)
            if (Err e = read(m.items[i], items[i], c)) return under_item(*e, key, i);
        field = std::move(items);
        return {};
    } else {
        if (Err e = read(m, field, c)) return e->under(key);
        return {};
    }
}

template <class F>
Err read_field(const Json& j, const char* key, F&& field, Ctx& c) {
    using T = std::remove_cvref_t<F>;
    const Json* m = j.get(key);
    if constexpr (is_optional<T>::value) {
        if (!m || m->tag == Json::Null) {
            field.reset();
            return {};
        }
        typename T::value_type x{};
        if (Err e = read_value(*m, key, x, c)) return e;
        field = std::move(x);
        return {};
    } else {
        if (!m) return json_need(j, key).error();
        return read_value(*m, key, field, c);
    }
}

// The binary form of the same trees, for a reader that trusts its bytes no
// further than their bounds: the walk of Desc<T> without keys, each
// number a variable-length integer, a variant its alternative's index. A
// read past the end, an index out of range or a nesting too deep marks the
// input bad; the caller drops what was read then.
struct BinOut {
    std::string b;
    void uint(uint64_t v) {
        if (v < 0x80) {
            b.push_back(char(v));
            return;
        }
        char buf[10];
        size_t n = 0;
        while (v >= 0x80) {
            buf[n++] = char(v | 0x80);
            v >>= 7;
        }
        buf[n++] = char(v);
        b.append(buf, n);
    }
    void sint(int64_t v) { uint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
};
struct BinIn {
    const char* p = nullptr;
    const char* e = nullptr;
    bool bad = false;
    int depth = 0;
    uint64_t uint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p == e) break;
            auto c = static_cast<unsigned char>(*p++);
            v |= uint64_t(c & 0x7f) << shift;
            if (!(c & 0x80)) return v;
        }
        bad = true;
        return 0;
    }
    int64_t sint() {
        uint64_t u = uint();
        return int64_t(u >> 1) ^ -int64_t(u & 1);
    }
    // A count of items that each take at least a byte.
    size_t count() {
        uint64_t n = uint();
        if (n > uint64_t(e - p)) {
            bad = true;
            return 0;
        }
        return size_t(n);
    }
};

#define ZYL_DECLARE_BIN(T)                 \
    void bput(BinOut& o, const T& x);      \
    void bget(BinIn& in, T& out);
ZYL_AST_JSON_TYPES(ZYL_DECLARE_BIN)
#undef ZYL_DECLARE_BIN

inline void bput(BinOut& o, const std::string& s) {
    o.uint(s.size());
    o.b.append(s);
}
inline void bget(BinIn& in, std::string& out) {
    size_t n = in.count();
    out.assign(in.p, n);
    in.p += n;
}
inline void bput(BinOut& o, int64_t n) { o.sint(n); }
inline void bget(BinIn& in, int64_t& out) { out = in.sint(); }
inline void bput(BinOut& o, bool v) { o.uint(v ? 1 : 0); }
inline void bget(BinIn& in, bool& out) {
    uint64_t v = in.uint();
    if (v > 1) in.bad = true;
    out = v == 1;
}
inline void bput(BinOut& o, double d) {
    char raw[sizeof d];
    std::memcpy(raw, &d, sizeof d);
    o.b.append(raw, sizeof d);
}
inline void bget(BinIn& in, double& out) {
    if (in.e - in.p < ptrdiff_t(sizeof out)) {
        in.bad = true;
        return;
    }
    std::memcpy(&out, in.p, sizeof out);
    in.p += sizeof out;
}
inline void bput(BinOut& o, Coord<const int32_t> n) { o.uint(uint64_t(n.v)); }
inline void bput(BinOut& o, Coord<int32_t> n) { o.uint(uint64_t(n.v)); }
inline void bget(BinIn& in, Coord<int32_t> out) {
    uint64_t v = in.uint();
    if (v > uint64_t(MAX_COORD)) in.bad = true;
    out.v = int32_t(v);
}
void bput(BinOut& o, BinOp op);
void bput(BinOut& o, UnOp op);
void bput(BinOut& o, CompKind k);
void bget(BinIn& in, BinOp& out);
void bget(BinIn& in, UnOp& out);
void bget(BinIn& in, CompKind& out);

template <class T>
void bput(BinOut& o, const std::vector<T>& xs);
template <class T>
void bget(BinIn& in, std::vector<T>& xs);
template <class T>
void bput(BinOut& o, const std::optional<T>& x);
template <class T>
void bget(BinIn& in, std::optional<T>& x);
template <class T>
void bput(BinOut& o, const OptBox<T>& x);
template <class T>
void bget(BinIn& in, OptBox<T>& x);
template <class T>
void bput(BinOut& o, const Box<T>& x);
template <class T>
void bget(BinIn& in, Box<T>& x);

template <class T>
void bput(BinOut& o, const std::vector<T>& xs) {
    o.uint(xs.size());
    for (const T& x : xs) bput(o, x);
}
template <class T>
void bget(BinIn& in, std::vector<T>& xs) {
    size_t n = in.count();
    xs.clear();
    xs.resize(n);
    for (size_t i = 0; i < n && !in.bad; ++i) bget(in, xs[i]);
}
template <class T>
void bput(BinOut& o, const std::optional<T>& x) {
    o.uint(x ? 1 : 0);
    if (x) bput(o, *x);
}
template <class T>
void bget(BinIn& in, std::optional<T>& x) {
    bool has = false;
    bget(in, has);
    if (!has || in.bad) {
        x.reset();
        return;
    }
    x.emplace();
    bget(in, *x);
}
template <class T>
void bput(BinOut& o, const OptBox<T>& x) {
    o.uint(x ? 1 : 0);
    if (x) bput(o, *x);
}
template <class T>
void bget(BinIn& in, OptBox<T>& x) {
    bool has = false;
    bget(in, has);
    if (!has || in.bad) {
        x = std::nullopt;
        return;
    }
    T v{};
    bget(in, v);
    x = std::move(v);
}
template <class T>
void bput(BinOut& o, const Box<T>& x) {
    bput(o, *x);
}
template <class T>
void bget(BinIn& in, Box<T>& x) {
    bget(in, *x);
}

template <class T>
void bget_record(BinIn& in, T& r) {
    if (++in.depth > MAX_DEPTH) in.bad = true;
    Desc<T>::fields(r, [&](Key, auto&& v) {
        if (!in.bad) bget(in, v);
    });
    --in.depth;
}
template <class H, size_t I>
void bget_alt(BinIn& in, H& h) {
    std::variant_alternative_t<I, decltype(h.v)> a{};
    bget_record(in, a);
    h.v.template emplace<I>(std::move(a));
}
template <class H, size_t... I>
void bget_indexed(BinIn& in, H& h, size_t k, std::index_sequence<I...>) {
    using Get = void (*)(BinIn&, H&);
    static const Get ALTS[] = {&bget_alt<H, I>...};
    if (k >= sizeof...(I)) {
        in.bad = true;
        return;
    }
    ALTS[k](in, h);
}
template <class H>
void bget_variant(BinIn& in, H& h) {
    size_t k = size_t(in.uint());
    if (in.bad) return;
    bget_indexed(in, h, k, std::make_index_sequence<std::variant_size_v<decltype(h.v)>>{});
}

// The JSON walks of a field, by its type behind plain pointers: a record's
// walk is then one list of calls shared by the writer, the reader and the
// binary writer, instead of one inlined copy of its fields for each.
struct FieldOps {
    Json (*write)(const void* field);
    Err (*read)(const Json& j, const char* key, void* field, Ctx& c);
    void (*bput)(BinOut& o, const void* field);
};
template <class F>
Json write_any(const void* p) {
    return write(*static_cast<const F*>(p));
}
template <class F>
Err read_any(const Json& j, const char* key, void* p, Ctx& c) {
    return read_field(j, key, *static_cast<F*>(p), c);
}
template <class F>
void bput_any(BinOut& o, const void* p) {
    bput(o, *static_cast<const F*>(p));
}
template <class F>
inline constexpr FieldOps FIELD_OPS{&write_any<F>, &read_any<F>, &bput_any<F>};

// The walks of the field types that many records share, compiled once
// (field_json.cpp) instead of in every file that describes such a record.
#define ZYL_SHARED_FIELDS(X)                                                                        \
    X(Pos) X(std::string) X(bool) X(int64_t) X(Expr) X(Box<Expr>) X(OptBox<Expr>) X(OptBox<std::string>) \
    X(OptBox<Ident>) X(OptBox<TypeRef>) X(TypeRef) X(Box<Stmt>) X(Box<Else>) X(std::optional<std::string>) \
    X(std::optional<int64_t>) X(std::optional<Box<Expr>>) X(std::vector<Stmt>) X(std::vector<std::string>) \
    X(std::vector<Ident>) X(std::vector<TypeRef>) X(std::vector<int64_t>) X(std::vector<Binder>)         \
    X(std::vector<GenericParam>) X(std::vector<Contract>)
// The element types of the shared lists, and the types of the shared
// optional fields, whose text and binary walks are compiled once too.
#define ZYL_SHARED_ITEMS(X) X(Stmt) X(std::string) X(Ident) X(TypeRef) X(int64_t) X(Binder) X(GenericParam) X(Contract)
#define ZYL_SHARED_OPTS(X) X(Expr) X(std::string) X(Ident) X(TypeRef)
#define ZYL_FIELD_FNS(EXT, F)                                                      \
    EXT template Json write_any<F>(const void*);                                   \
    EXT template Err read_any<F>(const Json&, const char*, void*, Ctx&);           \
    EXT template void bput_any<F>(BinOut&, const void*);
#define ZYL_ITEM_FNS(EXT, T)                                    \
    EXT template void emit<T>(Sink&, const std::vector<T>&);    \
    EXT template void bget<T>(BinIn&, std::vector<T>&);
#define ZYL_OPT_FNS(EXT, T)                                 \
    EXT template void emit<T>(Sink&, const OptBox<T>&);     \
    EXT template void bget<T>(BinIn&, OptBox<T>&);
#define ZYL_EXTERN_FIELD(F) ZYL_FIELD_FNS(extern, F)
#define ZYL_EXTERN_ITEM(T) ZYL_ITEM_FNS(extern, T)
#define ZYL_EXTERN_OPT(T) ZYL_OPT_FNS(extern, T)
ZYL_SHARED_FIELDS(ZYL_EXTERN_FIELD)
ZYL_SHARED_ITEMS(ZYL_EXTERN_ITEM)
ZYL_SHARED_OPTS(ZYL_EXTERN_OPT)
#undef ZYL_EXTERN_FIELD
#undef ZYL_EXTERN_ITEM
#undef ZYL_EXTERN_OPT

// What a walk does with each field.
struct FieldVisit {
    void* env;
    void (*fn)(void* env, Key key, void* field, const FieldOps& ops);
};
using Walk = void (*)(void* record, const FieldVisit& v);
template <class T>
void walk_fields(void* r, const FieldVisit& v) {
    Desc<T>::fields(*static_cast<T*>(r), [&](Key key, auto&& field) {
        using F = std::remove_cvref_t<decltype(field)>;
        v.fn(v.env, key, const_cast<void*>(static_cast<const void*>(&field)), FIELD_OPS<F>);
    });
}
// The walks themselves (type_json.cpp). The binary reader, on the way of
// every compile, keeps a walk of its own inlined for each type.
Json write_walk(const void* r, Walk w);
Err read_walk(const Json& j, void* r, Walk w, Ctx& c);
void bput_walk(BinOut& o, const void* r, Walk w);
// A variant's alternative: its name, then its fields; one without fields is
// the bare name.
Json write_alt(const char* name, const void* alt, Walk w);

template <class T>
Json write_record(const T& r) {
    return write_walk(&r, &walk_fields<T>);
}
// The text writer is the one walk inlined for each type: a parse dump
// writes every node of a large tree, and a call through the field table
// per member costs more than writing it.
template <class T>
void emit_fields(Sink& o, const T& r, bool first) {
    Desc<T>::fields(r, [&](Key key, const auto& field) {
        if (!first) o.ch(',');
        first = false;
        o.add(key.quoted, key.n + 3);
        emit(o, field);
    });
}
template <class T>
void emit_record(Sink& o, const T& r) {
    o.ch('{');
    emit_fields(o, r, true);
    o.ch('}');
    o.step();
}
template <class T>
Err read_fields(const Json& j, T& r, Ctx& c) {
    return read_walk(j, &r, &walk_fields<T>, c);
}

// A variant's alternatives by index: name and walk, and for the writer
// the text that leads the alternative (`{"kind":"Name"`, or `"Name"` for
// one without fields, which is written bare).
struct Alt {
    const char* name;
    Walk walk;
    void (*emit)(Sink& o, const void* alt);  // its fields, each after a comma
    void (*bput)(BinOut& o, const void* alt);  // its fields' binary form
    std::string head;
    bool bare = false;
};
template <class A>
void emit_alt_fields(Sink& o, const void* alt) {
    emit_fields(o, *static_cast<const A*>(alt), false);
}
// The binary writer inlines each type's fields too: storing the runtime's
// tree went through the field table for every member of every node.
template <class T>
void bput_fields(BinOut& o, const T& r) {
    Desc<T>::fields(r, [&](Key, const auto& field) { bput(o, field); });
}
template <class A>
void bput_alt_fields(BinOut& o, const void* alt) {
    bput_fields(o, *static_cast<const A*>(alt));
}
template <class A>
Alt alt_entry() {
    A a{};
    bool any = false;
    Desc<A>::fields(a, [&](Key, auto&&) { any = true; });
    std::string name(Desc<A>::name);
    return Alt{Desc<A>::name, &walk_fields<A>, &emit_alt_fields<A>, &bput_alt_fields<A>,
               any ? "{\"kind\":\"" + name + "\"" : "\"" + name + "\"", !any};
}
template <class H, size_t... I>
const Alt* alts_of(std::index_sequence<I...>) {
    static const Alt ALTS[] = {alt_entry<std::variant_alternative_t<I, decltype(H::v)>>()...};
    return ALTS;
}
template <class H>
[[gnu::always_inline]] inline const Alt& alt_of(const H& h) {
    // Kept here too, so that each use tests the guard inline.
    static const Alt* const table = alts_of<H>(std::make_index_sequence<std::variant_size_v<decltype(H::v)>>{});
    return table[h.v.index()];
}
template <class H>
const void* alt_ptr(const H& h) {
    return std::visit([](const auto& a) { return static_cast<const void*>(&a); }, h.v);
}
template <class H>
Json write_variant(const H& h) {
    const Alt& a = alt_of(h);
    return write_alt(a.name, alt_ptr(h), a.walk);
}
template <class H>
void emit_variant(Sink& o, const H& h) {
    const Alt& a = alt_of(h);
    o.add(a.head.data(), a.head.size());
    if (!a.bare) {
        a.emit(o, alt_ptr(h));
        o.ch('}');
    }
    o.step();
}

template <class T>
void bput_record(BinOut& o, const T& r) {
    bput_fields(o, r);
}
template <class H>
void bput_variant(BinOut& o, const H& h) {
    o.uint(h.v.index());
    alt_of(h).bput(o, alt_ptr(h));
}

template <class T>
Err read_record(const Json& j, T& r, Ctx& c) {
    Deeper d(c);
    if (d.over()) return too_deep();
    return read_fields(j, r, c);
}

template <class H, size_t I>
Err read_alt(const Json& j, H& h, Ctx& c) {
    std::variant_alternative_t<I, decltype(h.v)> a{};
    if (Err e = read_fields(j, a, c)) return e;
    // By index: assigning the value would weigh it against every alternative.
    h.v.template emplace<I>(std::move(a));
    return {};
}

// The alternatives by name, in tag order (the first equal name wins).
template <class H, size_t... I>
Err read_named(const Json& j, const std::string& name, H& h, Ctx& c, std::index_sequence<I...>) {
    using Read = Err (*)(const Json&, H&, Ctx&);
    static const std::pair<const char*, Read> ALTS[] = {
        {Desc<std::variant_alternative_t<I, decltype(h.v)>>::name, &read_alt<H, I>}...};
    for (const auto& [alt, fn] : ALTS)
        if (name == alt) return fn(j, h, c);
    return JsonError{-1, std::string("unknown ") + Desc<H>::name + " `" + name + "`"};
}

template <class H>
Err read_variant(const Json& j, H& h, Ctx& c) {
    Deeper d(c);
    if (d.over()) return too_deep();
    auto name = json_variant_name(j);
    if (!name) return name.error();
    return read_named(j, *name, h, c, std::make_index_sequence<std::variant_size_v<decltype(h.v)>>{});
}

// The index of alternative A in the variant V.
template <class A, class V>
struct AltIndex;
template <class A, class... Ts>
struct AltIndex<A, std::variant<Ts...>> {
    static constexpr size_t value = [] {
        size_t i = 0;
        ((std::is_same_v<A, Ts> || (++i, false)) || ...);
        return i;
    }();
};

// The walks of one alternative A of the variant H, which the variant's
// tables reach by pointer only. A variant of many alternatives compiles
// them in files of their own (`ZYL_ALT_FNS(, H, A)`, explicit
// instantiations), and the file of its tables declares them there
// (`ZYL_ALT_FNS(extern, H, A)`), so that no one file compiles them all.
#define ZYL_ALT_FNS(EXT, H, A)                                                                    \
    EXT template void walk_fields<A>(void*, const FieldVisit&);                                   \
    EXT template void emit_alt_fields<A>(Sink&, const void*);                                     \
    EXT template void bput_alt_fields<A>(BinOut&, const void*);                                   \
    EXT template Err read_alt<H, AltIndex<A, decltype(H::v)>::value>(const Json&, H&, Ctx&);     \
    EXT template void bget_alt<H, AltIndex<A, decltype(H::v)>::value>(BinIn&, H&);

}  // namespace zyl::ast::json_io

// Field lists: M(field) for a member keyed by its own name, MK(key, expr)
// where the key differs (C++ keywords) or the member is wrapped.
#define ZYL_M(m) f(::zyl::ast::json_io::Key{#m, "\"" #m "\":", sizeof(#m) - 1}, s.m);
#define ZYL_MK(key, e) f(::zyl::ast::json_io::Key{key, "\"" key "\":", sizeof(key) - 1}, e);
#define ZYL_DESC(T, NAME, ...)                                                 \
    template <>                                                                \
    struct Desc<T> {                                                           \
        static constexpr const char* name = NAME;                              \
        template <class S, class F>                                            \
        static void fields([[maybe_unused]] S& s, [[maybe_unused]] F&& f) {    \
            __VA_ARGS__                                                        \
        }                                                                      \
    };
#define ZYL_VARIANT_NAME(T)                      \
    template <>                                  \
    struct Desc<T> {                             \
        static constexpr const char* name = #T; \
    };

// Writer and reader of a record or a variant type, and its public members.
#define ZYL_RECORD_IO(T)                                                     \
    Json write(const T& x) { return write_record(x); }                       \
    void emit(Sink& o, const T& x) { emit_record(o, x); }                    \
    Err read(const Json& j, T& out, Ctx& c) { return read_record(j, out, c); } \
    ZYL_RECORD_BIN(T)
#define ZYL_RECORD_BIN(T)                                    \
    void bput(BinOut& o, const T& x) { bput_record(o, x); } \
    void bget(BinIn& in, T& out) { bget_record(in, out); }
#define ZYL_VARIANT_IO(T)                                                    \
    Json write(const T& x) { return write_variant(x); }                      \
    void emit(Sink& o, const T& x) { emit_variant(o, x); }                   \
    Err read(const Json& j, T& out, Ctx& c) { return read_variant(j, out, c); } \
    void bput(BinOut& o, const T& x) { bput_variant(o, x); }                 \
    void bget(BinIn& in, T& out) { bget_variant(in, out); }
#define ZYL_JSON_MEMBERS(T)                                            \
    Json T::to_json() const { return json_io::write(*this); }          \
    Result<T, JsonError> T::from_json(const Json& j) {                 \
        json_io::Ctx c;                                                \
        T v{};                                                         \
        if (json_io::Err e = json_io::read(j, v, c)) return err(std::move(*e)); \
        return Result<T, JsonError>(std::move(v));                     \
    }
