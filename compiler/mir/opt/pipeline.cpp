#include "host/text.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

// So far the pipeline is its per-function clean-up; the rewriting passes
// take their places around it as they arrive. Runtime functions get only
// the clean-up they had when they were lowered.
void inline_module(Module& m) {
    for (Func& f : m.funcs) {
        if (text::starts_with(f.name, "rt.")) continue;
        simplify_all(f);
        fold_in(f);
        simplify_all(f);
    }
}

}  // namespace zyl::mir
