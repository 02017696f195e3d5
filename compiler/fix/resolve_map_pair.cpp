// Go's `v, ok := m[k]`: the value, or the zero of its type when the key is
// missing, and whether it is there, each as a statement of its own.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

namespace {

bool is_name(const std::string& t) {
    if (t.empty() || text::is_ascii_digit(t[0])) return false;
    for (char c : t)
        if (!(text::is_ascii_digit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

}  // namespace

// The edit's text is the zero of the map's values.
std::optional<Edit> resolve_map_pair(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size())) return std::nullopt;
    const Line& line = lines[e.pos.line - 1];
    int64_t first = lead_spaces(line);
    if (e.pos.col - 1 != first) return std::nullopt;
    int64_t last = static_cast<int64_t>(line.size());
    while (last > first && line[last - 1] == U' ') --last;
    std::string stmt = text_of(line, first, last);
    if (has_any(stmt, "#{}")) return std::nullopt;
    size_t bind = stmt.find(":=");
    size_t comma = stmt.find(',');
    if (bind == std::string::npos || comma == std::string::npos || comma > bind) return std::nullopt;
    std::string value = text::trim(stmt.substr(0, comma)), found = text::trim(stmt.substr(comma + 1, bind - comma - 1));
    auto parts = index_parts(text::trim(stmt.substr(bind + 2)));
    if (!parts || !is_name(value) || !is_name(found) || (value == "_" && found == "_")) return std::nullopt;
    const auto& [map, key] = *parts;
    std::vector<std::string> out;
    if (value != "_") out.push_back(value + " := " + map + ".get(" + key + ") else " + e.text);
    if (found != "_") out.push_back(found + " := " + map + ".contains(" + key + ")");
    std::string pad = text_of(line, 0, first);
    return placed(e, first, last, text::join(out, "\n" + pad));
}

}  // namespace zyl::fix
