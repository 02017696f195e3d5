#pragma once
// The module name a C header use refers to: "__c_" and the header text with
// every character other than an ASCII letter or digit escaped, so that the
// header can be read back from the name. Kept header-only so the parser can
// name the module without linking the header reader.
#include <cstdio>
#include <string>

#include "host/text.hpp"

namespace zyl::cheader {

inline std::string module_name(const std::string& header) {
    std::string out = "__c_";
    size_t i = 0;
    while (i < header.size()) {
        char32_t c = text::decode(header, i);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        char buf[24];
        if (plain) {
            out += char(c);
        } else if (c < 256) {
            std::snprintf(buf, sizeof buf, "_%02x", unsigned(c));
            out += buf;
        } else {
            std::snprintf(buf, sizeof buf, "_u%x_", unsigned(c));
            out += buf;
        }
    }
    return out;
}

}  // namespace zyl::cheader
