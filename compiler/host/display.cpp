/*
 * Builds the display text of error values. quote_display escapes a string byte by byte, and
 * display_text joins fields whose values are already text and go in as they stand. A string value
 * must therefore pass through quote_display first, as JsonError::to_str does with its message.
 */
#include "host/display.hpp"

#include <cstdio>

#include "host/json.hpp"

namespace zyl {

static void put_brace_hex(std::string& out, unsigned code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", code);
    out += buf;
}

std::string quote_display(const std::string& s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case 0: out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    put_brace_hex(out, c);
                } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                           static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
                    // The C1 controls U+0080 to U+009F.
                    put_brace_hex(out, static_cast<unsigned char>(s[++i]));
                } else {
                    // Bytes of other UTF-8 sequences pass unchanged, as does a 0xC2 at the end of
                    // the string.
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

const char* bool_text(bool b) { return b ? "true" : "false"; }

std::string display_text(const std::string& type, const std::vector<DisplayField>& fields) {
    std::string out = type + "(";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ", ";
        out += fields[i].name + ": " + fields[i].text;
    }
    return out + ")";
}

std::string JsonError::to_str() const {
    return display_text("JsonError", {{"at", std::to_string(at)}, {"message", quote_display(message)}});
}

}  // namespace zyl
