// Stands in for the lowering until it is linked in: every program is
// refused with one internal error. The definition is weak, so a real one in
// the same link wins; with static libraries the real one must also be pulled
// in by the link, so delete this file once the lowering is part of the build.
#include "mir/lower/lower.hpp"

namespace zyl::mir {

namespace {
const char* const RULE_INTERNAL = "native.build.2";
}

__attribute__((weak)) Result<Module, Problems> lower_package_par(const std::vector<Source>& input,
                                                                 const std::optional<ast::Program>&, int64_t,
                                                                 const std::set<std::string>&) {
    Problems p;
    p.items.push_back(Problem{RULE_INTERNAL, ast::Pos{1, 1}, "internal error: this build has no lowering"});
    p.files.push_back(input.empty() ? "" : input[0].path);
    return err(std::move(p));
}

}  // namespace zyl::mir
