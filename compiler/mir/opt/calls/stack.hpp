#pragma once
// Records on the stack: what the stack allocation and the returns through a
// caller slot share. A record that only lives as long as its function's
// frame gets a "salloc" area with the heap header written below it, so code
// that reads an object's header finds the one a heap record has.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

// Stack words one pass may give one function; a slot of b bytes counts
// b / 8 + 1 (its header word).
inline constexpr int64_t STACK_MAX_WORDS = 24;
// The record kind of the heap header (its low byte).
inline constexpr int64_t ST_RECORD_KIND = 4;

// Per function (not a runtime one), one flag per entry-block parameter: the
// function only reads through it and hands it on only to parameters that
// are borrowed the same way.
using BorrowSums = std::map<std::string, std::vector<bool>>;

bool st_is_struct(const Ty& t);
bool st_call_borrows(const BorrowSums& sum, const std::string& callee, int64_t j);
// Operand j of i keeps the object it names inside the function: a read or
// write through it, or a callee that only reads through that parameter.
bool st_through(const Inst& i, int64_t j, const BorrowSums& sum);
bool st_borrowed(const Func& f, int64_t p, const BorrowSums& sum);
// With tuples, a tuple parameter only read through is lent as a struct's is.
BorrowSums borrow_summaries(const Module& m, bool tuples = false);
// The calls that may take a key record lent from the frame, each by the
// form that keeps no memo of its address (and copies a key that goes in).
struct LentForms {
    std::map<std::string, std::string> form;

    const std::string* of(const Inst& i, int64_t j) const;
};
// keylend's form of map_find (finds) and keyops' of the other key operations.
LentForms lent_forms(bool finds, bool ops);
// Moves f's records that never leave it to stack slots; true when any moved.
bool stack_objects(Func& f, const BorrowSums& sum, const LentForms& lent = {});

// Every "const" result of f with its value.
std::map<int64_t, int64_t> st_consts(const Func& f);
// The payload bytes of a record allocation that may live in a slot (a
// "call" of "rt.obj_new" of a constant 8 to 128 bytes, a multiple of 8, of
// the record kind), else 0.
int64_t st_record_bytes(const Inst& i, const std::map<int64_t, int64_t>& consts);
// The three instructions that make s a stack slot of `bytes` bytes: the
// header constant, the "salloc", the header store below the payload.
void st_slot_form(Func& f, std::vector<Inst>& out, int64_t s, int64_t bytes);
// A slot's share of the budget.
inline int64_t st_words(int64_t bytes) { return bytes / 8 + 1; }

// Returns through a caller slot: the payload bytes of the record f returns
// when it may fill its caller's slot instead, else 0; the rewrite of such a
// function; and the slots a function's calls of converted ones pass.
// Functions whose signature stays as written: reached by address or called
// from runtime code.
std::set<std::string> fixed_signatures(const Module& m);
// With `opts`, optional records too: none returns 0 and fills nothing.
int64_t sret_size(const Func& f, const std::map<std::string, int64_t>& known, bool opts = false);
// `returned`: the values whose storage becomes the slot.
void sret_callee(Func& f, std::set<int64_t> returned);
// Gives back the callees whose results got heap slots, but for the results
// in `own`, which are f's own slot once f is converted too.
std::set<std::string> sret_calls(Func& f, const std::map<std::string, int64_t>& sizes, const BorrowSums& sum,
                                 const std::set<int64_t>& own = {});

}  // namespace zyl::mir
