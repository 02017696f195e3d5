// Rust's `get_mut`: the element is changed where it lies. A binding
// `acc := m.get_mut(k).unwrap()` becomes `m[k]` written at each use in the
// rest of its block (a missing key stops the program, as `unwrap` does),
// and `if acc := m.get_mut(k)` over a map becomes `if m.contains(k)` with
// `m[k]` in its block. Either way the change reaches the map or the list;
// a copy bound to the name would lose it. Rust's counting line
// `m.entry(k).or_insert(v) += x` (its `*` gone) sets the entry from
// `get_or`.
#include <set>

#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

namespace {

bool key_word(const std::string& s) {
    if (s.empty() || text::is_ascii_digit(static_cast<unsigned char>(s[0]))) return false;
    for (char32_t c : text::chars(s))
        if (!is_word(c)) return false;
    return true;
}

// A key that names the same element at every use: a name, a whole number
// or a string literal with no holes.
bool steady_key(const std::string& k) {
    if (key_word(k)) return true;
    Line cs = text::chars(k);
    if (cs.empty()) return false;
    bool digits = true;
    for (char32_t c : cs) digits = digits && text::is_ascii_digit(c);
    if (digits) return true;
    if (cs.size() < 2 || cs.front() != U'"' || cs.back() != U'"') return false;
    for (size_t i = 1; i + 1 < cs.size(); ++i)
        if (cs[i] == U'"' || cs[i] == U'{' || cs[i] == U'\\') return false;
    return true;
}

// The line gives `w` a new value, or binds it anew, as a statement
// (`assigns` false: only binds it anew).
bool rebinds(const Line& l, const std::string& w, bool assigns = true) {
    int64_t s = lead_spaces(l);
    for (const char* pre : {"", "mut ", "for "}) {
        std::string p = pre + w;
        if (!starts_at(l, s, p)) continue;
        int64_t k = s + static_cast<int64_t>(p.size());
        if (k < static_cast<int64_t>(l.size()) && is_word(l[size_t(k)])) continue;
        if (*pre == 'f') return true;
        while (k < static_cast<int64_t>(l.size()) && l[size_t(k)] == U' ') ++k;
        std::string rest = text_of(l, k, static_cast<int64_t>(l.size()));
        if (*pre == 'm' || text::starts_with(rest, ":=")) return true;
        for (const char* op : {"=", "+=", "-=", "*=", "/=", ","})
            if (assigns && text::starts_with(rest, op) && !text::starts_with(rest, "==")) return true;
    }
    return false;
}

}  // namespace

std::optional<Edit> resolve_get_mut(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t at = e.pos.col - 1, end = code_end(line), indent = lead_spaces(line);
    if (at < 1 || !starts_at(line, at, "get_mut(") || line[size_t(at - 1)] != U'.') return std::nullopt;
    int64_t open = at + 7;
    auto args = call_args(line, open);
    if (!args || args->args.size() != 1 || !steady_key(args->args[0])) return std::nullopt;
    std::string key = args->args[0];
    // The receiver: a name, or a field path of names.
    int64_t r = at - 1;
    while (r > 0 && (is_word(line[size_t(r - 1)]) || line[size_t(r - 1)] == U'.')) --r;
    std::string map = text_of(line, r, at - 1);
    for (const auto& part : text::split(map, "."))
        if (!key_word(part)) return std::nullopt;
    std::string head = text_of(line, indent, r), tail = text_of(line, args->close + 1, end);
    bool guarded = text::starts_with(head, "if ") && tail.empty();
    if (guarded && e.text != "map") return std::nullopt;
    if (!guarded && tail != ".unwrap()" &&
        !(text::starts_with(tail, ".expect(\"") && text::ends_with(tail, "\")") && !text::contains(tail.substr(9, tail.size() - 11), "\"")))
        return std::nullopt;
    // `[mut] NAME := ` before the receiver.
    std::string bind = guarded ? head.substr(3) : head;
    if (text::starts_with(bind, "mut ")) bind = bind.substr(4);
    if (!text::ends_with(bind, " := ")) return std::nullopt;
    std::string name = bind.substr(0, bind.size() - 4);
    if (!key_word(name) || name == map || name == key) return std::nullopt;
    // The lines the name is seen on: the block below an `if`, the rest of
    // the block otherwise.
    int64_t count = static_cast<int64_t>(lines.size()), first = e.pos.line, last = first;
    for (int64_t k = first; k < count; ++k) {
        const Line& l = lines[size_t(k)];
        if (is_blank(l)) continue;
        int64_t s = lead_spaces(l);
        if (s < static_cast<int64_t>(l.size()) && l[size_t(s)] == U'\t') return std::nullopt;
        if (guarded ? s <= indent : s < indent) break;
        last = k + 1;
    }
    if (guarded && last == first) return std::nullopt;
    std::string place = map + "[" + key + "]";
    std::string root = text::split(map, ".")[0];
    std::string out;
    // A comment after the line stays: after the header, or on a line of
    // its own where the binding was.
    std::string note = text::trim(text_of(line, end, static_cast<int64_t>(line.size())));
    if (guarded) out = text_of(line, 0, indent) + "if " + map + ".contains(" + key + ")";
    if (!note.empty()) out += (guarded ? "  " : text_of(line, 0, indent)) + note;
    for (int64_t k = first; k < last; ++k) {
        const Line& l = lines[size_t(k)];
        if (rebinds(l, name, false) || rebinds(l, root) || (key_word(key) && rebinds(l, key))) return std::nullopt;
        // `name: v` would be a label or a field, not the variable.
        std::string t = text_of(l, 0, static_cast<int64_t>(l.size()));
        for (size_t p = t.find(name + ":"); p != std::string::npos; p = t.find(name + ":", p + 1))
            if (t.compare(p + name.size(), 2, ":=") != 0) return std::nullopt;
        auto swapped = swap_word(l, name, place);
        if (!swapped) return std::nullopt;
        if (!out.empty() || k > first) out += "\n";
        out += *swapped;
    }
    if (guarded) return exact(ast::Pos{e.pos.line, 1}, ast::Pos{last, static_cast<int64_t>(lines[size_t(last - 1)].size()) + 1}, out);
    // The binding's line goes; nothing below it uses the name any more.
    if (last == first) return resolve_line_delete(line_delete(ast::Pos{e.pos.line, 1}), lines);
    return exact(ast::Pos{e.pos.line, 1}, ast::Pos{last, static_cast<int64_t>(lines[size_t(last - 1)].size()) + 1}, out);
}

