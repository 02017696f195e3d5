// C header modules as loading sees them.
#include <cstdlib>

#include "host/text.hpp"

#include "load/load.hpp"

namespace zyl::load {

static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the escapes of the module name: "_hh" for a byte-sized character,
// "_uHEX_" for any other.
std::string header_of(const std::string& module) {
    std::string out;
    size_t i = module.rfind("__c_", 0) == 0 ? 4 : 0;
    while (i < module.size()) {
        char c = module[i];
        if (c != '_') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < module.size() && module[i + 1] == 'u') {
            size_t end = module.find('_', i + 2);
            if (end == std::string::npos) break;
            char32_t cp = char32_t(std::strtoul(module.substr(i + 2, end - i - 2).c_str(), nullptr, 16));
            text::append_utf8(out, cp);
            i = end + 1;
            continue;
        }
        if (i + 2 < module.size() && hex_value(module[i + 1]) >= 0 && hex_value(module[i + 2]) >= 0) {
            out += char(hex_value(module[i + 1]) * 16 + hex_value(module[i + 2]));
            i += 3;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// The header reader that turns a header into module text is not built yet:
// no header gives a module, and resolution reports the `use`.
std::optional<std::string> c_module_for(const std::string&, const std::string&) { return std::nullopt; }

}  // namespace zyl::load
