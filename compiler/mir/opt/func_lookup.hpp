#pragma once
// How a pass finds another function of the module by its name while a
// sweep of function rows works on the module's functions.
#include <string>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

class FuncLookup {
public:
    virtual ~FuncLookup() = default;
    // The last function of that name; none when the module has none.
    virtual const Func* find(const std::string& name) const = 0;
};

// The module's own list as it stands.
class ModuleLookup : public FuncLookup {
public:
    explicit ModuleLookup(const Module& m) : m_(m) {}
    const Func* find(const std::string& name) const override {
        const Func* out = nullptr;
        for (const Func& g : m_.funcs)
            if (g.name == name) out = &g;
        return out;
    }

private:
    const Module& m_;
};

}  // namespace zyl::mir
