// Names of other languages that this one spells differently.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/checker.hpp"

namespace zyl::check {

// Maps words known from other languages to this one's spelling, to a help sentence, or to a
// rewrite template. Types, methods, literals and free calls have separate lookups, and each gives
// an empty optional when it knows no match. The two functions that take a `Ty` first reduce it to
// a short kind such as `str` or `list`, then join kind and method name into one key, as in
// `str.strip`. Matching is exact and case-sensitive throughout. The tables are function-local
// statics, built on first use and only read afterwards, so the answers depend on the arguments
// alone.
std::optional<std::string> type_words(const std::string& name) {
    // Each row lists foreign spellings first and the local type last, so `int64`, `short` and
    // `u128` all give `int`. Width and signedness are lost in this step.
    static const std::vector<std::pair<std::vector<std::string>, std::string>> rows{
        {{"Integer", "Int", "long", "Long", "short", "integer", "int32", "int64", "size_t", "usize",
          "isize", "uint", "uint64", "ssize_t", "i128", "u128"},
         "int"},
        {{"String", "string", "std::string", "Str", "text"}, "str"},
        {{"Boolean", "boolean", "Bool"}, "bool"},
        // JavaScript's and TypeScript's `number` is a double.
        {{"double", "Double", "float64", "Float", "float32", "real", "number", "Number"}, "float"},
        {{"Vec", "Array", "array", "list", "ArrayList", "vector", "VecDeque", "MutableList"}, "List"},
        {{"dict", "Dict", "HashMap", "Dictionary", "map", "object", "BTreeMap", "MutableMap"}, "Map"},
        {{"HashSet", "set", "TreeSet", "BTreeSet", "MutableSet"}, "Set"},
        {{"Character", "rune"}, "char"},
        {{"Chan", "chan", "channel", "Sender", "Receiver", "mpsc"}, "Channel"},
        // A generator's values one at a time.
        {{"Iterator", "Iterable", "IEnumerable", "Generator", "Sequence", "Stream", "Flow", "AsyncIterator"}, "Seq"},
    };
    // Rows are scanned in order and the first match wins; a word entered in two rows would give
    // the earlier answer. The correct local spellings `int` and `str` are not listed, so they give
    // no suggestion.
    for (const auto& [words, ours] : rows)
        for (const auto& w : words)
            if (w == name) return ours;
    return std::nullopt;
}

// These strings are the prefixes of the table keys, so a changed spelling here silently
// disconnects the rows that use it.
std::string receiver_kind(const Ty& t) {
    switch (t.kind) {
        case Ty::Kind::Str: return "str";
        case Ty::Kind::Bytes: return "bytes";
        case Ty::Kind::Char: return "char";
        case Ty::Kind::ListOf: return "list";
        case Ty::Kind::MapOf: return "map";
        case Ty::Kind::SetOf: return "set";
        // Any other type gives an empty kind. Its key then starts with a dot, as in `.strip`, and
        // matches no row with a kind, but names that are handled without regard to kind still get
        // an answer.
        default: return "";
    }
}

// Must list the same six kinds that `receiver_kind` can return, apart from the empty one. A kind
// added to the switch has to be added here by hand.
std::vector<std::string> receiver_kinds() { return {"str", "list", "map", "set", "bytes", "char"}; }

namespace {

using Rows = std::vector<std::pair<std::vector<std::string>, std::string>>;

// Returns the text of the first row that holds the key, by linear search. A key repeated in a
// later row is never reached, so a new entry should be checked against the earlier rows.
std::optional<std::string> lookup(const Rows& rows, const std::string& key) {
    for (const auto& [keys, out] : rows)
        for (const auto& k : keys)
            if (k == key) return out;
    return std::nullopt;
}

}  // namespace

// Gives the bare name of the local method, not a sentence: `str` with `startsWith` gives
// `starts_with`. Names whose answer is shared by several kinds are settled before the table, and a
// name settled there never reaches it, even when the answer is empty.
std::optional<std::string> method_words(const std::string& kind, const std::string& name) {
    // C#'s `Count` and `Length` too, as properties or LINQ's `Count()`.
    if (name == "length" || name == "size" || name == "Length" || name == "Count") {
        // `bytes` and `char` are left out, so `length` on either gives no suggestion, and neither
        // does it on a type without a kind.
        if (kind == "str" || kind == "list" || kind == "map" || kind == "set") return "len";
        return std::nullopt;
    }
    // Only text turns `count` into `len`; on a list or any other kind the name is left without a
    // suggestion.
    if (name == "count") return kind == "str" ? std::optional<std::string>("len") : std::nullopt;
    // Tested without the kind, so this also answers for receivers whose kind is empty, such as a
    // number.
    if (name == "to_string" || name == "toString" || name == "ToString" || name == "to_owned") return "to_str";
    // Every key carries its kind, because one word can mean different things: `insert` on a set is
    // `add`, whereas `Insert` on a list is `insert`. An entry without a prefix could never match,
    // since the lookup key is always built with the dot.
    static const Rows rows{
        {{"str.strip", "str.trim_start", "str.trim_end", "str.Trim"}, "trim"},
        {{"str.lstrip", "str.TrimStart"}, "trim_start"},
        {{"str.rstrip", "str.TrimEnd"}, "trim_end"},
        {{"str.trim_left"}, "trim_start"},
        {{"str.trim_right"}, "trim_end"},
        {{"str.encode", "str.as_bytes", "str.bytes", "str.getBytes"}, "to_bytes"},
        {{"bytes.startswith", "bytes.startsWith", "str.startswith", "str.startsWith", "str.StartsWith"}, "starts_with"},
        {{"bytes.endswith", "bytes.endsWith", "str.endswith", "str.endsWith", "str.EndsWith"}, "ends_with"},
        {{"str.splitlines"}, "lines"},
        {{"list.withIndex"}, "enumerate"},
        {{"list.joinToString"}, "join"},
        {{"str.split_whitespace", "str.split_ascii_whitespace"}, "words"},
        {{"str.lower", "str.lowercase", "str.toLowerCase", "char.to_lowercase", "str.ToLower", "str.toLower",
          "str.ToLowerInvariant"},
         "to_lower"},
        {{"str.upper", "str.uppercase", "str.toUpperCase", "char.to_uppercase", "str.ToUpper", "str.toUpper",
          "str.ToUpperInvariant"},
         "to_upper"},
        {{"str.includes", "list.includes", "list.has", "map.has", "map.has_key", "map.contains_key", "set.has",
          "str.Contains", "list.Contains", "set.Contains", "map.ContainsKey", "map.containsKey"},
         "contains"},
        {{"str.indexOf", "str.index_of", "str.position", "str.IndexOf"}, "find"},
        {{"str.substring", "str.substr", "str.Substring"}, "slice"},
        // Kotlin's conversions of text: the `OrNull` ones give the optional
        // `to_int` gives; `toInt` throws where that gives `none`.
        {{"str.toIntOrNull", "str.toInt", "str.toLong", "str.toLongOrNull"}, "to_int"},
        {{"str.toDoubleOrNull", "str.toDouble", "str.toFloatOrNull"}, "to_float"},
        {{"str.lastIndexOf", "str.LastIndexOf"}, "rfind"},
        {{"str.toCharArray", "str.ToCharArray"}, "chars"},
        {{"char.is_alphabetic"}, "is_alpha"},
        {{"char.is_whitespace"}, "is_space"},
        {{"char.is_alphanumeric"}, "is_alnum"},
        {{"char.is_numeric", "char.is_ascii_digit", "char.isdigit"}, "is_digit"},
        {{"list.append", "list.add", "list.push_back", "list.Add", "list.WriteString"}, "push"},
        // A whole list added at the end: near `push` by spelling, which
        // would add the list as one element.
        {{"list.push_all", "list.append_all", "list.addAll", "list.AddRange", "list.extend_from_slice"}, "extend"},
        {{"list.indexOf", "list.position", "list.IndexOf"}, "index_of"},
        {{"list.pop_back"}, "pop"},
        {{"map.delete", "set.discard", "set.delete", "map.Remove", "set.Remove"}, "remove"},
        {{"set.insert", "set.push", "set.Add"}, "add"},
        // C#'s and Java's own.
        {{"str.Replace"}, "replace"},
        {{"str.Split"}, "split"},
        {{"list.Sort"}, "sort"},
        {{"list.Reverse"}, "reverse"},
        {{"list.Insert"}, "insert"},
        {{"list.Clear"}, "clear"},
        {{"map.getOrDefault", "map.GetValueOrDefault"}, "get_or"},
        {{"map.keySet", "map.Keys"}, "keys"},
        {{"map.Values"}, "values"},
        // Ruby's, called without parentheses or with them.
        {{"str.upcase"}, "to_upper"},
        {{"str.downcase"}, "to_lower"},
        {{"str.to_i"}, "to_int"},
        {{"str.to_f"}, "to_float"},
    };
    return lookup(rows, kind + "." + name);
}

// The form for callers that hold a checked type; the version on strings can be used where only a
// kind is known.
std::optional<std::string> method_word_help(const Ty& t, const std::string& name) {
    return method_words(receiver_kind(t), name);
}

// Gives a sentence for the reader where `method_words` gives a name to substitute. It can
// therefore cover habits that no single renaming repairs, such as `map.entry` or `str.format`. The
// tests run from the specific to the general: removal of duplicates on lists, then rows for a
// kind, then names for any receiver.
std::optional<std::string> dotted_words(const std::string& kind, const std::string& name) {
    // The receiver letters in these texts (`s`, `c`, `xs`, `m`) are fixed examples; the user's own
    // receiver is not filled in. Where a name is also in `method_words`, the two answers need to
    // agree: `str.startswith` is `starts_with` in both.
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
        {{"str.split_whitespace", "str.split_ascii_whitespace", "str.fields"}, "write `s.words()`"},
        {{"str.index", "str.firstIndex"}, "write `s.find(x)`, which gives `int?` (`none` if absent)"},
        {{"str.reverse", "str.reversed", "str.rev"},
         "a text has no `reverse`: its characters reversed are `s.chars().reversed().join(\"\")`"},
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
        {{"list.sort_by", "list.sort_by_key", "list.sort_unstable_by", "list.sort_unstable_by_key", "list.sortBy",
          "list.sort_with"},
         "sort by a key: `xs.sort(by: |x| key)` in place, or `xs.sorted(by: |x| key)` for a sorted copy; a function "
         "that compares two values isn't taken"},
        {{"list.sorted_by", "list.sorted_by_key"}, "write `xs.sorted(by: |x| key)`"},
        {{"list.index", "list.find", "list.indexOf", "list.firstIndex"},
         "write `xs.index_of(x)`, which gives `int?` (`none` if absent)"},
        {{"list.removeLast", "list.popLast", "list.pop_back", "list.RemoveLast", "list.removeLastOrNull"},
         "write `xs.pop()`: it takes the last element off and gives a `T?`, `none` on an empty list, so `x := xs.pop() "
         "else d`"},
        {{"list.removeFirst", "list.pop_front", "list.popFirst", "list.shift", "list.RemoveFirst"},
         "write `xs.remove_at(0)`: it takes the first element off and gives it, and traps on an empty list"},
        {{"map.has", "map.has_key", "map.contains_key"}, "write `m.contains(k)`"},
        {{"map.put", "map.set", "map.insert"}, "write `m[k] = v`"},
        {{"map.delete", "map.pop"}, "write `m.remove(k)`"},
        {{"map.entry", "map.setdefault", "map.computeIfAbsent", "map.getOrPut", "map.get_or_insert",
          "map.get_or_insert_with", "map.get_or_put"},
         "a map has no entries to hold: `m[k] = m.get_or(k, 0) + 1` counts, `m.push(k, x)` adds to a map of lists, and "
         "`m.get_or(k, d)` reads with a default"},
        {{"set.insert", "set.push"}, "write `s.add(x)`"},
        {{"set.has"}, "write `s.contains(x)`"},
        {{"set.discard", "set.delete"}, "write `s.remove(x)`"},
        {{"list.iter", "list.into_iter", "list.iter_mut", "list.stream", "set.iter", "set.into_iter", "map.iter",
          "map.into_iter"},
         "a collection is iterable as it is: `for x in xs`, and `xs.map(|x| ...)`, `xs.filter(|x| ...)` give a new list; "
         "there is no iterator to take or collect"},
        {{"list.to_set", "list.into_set", "list.toSet", "list.as_set"},
         "a list's elements make a set by a comprehension: `{x for x in xs}`"},
        {{"list.collect", "list.to_vec", "list.cloned", "list.copied", "list.to_owned", "list.to_list"},
         "`map` and `filter` already give a list, so nothing is collected; `xs.sorted()` is a sorted copy"},
        {{"str.push_str", "str.push", "str.append", "str.concat"},
         "a `str` is a value and can't grow in place: build text with interpolation, `s = \"{s}b\"`, or push parts to a "
         "`List[str]` and `parts.join(\"\")`"},
        {{"str.chars_rev", "str.char_indices"},
         "`s.chars()` is a list of `char`; `s.chars().enumerate()` pairs them with their index"},
    };
    // Kept apart from the rows because the answer quotes the name that was written: `xs.unique()`
    // is told that there is no `unique`. With one shared row the sentence couldn't name the word.
    static const std::vector<std::string> dedup{"dedup", "unique", "uniq", "distinct", "drop_duplicates", "Distinct"};
    if (kind == "list" && std::count(dedup.begin(), dedup.end(), name))
        return "there is no `" + name +
               "`: write `xs.counts().keys()` for the distinct `int`, `str` or `char` elements in order of first "
               "appearance";
    // A row for the kind takes precedence over the bare names below, so a kind can be given its
    // own advice for a word that also has a general answer.
    if (auto h = lookup(rows, kind + "." + name)) return h;
    // Keyed by the method name alone, which lets these rows answer for receivers without a kind,
    // such as optionals. They are also reached by a list or text whose own rows had no entry, so
    // each sentence has to make sense without knowing the receiver.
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
    return lookup(bare, name);
}