// At the `entry` of `[*]M.entry(K).or_insert(V) OP= X`, the whole
// statement on its line: `M[K] = M.get_or(K, V) OP X`. `e.text` is the
// value of `or_default()`, empty where the value type has none written.
// `m.entry(k).or_default().push(x)` into a map of lists, its default an
// empty list (`or_insert([])`, `or_insert_with(Vec.new)`): `m.push(k, x)`,
// which makes the list when the key is new. Another default isn't that.
static std::optional<Edit> entry_push(const Edit& e, const Line& line, const std::string& map, const std::string& key,
                                      int64_t k, int64_t indent, int64_t end) {
    if (starts_at(line, k, ".or_default()")) {
        k += 13;
    } else {
        bool with = starts_at(line, k, ".or_insert_with(");
        if (!with && !starts_at(line, k, ".or_insert(")) return std::nullopt;
        auto v = call_args(line, k + (with ? 15 : 10));
        if (!v || v->args.size() != 1) return std::nullopt;
        static const std::set<std::string> empty{"[]", "vec![]", "Vec::new()", "Vec.new()"};
        static const std::set<std::string> makes{"Vec::new", "Vec.new", "|| []", "|| vec![]", "|| Vec::new()", "|| Vec.new()"};
        const std::string& d = v->args[0];
        bool typed = !with && text::starts_with(d, "List[") && text::ends_with(d, "]()");
        if (!(with ? makes.count(d) : empty.count(d) || typed)) return std::nullopt;
        k = v->close + 1;
    }
    if (!starts_at(line, k, ".push(")) return std::nullopt;
    auto x = call_args(line, k + 5);
    if (!x || x->args.size() != 1 || x->close + 1 != end) return std::nullopt;
    return placed(e, indent, end, map + ".push(" + key + ", " + x->args[0] + ")");
}

std::optional<Edit> resolve_entry(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t at = e.pos.col - 1, end = code_end(line), indent = lead_spaces(line);
    if (at < 1 || !starts_at(line, at, "entry(") || line[size_t(at - 1)] != U'.') return std::nullopt;
    auto key = call_args(line, at + 5);
    if (!key || key->args.size() != 1) return std::nullopt;
    // The text is the fallback, a line break, then the name the key is a
    // copy of (`word.to_str()` of a `str` word), if it is one.
    std::vector<std::string> given = text::split(e.text, "\n");
    std::string fallback = given[0], word = given.size() > 1 ? given[1] : "";
    std::string k_text = key->args[0];
    if (!word.empty() && text::starts_with(k_text, word + ".")) k_text = word;
    // The push names its key once; the count form reads it twice.
    if (fallback != "[]" && !steady_key(k_text)) return std::nullopt;
    int64_t start = indent + (line[size_t(indent)] == U'*' ? 1 : 0);
    std::string map = text_of(line, start, at - 1);
    for (const auto& part : text::split(map, "."))
        if (!key_word(part)) return std::nullopt;
    int64_t k = key->close + 1;
    if (fallback == "[]") return entry_push(e, line, map, k_text, k, indent, end);
    std::string value;
    if (starts_at(line, k, ".or_insert(")) {
        auto v = call_args(line, k + 10);
        if (!v || v->args.size() != 1) return std::nullopt;
        value = v->args[0];
        k = v->close + 1;
    } else if (starts_at(line, k, ".or_default()") && !fallback.empty()) {
        value = fallback;
        k += 13;
    } else {
        return std::nullopt;
    }
    while (k < end && line[size_t(k)] == U' ') ++k;
    std::string op;
    for (const char* o : {"+=", "-=", "*=", "|=", "&="})
        if (starts_at(line, k, o)) op = std::string(o, 1);
    if (op.empty()) return std::nullopt;
    std::string rest = trim_text(line, k + 2, end);
    if (rest.empty()) return std::nullopt;
    std::string out = map + "[" + k_text + "] = " + map + ".get_or(" + k_text + ", " + value + ") " + op + " " + rest;
    return placed(e, indent, end, out);
}

}  // namespace zyl::fix
