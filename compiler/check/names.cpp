// Names of other languages that this one spells differently.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/checker.hpp"

namespace zyl::check {

std::optional<std::string> type_words(const std::string& name) {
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

}  // namespace zyl::check
