/*
 * Handles UTF-8 text held as plain bytes: decoding and encoding, character positions, splitting
 * and joining, trimming, case, line ends and the message for a wrong option. The functions that
 * need code points step through a text with one checked decoder, which moves forward at least one
 * byte even on malformed input, so their loops end on any bytes. Positions and widths count code
 * points, and byte_offset turns them into byte positions for slicing. Searching and splitting by a
 * separator compare bytes directly. Nothing is kept between calls.
 */
#include "host/text.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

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
    // The number of continuation bytes the lead byte promises; the masks below keep just its
    // payload bits.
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
    // The sequence would run past the end. Checking here keeps the loop below from reading outside
    // the view.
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
    // The shortest form is required, so C0 80 (value 0 in two bytes) is refused; ED A0 80 decodes
    // to the surrogate 0xD800 and is refused too. Only the lead byte is skipped, so the bytes
    // after it are then tried on their own.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += n + 1;
    return true;
}

// Needs i < s.size(). A malformed byte gives U+FFFD, the same value as a genuine U+FFFD in the
// text; valid_utf8 tells the two apart.
char32_t decode(std::string_view s, size_t& i) {
    char32_t cp;
    return decode_checked(s, i, cp) ? cp : 0xFFFD;
}

// The value is not checked, so the caller passes a real code point: a surrogate would come out as
// three bytes that valid_utf8 refuses.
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

// Counts the bytes that are not continuation bytes, without decoding. This equals chars(s).size()
// for well-formed text only: a stray 0x80 counts 0 here but is one element there.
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

// The range is half open; an end past the last character is cut back, and from >= to gives an
// empty string.
std::string from_chars(const std::vector<char32_t>& cs, size_t from, size_t to) {
    std::string out;
    if (to > cs.size()) to = cs.size();
    for (size_t i = from; i < to; ++i) append_utf8(out, cs[i]);
    return out;
}

// Copies the original bytes of each character instead of encoding again, so the pieces joined give
// back s exactly, malformed bytes included.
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

// Walks from the start, so the cost grows with ci. An index past the last character gives
// s.size(), which slice relies on.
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

// For "héllo", 1 to 3: the offsets are 1 and 4, as é takes two bytes, and the result is "él".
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
    while (i < s.size()) {
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= s.size()) {
            // memcpy reads the eight bytes whatever their alignment. A set high bit in any of them
            // leaves i at the block's start, and the decoder takes one character before the fast
            // loop is tried again.
            uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        // The fast loop can stop exactly at the end, where the decoder would have no byte to read.
        if (i >= s.size()) break;
        if (!decode_checked(s, i, cp)) return false;
    }
    return true;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}
bool contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    // An empty pattern is found at every position without moving i, so the loop would never end.
    if (from.empty()) return std::string(s);
    std::string out;
    size_t i = 0;
    while (true) {
        size_t j = s.find(from, i);
        if (j == std::string_view::npos) break;
        out.append(s.substr(i, j - i));
        out.append(to);
        // Continues after the match in the source, so inserted text is never searched: "aaa" with
        // "aa" to "b" gives "ba".
        i = j + from.size();
    }
    out.append(s.substr(i));
    return out;
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part. With
// an empty separator the parts are the characters, none for an empty text.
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

// A final line end adds no empty line: "a\n\nb\r\n" gives "a", "" and "b". line_count agrees with
// the size of this list.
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

int64_t line_count(std::string_view s) {
    int64_t n = static_cast<int64_t>(std::count(s.begin(), s.end(), '\n'));
    return n + (!s.empty() && s.back() != '\n' ? 1 : 0);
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
        // The character must end exactly at j; stray continuation bytes after a shorter character
        // stop the trimming.
        if (next != j || !is_space(c)) break;
        j = start;
    }
    return std::string(s.substr(0, j));
}
// The temporary from trim_start lives until the whole expression is done, so the view of it stays
// valid.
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

char32_t lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    // Latin-1 and Latin Extended-A, Greek and Cyrillic: the ranges where
    // upper and lower case sit at a fixed distance.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    // The excluded codes don't follow the pairing of neighbours and come back unchanged.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // In these two stretches the capitals have odd codes: 0x139 becomes 0x13A, while 0x13A
        // stays.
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

// Malformed bytes come out as U+FFFD, so the result can differ in byte length from s.
std::string to_lower(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) append_utf8(out, lower(decode(s, i)));
    return out;
}

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_space(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

#include "host/unicode_tables.inc"

// Binary search over pairs of first and last code point, both inclusive. The table must be sorted
// and its ranges must not overlap.
template <size_t N>
static bool in_ranges(const char32_t (&ranges)[N][2], char32_t c) {
    size_t lo = 0, hi = N;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (c < ranges[mid][0])
            hi = mid;
        else if (c > ranges[mid][1])
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

bool is_alpha(char32_t c) {
    if (c < 128) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return in_ranges(LETTER_RANGES, c);
}

bool is_upper(char32_t c) {
    if (c < 128) return c >= 'A' && c <= 'Z';
    return in_ranges(UPPER_RANGES, c);
}

// std::string compares bytes as unsigned values, so "é" (first byte 0xC3) comes after "z".
void sort_bytes(std::vector<std::string>& v) { std::stable_sort(v.begin(), v.end()); }
void sort(std::vector<std::string>& v) { std::sort(v.begin(), v.end()); }

// The first line end alone decides, even when later ones differ.
bool crlf_lines(std::string_view s) {
    size_t lf = s.find('\n');
    return lf != std::string_view::npos && lf > 0 && s[lf - 1] == '\r';
}

std::string with_crlf(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 32);
    for (size_t i = 0; i < s.size(); ++i) {
        // A line end that already has its \r is left alone, so applying this twice changes nothing
        // more.
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    return out;
}

std::string option_error(const std::string& option, const std::string& usage) {
    // `[--timeout MS]` in the usage: the option is known and takes MS.
    size_t at = usage.find(option + " ");
    // The character before must be able to open an option, so that `-o` is not found at the end of
    // a longer option; the space searched for after it keeps `--time` from matching `--timeout`.
    while (at != std::string::npos && at > 0 && usage[at - 1] != '[' && usage[at - 1] != ' ' && usage[at - 1] != '|')
        at = usage.find(option + " ", at + 1);
    // `[--summary]`: a flag the command's reader doesn't take here.
    if (at == std::string::npos && usage.find("[" + option + "]") != std::string::npos)
        return "error: `" + option + "` can't be used here\n" + usage;
    if (at != std::string::npos) {
        size_t from = at + option.size() + 1, to = from;
        while (to < usage.size() && usage[to] != ']' && usage[to] != ' ') ++to;
        std::string value = usage.substr(from, to - from);
        // For `[--timeout MS]` the value is "MS", so the message ends its first line with "MS a
        // whole number above 0"; a value such as FILE gets no such note.
        bool count = value == "MS" || value == "MB" || value == "N";
        if (!value.empty() && std::isupper(static_cast<unsigned char>(value[0])))
            return "error: `" + option + "` is written `" + option + " " + value + "`" +
                   (count ? ", " + value + " a whole number above 0" : "") + "\n" + usage;
        return "error: `" + option + "` can't be used here\n" + usage;
    }
    return "error: unknown option `" + option + "`\n" + usage;
}

}  // namespace zyl::text
