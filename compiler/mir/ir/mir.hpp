#pragma once
// MIR records: a module of functions, each a list of blocks in SSA form.
// Values are numbered per function; block parameters stand in for phis.
// Value ids and block indexes are integers, -1 meaning none.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/members.hpp"
#include "mir/ir/ops.hpp"
#include "mir/ir/prims.hpp"
#include "mir/ir/ty.hpp"

namespace zyl::mir {

using Ids = std::vector<int64_t>;

// The text form prints op_text(opcode); the instruction keeps no text of
// its own, so a pass or back end can only match it by its enum.
struct Inst {
    int64_t dst = -1;
    Opcode opcode = Opcode::Invalid;
    Prim prim = Prim::Invalid;  // a "prim": the row its name picks
    int64_t n = 0;
    int64_t a = -1;
    int64_t b = -1;
    int64_t c = -1;
    std::optional<Ids> rest;  // operands 3 and up; none for at most three
    int64_t imm = 0;
    double fimm = 0.0;  // "fconst" value; element offset of indexed memory ops
    std::string name;
    int64_t site = -1;

    ZYL_MEMBERS(Inst)

    int64_t arg(int64_t k) const;
    int64_t argc() const { return n; }
    Ids operands() const;
    Inst with_args(const Ids& args) const;
    Inst with_arg(int64_t k, int64_t v) const;
    int64_t elem_off() const { return static_cast<int64_t>(fimm); }
};

Inst packed(int64_t dst, Opcode op, const Ids& args, int64_t imm, double fimm, const std::string& name,
            int64_t site);
Inst inst(int64_t dst, Opcode op, const Ids& args);
// A "prim" instruction of row p, named by the row's text.
Inst prim_inst(Prim p, const Ids& args);
int64_t nth(const Ids& xs, int64_t k);
std::optional<Ids> tail_of(const Ids& xs);

enum class TermKind : uint8_t { Jump, Branch, Switch, Return, Unreachable };

// The word the text form begins the terminator with.
std::string_view term_word(TermKind k);

struct Term {
    TermKind kind = TermKind::Unreachable;
    int64_t cond = -1;
    Ids targets;
    std::vector<Ids> args;  // one list per target
    int64_t value = -1;

    ZYL_MEMBERS(Term)

    // Values read: cond, then every edge argument in target order, then value.
    Ids uses() const;
};

Term jump_to(int64_t target, const Ids& args);
Term branch_on(int64_t cond, int64_t yes, int64_t no);
Term switch_on(int64_t v, const Ids& cases, int64_t dflt);
struct Func;
// A switch on an enum's tag (or a copy of it) whose default is an empty
// unreachable block: the lowering leaves it so only when every variant has
// a case, so the tag is always in the table's range. With loaded, also the
// tag word a boxed enum value holds first (or a copy of it).
bool switch_in_range(const Func& f, const Term& t, bool loaded = false);
Term return_of(int64_t value);
// The words a return hands back after its value, in the next result
// registers (a small tuple the caller reads with "prim word1" and "prim
// word2" after the call): a return's only list of edge arguments, so every
// walk over a terminator's arguments sees them.
Ids return_words(const Term& t);
Term unreachable_term();

struct Block {
    Ids params;
    std::vector<Inst> insts;
    Term term;

    ZYL_MEMBERS(Block)
    Block(Ids p, std::vector<Inst> is, Term t) : params(std::move(p)), insts(std::move(is)), term(std::move(t)) {}
};

struct Func {
    std::string name;
    Ids params;  // the same ids as the entry block's params
    Ty ret = Ty::Unit();
    std::vector<Block> blocks;
    std::vector<Ty> vals;            // type of each value id
    std::vector<std::string> names;  // source name of each value id, or ""
    // Trailing parameters a pass added (a result slot, an optional's cell):
    // frame lines name the function as the source wrote it.
    int64_t slot_params = 0;
    // Per parameter, whether every call passes a value that is never
    // negative (set late, from all the calls there are; empty: none known).
    std::vector<bool> nonneg_params;
    // Per parameter, whether it is a list of ints whose elements are never
    // negative: every call passes one, and the function itself only pushes
    // such values or pops (set late; empty: none known).
    std::vector<bool> nonneg_elems;
    // Per parameter, the range every element of a list of ints or small
    // words lies in, from every store any function makes into it and
    // every list that reaches it (set late; lo > hi: none known).
    std::vector<std::pair<int64_t, int64_t>> elem_ranges;
    // Source names of the parameters no call can write through: neither
    // `mut` nor moved, in a program without ref cells, unsafe code or tasks.
    std::vector<std::string> frozen_params;
    // Source names of the `mut` parameters whose storage only a call handed
    // them (or an address in them) can write: in the same programs.
    std::vector<std::string> sole_params;
    // Source names of the `mut` parameters passed as plain values, in a
    // program without ref cells: such a list's storage is its own while the
    // call runs (a caller's `mut` argument is never shared).
    std::vector<std::string> own_params;

