#pragma once
// The ownership topic's state of one round: unique owners and the locals
// whose copies may become moves (own/).
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ast/stmt.hpp"
#include "host/members.hpp"
#include "host/omap.hpp"
#include "mir/ir/mir.hpp"

namespace zyl::mir {

// Unique ownership.
struct Uniq {
    OrderedMap<std::string, std::string> flags;    // function "|" variable key -> flag
    OrderedMap<std::string, std::string> handles;  // function "|" variable key -> unwind handle
    OrderedSet consuming;                          // keys of `move self` methods
    OrderedSet moving;                             // function key "#" index of `move` parameters
    std::vector<std::string> pending;              // owners waiting for the next defer scope
    std::vector<size_t> depths;                    // name scopes open at each defer scope
};

// A getter's call read as its place (own/lend.cpp): the positions of the
// place's element reads, whose traps name the getter, and the call's frame.
struct LentFrame {
    std::set<std::pair<int64_t, int64_t>> at;
    std::string func;
    ast::Pos call;
    int64_t site = -1;
};

struct OwnState {
    Uniq uniq;
    OrderedSet movable;  // "function|variable" of locals whose copies may become moves
    OrderedSet read_only;  // "function|variable" of locals and parameters nothing changes after binding
    OrderedSet owned;      // "function|variable" of locals bound to a value of their own
    OrderedSet stable;     // "function|variable" of immutable locals whose storage no other name changes
    OrderedSet plain_params;  // "function|variable" of parameters taken without `mut`
    OrderedSet moved_params;  // "function|variable" of parameters taken with `move`
    // "function|LINE:COL" of the one binding value that may be bound without
    // a copy, or empty: set before each statement (own/move.cpp).
    std::string let_mark;
    // The same for a `mut` binding its block only ever rebinds whole: it
    // may share what it is bound to and what each assignment gives it.
    std::string rebind_mark;
    // "function|variable" of such bindings, with the depth of their scope.
    std::unordered_map<std::string, size_t> rebind;
    // The mark of an assigned place whose root a later statement of the
    // block reads: a copy of a local there could not become a move.
    std::string rebind_src;
    // "function|variable" of immutable locals whose storage nothing changes
    // while the function runs: their own, or a plain parameter's.
    OrderedSet lasting;
    // The same for a binding that may take its place's value (own/take.cpp),
    // and for a taken record the marks of its name where the block stores it
    // back (one a way through the arms of a `match`): noted with the
    // binding's mark, then kept once the binding takes.
    std::string take_mark;
    OrderedSet take_store;
    OrderedSet stores_back;
    // The list value whose `sorted()` may sort it where it lies: the
    // receiver is an owned local's place read for the last time (sortedtake).
    int64_t sort_take = -1;
    int64_t mut_walks = 0;  // `for mut` loops whose bodies are being lowered
    // The function body's statements and the one being lowered, outside
    // any loop, for a record field that shares a local nothing changes from
    // there on (own/move.cpp); the function they belong to.
    const std::vector<ast::Stmt>* rest_body = nullptr;
    size_t rest_at = 0;
    std::string rest_fn;
    // "function|variable" of locals a frozen field shares: borrowed for the
    // rest, yet other frozen fields may share them too.
    OrderedSet frozen_shared;
    // Roots taken out of `movable` while a binding shares their storage:
    // the binding's scope depth and the root's entry.
    std::vector<std::pair<size_t, std::string>> let_pins;
    std::vector<LentFrame> lent_frames;
    // "function|variable" of `Json.Obj(...)` locals whose `set` calls change
    // the object where it lies (own/jsonset.cpp), and the binding that the
    // statement being lowered makes one.
    OrderedSet json_owned;
    const void* json_own_let = nullptr;
    std::unordered_map<std::string, Ids> fn_moves;  // per function: noted copies
    // The record literal being lowered as a call's argument that the callee
    // only borrows (its argument list), and which of its fields may share
    // the storage of the places they read (own/move.cpp).
    const void* lend_args = nullptr;
    std::vector<bool> lend_fields;
    // The range of the slice being lowered as an operand that only reads it
    // (a search's receiver, a plain parameter's argument), whose elements
    // may then stay shared with the list (collections/sliceread.cpp).
    const void* lent_slice = nullptr;
    // The lent slice may be a view of the list's own storage (numbers only).
    bool lent_view = false;
    // The spawn being lowered is a member of a group this function made,
    // which joins its tasks before the function returns.
    bool spawn_joined = false;
    // The shallow slice that range made, or -1: a call whose result holds
    // no reference gives it back once it returns (calls/call.cpp).
    int64_t lent_made = -1;

    ZYL_COPY_MEMBERS(OwnState)
};

}  // namespace zyl::mir
