// The edit request: the editor's own JSON reader, with positions in
// characters, and the compact hunk form turned into the same op objects.
#include "edit/edit.hpp"
#include "host/num.hpp"
#include "host/text.hpp"

namespace zyl::edit {

// `keys` and `items` run in parallel, so the index of a matching key is the index of its value.
// With a repeated key the first one wins: `{"a":1,"a":2}` gives 1 for `a`. The pointer looks into
// `items`, so it must not be kept past a change to that list.
const J* J::get(const std::string& key) const {
    if (kind != Kind::Obj) return nullptr;
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k] == key) return &items[k];
    return nullptr;
}

// A missing key and a value of another kind both give nullopt; a caller that must tell them apart
// has to use `get`.
std::optional<std::string> J::str(const std::string& key) const {
    auto v = get(key);
    if (!v || v->kind != Kind::Str) return std::nullopt;
    return v->text;
}

namespace {

struct Reader {
    std::vector<char32_t> cs;
    size_t at = 0;
    std::string err;
    int64_t depth = 0;

    bool end() const { return at >= cs.size(); }
    // Keeps the first message and ignores later ones. The J it returns is the same default value
    // that `null` reads as, so callers have to test `err` and not the result.
    J fail(const std::string& msg) {
        if (err.empty()) err = msg;
        return J{};
    }
    std::string pos() const { return std::to_string(at); }
};

// Takes in more than the four blanks of the JSON standard, such as the vertical tab and the
// no-break space.
bool json_space(char32_t c) {
    return (c >= 9 && c <= 13) || c == ' ' || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

void skip_ws(Reader& r) {
    while (!r.end() && json_space(r.cs[r.at])) ++r.at;
}

// Doesn't look at what follows the word. `truex` reads as `true`, and the `x` left over is refused
// by whoever reads on from there.
bool word_at(const Reader& r, const char* w) {
    size_t i = r.at;
    for (const char* p = w; *p; ++p, ++i)
        if (i >= r.cs.size() || r.cs[i] != char32_t(*p)) return false;
    return true;
}

int hex_digit(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a') + 10;
    if (c >= 'A' && c <= 'F') return int(c - 'A') + 10;
    return -1;
}

J read_value(Reader& r);

// Expects `at` to be on the opening quote and leaves it just past the closing one. Raw line breaks
// inside the string are taken as they are.
J read_string(Reader& r) {
    ++r.at;
    std::string out;
    while (true) {
        if (r.end()) return r.fail("the JSON ends inside a string");
        char32_t c = r.cs[r.at++];
        if (c == '"') break;
        if (c != '\\') {
            text::append_utf8(out, c);
            continue;
        }
        if (r.end()) return r.fail("the JSON ends inside a string");
        char32_t e = r.cs[r.at++];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
            if (r.at + 4 > r.cs.size()) return r.fail("bad \\u escape");
            uint32_t v = 0;
            for (int k = 0; k < 4; ++k) {
                int d = hex_digit(r.cs[r.at + size_t(k)]);
                if (d < 0) return r.fail("bad \\u escape");
                v = v * 16 + uint32_t(d);
            }
            r.at += 4;
            text::append_utf8(out, (v >= 0xD800 && v <= 0xDFFF) ? char32_t(0xFFFD) : char32_t(v));
            break;
        }
        // This covers `\"`, `\\` and `\/`, which stand for the character itself; an escape JSON
        // doesn't define is read the same way and isn't an error.
        default: text::append_utf8(out, e);
        }
    }
    J j;
    j.kind = J::Kind::Str;
    j.text = std::move(out);
    return j;
}

J read_nested(Reader& r, bool object) {
    // Each level is a recursive call, so this limit also bounds the stack. The count goes down
    // again when a container closes, so `[[],[]]` reaches 2 and not 3.
    if (++r.depth > MAX_DEPTH)
        return r.fail("the JSON nests deeper than " + std::to_string(MAX_DEPTH) + " levels at character " + r.pos());
    char32_t close = object ? '}' : ']';
    J j;
    j.kind = object ? J::Kind::Obj : J::Kind::Arr;
    ++r.at;
    skip_ws(r);
    // An empty container has to be caught before the loop, which demands a value on every pass.
    // For the same reason `[1,]` fails: after the comma `read_value` meets the `]`.
    if (!r.end() && r.cs[r.at] == close) {
        ++r.at;
        --r.depth;
        return j;
    }
    while (true) {
        if (object) {
            // The key is read as a full value and its kind is tested afterwards, so the position
            // in that error lies behind the key.
            J key = read_value(r);
            if (!r.err.empty()) return J{};
            if (key.kind != J::Kind::Str) return r.fail("expected a key at character " + r.pos());
            skip_ws(r);
            if (r.end() || r.cs[r.at] != ':') return r.fail("expected `:` at character " + r.pos());
            ++r.at;
            j.keys.push_back(key.text);
        }
        J v = read_value(r);
        if (!r.err.empty()) return J{};
        j.items.push_back(std::move(v));
        skip_ws(r);
        if (!r.end() && r.cs[r.at] == ',') {
            ++r.at;
            continue;
        }
        if (!r.end() && r.cs[r.at] == close) {
            ++r.at;
            --r.depth;
            return j;
        }
        return r.fail(std::string("expected `,` or `") + (object ? "}" : "]") + "` at character " + r.pos());
    }
}

