// The readers that take a record straight from JSON text: `T.json_direct(text)`
// and `T.json_direct_list(text)` read what `T.from_json(parse_json(text)?)`
// and `List[T].from_json(parse_json(text)?)` read, with no tree of the whole
// text. On anything unexpected, malformed text or a value the derived
// `from_json` would refuse, a reader gives up and the text is read again
// through the tree, so that every failure is the tree's own.
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "derive/derive.hpp"
#include "host/text.hpp"

namespace zyl::derive {

namespace {

constexpr int64_t MAX_DIRECT_NESTING = 32;

std::string drop_last(const std::string& s) { return s.substr(0, s.size() - 1); }

bool plain_name(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
    return true;
}

// Statements that bind dest to a value of type tt read at the parser p, or
// none where tt is not read straight (maps and tuples).
std::optional<std::string> read_direct(const std::string& self, const std::string& tt, const std::string& dest,
                                       const std::string& in, int64_t depth) {
    if (depth > MAX_DIRECT_NESTING) return std::nullopt;
    const std::string deeper = in + "    ";
    static const std::vector<std::pair<std::string, std::string>> SCALARS = {
        {"str", "d_str"}, {"float", "d_num"}, {"int", "d_int"}, {"bool", "d_bool"}, {"Json", "d_value"}};
    for (auto& [ty, step] : SCALARS)
        if (tt == ty) return in + dest + " := p." + step + "() else return none\n";
    if (text::ends_with(tt, "?")) {
        std::string inner = drop_last(tt);
        auto body = read_direct(self, inner, dest + "_y", deeper, depth + 1);
        if (!body) return std::nullopt;
        return in + "mut " + dest + "_l := List[" + inner + "]()\n" + in + "if not p.d_null()\n" + *body + deeper +
               dest + "_l.push(" + dest + "_y)\n" + in + dest + " := " + dest + "_l.first()\n";
    }
    if (text::starts_with(tt, "List[") && text::ends_with(tt, "]")) {
        std::string elem = drop_last(tt.substr(5));
        auto body = read_direct(self, elem, dest + "_y", deeper, depth + 1);
        if (!body) return std::nullopt;
        return in + "if not p.d_open(0x5B)\n" + deeper + "return none\n" + in + "mut " + dest + " := List[" + elem +
               "]()\n" + in + "mut " + dest + "_m := p.d_first(0x5D)\n" + in + "while " + dest + "_m\n" + *body +
               deeper + dest + ".push(" + dest + "_y)\n" + deeper + dest + "_m = p.d_next(0x5D) else return none\n";
    }
    if (text::contains(tt, "[") || text::contains(tt, "(") || !plain_name(tt)) return std::nullopt;
    if (tt == self) return in + dest + " := " + self + ".json_direct_read(mut p) else return none\n";
    // Another type's reader may be written by hand: its value goes through
    // a tree of its own.
    return in + dest + "_j := p.d_value() else return none\n" + in + dest + " := " + tt + ".from_json(" + dest +
           "_j) else return none\n";
}

std::optional<std::string> default_value(const std::string& tt) {
    if (tt == "int") return "0";
    if (tt == "float") return "0.0";
    if (tt == "str") return "\"\"";
    if (tt == "bool") return "false";
    if (tt == "Json") return "Json.Null";
    if (text::starts_with(tt, "List[")) return tt + "()";
    return std::nullopt;
}

// A record's members in any order; the first of a repeated key counts, as
// `Json.need` finds it, and unknown members are read and dropped.
std::optional<std::string> record_reader(const TypeInfo& t) {
    const std::string& n = t.name;
    std::string head, arms, checks, args;
    for (auto& f : t.fields) {
        bool opt = text::ends_with(f.type_text, "?");
        std::string inner = opt ? drop_last(f.type_text) : f.type_text;
        auto dflt = opt ? std::nullopt : default_value(inner);
        std::string v = "v_" + f.name, h = "h_" + f.name, y = "y_" + f.name;
        // Optional fields and records keep a list of at most one value.
        bool held = opt || !dflt;
        head += "    mut " + h + " := false\n";
        head += "    mut " + v + " := " + (held ? "List[" + inner + "]()" : *dflt) + "\n";
        auto body = read_direct(n, inner, y, opt ? "                " : "            ", 0);
        if (!body) return std::nullopt;
        arms += std::string(arms.empty() ? "        if" : "        elif") + " k == \"" + f.name + "\" and not " + h +
                "\n            " + h + " = true\n";
        if (opt)
            arms += "            if not p.d_null()\n" + *body + "                " + v + ".push(" + y + ")\n";
        else
            arms += *body + "            " + v + (held ? ".push(" + y + ")\n" : " = " + y + "\n");
        if (!opt) checks += std::string(checks.empty() ? "" : " or ") + "not " + h;
        args += std::string(args.empty() ? "" : ", ") + f.name + ": " + v +
                (opt ? ".first()" : held ? ".first()?" : "");
    }
    std::string out = "fn " + n + ".json_direct_read(mut p JsonParser) " + n + "?\n";
    out += "    if not p.d_open(0x7B)\n        return none\n" + head;
    out += "    mut more := p.d_first(0x7D)\n    while more\n        k := p.d_key() else return none\n";
    out += arms.empty() ? "        _ := p.d_value() else return none\n"
                        : arms + "        else\n            _ := p.d_value() else return none\n";
    out += "        more = p.d_next(0x7D) else return none\n";
    if (!checks.empty()) out += "    if " + checks + "\n        return none\n";
    return out + "    " + n + "(" + args + ")\n";
}

std::string entry(const std::string& name, const std::string& ty, const std::string& reader,
                  const std::string& tree) {
    return "fn " + name + "(text str) " + ty + " ! JsonError\n    mut p := json_parser(text)\n    if v := " + reader +
           "(mut p)\n        if p.d_end()\n            return v\n    " + tree + ".from_json(parse_json(text)?)\n";
}

}  // namespace

std::string json_direct_readers(const TypeInfo& t) {
    if (t.kind != TypeKind::Struct || !t.params.empty() || !plain_name(t.name)) return "";
    auto record = record_reader(t);
    if (!record) return "";
    const std::string& n = t.name;
    auto list = read_direct(n, "List[" + n + "]", "out", "    ", 0);
    if (!list) return "";
    return *record + "\n" + entry(n + ".json_direct", n, n + ".json_direct_read", n) + "\nfn " + n +
           ".json_direct_list_read(mut p JsonParser) List[" + n + "]?\n" + *list + "    out\n\n" +
           entry(n + ".json_direct_list", "List[" + n + "]", n + ".json_direct_list_read", "List[" + n + "]");
}

}  // namespace zyl::derive
