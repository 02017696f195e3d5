#pragma once
// How a pass finds another function of the module by its name while a
// sweep of function rows works on the module's functions.
#include <string>
#include <unordered_map>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

class FuncLookup {
public:
    virtual ~FuncLookup() = default;
    // The last function of that name; none when the module has none.
    virtual const Func* find(const std::string& name) const = 0;
};

// The places of the module's functions by name, taken as a sweep starts:
// function rows keep the functions' names and places, so a lookup looks at
// the functions of its name, not at every function of the module.
class FuncNames {
public:
    explicit FuncNames(const Module& m) {
        for (size_t j = 0; j < m.funcs.size(); ++j) at_[m.funcs[j].name].push_back(j);
    }
    // In the module's order; empty when no function has the name.
    const std::vector<size_t>& places(const std::string& name) const {
        static const std::vector<size_t> none;
        auto it = at_.find(name);
        return it == at_.end() ? none : it->second;
    }

private:
    std::unordered_map<std::string, std::vector<size_t>> at_;
};

// The module's own list as it stands: a function the ordered sweep has
// taken out to work on has no name there, so it is not found.
class ModuleLookup : public FuncLookup {
public:
    explicit ModuleLookup(const Module& m) : m_(m), names_(m) {}
    const Func* find(const std::string& name) const override {
        const std::vector<size_t>& at = names_.places(name);
        for (size_t k = at.size(); k-- > 0;) {
            ++compared;
            if (m_.funcs[at[k]].name == name) return &m_.funcs[at[k]];
        }
        return nullptr;
    }
    // The functions' names compared so far.
    mutable size_t compared = 0;

private:
    const Module& m_;
    FuncNames names_;
};

}  // namespace zyl::mir