J read_value(Reader& r) {
    skip_ws(r);
    if (r.end()) return r.fail("the JSON ends early");
    char32_t c = r.cs[r.at];
    if (c == '{' || c == '[') return read_nested(r, c == '{');
    if (c == '"') return read_string(r);
    if (c == '-' || text::is_ascii_digit(c)) {
        size_t from = r.at;
        // Gathers any run of number characters without checking their order; `parse_float` then
        // judges the whole run. The text is stored as written, so no digits are lost to rounding
        // here.
        while (!r.end() && (text::is_ascii_digit(r.cs[r.at]) || r.cs[r.at] == '+' || r.cs[r.at] == '-' ||
                            r.cs[r.at] == '.' || r.cs[r.at] == 'e' || r.cs[r.at] == 'E'))
            ++r.at;
        std::string run = text::from_chars(r.cs, from, r.at);
        if (!num::parse_float(run)) return r.fail("bad number `" + run + "`");
        J j;
        j.kind = J::Kind::Num;
        j.text = run;
        return j;
    }
    J j;
    if (word_at(r, "true")) {
        r.at += 4;
        j.kind = J::Kind::Bool;
        j.b = true;
        return j;
    }
    if (word_at(r, "false")) {
        r.at += 5;
        j.kind = J::Kind::Bool;
        return j;
    }
    if (word_at(r, "null")) {
        r.at += 4;
        return j;
    }
    return r.fail("unexpected `" + text::from_code(c) + "` at character " + r.pos());
}

J str_j(const std::string& s) {
    J j;
    j.kind = J::Kind::Str;
    j.text = s;
    return j;
}

void put(J& obj, const std::string& key, J v) {
    obj.keys.push_back(key);
    obj.items.push_back(std::move(v));
}

}  // namespace

// Exactly one value may stand in the input, with blanks around it. An empty second field means
// success; on failure the value is a default J that can't be told from `null`.
Parsed parse_json(const std::string& input) {
    Reader r;
    r.cs = text::chars(input);
    J v = read_value(r);
    if (!r.err.empty()) return {J{}, r.err};
    skip_ws(r);
    if (!r.end()) return {J{}, "unexpected text after the JSON value at character " + r.pos()};
    return {std::move(v), ""};
}

// Builds what `parse_json` would give for the same op written out in JSON. Without an id the key
// is left out altogether, so a lookup finds nothing instead of an empty string. The lines keep
// their first character, which tells removed, added and context lines apart.
J hunk_op(bool has_id, const std::string& id, const std::vector<std::string>& lines) {
    J op;
    op.kind = J::Kind::Obj;
    put(op, "op", str_j("hunk"));
    if (has_id) put(op, "id", str_j(id));
    J arr;
    arr.kind = J::Kind::Arr;
    for (auto& l : lines) arr.items.push_back(str_j(l));
    put(op, "lines", std::move(arr));
    return op;
}

// An id line opens a hunk, marked lines fill it, and the next unmarked line or the end of input
// closes it. `fn:a`, `-x`, `+y`, `rename b c` gives a hunk op for `fn:a` with two lines, then a
// rename op. Any error drops the ops gathered so far.
Ops parse_compact(const std::string& input) {
    auto lines = split_lines(input);
    std::string id;
    bool seen = false, open = false;
    std::vector<std::string> hunk_lines;
    Ops out;
    auto close = [&]() -> bool {
        if (!open) return true;
        // Reached when an id is followed directly by another unmarked line or by the end of input.
        if (hunk_lines.empty()) {
            out.err = "`" + id + "` has no `-`, `+` or context lines (edit.in.3)";
            return false;
        }
        out.ops.push_back(hunk_op(seen, id, hunk_lines));
        hunk_lines.clear();
        open = false;
        return true;
    };
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string l = lines[n];
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // A wholly empty line is skipped even inside a hunk, so a blank context line has to be
        // written as a single space.
        if (l.empty()) continue;
        if (l[0] == '-' || l[0] == '+' || l[0] == ' ') {
            hunk_lines.push_back(l);
            open = true;
            continue;
        }
        // The pending hunk must be flushed before the new line is read, because `id` and `seen`
        // still belong to it.
        if (!close()) return {{}, out.err};
        std::vector<std::string> words;
        for (auto& w : text::split(text::replace_all(l, "\t", " "), " "))
            if (!w.empty()) words.push_back(w);
        if (words.size() == 3 && words[0] == "rename") {
            J op;
            op.kind = J::Kind::Obj;
            put(op, "op", str_j("rename"));
            put(op, "id", str_j(words[1]));
            put(op, "to", str_j(words[2]));
            out.ops.push_back(std::move(op));
            // Marked lines after a rename start a hunk without an id; they don't inherit the one
            // from before.
            id.clear();
            seen = false;
        } else if (words.size() == 1) {
            id = words[0];
            while (!id.empty() && id.back() == ':') id.pop_back();
            seen = true;
            open = true;
        } else {
            return {{}, "line " + std::to_string(n + 1) +
                            ": expected an id, `rename OLD NEW`, or a line starting with `-`, `+` or a space (edit.in.3)"};
        }
    }
    if (!close()) return {{}, out.err};
    if (out.ops.empty()) return {{}, "no edits (edit.in.3)"};
    return out;
}

}  // namespace zyl::edit
