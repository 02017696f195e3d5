// Names of other languages that this one spells differently.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/checker.hpp"

namespace zyl::check {

// Matches the whole name with case respected: `usize` gives `int` and `map` gives `Map`, while
// `Map` itself finds nothing because it is already the right spelling. No match gives an empty
// optional, which callers must tell apart from a suggestion.
std::optional<std::string> type_words(const std::string& name) {
    // Built once, on the first call. Rows are tried from the top, so a spelling entered in two
    // rows would answer with the upper one.
    static const std::vector<std::pair<std::vector<std::string>, std::string>> rows{
        {{"Integer", "Int", "long", "Long", "short", "Number", "number", "integer", "int32", "int64", "size_t", "usize",
          "isize", "uint", "uint64", "ssize_t", "i128", "u128"},
         "int"},
        {{"String", "string", "std::string", "Str", "text"}, "str"},
        {{"Boolean", "boolean", "Bool"}, "bool"},
        {{"double", "Double", "float64", "Float", "float32", "real"}, "float"},
        {{"Vec", "Array", "array", "list", "ArrayList", "vector", "VecDeque"}, "List"},
        {{"dict", "Dict", "HashMap", "Dictionary", "map", "object", "BTreeMap"}, "Map"},
        {{"HashSet", "set", "TreeSet", "BTreeSet"}, "Set"},
        {{"Character", "rune"}, "char"},
    };
    for (const auto& [words, ours] : rows)
        for (const auto& w : words)
            if (w == name) return ours;
    return std::nullopt;
}

// The strings returned here are the prefixes of the keys in the tables below, so a changed
// spelling must be changed in those keys too. Other types give an empty string, whose key, such as
// `.strip`, matches no row; they can still get the answers that don't depend on a kind.
std::string receiver_kind(const Ty& t) {
    switch (t.kind) {
        case Ty::Kind::Str: return "str";
        case Ty::Kind::Bytes: return "bytes";
        case Ty::Kind::Char: return "char";
        case Ty::Kind::ListOf: return "list";
        case Ty::Kind::MapOf: return "map";
        case Ty::Kind::SetOf: return "set";
        default: return "";
    }
}

// Holds each non-empty result of `receiver_kind`. A kind added to one has to be added to the
// other, and no code ties them together.
std::vector<std::string> receiver_kinds() { return {"str", "list", "map", "set", "bytes", "char"}; }

namespace {

using Rows = std::vector<std::pair<std::vector<std::string>, std::string>>;

// A linear search in which the first row holding the key wins. The text is returned as a copy, so
// the caller holds no reference into the table.
std::optional<std::string> lookup(const Rows& rows, const std::string& key) {
    for (const auto& [keys, out] : rows)
        for (const auto& k : keys)
            if (k == key) return out;
    return std::nullopt;
}

}  // namespace

// Gives the bare name of the method to use, where `dotted_words` gives a sentence of advice. Names
// whose answer doesn't fit a single `kind.name` row are settled first, and the table is asked
// last.
std::optional<std::string> method_words(const std::string& kind, const std::string& name) {
    // Both names return from here in every case, so a row for them in the table would never be
    // reached. `bytes` and `char` get no suggestion.
    if (name == "length" || name == "size") {
        if (kind == "str" || kind == "list" || kind == "map" || kind == "set") return "len";
        return std::nullopt;
    }
    // Offered for `str` alone: on a list `count` is a word of the language itself, taking a
    // function, so it must not be turned into `len`.
    if (name == "count") return kind == "str" ? std::optional<std::string>("len") : std::nullopt;
    // Answers before the kind is looked at, so it holds even for a type whose kind is empty.
    if (name == "to_string" || name == "toString" || name == "to_owned") return "to_str";
    // The kind is part of the key because one foreign name can mean different methods: `position`
    // is `find` on a `str` but `index_of` on a list, and `push` on a set is `add`.
    static const Rows rows{
        {{"str.strip", "str.lstrip", "str.rstrip", "str.trim_start", "str.trim_end"}, "trim"},
        {{"str.trim_left"}, "trim_start"},
        {{"str.trim_right"}, "trim_end"},
        {{"str.encode"}, "to_bytes"},
        {{"bytes.startswith", "bytes.startsWith", "str.startswith", "str.startsWith"}, "starts_with"},
        {{"bytes.endswith", "bytes.endsWith", "str.endswith", "str.endsWith"}, "ends_with"},
        {{"str.splitlines"}, "lines"},
        {{"str.lower", "str.lowercase", "str.toLowerCase", "char.to_lowercase"}, "to_lower"},
        {{"str.upper", "str.uppercase", "str.toUpperCase", "char.to_uppercase"}, "to_upper"},
        {{"str.includes", "list.includes", "list.has", "map.has", "map.has_key", "map.contains_key", "set.has"},
         "contains"},
        {{"str.indexOf", "str.index_of", "str.position"}, "find"},
        {{"str.substring", "str.substr"}, "slice"},
        {{"char.is_alphabetic"}, "is_alpha"},
        {{"char.is_whitespace"}, "is_space"},
        {{"char.is_alphanumeric"}, "is_alnum"},
        {{"char.is_numeric", "char.is_ascii_digit", "char.isdigit"}, "is_digit"},
        {{"list.append", "list.add", "list.push_back"}, "push"},
        {{"list.indexOf", "list.position"}, "index_of"},
        {{"list.pop_back"}, "pop"},
        {{"map.delete", "set.discard", "set.delete"}, "remove"},
        {{"set.insert", "set.push"}, "add"},
    };
    // Kind and name are joined with a dot to form the key: `list` and `append` make `list.append`,
    // which gives `push`.
    return lookup(rows, kind + "." + name);
}

// Lets a caller that holds a type use the same table as one that holds only the name of a kind.
std::optional<std::string> method_word_help(const Ty& t, const std::string& name) {
    return method_words(receiver_kind(t), name);
}

// Three sources are tried from the narrowest to the widest: duplicate removal on lists, rows for
// the given kind, then rows for the name alone. The first that answers ends the search.
std::optional<std::string> dotted_words(const std::string& kind, const std::string& name) {
    // These texts are meant to be read, not put in place of a name, so they can cover calls that
    // change shape. `m.put(k, v)` becomes the assignment `m[k] = v`, which a bare method name
    // couldn't express. Some keys, such as `list.find` and `map.pop`, have advice here and no
    // entry in `method_words`.
    static const Rows rows{
        {{"str.length", "str.size", "str.count"}, "write `s.len()` for characters, or `s.byte_len()` for UTF-8 bytes"},
        {{"str.strip", "str.lstrip", "str.rstrip", "str.trim_start", "str.trim_end"}, "write `s.trim()`"},
        {{"str.trim_matches", "str.trim_start_matches", "str.trim_end_matches", "str.trim_chars", "str.trim_start_chars",
          "str.trim_end_chars", "str.trim_start_spaces", "str.trim_end_spaces", "str.trim_prefix", "str.trim_suffix"},
         "`trim()`, `trim_start()` and `trim_end()` remove blanks and take no argument; to remove a given prefix or "
         "suffix write `s.strip_prefix(p) else s` or `s.strip_suffix(p) else s`"},
        {{"str.startswith"}, "write `s.starts_with(prefix)`"},
        {{"str.endswith"}, "write `s.ends_with(suffix)`"},
        {{"str.removeprefix"}, "write `s.strip_prefix(p)`, which gives a `str?`"},
        {{"str.removesuffix"}, "write `s.strip_suffix(p)`, which gives a `str?`"},
        {{"str.rjust", "str.pad_start", "str.padStart"}, "write `s.pad_left(width, ' ')`"},
        {{"str.ljust", "str.pad_end", "str.padEnd"}, "write `s.pad_right(width, ' ')`"},
        {{"str.zfill"}, "write `s.pad_left(width, '0')`"},
        {{"str.join"}, "write `xs.join(sep)` on the list"},
        {{"str.splitlines"}, "write `s.lines()`"},
        {{"str.isdigit", "str.isalpha", "str.isalnum", "str.isspace", "str.is_digit", "str.is_alpha"},
         "character tests are on `char`: `c.is_digit()`; for a string, test each of `s.chars()`"},
        {{"str.format"}, "build text with interpolation: `\"{a} and {b}\"`"},
        {{"char.is_whitespace"}, "write `c.is_space()`"},
        {{"char.is_alphabetic"}, "write `c.is_alpha()`"},
        {{"char.is_alphanumeric"}, "write `c.is_alnum()`"},
        {{"char.is_numeric", "char.is_ascii_digit", "char.isdigit"}, "write `c.is_digit()`"},
        {{"char.to_int"}, "write `c.code()` for its scalar value, or `c.to_digit(10)` for a digit's value"},
        {{"char.to_uppercase"}, "write `c.to_upper()`"},
        {{"char.to_lowercase"}, "write `c.to_lower()`"},
        {{"map.push"},
         "`m.push(k, x)` needs a map whose values are lists, `Map[K, List[T]]`; for other values write `m[k] = v`"},
        {{"list.append", "list.add"}, "write `xs.push(x)`"},
        {{"list.length", "list.size"}, "write `xs.len()`"},
        {{"list.index", "list.find", "list.indexOf"}, "write `xs.index_of(x)`, which gives `int?` (`none` if absent)"},
        {{"map.has", "map.has_key", "map.contains_key"}, "write `m.contains(k)`"},
        {{"map.put", "map.set", "map.insert"}, "write `m[k] = v`"},
        {{"map.delete", "map.pop"}, "write `m.remove(k)`"},
        {{"set.insert", "set.push"}, "write `s.add(x)`"},
        {{"set.has"}, "write `s.contains(x)`"},
        {{"set.discard", "set.delete"}, "write `s.remove(x)`"},
        {{"list.iter", "list.into_iter", "list.iter_mut", "list.stream", "set.iter", "set.into_iter", "map.iter",
          "map.into_iter"},
         "a collection is iterable as it is: `for x in xs`, and `xs.map(|x| ...)`, `xs.filter(|x| ...)` give a new list; "
         "there is no iterator to take or collect"},
        {{"list.collect", "list.to_vec", "list.cloned", "list.copied", "list.to_owned", "list.to_list"},
         "`map` and `filter` already give a list, so nothing is collected; `xs.sorted()` is a sorted copy"},
        {{"str.push_str", "str.push", "str.append", "str.concat"},
         "a `str` is a value and can't grow in place: build text with interpolation, `s = \"{s}b\"`, or push parts to a "
         "`List[str]` and `parts.join(\"\")`"},
        {{"str.chars_rev", "str.char_indices"},
         "`s.chars()` is a list of `char`; `s.chars().enumerate()` pairs them with their index"},
    };
    // Kept apart from the rows because the advice quotes the name that was written, and a row
    // holds only fixed text. `xs.unique()` is told that there is no `unique`.
    static const std::vector<std::string> dedup{"dedup", "unique", "uniq", "distinct", "drop_duplicates"};
    // `std::count` serves as a membership test, with zero meaning absent. On another kind these
    // names go on to the tables, where no row has them.
    if (kind == "list" && std::count(dedup.begin(), dedup.end(), name))
        return "there is no `" + name +
               "`: write `xs.counts().keys()` for the distinct `int`, `str` or `char` elements in order of first "
               "appearance";
    // The row for the kind must be tried before the bare names, so that advice fitted to the
    // receiver wins if a name is ever in both.
    if (auto h = lookup(rows, kind + "." + name)) return h;
    // Keyed by the name alone, since optionals and errors have no kind of their own in
    // `receiver_kind` and could not be found by a `kind.name` key. The rows also answer for a
    // `str`, list or other named kind when nothing above matched, as with `to_string`.
    static const Rows bare{
        {{"unwrap_or", "unwrap_or_default", "unwrap_or_else", "or_else", "orElse", "getOrElse"},
         "a value that can be `none` takes its fallback with `else`: `xs.first() else 0`, or `else return` to leave"},
        {{"map_or", "and_then", "ok_or", "ok_or_else", "flatten"},
         "an optional has no methods: take the value with `v := x else return`, or use `x?.field else d`"},
        {{"message", "msg", "description", "getMessage", "get_message"},
         "an error's message is its text: interpolate `\"{e}\"` or write `e.to_str()`; the variants' messages are in "
         "the `error enum`"},
        {{"to_string", "toString", "__str__"}, "write `x.to_str()`, or interpolate: `\"{x}\"`"},
    };
    // The last source: an empty optional from here means there is no advice for the name at all.
    return lookup(bare, name);
}

// The counterpart of `method_word_help` for sentences: it turns the type into its kind, and a type
// without one can still reach the bare names.
std::optional<std::string> dotted_method_help(const Ty& t, const std::string& name) {
    return dotted_words(receiver_kind(t), name);
}

}  // namespace zyl::check
