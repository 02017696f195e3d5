// The JSON reader: recursive descent over code points, so that every error
// position is a character offset.
#include <cmath>

#include "host/json.hpp"
#include "host/num.hpp"
#include "host/text.hpp"

namespace zyl {

// Decodes the whole text up front, so pos indexes code points and not bytes.
JsonParser::JsonParser(const std::string& text) : chars(text::chars(text)) {}

JsonError JsonParser::fail_at(int64_t at, const std::string& message) const { return JsonError{at, message}; }
JsonError JsonParser::fail(const std::string& message) const { return fail_at(pos, message); }

bool JsonParser::at_end() const { return pos >= int64_t(chars.size()); }

std::optional<char32_t> JsonParser::peek() const {
    if (at_end()) return std::nullopt;
    return chars[size_t(pos)];
}

// Tests for the end first, since there is no character to quote there.
JsonError JsonParser::unexpected() const {
    if (at_end()) return fail("unexpected end of input");
    return fail("unexpected character '" + text::from_code(chars[size_t(pos)]) + "'");
}

void JsonParser::skip_space() {
    while (!at_end()) {
        char32_t c = chars[size_t(pos)];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        ++pos;
    }
}

// Moves pos only on a full match, so value can try one word after another. It does not look at
// what follows: truex matches true, and document then reports the x as extra data.
bool JsonParser::word(const char* w) {
    int64_t i = 0;
    for (; w[i]; ++i)
        if (pos + i >= int64_t(chars.size()) || chars[size_t(pos + i)] != char32_t(w[i])) return false;
    pos += i;
    return true;
}

int64_t JsonParser::digits() {
    int64_t n = 0;
    while (!at_end() && text::is_ascii_digit(chars[size_t(pos)])) {
        ++pos;
        ++n;
    }
    return n;
}

Result<Json, JsonError> JsonParser::document() {
    auto v = value();
    if (!v) return v;
    skip_space();
    if (!at_end()) return err(fail("extra data after value"));
    return v;
}

// Chooses the rule by the first character and leaves pos on it, so each rule consumes its own
// opening character. Nested containers come back here through object and array.
Result<Json, JsonError> JsonParser::value() {
    skip_space();
    auto c = peek();
    if (!c) return err(fail("unexpected end of input"));
    if (*c == '-' || text::is_ascii_digit(*c)) return number();
    if (*c == '{') return object();
    if (*c == '[') return array();
    if (*c == '"') {
        auto s = string();
        if (!s) return err(s.error());
        return Json::str(std::move(*s));
    }
    if (word("true")) return Json::boolean(true);
    if (word("false")) return Json::boolean(false);
    if (word("null")) return Json::null();
    return err(unexpected());
}

Result<Json, JsonError> JsonParser::object() {
    // Tested before the bracket is consumed, so the error points at the bracket.
    if (depth >= JSON_MAX_DEPTH) return err(fail("nesting too deep"));
    ++pos;
    skip_space();
    Json out = Json::obj();
    // An empty container returns before depth is raised and so has nothing to undo. Error returns
    // leave depth raised, which does no harm because an error ends the parse.
    if (peek() == U'}') {
        ++pos;
        return out;
    }
    ++depth;
    for (;;) {
        skip_space();
        // An empty peek also compares unequal, so the end of the input lands here and unexpected()
        // words it.
        if (peek() != U'"') return err(unexpected());
        auto key = string();
        if (!key) return err(key.error());
        skip_space();
        if (peek() != U':') return err(at_end() ? unexpected() : fail("expected ':' after object key"));
        ++pos;
        auto v = value();
        if (!v) return v;
        // Repeated keys are all kept, in order; Json::get then finds the first.
        out.members.push_back(JsonMember{std::move(*key), std::move(*v)});
        auto closed = container_end(U'}');
        if (!closed) return err(closed.error());
        if (*closed) break;
    }
    --depth;
    return out;
}

Result<Json, JsonError> JsonParser::array() {
    if (depth >= JSON_MAX_DEPTH) return err(fail("nesting too deep"));
    ++pos;
    skip_space();
    Json out = Json::arr();
    if (peek() == U']') {
        ++pos;
        return out;
    }
    ++depth;
    for (;;) {
        auto v = value();
        if (!v) return v;
        out.items.push_back(std::move(*v));
        auto closed = container_end(U']');
        if (!closed) return err(closed.error());
        if (*closed) break;
    }
    --depth;
    return out;
}

// Called after each element. It consumes the closing bracket or the comma, so on false the caller
// can go straight on to the next element.
Result<bool, JsonError> JsonParser::container_end(char32_t close) {
    skip_space();
    auto c = peek();
    if (c == close) {
        ++pos;
        return true;
    }
    if (c != U',') return err(unexpected());
    int64_t comma = pos++;
    skip_space();
    c = peek();
    // Either closing bracket counts, so [1,} is also reported as a trailing comma, at the comma
    // and not at the bracket.
    if (c == U']' || c == U'}') return err(fail_at(comma, "trailing comma"));
    return false;
}

Result<std::string, JsonError> JsonParser::string() {
    // Expects pos on the opening quote and keeps its place for the unterminated error.
    int64_t start = pos++;
    std::string out;
    for (;;) {
        auto c = peek();
        // Has to come before the control character test, which would otherwise claim the line
        // break.
        if (!c || *c == '\n') return err(fail_at(start, "unterminated string"));
        if (*c == '"') {
            ++pos;
            return out;
        }
        if (*c == '\\') {
            int64_t at = pos++;
            auto e = escape(start, at);
            if (!e) return err(e.error());
            text::append_utf8(out, *e);
            continue;
        }
        if (*c < 0x20) return err(fail("control character in string"));
        text::append_utf8(out, *c);
        ++pos;
    }
}

Result<char32_t, JsonError> JsonParser::escape(int64_t start, int64_t at) {
    auto c = peek();
    if (!c) return err(fail_at(start, "unterminated string"));
    // Steps past the letter before the switch, so unicode starts at the first hex digit.
    ++pos;
    switch (*c) {
        case '"':
        case '\\':
        case '/': return *c;
        case 'b': return char32_t(0x08);
        case 'f': return char32_t(0x0C);
        case 'n': return char32_t(0x0A);
        case 'r': return char32_t(0x0D);
        case 't': return char32_t(0x09);
        case 'u': return unicode(at);
        default: return err(fail_at(at, "invalid escape '\\" + text::from_code(*c) + "'"));
    }
}

Result<char32_t, JsonError> JsonParser::unicode(int64_t at) {
    auto u = hex4(at);
    if (!u) return u;
    if (*u >= 0xDC00 && *u <= 0xDFFF) return err(fail_at(at, "unpaired surrogate escape"));
    if (*u < 0xD800 || *u > 0xDBFF) return u;
    if (pos + 1 >= int64_t(chars.size()) || chars[size_t(pos)] != '\\' || chars[size_t(pos + 1)] != 'u')
        return err(fail_at(at, "unpaired surrogate escape"));
    int64_t second = pos;
    pos += 2;
    // Bad hex digits in the second escape are reported at that escape's own backslash.
    auto l = hex4(second);
    if (!l) return l;
    if (*l < 0xDC00 || *l > 0xDFFF) return err(fail_at(at, "unpaired surrogate escape"));
    return char32_t(0x10000 + (*u - 0xD800) * 0x400 + (*l - 0xDC00));
}

// Consumes the four digits only when all are valid. For 00e9 the code grows 0, 0, 14, 233.
Result<char32_t, JsonError> JsonParser::hex4(int64_t at) {
    if (pos + 4 > int64_t(chars.size())) return err(fail_at(at, "invalid unicode escape"));
    char32_t code = 0;
    for (int64_t i = 0; i < 4; ++i) {
        char32_t c = chars[size_t(pos + i)];
        int d;
        if (c >= '0' && c <= '9') d = int(c - '0');
        else if (c >= 'a' && c <= 'f') d = int(c - 'a') + 10;
        else if (c >= 'A' && c <= 'F') d = int(c - 'A') + 10;
        else return err(fail_at(at, "invalid unicode escape"));
        code = code * 16 + char32_t(d);
    }
    pos += 4;
    return code;
}

// Checks the JSON grammar itself and hands parse_float only text that fits it. Errors found on the
// way point to where a digit was needed, later ones to the start of the number.
Result<Json, JsonError> JsonParser::number() {
    int64_t start = pos;
    if (peek() == U'-') ++pos;
    // A leading zero stands alone: in 01 the number ends after the 0, and the 1 is left for the
    // caller to reject.
    if (peek() == U'0') ++pos;
    else if (digits() == 0) return err(fail("invalid number"));
    if (peek() == U'.') {
        ++pos;
        if (digits() == 0) return err(fail("invalid number"));
    }
    if (peek() == U'e' || peek() == U'E') {
        ++pos;
        if (peek() == U'+' || peek() == U'-') ++pos;
        if (digits() == 0) return err(fail("invalid number"));
    }
    auto v = num::parse_float(text::from_chars(chars, size_t(start), size_t(pos)));
    if (!v) return err(fail_at(start, "invalid number"));
    // An infinity must not get into a Json, as json_num would write it back as null.
    if (std::isinf(*v)) return err(fail_at(start, "number out of range"));
    return Json::num(*v);
}

Result<Json, JsonError> parse_json(const std::string& text) {
    JsonParser p(text);
    return p.document();
}

std::vector<Json> parse_json_lines(const std::string& text) {
    std::vector<Json> out;
    for (const auto& line : text::lines(text)) {
        // Each line gets a fresh parser, so a failed line leaves no state behind. Blank lines fail
        // as well and are skipped.
        auto v = parse_json(line);
        if (v) out.push_back(std::move(*v));
    }
    return out;
}

}  // namespace zyl
