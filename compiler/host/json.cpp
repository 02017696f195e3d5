/*
 * Builds, writes and reads Json values. The tag says which field holds the value, and the
 * accessors test it before they touch that field, answering a missing member or a wrong type with
 * an empty result. The need forms turn the same cases into a JsonError with offset -1, and
 * JsonError::under then adds the path from the inside out as the error passes up through the
 * enclosing values. Pointers returned by the accessors point into the Json itself, so they last
 * only while it lives and its containers are not changed.
 */
#include "host/json.hpp"

#include <cmath>
#include <cstdio>

#include "host/num.hpp"

namespace zyl {

ZYL_COPY_MEMBERS_DEFS(Json)

Json Json::boolean(bool v) {
    Json j;
    j.tag = Bool;
    j.b = v;
    return j;
}
Json Json::num(double v) {
    Json j;
    j.tag = Num;
    j.n = v;
    return j;
}
Json Json::str(std::string v) {
    Json j;
    j.tag = Str;
    j.s = std::move(v);
    return j;
}
Json Json::arr(std::vector<Json> v) {
    Json j;
    j.tag = Arr;
    j.items = std::move(v);
    return j;
}
Json Json::obj(std::vector<JsonMember> v) {
    Json j;
    j.tag = Obj;
    j.members = std::move(v);
    return j;
}

// Turns any value into an Obj, so a chain can start from a Null. With no add at all that value
// stays Null and writes as null; start from Json::obj() where an empty object is meant. The same
// holds for push and arrays.
Json& Json::add(const std::string& key, Json v) {
    tag = Obj;
    members.push_back(JsonMember{key, std::move(v)});
    return *this;
}
Json& Json::push(Json v) {
    tag = Arr;
    items.push_back(std::move(v));
    return *this;
}

void json_quote_into(std::string& out, const std::string& s) {
    out += '"';
    // Unescaped stretches are appended whole. For a"b the quote at k = 1 flushes a, run becomes 2,
    // and the append after the loop adds b.
    size_t run = 0;  // start of the stretch that needs no escape
    for (size_t k = 0; k < s.size(); ++k) {
        // Without the unsigned cast, the bytes of non-ASCII text could be negative and look like
        // control characters.
        unsigned char c = static_cast<unsigned char>(s[k]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s, run, k - run);
        run = k + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default: {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            }
        }
    }
    out.append(s, run, s.size() - run);
    out += '"';
}

std::string json_quote(const std::string& s) {
    std::string out;
    json_quote_into(out, s);
    return out;
}

std::string json_num(double v) {
    // JSON has no text for these, so they read back as Null rather than as a number. The test also
    // has to precede the cast to an integer.
    if (std::isnan(v) || std::isinf(v)) return "null";
    // Whole numbers lose their fraction: 3.0 is written as 3, and -0.0 loses its sign in the cast.
    // From 1e15 on, float_text writes the number.
    if (std::fabs(v) < 1e15 && v == std::floor(v)) return num::int_text(static_cast<int64_t>(v));
    return num::float_text(v);
}

// Recurses once per nesting level, so deep values need a matching stack. Members go out in stored
// order, repeated keys included.
static void write(const Json& j, std::string& out) {
    switch (j.tag) {
        case Json::Null: out += "null"; break;
        case Json::Bool: out += j.b ? "true" : "false"; break;
        case Json::Num: out += json_num(j.n); break;
        case Json::Str: out += json_quote(j.s); break;
        case Json::Arr:
            out += '[';
            for (size_t i = 0; i < j.items.size(); ++i) {
                if (i) out += ',';
                write(j.items[i], out);
            }
            out += ']';
            break;
        case Json::Obj:
            out += '{';
            for (size_t i = 0; i < j.members.size(); ++i) {
                if (i) out += ',';
                out += json_quote(j.members[i].key);
                out += ':';
                write(j.members[i].value, out);
            }
            out += '}';
            break;
    }
}

std::string Json::to_text() const {
    std::string out;
    write(*this, out);
    return out;
}

}  // namespace zyl

// Accessors.

