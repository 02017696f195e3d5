// ToJson and FromJson generators. The text they write is the JSON form of
// records and enums, so it must stay identical to the prelude's generators.
#include <string>
#include <vector>

#include "derive/derive.hpp"
#include "host/text.hpp"

namespace zyl::derive {

namespace {

// Type texts come from parsed types, which are already bounded; this keeps
// a hand-built TypeInfo from recursing without end.
constexpr int64_t MAX_NESTING = 256;

// Counts in characters, as `text::slice` does, so names with multi-byte letters are cut in the
// right place: `int?` gives `int`, and `str]` gives `str`.
std::string without_last(const std::string& s) {
    return text::slice(s, 0, text::char_count(s) - 1);
}

// Callers pass the byte length of an ASCII prefix they have just matched: 5 for `List[` and 9 for
// `Map[str, `.
std::string after(const std::string& s, size_t prefix_bytes) { return s.substr(prefix_bytes); }

bool is_name_text(const std::string& s) {
    if (s.empty()) return false;
    size_t i = 0;
    // `text::decode` moves `i` past the character it reads, so the loop has no step of its own.
    while (i < s.size()) {
        char32_t c = text::decode(s, i);
        if (!(text::is_alpha(c) || text::is_ascii_digit(c) || c == U'_' || c == U'.')) return false;
    }
    return true;
}

DeriveError unreadable(const std::string& type_text) {
    return DeriveError{"it can't read the type `" + type_text +
                       "`; it reads scalars, `Json`, `List[T]`, `Map[str, T]`, `T?`, tuples and types "
                       "that derive `FromJson`"};
}

// Declared ahead because `optional_at` and `read_at` call each other. `depth` rises by one with
// each inner type, which is what ends the recursion.
Text read_at(const std::string& tt, const std::string& src, const std::string& dest, const std::string& path,
             const std::string& indent, int64_t depth);

// `src` must be an expression that gives an optional. The value goes through a list of at most one
// element, so an absent value leaves it empty and `first()` gives none. For `age int?` the text
// makes `v_age_l`, binds `v_age_x` if there is a value, reads it into `v_age_y`, pushes that, and
// sets `v_age` from `v_age_l.first()`.
Text optional_at(const std::string& inner, const std::string& src, const std::string& dest,
                 const std::string& path, const std::string& indent, int64_t depth) {
    std::string deeper = indent + "    ";
    std::string l = dest + "_l", x = dest + "_x", y = dest + "_y";
    auto body = read_at(inner, x, y, path, deeper, depth + 1);
    if (!body) return body;
    return indent + "mut " + l + " := List[" + inner + "]()\n" + indent + "if " + x + " := " + src + "\n" +
           *body + deeper + l + ".push(" + y + ")\n" + indent + dest + " := " + l + ".first()\n";
}

// Writes the statements that bind `dest` to the value of type `tt` found at `src`, each line
// starting at `indent`. Names for inner values grow from `dest`, so nested reads don't collide.
// The test for `?` comes before those for lists and maps, so `List[int]?` is read as an optional
// list. A type that can't be read at some inner level makes the whole read an error.
Text read_at(const std::string& tt, const std::string& src, const std::string& dest, const std::string& path,
             const std::string& indent, int64_t depth) {
    if (depth > MAX_NESTING) return err(DeriveError{"the type `" + tt + "` is nested too deeply"});
    std::string fail = "else e\n" + indent + "    return e.under(\"" + path + "\")\n";
    std::string deeper = indent + "    ";
    std::string y = dest + "_y";
    static const std::vector<std::pair<std::string, std::string>> READERS = {
        {"str", "need_str"}, {"float", "need_num"}, {"int", "need_int"}, {"bool", "need_bool"}};
    for (auto& [ty, reader] : READERS)
        if (tt == ty) return indent + dest + " := " + src + "." + reader + "() " + fail;
    if (tt == "Json") return indent + dest + " := " + src + "\n";
    // Reached for an optional inside another type, such as the elements of `List[int?]`. An
    // optional field itself goes through `json_optional` with `j.opt`.
    if (text::ends_with(tt, "?"))
        return optional_at(without_last(tt), src + ".non_null()", dest, path, indent, depth);
    if (auto parts = json_tuple_parts(tt)) {
        std::string a = dest + "_a";
        std::string n = std::to_string(parts->size());
        std::string out = indent + a + " := " + src + ".need_arr() " + fail;
        // The length is tested before any element is read, so the fixed indexes written below are
        // in range.
        out += indent + "if " + a + ".len() != " + n + "\n" + deeper + "return JsonError(-1, \"expected " + n +
               " elements, found {" + a + ".len()}\").under(\"" + path + "\")\n";
        std::vector<std::string> names;
        // For a field `p` of type `(int, str)` this binds `v_p_0` from `v_p_a[0]` and `v_p_1` from
        // `v_p_a[1]`, with the error paths `p[0]` and `p[1]`; the last line joins them as `(v_p_0,
        // v_p_1)`.
        for (size_t k = 0; k < parts->size(); k++) {
            std::string ks = std::to_string(k);
            auto part = read_at((*parts)[k], a + "[" + ks + "]", dest + "_" + ks, path + "[" + ks + "]", indent,
                                depth + 1);
            if (!part) return part;
            out += *part;
            names.push_back(dest + "_" + ks);
        }
        return out + indent + dest + " := (" + text::join(names, ", ") + ")\n";
    }
    // Arrays and objects are read where they lie in the tree, through a
    // match: `need_arr` and `need_obj` hand back copies of their lists.
    const std::string arm = deeper + "    ";
    // Loop bodies sit three levels in: 4 spaces for the match arm, 8 for the `for`, 12 for its
    // statements.
    const std::string body_in = arm + "    ";
    // The other variants are named, not `_`, which would draw a warning in
    // the user's build.
    auto refuse = [&](const std::string& others, const std::string& want) {
        return deeper + others + " => return " + src + ".mismatch(\"" + want + "\").under(\"" + path + "\")\n";
    };
    if (text::starts_with(tt, "List[")) {
        std::string elem = without_last(after(tt, 5));
        std::string a = dest + "_a", i = dest + "_i";
        // The braces in the path are an interpolation in the generated code. For a field `tags` it
        // is `tags[{v_tags_i}]`, so an error names the index reached at run time.
        auto body = read_at(elem, a + "[" + i + "]", y, path + "[{" + i + "}]", body_in, depth + 1);
        if (!body) return body;
        return indent + "mut " + dest + " := List[" + elem + "]()\n" + indent + "match " + src + "\n" + deeper +
               "Arr(" + a + ") =>\n" + arm + "for " + i + " in 0.." + a + ".len()\n" + *body + body_in +
               dest + ".push(" + y + ")\n" + refuse("Null | Bool | Num | Str | Obj", "an array");
    }
    // Only text keys match. `Map[int, str]` falls through to the last check, where its bracket
    // makes it unreadable.
    if (text::starts_with(tt, "Map[str, ")) {
        std::string elem = without_last(after(tt, 9));
        std::string o = dest + "_o", m = dest + "_m";
        auto body = read_at(elem, m + ".value", y, path + ".{" + m + ".key}", body_in, depth + 1);
        if (!body) return body;
        return indent + "mut " + dest + " := Map[str, " + elem + "]()\n" + indent + "match " + src + "\n" +
               deeper + "Obj(" + o + ") =>\n" + arm + "for " + m + " in " + o + "\n" + *body + body_in +
               dest + "[" + m + ".key] = " + y + "\n" + refuse("Null | Bool | Num | Str | Arr", "an object");
    }
    // Only a plain or dotted type name can have a `from_json` to call: `*T`,
    // `fn()` or `!T` would otherwise become a call that cannot work.
    if (text::contains(tt, "[") || text::contains(tt, " ") || !is_name_text(tt)) return err(unreadable(tt));
    return indent + dest + " := " + tt + ".from_json(" + src + ") " + fail;
}

// Gives a single expression for the JSON of `e`, since it is placed inside argument lists. The
// loop name carries the depth so that nested loops stay apart: `Map[str, List[(int, int)]]` uses
// `x0` for the keys and `x1` for the pairs.
std::string write_at(const std::string& tt, const std::string& e, int64_t depth) {
    // There is no error to return from here, so a type past the limit falls back to a plain call.
    if (depth > MAX_NESTING) return e + ".to_json()";
    std::string x = "x" + std::to_string(depth);
    if (text::ends_with(tt, "?")) {
        std::string inner = without_last(tt);
        // A tuple is written part by part, so an optional one must first be bound to a name; other
        // optionals chain the call with `?.`.
        if (json_tuple_parts(inner))
            return "(if " + x + " := " + e + " then " + write_at(inner, x, depth + 1) + " else Json.Null)";
        return e + "?.to_json() else Json.Null";
    }
    if (auto parts = json_tuple_parts(tt)) {
        std::vector<std::string> items;
        for (size_t i = 0; i < parts->size(); i++)
            items.push_back(write_at((*parts)[i], e + "." + std::to_string(i), depth + 1));
        return "Json.Arr([" + text::join(items, ", ") + "])";
    }
    if (text::starts_with(tt, "Map[str, ")) {
        std::string elem = without_last(after(tt, 9));
        return "Json.Obj([JsonMember(" + x + ", " + write_at(elem, e + "[" + x + "]", depth + 1) + ") for " + x +
               " in " + e + ".keys()])";
    }
    if (text::starts_with(tt, "List[")) {
        std::string elem = without_last(after(tt, 5));
        // Only elements that are lists, maps, tuples or optionals need a loop here. `List[int]`
        // and `List[Item]` go to the plain `to_json` call at the end.
        if (text::contains(elem, "[") || text::contains(elem, "(") || text::ends_with(elem, "?")) {
            std::string w = write_at(elem, x, depth + 1);
            // The text for an optional can end in `else Json.Null`; the parentheses keep the `for`
            // that follows out of that branch.
            if (text::ends_with(elem, "?")) w = "(" + w + ")";
            return "Json.Arr([" + w + " for " + x + " in " + e + "])";
        }
    }
    return e + ".to_json()";
}

std::string field_args(const std::vector<FieldInfo>& fields) {
    std::vector<std::string> args;
    for (auto& f : fields) args.push_back(f.name + ": v_" + f.name);
    return text::join(args, ", ");
}

}  // namespace

// Splits only at commas outside brackets: `(int, Map[str, bool])` gives `int` and `Map[str,
// bool]`. Text that isn't wrapped in parentheses gives none, which callers use as the test for a
// tuple, and `()` gives one empty part.
std::optional<std::vector<std::string>> json_tuple_parts(const std::string& type_text) {
    if (!text::starts_with(type_text, "(") || !text::ends_with(type_text, ")") || type_text.size() < 2)
        return std::nullopt;
    std::string inner = type_text.substr(1, type_text.size() - 2);
    std::vector<std::string> parts;
    std::string cur;
    int64_t depth = 0;
    for (char c : inner) {
        if (c == '[' || c == '(') depth++;
        if (c == ']' || c == ')') depth--;
        if (c == ',' && depth == 0) {
            parts.push_back(text::trim(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts.push_back(text::trim(cur));
    return parts;
}

std::string json_write(const std::string& type_text, const std::string& e, int64_t depth) {
    return write_at(type_text, e, depth);
}

// `prefix` goes straight before the field name: `self.` gives `self.id`, and `v_` gives the bound
// name `v_id`. `first` is copied in as it is, so it must bring its own indent, comma and line end.
// With nothing to list, the typed empty list is written instead of bare brackets.
std::string json_members(const std::vector<FieldInfo>& fields, const std::string& prefix,
                         const std::string& indent, const std::string& first) {
    if (fields.empty() && first.empty()) return "List[JsonMember]()";
    std::string out = "[\n" + first;
    for (auto& f : fields)
        out += indent + "    JsonMember(\"" + f.name + "\", " + json_write(f.type_text, prefix + f.name, 0) + "),\n";
    return out + indent + "]";
}

Text json_read(const std::string& type_text, const std::string& src, const std::string& dest,
               const std::string& path, const std::string& indent) {
    return read_at(type_text, src, dest, path, indent, 0);
}

Text json_optional(const std::string& inner, const std::string& src, const std::string& dest,
                   const std::string& path, const std::string& indent) {
    return optional_at(inner, src, dest, path, indent, 0);
}

// A field `id int` gives `x_id := j.need("id")?` and then the read of `x_id` into `v_id`. An
// optional field asks `j.opt` instead and has no `x_` line. The callers rely on the `v_` names
// when they write the constructor call.
Text json_fields(const std::vector<FieldInfo>& fields, const std::string& indent) {
    std::string out;
    for (auto& f : fields) {
        std::string dest = "v_" + f.name;
        Text part = text::ends_with(f.type_text, "?")
                        ? json_optional(without_last(f.type_text), "j.opt(\"" + f.name + "\")", dest, f.name, indent)
                        : json_read(f.type_text, "x_" + f.name, dest, f.name, indent);
        if (!part) return part;
        // This line goes before the part, which reads the `x_` name it binds.
        if (!text::ends_with(f.type_text, "?")) out += indent + "x_" + f.name + " := j.need(\"" + f.name + "\")?\n";
        out += *part;
    }
    return out;
}

// A struct becomes an object. An enum variant without fields becomes a string with its name, and
// one with fields an object led by `kind`: `Circle(r float)` gives `kind` with `Circle`, then `r`.
// `derive_from_json` reads this same form, so the two must change together.
Text derive_to_json(const TypeInfo& t) {
    if (t.kind == TypeKind::Struct)
        return "fn to_json(self) Json\n    Json.Obj(" + json_members(t.fields, "self.", "    ", "") + ")\n";
    std::string out = "fn to_json(self) Json\n    match self\n";
    for (auto& v : t.variants) {
        if (v.fields.empty()) {
            out += "        " + v.name + " => Json.Str(\"" + v.name + "\")\n";
            continue;
        }
        std::vector<std::string> binds;
        for (auto& f : v.fields) binds.push_back("v_" + f.name);
        // Sixteen spaces line this member up with the others, which `json_members` puts four past
        // its indent of twelve.
        std::string kind = std::string(16, ' ') + "JsonMember(\"kind\", Json.Str(\"" + v.name + "\")),\n";
        out += "        " + v.name + "(" + text::join(binds, ", ") + ") => Json.Obj(" +
               json_members(v.fields, "v_", std::string(12, ' '), kind) + ")\n";
    }
    return out;
}

Text derive_from_json(const TypeInfo& t) {
    const std::string head = "fn from_json(j Json) Self ! JsonError\n";
    // Reached in the generated code when no variant's `if` has returned. Both enum forms bind
    // `name` first, as the message interpolates it.
    const std::string tail = "    return JsonError(-1, \"unknown " + t.name + " `{name}`\")\n";
    if (t.kind == TypeKind::Struct) {
        auto fields = json_fields(t.fields, "    ");
        if (!fields) return fields;
        return head + *fields + "    " + t.name + "(" + field_args(t.fields) + ")\n";
    }
    // When no variant has fields, the JSON is just a string and `need_str` reads it. One variant
    // with fields is enough to make an object possible, so the name then comes from
    // `variant_name`.
    bool payload = false;
    for (auto& v : t.variants) payload = payload || !v.fields.empty();
    if (!payload) {
        std::string out = head + "    name := j.need_str()?\n";
        for (auto& v : t.variants)
            out += "    if name == \"" + v.name + "\"\n        return " + t.name + "." + v.name + "\n";
        return out + tail;
    }
    for (auto& v : t.variants)
        for (auto& f : v.fields)
            if (f.name == "kind")
                return err(DeriveError{"`" + t.name + "." + v.name +
                                       "` has a field `kind`, which would clash with the member `kind` that "
                                       "names the variant in JSON"});
    std::string out = head + "    name := j.variant_name()?\n";
    for (auto& v : t.variants) {
        out += "    if name == \"" + v.name + "\"\n";
        if (v.fields.empty()) {
            out += "        return " + t.name + "." + v.name + "\n";
            continue;
        }
        // The reads are indented by eight because they belong inside the `if` of this variant:
        // only the fields of the variant named in the JSON are asked for.
        auto fields = json_fields(v.fields, "        ");
        if (!fields) return fields;
        out += *fields + "        return " + t.name + "." + v.name + "(" + field_args(v.fields) + ")\n";
    }
    return out + tail;
}

}  // namespace zyl::derive
