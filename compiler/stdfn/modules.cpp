#include "stdfn/modules.hpp"

#include <algorithm>

#include "stdfn/stdfns.hpp"

namespace zyl::stdfn {

const std::vector<std::string>& module_names() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> out;
        for (const Row& r : ROWS())
            if (r.typing != Typing::NotFn && std::find(out.begin(), out.end(), r.module) == out.end())
                out.push_back(r.module);
        return out;
    }();
    return t;
}

}  // namespace zyl::stdfn
