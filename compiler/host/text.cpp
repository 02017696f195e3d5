#include "host/text.hpp"

#include <algorithm>

namespace zyl::text {

// Decodes one well-formed code point at i and advances past it; on a
// malformed, overlong or surrogate sequence it advances by one byte and
// gives false.
static bool decode_checked(std::string_view s, size_t& i, char32_t& cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        cp = c;
        return true;
    }
    int n;
    if ((c & 0xE0) == 0xC0) {
        n = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return false;
    }
    if (i + n >= s.size()) {
        ++i;
        return false;
    }
    for (int k = 1; k <= n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += n + 1;
    return true;
}

char32_t decode(std::string_view s, size_t& i) {
    char32_t cp;
    return decode_checked(s, i, cp) ? cp : 0xFFFD;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string from_code(char32_t c) {
    std::string s;
    append_utf8(s, c);
    return s;
}

int64_t char_count(std::string_view s) {
    int64_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::vector<char32_t> chars(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) out.push_back(decode(s, i));
    return out;
}

std::string from_chars(const std::vector<char32_t>& cs, size_t from, size_t to) {
    std::string out;
    if (to > cs.size()) to = cs.size();
    for (size_t i = from; i < to; ++i) append_utf8(out, cs[i]);
    return out;
}

std::vector<std::string> char_texts(std::string_view s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t at = i;
        decode(s, i);
        out.emplace_back(s.substr(at, i - at));
    }
    return out;
}

size_t byte_offset(std::string_view s, int64_t ci) {
    if (ci <= 0) return 0;
    size_t i = 0;
    int64_t n = 0;
    while (i < s.size() && n < ci) {
        decode(s, i);
        ++n;
    }
    return i;
}

std::string slice(std::string_view s, int64_t from, int64_t to) {
    if (from < 0) from = 0;
    if (to <= from) return "";
    size_t a = byte_offset(s, from);
    size_t b = byte_offset(s, to);
    return std::string(s.substr(a, b - a));
}

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    char32_t cp;
    while (i < s.size())
        if (!decode_checked(s, i, cp)) return false;
    return true;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}
bool contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    size_t i = 0;
    while (true) {
        size_t j = s.find(from, i);
        if (j == std::string_view::npos) break;
        out.append(s.substr(i, j - i));
        out.append(to);
        i = j + from.size();
    }
    out.append(s.substr(i));
    return out;
}

std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> out;
    if (sep.empty()) {
        for (auto& c : char_texts(s)) out.push_back(c);
        return out;
    }
    size_t i = 0;
    while (true) {
        size_t j = s.find(sep, i);
        if (j == std::string_view::npos) break;
        out.emplace_back(s.substr(i, j - i));
        i = j + sep.size();
    }
    out.emplace_back(s.substr(i));
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(sep);
        out.append(parts[i]);
    }
    return out;
}

std::vector<std::string> lines(std::string_view s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find('\n', i);
        if (j == std::string_view::npos) j = s.size();
        std::string_view line = s.substr(i, j - i);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.emplace_back(line);
        i = j + 1;
    }
    return out;
}

// Trimming takes the whole White_Space set, as the language's trim does.
std::string trim_start(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        size_t next = i;
        if (!is_space(decode(s, next))) break;
        i = next;
    }
    return std::string(s.substr(i));
}
std::string trim_end(std::string_view s) {
    size_t j = s.size();
    while (j > 0) {
        size_t start = j - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        size_t next = start;
        char32_t c = decode(s, next);
        if (next != j || !is_space(c)) break;
        j = start;
    }
    return std::string(s.substr(0, j));
}
std::string trim(std::string_view s) { return trim_end(trim_start(s)); }

std::string repeat(std::string_view s, int64_t n) {
    std::string out;
    for (int64_t i = 0; i < n; ++i) out.append(s);
    return out;
}

std::string pad_right(std::string_view s, int64_t n) {
    std::string out(s);
    for (int64_t k = char_count(s); k < n; ++k) out += ' ';
    return out;
}
std::string pad_left(std::string_view s, int64_t n) {
    std::string out;
    for (int64_t k = char_count(s); k < n; ++k) out += ' ';
    out.append(s);
    return out;
}

char32_t lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    // Latin-1 and Latin Extended-A, Greek and Cyrillic: the ranges where
    // upper and lower case sit at a fixed distance.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (odd_upper) return (c % 2 == 1) ? c + 1 : c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

char32_t upper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (odd_upper) return (c % 2 == 0) ? c - 1 : c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