// Reduces the type to its kind and defers to `dotted_words`. A type without a kind still goes
// through, and can match the bare names there.
std::optional<std::string> dotted_method_help(const Ty& t, const std::string& name) {
    return dotted_words(receiver_kind(t), name);
}

// Pairs the word to write with the reason for it. Case matters: `None` gives `none`, while the
// correct `none` and `true` match nothing and so are left alone.
std::optional<WordHelp> literal_words(const std::string& name) {
    if (name == "True") return WordHelp{"true", "booleans are `true` and `false`"};
    if (name == "False") return WordHelp{"false", "booleans are `true` and `false`"};
    for (const char* w : {"None", "nil", "null", "undefined", "NULL"})
        if (name == w)
            return WordHelp{"none", "the absent value is `none`, and the type must say it can be absent: `int?`"};
    if (name == "this") return WordHelp{"self", "a method's receiver is `self`: `self.field`, `self.method()`"};
    // These are names of functions, not literals, but they fit the same result because a plain
    // change of name is enough: `println` gives `print`, whatever the arguments are.
    for (const char* w : {"println", "puts", "echo", "print_line", "printline", "writeln"})
        if (name == w) return WordHelp{"print", "`print(value)` writes a value and a newline"};
    return std::nullopt;
}

// Builds the three parts of a habit from one method name: the rewrite template, the example and
// the help sentence. For `sqrt` with `x` and no argument text they are `$r1.sqrt()`, `x.sqrt()`
// and a sentence quoting the latter. `r` appears only in what the reader sees, while `a` goes into
// the template as well and must be valid there too.
CallHabit method_habit(const std::string& m, const std::string& r, const std::string& a) {
    return CallHabit{"$r1." + m + "(" + a + ")", r + "." + m + "(" + a + ")",
                     "`" + m + "` is a method: write `" + r + "." + m + "(" + a + ")`"};
}

