#include "host/json.hpp"

#include <cmath>
#include <cstdio>

#include "host/num.hpp"

namespace zyl {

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

std::string json_quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string json_num(double v) {
    if (std::isnan(v) || std::isinf(v)) return "null";
    if (std::fabs(v) < 1e15 && v == std::floor(v)) return num::int_text(static_cast<int64_t>(v));
    return num::float_text(v);
}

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
