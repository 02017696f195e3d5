/*
 * Turns the text of a native-subset refusal into advice on what to write instead. The refusal
 * carries no code to switch on, so the wording itself is the key: a fixed table pairs message
 * fragments with hints, and the lookup scans it from the top. Rewording a refusal elsewhere can
 * therefore silently drop its hint or select another row.
 */
#include "mir/lower/core/subset_hint.hpp"

#include <vector>

namespace zyl::mir {

namespace {

struct HintRow {
    // Alternatives: one fragment found anywhere in the message, case-sensitively, selects the row.
    // An empty fragment would match every message and hide the rows below.
    std::vector<std::string> any_of;
    std::string hint;
};

// First matching row wins; each test is a plain substring test.
const std::vector<HintRow>& HINTS() {
    // Narrow fragments must stay above broad ones. A message with "a `spawn` outside" also
    // contains "`spawn`", so it would get the runtime hint if that later row came first. The table
    // is built on the first call and lives until exit, so the returned reference stays valid.
    static const std::vector<HintRow> rows = {
        {{"comprehension whose type isn't known", "a comprehension whose element type isn't known"},
         "give the list its type with `List[T]()` and `push` in a loop"},
        {{"maps", "Map[", "a map of", "a key of type"},
         "maps are native with `int`, `bool`, `char` or `str` keys (ADR 0568); `get` and `remove` "
         "need `else`; other keys aren't built"},
        {{"this `else` must leave"}, "write `else return`, `else break`, `else continue`, or a fallback value"},
        {{"`for mut`"}, "loop by index instead: `for i in 0..xs.len()` and `xs[i] = ...`"},
        {{"a range outside `for`"},
         "a range is native only as the bounds of a `for`: write `for i in a..b`, and keep its ends in two `int`s "
         "to pass them on"},
        {{"`+` on `str`"}, "build text with interpolation: \"{a}{b}\""},
        {{"has no `op=` for a missing key"},
         "change the entry through a local: `mut v := m[k]`, then `v += x` and `m[k] = v`"},
        {{"the standard module `"},
         "the checker knows the module's functions, but the build compiles the module from its source, which "
         "isn't written yet"},
        {{"`par for`"}, "write a plain `for`, which runs the iterations in order"},
        {{"`spawn` of a function with more than 14 parameters"},
         "pass the arguments in a struct: a task carries at most 14 arguments"},
        {{"`spawn` of anything"}, "spawn a named function with its arguments: `t := spawn f(x)`"},
        {{"a `spawn` outside"},
         "bind the task to a name (`t := spawn f(x)`), add it to a group (`g.add(spawn f(x))`), wait it at once "
         "(`(spawn f(x)).wait()?`) or start one per element with `[spawn f(x) for x in xs]`"},
        {{"calling `Mutex`", "calling `Atomic`", "calling `TaskGroup`", "`spawn`"},
         "tasks, mutexes and atomics live in the runtime, and this lowering has none: `zyl mir FILE "
         "compiler/rt/native` lowers as a build does"},
        {{"printing a `"}, "print the fields you need, for example `print(v.x)`"},
        {{"an optional `any "},
         "an `any` value has no optional form yet: test the length and index the list (`xs[i]`), or loop and keep "
         "the index of the element you want"},
        {{"`path` isn't in the native subset yet",
          "isn't in the native subset yet (only locals, parameters and constants)"},
         "a module-level value that isn't a constant can't be read here; pass it as a parameter"},
    };
    return rows;
}

}  // namespace

std::string subset_hint(const std::string& message) {
    // Rows are the outer loop, so table order decides, not which fragment comes first in the
    // message.
    for (const HintRow& row : HINTS())
        for (const std::string& part : row.any_of)
            if (message.find(part) != std::string::npos) return row.hint;
    // No row matched, which callers see as an empty hint.
    return "";
}

}  // namespace zyl::mir