// The argument count decides along with the name, since a template refers to arguments by position
// and would make no sense with too few or too many. `$1` and `$2` place an argument, and `$r1` and
// `$r2` place one as a receiver: `map(f, xs)` uses `$r2.map($1)` and becomes `xs.map(f)`. Some
// branches return empty on a wrong count while others fall through to the end; the result is the
// same, because no later branch accepts those names.
std::optional<CallHabit> call_habits(const std::string& name, int64_t argc) {
    auto is = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* x) { return name == x; });
    };
    // All three names lead to `len`, so the template is written out here; `method_habit` would
    // have repeated the name that was called.
    if (is({"len", "length", "size"}))
        return argc == 1 ? std::optional(CallHabit{"$r1.len()", "xs.len()", "`len` is a method: write `xs.len()`"})
                         : std::nullopt;
    // C's `strlen` counts bytes, where `len` counts characters: offered.
    if (name == "strlen")
        return argc == 1 ? std::optional(CallHabit{"$r1.len()", "s.len()",
                                                   "a text's length is its method: `s.len()`, the count of characters, or "
                                                   "`s.byte_len()`, the count of UTF-8 bytes that `strlen` gives"})
                         : std::nullopt;
    // The wrapper disappears: `Some(5)` becomes `5`, as the template is the argument alone.
    if (is({"Some", "Just", "some"}))
        return argc == 1 ? std::optional(CallHabit{"$1", "x",
                                                   "an optional value is the value itself: write `x`, and `none` for the "
                                                   "absent case; the type says it can be absent: `T?` (type.opt.1)"})
                         : std::nullopt;
    if (name == "Ok")
        return argc == 1 ? std::optional(CallHabit{"$1", "x",
                                                   "a function declared `T ! E` returns its success value as it is: "
                                                   "write `x`; a failure is `return Variant` (err.type.1)"})
                         : std::nullopt;
    // The argument is itself a type, and the template adds the call to it: `make(Map[str, int])`
    // becomes `Map[str, int]()`. With a second argument, such as a size, there is no rewrite.
    if (name == "make")
        return argc == 1 ? std::optional(CallHabit{"$1()", "Map[str, int]()",
                                                   "a collection is built by its typed constructor: `Map[str, int]()`, "
                                                   "`List[int]()`, `Set[int]()`"})
                         : std::nullopt;
    // Kotlin's `listOf(a, b)`: a list literal; empty, its type would be lost.
    if (is({"listOf", "mutableListOf", "arrayListOf", "arrayOf"}))
        return argc >= 1 ? std::optional(CallHabit{"[$a]", "[a, b]", "a list is written in brackets: `[a, b]`"})
                         : std::nullopt;
    // Python's `set()`, `dict()` and `list()`: the empty literal, its
    // types taken from its later use.
    if (is({"set", "dict", "list"}) && argc == 0)
        return CallHabit{name == "list" ? "[]" : "{}", name == "list" ? "[]" : "{}",
                         "an empty collection is a literal, `[]` or `{}`, its types taken from how it is used; or its "
                         "typed constructor, `Set[int]()`"};
    if (name == "bytes")
        return argc == 1 ? std::optional(CallHabit{"bytes.zeros($1)", "bytes.zeros(n)", "`n` zero bytes are `bytes.zeros(n)`"})
                         : std::nullopt;
    // The argument moves inside a string literal, so `str(n)` becomes `"{n}"`. The backslashes
    // belong to the C++ literal and are not part of the template.
    if (is({"str", "string", "toString"}))
        return argc == 1 ? std::optional(CallHabit{"\"{$1}\"", "\"{n}\"",
                                                   "interpolate to get text: `\"{n}\"`, or write `n.to_str()`"})
                         : std::nullopt;
    // Accepts one argument or more, since the number of values after the format text varies; a
    // call without arguments has nothing to print and gets no rewrite.
    if (name == "printf")
        return argc >= 1 ? std::optional(CallHabit{"print($%)", "print(\"n is {n}\")",
                                                   "build the text with interpolation, `print(\"n is {n}\")`; a width or "
                                                   "precision goes after a colon: `{n:>6}`, `{x:.2}`"})
                         : std::nullopt;
    if (name == "range") {
        // One argument is the upper bound and the start is filled in: `range(5)` becomes `0..5`,
        // which leaves out 5 just as the call does.
        if (argc == 1)
            return CallHabit{"0..$1", "0..n", "a range is written `0..n` (excludes `n`) or `1..=n` (includes it)"};
        // `range(2, 5)` becomes `2..5`, covering 2, 3 and 4.
        if (argc == 2)
            return CallHabit{"$1..$2", "a..b", "a range is written `a..b` (excludes `b`) or `a..=b` (includes it)"};
        // Three arguments include a step, which a range of the form `a..b` has no place for, so no
        // rewrite is offered.
        return std::nullopt;
    }
    // The nested choice only picks the letter shown to the reader: `n` for `abs`, `xs` for the
    // list methods and `x` for the rest. The template is `$r1.name()` in each case, so a wrong
    // letter would mislead the help but not the edit.
    if (argc == 1 && is({"sqrt", "sin", "cos", "tan", "atan", "exp", "ln", "log10", "cbrt", "floor", "ceil", "round",
                         "abs", "sum", "sorted", "enumerate", "reversed"}))
        return method_habit(name, name == "abs" ? "n" : is({"sum", "sorted", "enumerate", "reversed"}) ? "xs" : "x", "");
    // Python's `map(f, xs)` and `filter(f, xs)`: the list's own methods.
    if (argc == 2 && is({"map", "filter"}))
        return CallHabit{"$r2." + name + "($1)", "xs." + name + "(f)",
                         "`" + name + "` is a method of the list: write `xs." + name + "(f)`, which gives a list"};
    // The first argument becomes the receiver, which keeps the order of operands: `pow(2, 3)`
    // turns into `2.pow(3)` in meaning, and `atan2(y, x)` keeps `y` in front.
    if (argc == 2 && is({"atan2", "pow", "hypot"}))
        return CallHabit{"$r1." + name + "($2)", "x." + name + "(y)", "`" + name + "` is a method: write `x." + name + "(y)`"};
    // Handles just the form with two values. `max(xs)` on a list has one argument and gets nothing
    // here; the text in `free_fn_words` describes that form.
    if (argc == 2 && is({"max", "min"}))
        return CallHabit{"$r1." + name + "($2)", "a." + name + "(b)", "`" + name + "` is a method: write `a." + name + "(b)`"};
    return std::nullopt;
}