namespace zyl {

// A linear search in which the first of several equal keys wins. A member that is present but Null
// is returned as such; opt is the form that hides it.
const Json* Json::get(const std::string& key) const {
    if (tag != Obj) return nullptr;
    for (const auto& m : members)
        if (m.key == key) return &m.value;
    return nullptr;
}

const Json* Json::at(int64_t i) const {
    if (tag != Arr || i < 0 || i >= int64_t(items.size())) return nullptr;
    return &items[size_t(i)];
}

std::optional<std::string> Json::as_str() const {
    if (tag != Str) return std::nullopt;
    return s;
}
std::optional<double> Json::as_num() const {
    if (tag != Num) return std::nullopt;
    return n;
}
std::optional<bool> Json::as_bool() const {
    if (tag != Bool) return std::nullopt;
    return b;
}
const std::vector<Json>* Json::as_arr() const { return tag == Arr ? &items : nullptr; }
const std::vector<JsonMember>* Json::as_obj() const { return tag == Obj ? &members : nullptr; }

// An infinity equals its own floor, so it is the range test that rejects it.
std::optional<int64_t> Json::as_int() const {
    // Only whole numbers within +-(2^53 - 1) convert: past it one float stands
    // for several integer texts. NaN fails the first test.
    if (tag != Num || n != std::floor(n) || std::fabs(n) > 9007199254740991.0)
        return std::nullopt;
    return static_cast<int64_t>(n);
}

// This and the next four forms give the same empty result for a missing member and for one of
// another type; use json_need and a json_need_ form where the two must differ.
std::optional<std::string> Json::str_of(const std::string& key) const {
    const Json* m = get(key);
    return m ? m->as_str() : std::nullopt;
}
std::optional<double> Json::num_of(const std::string& key) const {
    const Json* m = get(key);
    return m ? m->as_num() : std::nullopt;
}
std::optional<bool> Json::bool_of(const std::string& key) const {
    const Json* m = get(key);
    return m ? m->as_bool() : std::nullopt;
}
const std::vector<Json>* Json::arr_of(const std::string& key) const {
    const Json* m = get(key);
    return m ? m->as_arr() : nullptr;
}
std::optional<int64_t> Json::int_of(const std::string& key) const {
    const Json* m = get(key);
    return m ? m->as_int() : std::nullopt;
}

// The default also stands in for a member of the wrong type, Null included.
std::string Json::text(const std::string& key, const std::string& def) const {
    const Json* m = get(key);
    return m && m->tag == Str ? m->s : def;
}
bool Json::flag(const std::string& key, bool def) const {
    const Json* m = get(key);
    return m && m->tag == Bool ? m->b : def;
}

const char* Json::kind() const {
    // Indexed by tag, so the order must match Json::Tag.
    static const char* const KINDS[] = {"null", "bool", "number", "string", "array", "object"};
    return KINDS[tag];
}

const Json* Json::non_null() const { return tag == Null ? nullptr : this; }
const Json* Json::opt(const std::string& key) const {
    const Json* m = get(key);
    return m ? m->non_null() : nullptr;
}

// A value that was not an Obj loses its former content here. Only the first member with the key is
// replaced; later duplicates stay.
void Json::set(const std::string& key, Json v) {
    if (tag != Obj) *this = Json::obj();
    for (auto& m : members)
        if (m.key == key) {
            m.value = std::move(v);
            return;
        }
    members.push_back(JsonMember{key, std::move(v)});
}

// The need forms.

static JsonError expected(const char* what, const Json& v) {
    return JsonError{-1, std::string("expected ") + what + ", found " + v.kind()};
}

// Returns a copy of the member. A Null member counts as present, so the type error comes from the
// next need form.
Result<Json, JsonError> json_need(const Json& v, const std::string& key) {
    if (const Json* m = v.get(key)) return *m;
    return err(JsonError{-1, "missing " + key});
}
Result<std::string, JsonError> json_need_str(const Json& v) {
    if (v.tag == Json::Str) return v.s;
    return err(expected("a string", v));
}
Result<double, JsonError> json_need_num(const Json& v) {
    if (v.tag == Json::Num) return v.n;
    return err(expected("a number", v));
}
Result<int64_t, JsonError> json_need_int(const Json& v) {
    if (auto i = v.as_int()) return *i;
    // Tells a whole number that is too large, such as 2^53, from a fraction, an infinity or a
    // value of another type, which get the message below.
    if (v.tag == Json::Num && v.n == std::floor(v.n) && std::isfinite(v.n))
        return err(JsonError{-1, "expected a whole number that a JSON number holds exactly (within ±9007199254740991), found " + v.to_text()});
    return err(JsonError{-1, "expected a whole number, found " + v.to_text()});
}
Result<bool, JsonError> json_need_bool(const Json& v) {
    if (v.tag == Json::Bool) return v.b;
    return err(expected("a bool", v));
}
Result<std::vector<Json>, JsonError> json_need_arr(const Json& v) {
    if (v.tag == Json::Arr) return v.items;
    return err(expected("an array", v));
}
Result<std::vector<JsonMember>, JsonError> json_need_obj(const Json& v) {
    if (v.tag == Json::Obj) return v.members;
    return err(expected("an object", v));
}

// Accepts both spellings of a variant: "A" and {"kind": "A"} give A. A number as kind fails with
// "kind: expected a string, found number".
Result<std::string, JsonError> json_variant_name(const Json& v) {
    if (v.tag == Json::Str) return v.s;
    if (v.tag != Json::Obj) return err(expected("a variant name or an object with `kind`", v));
    auto kind = json_need(v, "kind");
    if (!kind) return err(kind.error());
    auto name = json_need_str(*kind);
    if (!name) return err(name.error().under("kind"));
    return *name;
}

std::string json_path(const std::string& part, const std::string& rest) {
    if (!rest.empty() && rest[0] == '[') return part + rest;
    return part + "." + rest;
}

// Recognises the three message shapes by their text, so changing the wording of the need forms
// affects the paths. Under user, "missing name" becomes "missing user.name", "age: expected a
// bool, found null" becomes "user.age: expected a bool, found null", and a message without a path
// gets "user: " in front.
JsonError JsonError::under(const std::string& part) const {
    static const std::string MISSING = "missing ";
    if (message.compare(0, MISSING.size(), MISSING) == 0)
        return JsonError{at, MISSING + json_path(part, message.substr(MISSING.size()))};
    size_t colon = message.find(": ");
    // A space before the colon means the text there is prose and not a path.
    if (colon != std::string::npos && message.substr(0, colon).find(' ') == std::string::npos)
        return JsonError{at, json_path(part, message)};
    return JsonError{at, part + ": " + message};
}

}  // namespace zyl
