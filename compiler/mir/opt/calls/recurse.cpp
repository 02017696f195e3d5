#include <algorithm>
#include <string>
#include <unordered_map>

#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

// Strongly connected components of the call graph (Tarjan). The walk keeps
// its own stack: call chains in generated code can be long.
struct Tarjan {
    std::vector<Ids> edges;
    Ids index, low;
    std::vector<bool> on;
    Ids stack;
    Ids comp;
    int64_t next = 0;
    int64_t comps = 0;

    explicit Tarjan(std::vector<Ids> e)
        : edges(std::move(e)),
          index(edges.size(), -1),
          low(edges.size(), 0),
          on(edges.size(), false),
          comp(edges.size(), 0) {}

    void enter(int64_t v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        on[v] = true;
    }

    void close(int64_t v) {
        if (low[v] != index[v]) return;
        int64_t w = -1;
        while (w != v) {
            w = stack.back();
            stack.pop_back();
            on[w] = false;
            comp[w] = comps;
        }
        ++comps;
    }

    void visit(int64_t root) {
        struct Frame {
            int64_t v;
            size_t e;
        };
        std::vector<Frame> walk = {{root, 0}};
        enter(root);
        while (!walk.empty()) {
            Frame& fr = walk.back();
            int64_t v = fr.v;
            if (fr.e < edges[v].size()) {
                int64_t w = edges[v][fr.e++];
                if (index[w] == -1) {
                    enter(w);
                    walk.push_back({w, 0});
                } else if (on[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            close(v);
            walk.pop_back();
            if (!walk.empty()) {
                int64_t parent = walk.back().v;
                low[parent] = std::min(low[parent], low[v]);
            }
        }
    }
};

// The call graph by function index, and its components.
struct CallGraph {
    std::unordered_map<std::string, int64_t> by_name;
    Tarjan tj;
    Ids comp_size;

    explicit CallGraph(const Module& m, bool indirect = false) : tj({}) {
        for (size_t k = 0; k < m.funcs.size(); ++k) by_name.emplace(m.funcs[k].name, static_cast<int64_t>(k));
        std::vector<Ids> edges(m.funcs.size());
        Ids taken;
        std::vector<bool> icalls(m.funcs.size(), false);
        for (size_t k = 0; k < m.funcs.size(); ++k) {
            for (const Block& b : m.funcs[k].blocks) {
                for (const Inst& i : b.insts) {
                    if (indirect && i.opcode == Opcode::Fnaddr) {
                        if (int64_t c = callee(i); c >= 0) taken.push_back(c);
                    }
                    if (indirect && i.opcode == Opcode::Icall && !c_icall(i)) icalls[k] = true;
                    if (i.opcode != Opcode::Call) continue;
                    if (int64_t c = callee(i); c >= 0) edges[k].push_back(c);
                }
            }
        }
        // A call through a value (a closure, a task's body run by the
        // runtime) may reach any function whose address is taken.
        std::sort(taken.begin(), taken.end());
        taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
        for (size_t k = 0; k < m.funcs.size(); ++k)
            if (icalls[k]) edges[k].insert(edges[k].end(), taken.begin(), taken.end());
        tj = Tarjan(std::move(edges));
        for (size_t k = 0; k < m.funcs.size(); ++k)
            if (tj.index[k] == -1) tj.visit(static_cast<int64_t>(k));
        comp_size.assign(size_t(tj.comps), 0);
        for (int64_t c : tj.comp) ++comp_size[size_t(c)];
    }

    // Whether function k lies on a cycle: it calls itself, or its component
    // holds another function.
    bool on_cycle(int64_t k) const {
        if (comp_size[size_t(tj.comp[size_t(k)])] >= 2) return true;
        const Ids& e = tj.edges[size_t(k)];
        return std::find(e.begin(), e.end(), k) != e.end();
    }

    static bool c_icall(const Inst& i) { return i.name == "c" || i.name.rfind("cv", 0) == 0; }

    int64_t callee(const Inst& i) const {
        auto it = by_name.find(i.name);
        return it == by_name.end() ? int64_t(-1) : it->second;
    }
};

}  // namespace

std::set<std::string> recursive_names(const Module& m) {
    CallGraph g(m);
    std::set<std::string> out;
    for (size_t k = 0; k < m.funcs.size(); ++k)
        if (g.on_cycle(int64_t(k))) out.insert(m.funcs[k].name);
    return out;
}

void mark_recursion(Module& m) {
    CallGraph g(m, true);
    const Tarjan& tj = g.tj;
    auto callee = [&](const Inst& i) { return g.callee(i); };

    for (size_t k = 0; k < m.funcs.size(); ++k) {
        for (Block& b : m.funcs[k].blocks) {
            for (Inst& i : b.insts) {
                if ((i.opcode != Opcode::Call && i.opcode != Opcode::Icall) || i.site < 0) continue;
                if (i.opcode == Opcode::Icall) {
                    // The target is unknown: the check stays where the caller
                    // lies on a cycle at all.
                    if (g.on_cycle(int64_t(k))) continue;
                } else {
                    int64_t c = callee(i);
                    if (c >= 0 && tj.comp[c] == tj.comp[k]) continue;
                }
                Site& s = m.sites.at(i.site);
                // An inlined call keeps its site for the trace position and
                // frame name only; so does a call a constant's value makes,
                // whose frame names the constant.
                if (s.from >= 0 || s.kind == SiteKind::Frame || (!s.func.empty() && s.func[0] == '='))
                    s.kind = SiteKind::Frame;
                else
                    i.site = -1;
            }
        }
    }
}

}  // namespace zyl::mir