// Gives advice only and takes no argument count, so it can answer for calls that `call_habits`
// declines: `make` with two arguments has no template, but still has a sentence here.
std::optional<std::string> type_call_words(const std::string& name) {
    // Keys are whole names without a kind. A dotted name such as `fmt.Printf` is one key and
    // matches only when the caller passes it in full, dot included.
    static const Rows rows{
        {{"int", "Integer", "parseInt", "atoi"},
         "convert text with `s.to_int()`, which gives `int?` (`none` if it isn't a number), and a float with `x.to_int()`"},
        {{"float", "parseFloat"}, "convert with `s.to_float()` (gives `float?`) or `n.to_float()`"},
        {{"input", "readline", "scanf", "scan"},
         "read input with `use std.io` and `io.read_line()`, which gives `str?` (`none` at end of input)"},
        {{"printf", "fmt.Printf", "format"},
         "build the text with interpolation, `print(\"n is {n}\")`; a width or precision goes after a colon: `{n:>6}`, "
         "`{x:.2}`"},
        {{"enumerate"}, "each element with its index is `xs.enumerate()`: `for i, x in xs.enumerate()`"},
        {{"list", "dict", "set", "array", "vec", "Vec"},
         "build collections with literals or typed constructors: `[1, 2]`, `{\"a\": 1}`, `Set[int]()`, `List[int]()`"},
        {{"isinstance", "typeof", "type"},
         "ZYL is statically typed; use `match` on an enum or a trait method instead of a type test"},
        {{"assert"}, "`assert` works inside an `@test` function (`zyl explain test`)"},
        {{"Err"}, "a failure is not wrapped: in `fn f() T ! E`, `Err(x)` is `return x` (a `str` in `T ! str`, or "
                  "`return MyError.Variant`) and `Ok(v)` is `v` (err.type.1)"},
        {{"append"},
         "a list grows in place: write `xs.push(x)` on a `mut` list; `xs.extend(ys)` adds a whole list (type.coll.6)"},
        {{"Set", "List", "Map"},
         "a collection type is called with its element types: `Set[int]()`, `List[str]()`, `Map[str, int]()`; with "
         "elements, write a literal"},
        {{"make"}, "a collection is built by its typed constructor: `Map[str, int]()`, `List[int]()`, `Set[int]()`"},
        {{"delete"}, "a map entry is removed with `m.remove(k)`, a list element with `xs.remove_at(i)`"},
        {{"copy"}, "values are independent copies already: `b := a` copies"},
        {{"cap"}, "a list has `xs.len()`; there is no separate capacity"},
    };
    // The name is passed as it was written, so `Set` and `set` reach different rows: the first is
    // told to add element types, the second is also shown literals.
    return lookup(rows, name);
}

