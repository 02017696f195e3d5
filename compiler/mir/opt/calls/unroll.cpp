// The `unroll` row: self-recursive calls unrolled once into their function.
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

// A result table caches every level of a tree recursion where unrolling
// halves the calls at best, and an unrolled body no longer qualifies for
// one: measured on fib(38), 0.13 s unrolled against 0.01 s memoised.
void unroll_step(Func& f, Pipe& p) {
    if (p.tables().memo_first.count(f.name)) return;
    if (unroll_self_upto(f, p.sites(), 60, p.sw, p.env.instrument)) p.at.changed = true;
}

}  // namespace zyl::mir
