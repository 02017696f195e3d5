#pragma once
// The standard functions that reach the operating system or the runtime:
// each maps to one runtime entry with a fixed signature.
#include <optional>
#include <string>
#include <vector>

#include "mir/ir/ty.hpp"
#include "stdfn/stdfns.hpp"

namespace zyl::mir {

struct StdFn {
    std::string rt;          // runtime entry ("rt.fs_read_text"); "" while the runtime has none
    std::vector<Ty> params;  // parameter types in order
    Ty ret;                  // unit for entries without a result
    bool fails = false;      // sets the thread's error state on failure
    int64_t optional = 0;    // trailing parameters a call may leave out
    stdfn::Recorded recorded = stdfn::Recorded::No;  // what the "record" mode makes of a call
};

StdFn std_entry(const std::string& rt, const std::vector<Ty>& params, const Ty& ret, bool fails);
// The row of module.function, freshly built; none when the table lacks it.
std::optional<StdFn> std_fn(const std::string& module, const std::string& function);

}  // namespace zyl::mir