// Another table of sentences for free functions, separate from `type_call_words`. Names such as
// `int`, `printf` and `assert` are in both with different wording, so a change to the advice on
// one of them needs a look at the other table too.
std::optional<std::string> free_fn_words(const std::string& name) {
    // Some rows cover two uses because the argument types aren't known at this point: `min` and
    // `max` show both the form for two values and the one for a list, and `int` shows the
    // conversion from text and from a float.
    static const Rows rows{
        {{"len"}, "write `x.len()`"},
        {{"min", "max"}, "write `a.min(b)` / `a.max(b)`, or `xs.min()` / `xs.max()` for a list (they give `T?`)"},
        {{"ord"}, "write `c.code()`"},
        {{"chr"}, "write `char.from_code(n)`, which gives a `char?`"},
        {{"sorted"}, "write `xs.sorted()`, or `xs.sort()` to sort in place"},
        {{"sum"}, "write `xs.sum()`"},
        {{"abs"}, "write `x.abs()`"},
        {{"round"}, "write `x.round()`: a float, rounded half away from zero; add `.to_int()` for an int"},
        {{"floor", "ceil"}, "write `x.floor()` / `x.ceil()`: a float; add `.to_int()` for an int"},
        {{"sqrt"}, "write `x.sqrt()`"},
        {{"str", "String", "string"}, "write `\"{x}\"` for a value's text"},
        {{"int", "Int", "parseInt", "atoi"},
         "write `s.to_int()`, which gives an `int?`; for a float, `x.to_int()`; there is no `int.MIN` or `int.MAX`: the "
         "smallest `int` is written `-9223372036854775807 - 1` and the largest `9223372036854775807`"},
        {{"float", "parseFloat"}, "write `s.to_float()`, or `n.to_float()` for an int"},
        {{"loop"}, "write `while true`"},
        {{"range"}, "write a range: `0..n`, or `1..=n` to include `n`"},
        {{"println", "printf", "puts", "console", "fmt", "Println", "log"},
         "write `print(value)`; text with values is interpolated: `print(\"n is {n}\")`"},
        {{"assert", "panic"}, "write `unreachable(\"message\")` to stop the program"},
    };
    // A name without a row gives an empty result, leaving the caller without advice to add.
    return lookup(rows, name);
}

}  // namespace zyl::check