    ZYL_MEMBERS(Func)
    bool source_params() const { return int64_t(params.size()) > slot_params; }
};

// What raised a trap site. Call sites check the stack depth; a Frame site
// only marks the position of an inlined call and never traps itself.
enum class SiteKind : uint8_t {
    Bounds,
    Call,
    Frame,
    Arith,
    Div,
    Neg,
    Abs,
    Shift,
    FloatInt,
    Convert,
    Slice,
    Insert,
    Range,
    Runs,
    Tensor,
    Unreachable,
    Match,
    Hole,
};

// The kind's name, as tests and dumps show it.
std::string_view site_kind_text(SiteKind k);

// One trap site.
struct Site {
    std::string rule;  // reported when the trap fires, e.g. "type.coll.4"
    SiteKind kind = SiteKind::Bounds;
    std::string op;
    int64_t line = 0;
    int64_t col = 0;
    std::string func;
    int64_t file = 0;  // index into Module::files
    // The frame site of the inlined call through which this site was copied;
    // following it walks the inlined frames outwards. -1 when no inlining
    // produced this site.
    int64_t from = -1;

    bool operator==(const Site&) const = default;
};

struct Module {
    std::string path;
    std::vector<Func> funcs;
    std::vector<std::string> strs;
    std::vector<Site> sites;
    std::vector<std::string> lines;
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> file_lines;
    std::vector<std::string> remarks;
    // The lowering made the start-up image's writer (init.image.dump).
    bool image_dump = false;
    // Runtime entries taken as present though not lowered (`zyl mir` without
    // the runtime), so the passes that call them run as in a build.
    std::vector<std::string> rt_assumed;

    ZYL_MEMBERS(Module)
};

// The source position a call of a program function carries in its imm.
int64_t pos_word(int64_t file, int64_t line, int64_t col);
int64_t pos_file(int64_t w);
int64_t pos_line(int64_t w);
int64_t pos_col(int64_t w);

// Element bytes of a runtime list push entry.
int64_t push_bytes(const std::string& callee);
bool is_push(const std::string& callee);
// The back end's name for a push onto, or a drop from the front of, an
// in-place record list that it writes inline (codegen::inline_flat_ends):
// the runtime entry's name marked, and the entry the way out calls.
std::string flat_end_name(const std::string& entry);
bool is_flat_end(const std::string& callee);
std::string flat_end_entry(const std::string& callee);
// The runtime entries that make an empty list, and those that size it for
// a counted loop: each as rt.list_new(_for) or its form whose storage the
// collector never scans (_leaf).
bool is_list_new(const std::string& callee);
bool is_list_new_for(const std::string& callee);
// The counted loop's maker of the same storage as the empty list's maker.
const char* list_new_for_of(const std::string& list_new);
// The loop's time-limit poll: the back end makes it a test of the runtime's
// poll word with the call on a cold path that keeps every register, so a
// loop pays one compare and a branch not taken.
inline const char* const POLL_CALL = "rt.limits_poll";
inline constexpr int64_t POLL_SLOT = 45;  // the runtime's poll word
bool is_poll(const std::string& callee);
// Calls that keep every register: list pushes, the loop poll and the
// record-list edits the back end writes inline.
bool keeps_registers(const std::string& callee);

// Pure instructions may be removed when unused, shared and moved freely.
bool is_pure_inst(const Inst& i);

// The two-line source excerpt quoted by trap reports, caret under the column.
std::string excerpt(const std::string& line_text, int64_t line, int64_t col);

}  // namespace zyl::mir
