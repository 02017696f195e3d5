#pragma once
// The prelude's JSON value for the compiler's own use: parser with the exact
// error texts, compact writer and typed accessors.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

    static Json null() { return Json{}; }
    static Json boolean(bool v);
    static Json num(double v);
    static Json str(std::string v);
    static Json arr(std::vector<Json> v = {});
    static Json obj(std::vector<JsonMember> v = {});

    // Compact text, no blanks.
    std::string to_text() const;

    const Json* get(const std::string& key) const;  // first member named key of an Obj
    const Json* at(int64_t i) const;
    std::optional<std::string> as_str() const;
    std::optional<double> as_num() const;
    std::optional<bool> as_bool() const;
    std::optional<int64_t> as_int() const;
    std::string text(const std::string& key, const std::string& def) const;
    bool flag(const std::string& key, bool def) const;
    const char* kind() const;  // "null", "bool", "number", "string", "array", "object"
    // Sets the first member named key, or appends one.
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

Result<Json, JsonError> parse_json(const std::string& text);
std::vector<Json> parse_json_lines(const std::string& text);
std::string json_num(double v);
std::string json_quote(const std::string& s);

// The need forms of the derived readers.
Result<Json, JsonError> json_need(const Json& v, const std::string& key);
Result<std::string, JsonError> json_need_str(const Json& v);
Result<double, JsonError> json_need_num(const Json& v);
Result<int64_t, JsonError> json_need_int(const Json& v);
Result<bool, JsonError> json_need_bool(const Json& v);
Result<std::vector<Json>, JsonError> json_need_arr(const Json& v);
Result<std::vector<JsonMember>, JsonError> json_need_obj(const Json& v);
Result<std::string, JsonError> json_variant_name(const Json& v);

}  // namespace zyl
