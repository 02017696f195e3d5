// Header module names back to header names, the header search and the module
// text of a header use.
#include "cheader/search.hpp"

#include "cheader/cheader.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::cheader {

// find_header takes the first hit, so the order decides which of two headers with the same name is
// used. A directory the machine doesn't have merely yields candidates that don't exist.
const std::vector<std::string>& INCLUDE_DIRS() {
    static const std::vector<std::string> t{"/usr/include",
                                            "/usr/local/include",
                                            "/usr/include/x86_64-linux-gnu",
                                            "/usr/include/aarch64-linux-gnu",
                                            "/opt/homebrew/include",
                                            "/Library/Developer/CommandLineTools/SDKs/MacOSX.sdk/usr/include"};
    return t;
}

namespace {

// Any other character counts as 0, so a malformed escape still decodes to something and never
// stops the reader.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

// The escape writes "_hh" for a character below 256 and "_uHEX_" above, and
// a hex digit is never "u", so this reads it back.
std::string header_of(const std::string& module) {
    std::string out;
    // After the prefix, `__c_stdio_2eh` reads as `stdio`, then `_2e`, which is 46 or `.`, then
    // `h`: `stdio.h`.
    size_t i = text::starts_with(module, "__c_") ? 4 : 0;
    while (i < module.size()) {
        char c = module[i];
        if (c != '_') {
            out += c;
            i++;
        } else if (i + 1 < module.size() && module[i + 1] == 'u') {
            size_t end = module.find('_', i + 2);
            // Without a closing underscore the digits run to the end of the name.
            if (end == std::string::npos) end = module.size();
            uint64_t cp = 0;
            // Fifteen hex digits fill at most 60 bits, so `cp` can't have wrapped. A longer run
            // may wrap, and is dropped whatever value it ends with.
            bool fits = end - (i + 2) <= 15;
            for (size_t k = i + 2; k < end; k++) cp = cp * 16 + uint64_t(hex_digit(module[k]));
            // Values beyond Unicode's range and surrogates have no UTF-8 form, so they add nothing
            // to the result.
            if (fits && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) text::append_utf8(out, char32_t(cp));
            i = end + 1;
        } else {
            // Digits cut off by the end of the name read as 0.
            int hi = i + 1 < module.size() ? hex_digit(module[i + 1]) : 0;
            int lo = i + 2 < module.size() ? hex_digit(module[i + 2]) : 0;
            text::append_utf8(out, char32_t(hi * 16 + lo));
            i += 3;
        }
    }
    return out;
}

// The prefix counts only when the path has a single part.
bool is_use(const std::vector<std::string>& parts) {
    return parts.size() == 1 && text::starts_with(parts[0], "__c_");
}

// `src/a` gives `src`; a bare file name gives the current directory.
std::string dir_of(const std::string& path) {
    auto pieces = text::split(path, "/");
    if (pieces.size() < 2) return ".";
    pieces.pop_back();
    return text::join(pieces, "/");
}

std::vector<std::string> search_dirs(const std::string& dir) {
    std::vector<std::string> out{dir};
    for (const std::string& d : INCLUDE_DIRS()) out.push_back(d);
    return out;
}

std::vector<std::string> header_candidates(const std::string& header, const std::string& dir) {
    if (text::starts_with(header, "/")) return {header};
    std::vector<std::string> out;
    for (const std::string& d : search_dirs(dir)) out.push_back(d + "/" + header);
    return out;
}

std::optional<std::string> find_header(const std::string& header, const std::string& dir) {
    // An empty header would otherwise match the searched directory itself, which exists.
    if (header.empty()) return std::nullopt;
    for (const std::string& c : header_candidates(header, dir))
        if (fs::exists(c)) return c;
    return std::nullopt;
}

// None means the header wasn't found or couldn't be read. A header that was read but declares
// nothing usable gives an empty text, which is a success.
std::optional<std::string> module_for(const std::string& header, const std::string& dir) {
    auto path = find_header(header, dir);
    if (!path) return std::nullopt;
    auto text = fs::read_text(*path);
    if (!text) return std::nullopt;
    // The width of `long` follows the machine that runs the compiler.
    bool windows = env::windows_host();
    return module_text(*text, windows);
}

}  // namespace zyl::cheader
