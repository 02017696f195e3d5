#pragma once
// The prelude's JSON value for the compiler's own use: parser with the exact
// error texts, compact writer and typed accessors.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/members.hpp"
#include "host/result.hpp"

namespace zyl {

struct JsonMember;

struct Json {
    // Tag order binds.
    enum Tag { Null = 0, Bool = 1, Num = 2, Str = 3, Arr = 4, Obj = 5 };
    Tag tag = Null;
    bool b = false;
    double n = 0;
    std::string s;
    std::vector<Json> items;
    std::vector<JsonMember> members;

    ZYL_COPY_MEMBERS(Json)
    static Json null() { return Json{}; }
    static Json boolean(bool v);
    static Json num(double v);
    static Json str(std::string v);
    static Json arr(std::vector<Json> v = {});
    static Json obj(std::vector<JsonMember> v = {});

    // Compact text, no blanks.
    std::string to_text() const;

    // The same text: printing or interpolating a Json writes JSON.
    std::string to_str() const { return to_text(); }

    const Json* get(const std::string& key) const;  // first member named key of an Obj
    const Json* at(int64_t i) const;
    std::optional<std::string> as_str() const;
    std::optional<double> as_num() const;
    std::optional<bool> as_bool() const;
    const std::vector<Json>* as_arr() const;
    const std::vector<JsonMember>* as_obj() const;
    // A Num without a fraction, inside the 64-bit range.
    std::optional<int64_t> as_int() const;
    // get, then the matching as_ form (the language's str/num/bool/arr/int
    // of a key; renamed here where the constructors above take the names).
    std::optional<std::string> str_of(const std::string& key) const;
    std::optional<double> num_of(const std::string& key) const;
    std::optional<bool> bool_of(const std::string& key) const;
    const std::vector<Json>* arr_of(const std::string& key) const;
    std::optional<int64_t> int_of(const std::string& key) const;
    // None (nullptr) for Null, else the value.
    const Json* non_null() const;
    // The member unless it is missing or Null.
    const Json* opt(const std::string& key) const;
    std::string text(const std::string& key, const std::string& def) const;
    bool flag(const std::string& key, bool def) const;
    const char* kind() const;  // "null", "bool", "number", "string", "array", "object"
    // Sets the first member named key, or appends one; a value that is not
    // an Obj becomes an empty Obj first.
    void set(const std::string& key, Json v);
    // Appends a member without looking for an earlier one (builders).
    Json& add(const std::string& key, Json v);
    Json& push(Json v);
};

struct JsonMember {
    std::string key;
    Json value;
};

struct JsonError {
    int64_t at = -1;  // character offset, -1 when not tied to a place
    std::string message;
    // "JsonError(at: N, message: \"...\")"
    std::string to_str() const;
    // The error with a path part put in front of its message.
    JsonError under(const std::string& part) const;
};

// Containers nested deeper than this fail with "nesting too deep" at the
// opening bracket instead of exhausting the stack. It lies well above the
// deepest syntax tree the parser builds (about 7000 levels), so every parsed
// program reads back; so deep a text needs a big stack (host/stack.hpp).
constexpr int JSON_MAX_DEPTH = 20000;

// Recursive descent over the code points of a text, one method per rule;
// every position it reports is a character offset.
struct JsonParser {
    std::vector<char32_t> chars;
    int64_t pos = 0;
    int depth = 0;  // containers open at pos

    explicit JsonParser(const std::string& text);

    Result<Json, JsonError> document();
    Result<Json, JsonError> value();
    Result<Json, JsonError> object();
    Result<Json, JsonError> array();
    // True when the container closed, false when a comma continues it.
    Result<bool, JsonError> container_end(char32_t close);
    Result<std::string, JsonError> string();
    // After the backslash at `at` of a string that starts at `start`.
    Result<char32_t, JsonError> escape(int64_t start, int64_t at);
    // After the "\u" whose backslash is at `at`.
    Result<char32_t, JsonError> unicode(int64_t at);
    Result<char32_t, JsonError> hex4(int64_t at);
    Result<Json, JsonError> number();
    int64_t digits();
    bool word(const char* w);
    void skip_space();
    std::optional<char32_t> peek() const;
    bool at_end() const;
    JsonError unexpected() const;
    JsonError fail(const std::string& message) const;
    JsonError fail_at(int64_t at, const std::string& message) const;
};

Result<Json, JsonError> parse_json(const std::string& text);
// Every line that parses as one document, in order; the others are skipped.
std::vector<Json> parse_json_lines(const std::string& text);
std::string json_num(double v);
std::string json_quote(const std::string& s);
// The same appended to `out`.
void json_quote_into(std::string& out, const std::string& s);

// The need forms of the derived readers.
Result<Json, JsonError> json_need(const Json& v, const std::string& key);
Result<std::string, JsonError> json_need_str(const Json& v);
Result<double, JsonError> json_need_num(const Json& v);
Result<int64_t, JsonError> json_need_int(const Json& v);
Result<bool, JsonError> json_need_bool(const Json& v);
Result<std::vector<Json>, JsonError> json_need_arr(const Json& v);
Result<std::vector<JsonMember>, JsonError> json_need_obj(const Json& v);
// A Str's text, or the "kind" member of an Obj (its failure under "kind").
Result<std::string, JsonError> json_variant_name(const Json& v);
// part + rest when rest starts with "[", else part + "." + rest.
std::string json_path(const std::string& part, const std::string& rest);

}  // namespace zyl