std::string to_lower(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) append_utf8(out, lower(decode(s, i)));
    return out;
}
std::string to_upper(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) append_utf8(out, upper(decode(s, i)));
    return out;
}

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_space(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Letter ranges of Unicode (pairs of first and last code point), a compact
// cover of the general categories L*.
static const char32_t LETTER_RANGES[][2] = {
    {0xAA, 0xAA},       {0xB5, 0xB5},       {0xBA, 0xBA},       {0xC0, 0xD6},       {0xD8, 0xF6},
    {0xF8, 0x2C1},      {0x2C6, 0x2D1},     {0x2E0, 0x2E4},     {0x2EC, 0x2EC},     {0x2EE, 0x2EE},
    {0x370, 0x374},     {0x376, 0x377},     {0x37A, 0x37D},     {0x37F, 0x37F},     {0x386, 0x386},
    {0x388, 0x38A},     {0x38C, 0x38C},     {0x38E, 0x3A1},     {0x3A3, 0x3F5},     {0x3F7, 0x481},
    {0x48A, 0x52F},     {0x531, 0x556},     {0x559, 0x559},     {0x560, 0x588},     {0x5D0, 0x5EA},
    {0x5EF, 0x5F2},     {0x620, 0x64A},     {0x66E, 0x66F},     {0x671, 0x6D3},     {0x6D5, 0x6D5},
    {0x6E5, 0x6E6},     {0x6EE, 0x6EF},     {0x6FA, 0x6FC},     {0x6FF, 0x6FF},     {0x710, 0x710},
    {0x712, 0x72F},     {0x74D, 0x7A5},     {0x7B1, 0x7B1},     {0x7CA, 0x7EA},     {0x800, 0x815},
    {0x840, 0x858},     {0x8A0, 0x8C9},     {0x904, 0x939},     {0x93D, 0x93D},     {0x950, 0x950},
    {0x958, 0x961},     {0x971, 0x980},     {0x985, 0x9B9},     {0xA05, 0xA39},     {0xA85, 0xAB9},
    {0xB05, 0xB39},     {0xB83, 0xBB9},     {0xC05, 0xC39},     {0xC85, 0xCB9},     {0xD05, 0xD3A},
    {0xD85, 0xDC6},     {0xE01, 0xE30},     {0xE32, 0xE33},     {0xE40, 0xE46},     {0xE81, 0xEB0},
    {0xEB2, 0xEB3},     {0xEBD, 0xEC6},     {0xF00, 0xF00},     {0xF40, 0xF6C},     {0xF88, 0xF8C},
    {0x1000, 0x102A},   {0x10A0, 0x10FF},   {0x1100, 0x1248},   {0x1250, 0x135A},   {0x1380, 0x138F},
    {0x13A0, 0x13F5},   {0x1401, 0x166C},   {0x166F, 0x167F},   {0x1681, 0x169A},   {0x16A0, 0x16EA},
    {0x1780, 0x17B3},   {0x1820, 0x1878},   {0x1E00, 0x1F15},   {0x1F18, 0x1F1D},   {0x1F20, 0x1F45},
    {0x1F48, 0x1F4D},   {0x1F50, 0x1F57},   {0x1F59, 0x1F7D},   {0x1F80, 0x1FB4},   {0x1FB6, 0x1FBC},
    {0x1FBE, 0x1FBE},   {0x1FC2, 0x1FC4},   {0x1FC6, 0x1FCC},   {0x1FD0, 0x1FD3},   {0x1FD6, 0x1FDB},
    {0x1FE0, 0x1FEC},   {0x1FF2, 0x1FF4},   {0x1FF6, 0x1FFC},   {0x2071, 0x2071},   {0x207F, 0x207F},
    {0x2090, 0x209C},   {0x2102, 0x2102},   {0x2107, 0x2107},   {0x210A, 0x2113},   {0x2115, 0x2115},
    {0x2119, 0x211D},   {0x2124, 0x2124},   {0x2126, 0x2126},   {0x2128, 0x2128},   {0x212A, 0x212D},
    {0x212F, 0x2139},   {0x213C, 0x213F},   {0x2145, 0x2149},   {0x214E, 0x214E},   {0x2183, 0x2184},
    {0x2C00, 0x2CE4},   {0x2D00, 0x2D25},   {0x2D30, 0x2D67},   {0x3005, 0x3006},   {0x3031, 0x3035},
    {0x303B, 0x303C},   {0x3041, 0x3096},   {0x309D, 0x309F},   {0x30A1, 0x30FA},   {0x30FC, 0x30FF},
    {0x3105, 0x312F},   {0x3131, 0x318E},   {0x31A0, 0x31BF},   {0x31F0, 0x31FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA48C},   {0xA4D0, 0xA4FD},   {0xA500, 0xA60C},   {0xA640, 0xA66E},
    {0xA680, 0xA69D},   {0xA722, 0xA788},   {0xA78B, 0xA7CA},   {0xAC00, 0xD7A3},   {0xF900, 0xFA6D},
    {0xFB00, 0xFB06},   {0xFB1D, 0xFB28},   {0xFB2A, 0xFBB1},   {0xFE70, 0xFEFC},   {0xFF21, 0xFF3A},
    {0xFF41, 0xFF5A},   {0xFF66, 0xFFBE},   {0x10000, 0x1FFFF}, {0x20000, 0x2FA1D}, {0x30000, 0x3134A},
};

bool is_alpha(char32_t c) {
    if (c < 128) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    size_t lo = 0, hi = sizeof(LETTER_RANGES) / sizeof(LETTER_RANGES[0]);
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (c < LETTER_RANGES[mid][0])
            hi = mid;
        else if (c > LETTER_RANGES[mid][1])
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

void sort_bytes(std::vector<std::string>& v) { std::stable_sort(v.begin(), v.end()); }

}  // namespace zyl::text
