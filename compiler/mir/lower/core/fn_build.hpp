#pragma once
// The builder state of the function being lowered: its blocks, values and
// their names, sealing, variables, scopes and loops. A nested function is
// lowered between a snapshot of this state and its restore.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"
#include "mir/ir/mir.hpp"
#include "host/members.hpp"

namespace zyl::mir {

// One enclosing loop: where `continue` and `break` go.
struct LoopRec {
    int64_t cont = -1;
    int64_t exit = -1;
    ast::Pos pos;
    size_t scopes = 0;  // open at the loop; a jump out releases the owners of deeper ones
    bool polls = false;  // polls on every way round, for the loops inside it too
};

// Work every path out of a scope must do: the unlock of a `with` block
// (kind 0) or the end of a task group (kind 1).
struct ExitAction {
    int64_t kind = 0;
    ast::Pos pos;
    int64_t depth = 0;  // scopes open when it was registered
    int64_t loopn = 0;  // loops open when it was registered
    int64_t value = -1;
    std::string name;  // the `with` variable's key
    Ty ty = Ty::Unit();
};

struct FnBuild {
    std::string fn_name;
    Ty ret = Ty::Unit();
    bool fails = false;
    // The wanted type of the body's final expression, and where it stands.
    std::optional<Ty> tail_ty;
    ast::Pos tail_at{1, 1};
    // Set for a function's own body: its block decides, while its scope is
    // still open, whether the name it ends with is copied when returned (a
    // parameter's or an outer value) or handed back as it is (a local).
    bool decide_tail = false;
    std::optional<bool> tail_name_copies;
    // The tail is a field of a local that dies with the function (own/move.cpp).
    bool tail_field_moves = false;
    std::vector<Block> blocks;
    std::vector<Ty> vals;
    std::vector<std::string> names;
    std::vector<bool> sealed;
    std::vector<bool> closed;
    std::vector<Ids> preds;
    std::vector<OrderedMap<std::string, int64_t>> defs;
    std::vector<OrderedMap<std::string, int64_t>> incomplete;
    int64_t cur = 0;
    std::vector<OrderedMap<std::string, std::string>> scopes;
    OrderedMap<std::string, Ty> var_ty;
    OrderedMap<std::string, Ids> var_vals;
    int64_t nvars = 0;
    std::vector<LoopRec> loops;
    OrderedSet param_keys;
    int64_t fn_mark = 0;
    bool broken = false;
    int64_t self_val = -1;
    // `xs.pop() else d` (and `first`, `last`): the read whose receiver is
    // this expression gives its element and a found flag, not an optional
    // that the `else` opens at once (collections/listget.cpp).
    const ast::Expr* raw_read_recv = nullptr;
    int64_t raw_found = -1;
    // The same for the optional of the read under way (min, max, index_of).
    bool raw_opt = false;
    // `mut` parameters by variable key: the raw parameter value, and whether
    // it is a cell that assignments store through.
    OrderedMap<std::string, std::pair<int64_t, bool>> mut_params;
    std::vector<std::string> frozen_params;  // Func::frozen_params, as lowered
    std::vector<std::string> sole_params;    // Func::sole_params, as lowered
    std::vector<std::string> own_params;     // Func::own_params, as lowered
    // Loop variables of `for mut` walks over value elements: the walked
    // list and the counter's key, so assignments store back.
    OrderedMap<std::string, std::pair<int64_t, std::string>> for_mut;
    // Lists of constants that inner `for` loops walk, made once before the
    // outermost loop: the literal's position -> the variable that holds it.
    OrderedMap<std::string, std::string> for_lits;
    // Cursors of the `for` ranges open, one per text their bodies read by
    // index (text/charat.cpp): the text variable's key, then the keys of
    // the address, the index and the byte offset last read there.
    std::vector<std::array<std::string, 4>> text_cursors;
    // Nesting of the walk over the function's syntax tree.
    int64_t depth = 0;
    bool too_deep_seen = false;
    // Deferred statements (control/defer.cpp): one scope per open block, and
    // the number of loops open when it opened.
    std::vector<std::vector<ast::Stmt>> defers;
    std::vector<int64_t> defer_loops;
    std::vector<int64_t> else_targets;
    // Unwind entries pushed per defer scope, for the traps that end the
    // program without passing an exit.
    std::vector<int64_t> unwind_counts;
    // Pending scope exit actions, innermost last.
    std::vector<ExitAction> exits;
    // `with` blocks open on a mutex's own storage (conc/withlog.cpp): the
    // variable's key and the mutex, whose undo log takes each store.
    std::vector<std::pair<std::string, int64_t>> with_logs;
    // Beside each, the variable's name and that of a hidden one holding the
    // mutex, which a `defer`'s copy for traps captures to log its stores.
    std::vector<std::pair<std::string, std::string>> with_log_names;
    // Reads out of such a block's storage that give a value of its own:
    // the value read is copied as it is lowered (withread).
    std::vector<const ast::Expr*> with_copies;
    // Walks of such a storage whose bodies change nothing of it (withwalk).
    std::vector<const ast::Expr*> with_walks;
    // The mutex whose log the set method being lowered adds through, else -1.
    int64_t set_log_mx = -1;
    // In a method lowered for a `with` block (withcalls): the mutex, else -1.
    int64_t with_call_mx = -1;
    // The mutexes of the open blocks whose storage's own plain fields were
    // logged as the block began (withprelog): their stores log nothing.
    std::vector<int64_t> with_pre_mx;

    ZYL_COPY_MEMBERS(FnBuild)
};

// The per-function builder state, saved around a nested function, with the
// unique-ownership scopes that belong to it.
struct FnState {
    FnBuild fn;
    std::vector<size_t> uniq_depths;
    std::vector<std::string> uniq_pending;
    // The value-trace frame and the traced function of the outer function.
    int64_t instr_sp = -1;
    std::string instr_frame_fn;
    int64_t instr_entry_vars = 0;
};

}  // namespace zyl::mir
