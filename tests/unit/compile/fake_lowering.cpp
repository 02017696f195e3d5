// The lowering as the driver's tests see it: it records what it was given
// and answers what the test asked for. Being a strong definition, it takes
// the place of the driver's stand-in.
#include "fixture.hpp"

namespace build_test {

LowerCall& last_call() {
    static LowerCall c;
    return c;
}

std::optional<zyl::Result<zyl::mir::Module, zyl::mir::Problems>>& next_answer() {
    static std::optional<zyl::Result<zyl::mir::Module, zyl::mir::Problems>> a;
    return a;
}

std::optional<zyl::mir::Module>& standing_module() {
    static std::optional<zyl::mir::Module> m;
    return m;
}

int64_t& lower_calls() {
    static int64_t n = 0;
    return n;
}

std::function<void()>& during_lowering() {
    static std::function<void()> f;
    return f;
}

}  // namespace build_test

namespace zyl::mir {

Result<Module, Problems> lower_package_par(const std::vector<Source>& input, const std::optional<ast::Program>& rt,
                                           int64_t lazy, const std::set<std::string>& auto_par, const OptSwitches&,
                                           const ContractProver&) {
    build_test::last_call() = build_test::LowerCall{input, rt, lazy, auto_par};
    ++build_test::lower_calls();
    if (auto edit = std::move(build_test::during_lowering())) {
        build_test::during_lowering() = nullptr;
        edit();
    }
    auto& answer = build_test::next_answer();
    if (answer) {
        auto a = std::move(*answer);
        answer.reset();
        return a;
    }
    if (build_test::standing_module()) return *build_test::standing_module();
    Module m;
    m.path = input.empty() ? "" : input[0].path;
    return m;
}

// The derive generator program's lowering answers the same way.
Result<Module, Problems> lower_package(const std::vector<Source>& input, const std::optional<ast::Program>& rt,
                                       int64_t lazy, const OptSwitches& opts) {
    return lower_package_par(input, rt, lazy, {}, opts);
}

}  // namespace zyl::mir
