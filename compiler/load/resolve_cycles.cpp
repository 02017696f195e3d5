// Import cycles of the module graph, each reported once at its earliest use.
#include <algorithm>

#include "host/text.hpp"
#include "load/resolve.hpp"

namespace zyl::load {

// Looks for import cycles by asking, for each edge, whether its target can get back to its source.
// `find_path` answers with a depth-first search over an explicit stack and returns the route;
// `report_cycles` goes through the edges in position order, closes each route into a ring and
// keeps a set of the member lists already reported.
std::optional<std::vector<std::string>> find_path(const std::vector<Edge>& edges, const std::string& start,
                                                  const std::string& goal) {
    OrderedMap<std::string, std::string> prev;
    std::vector<std::string> stack{start};
    OrderedSet visited;
    visited.add(start);
    while (!stack.empty()) {
        std::string at = stack.back();
        stack.pop_back();
        if (at == goal) {
            std::vector<std::string> path{goal};
            while (path.back() != start) path.push_back(*prev.find(path.back()));
            std::reverse(path.begin(), path.end());
            return path;
        }
        std::vector<std::string> next;
        for (auto& e : edges)
            if (e.from == at) next.push_back(e.to);
        // The stack hands back the last entry first, so reverse order makes the search try the
        // alphabetically smallest name first, whatever the order of the edges.
        std::sort(next.begin(), next.end());
        std::reverse(next.begin(), next.end());
        for (auto& m : next) {
            // Marking on push gives each module one predecessor that is not overwritten, so
            // walking `prev` back from the goal ends at `start`.
            if (visited.has(m)) continue;
            visited.add(m);
            prev.set(m, at);
            stack.push_back(m);
        }
    }
    return std::nullopt;
}

void report_cycles(const std::vector<Edge>& edges, std::vector<syntax::Diag>& diags) {
    std::vector<Edge> ordered = edges;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Edge& a, const Edge& b) {
        return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.col < b.pos.col;
    });
    OrderedSet seen;
    for (auto& e : ordered) {
        // For edges a to b and b to a, the first finds the path b, a and shows `a -> b -> a`; the
        // second yields the same sorted key `a b` and is dropped.
        auto path = find_path(edges, e.to, e.from);
        if (!path) continue;
        std::vector<std::string> cycle{e.from};
        cycle.insert(cycle.end(), path->begin(), path->end());
        std::vector<std::string> members(cycle.begin(), cycle.end() - 1);
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        std::string key = text::join(members, " ");
        if (seen.has(key)) continue;
        seen.add(key);
        std::vector<std::string> shown;
        for (auto& m : cycle) shown.push_back(m.empty() ? "(root)" : m);
        diags.push_back(resolve_diag(rules::code(Rule::mod_use_5), e.pos,
                                     "imports form a cycle: " + text::join(shown, " -> "),
                                     "move what the modules share into a module that both import"));
    }
}

}  // namespace zyl::load
