/*
 * Builds three lists of module names, each once on its first call, and returns references to them.
 * One is drawn from the rows of the function table, the other two from source_modules.def through
 * a shared filter.
 */
#include "stdfn/modules.hpp"

#include <algorithm>
#include <cstdint>

#include "stdfn/stdfns.hpp"

namespace zyl::stdfn {

const std::vector<std::string>& module_names() {
    static const std::vector<std::string> t = [] {
        // The search of `out` drops repeats and keeps the order of first appearance: rows of
        // modules a, b, a give a, b. A module whose rows are all NotFn is left out.
        std::vector<std::string> out;
        for (const Row& r : ROWS())
            if (r.typing != Typing::NotFn && std::find(out.begin(), out.end(), r.module) == out.end())
                out.push_back(r.module);
        return out;
    }();
    return t;
}

namespace {

// STD_SOURCE pastes its second argument after `Checked::`, so these names are the words
// source_modules.def has to use.
enum class Checked : uint8_t { PACKAGE, BUILT_IN };

struct SourceRow {
    const char* name;
    Checked checked;
};

constexpr SourceRow SOURCE_ROWS[] = {
#define STD_SOURCE(name, package) {name, Checked::package},
#include "stdfn/source_modules.def"
#undef STD_SOURCE
};

std::vector<std::string> source_rows(bool packages_only) {
    std::vector<std::string> out;
    for (const SourceRow& r : SOURCE_ROWS)
        if (!packages_only || r.checked == Checked::PACKAGE) out.push_back(r.name);
    return out;
}

}  // namespace

const std::vector<std::string>& source_module_names() {
    static const std::vector<std::string> t = source_rows(false);
    return t;
}

const std::vector<std::string>& package_module_names() {
    static const std::vector<std::string> t = source_rows(true);
    return t;
}

}  // namespace zyl::stdfn
