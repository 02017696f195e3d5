#pragma once
// The AArch64 code generator: MIR functions to machine code in an image,
// under the generated code's own calling convention (integer arguments in
// x0..x7 then on the stack, floats in v0..v7, results in x0 or d0; x19..x28
// and d8..d15 kept by the callee). x0, x8, x16, x17, x18, x29, x30, v30 and
// v31 are never allocated: x8, x16, x17, v30 and v31 are the scratch
// registers, x17 and v31 also break cycles of parallel moves.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "a64/asm.hpp"
#include "codegen/dead_slots.hpp"
#include "codegen/fault.hpp"
#include "codegen/image.hpp"
#include "codegen/layout.hpp"
#include "codegen/moves.hpp"
#include "codegen/traps.hpp"
#include "codegen/regalloc.hpp"
#include "codegen/switch_chain.hpp"
#include "host/result.hpp"
#include "mir/ir/mir.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::a64 {

// Operating-system selectors.
inline constexpr int64_t LINUX = 1;
inline constexpr int64_t MACOS = 2;
inline constexpr int64_t WINDOWS = 3;
// The target a selector builds for, for messages.
inline const char* target_name(int64_t os) {
    return os == LINUX ? "aarch64-linux" : os == WINDOWS ? "aarch64-windows" : "aarch64-macos";
}

// Fixed registers and scratch registers.
inline constexpr int FP = 29;
inline constexpr int LR = 30;
inline constexpr int S1 = 17;
inline constexpr int S2 = 8;
inline constexpr int X0 = 30;  // the float scratch v30, not x0
inline constexpr int X1 = 31;  // the second float scratch v31
// Where a result's further words travel, after x0.
inline constexpr int64_t WORD_REGS[] = {1, 2};
// The address of the running thread's call-depth limit word (Linux).
inline constexpr int DEPTH = 18;
// Elsewhere x18 is the system's. On Windows it points at the thread block,
// whose ArbitraryUserPointer word holds the thread's limit; on macOS the
// limit is in a thread-data slot whose key the runtime keeps in this global
// word (0 while there is none).
inline constexpr int64_t WIN_TEB_LIMIT = 40;
inline constexpr int64_t MAC_DEPTH_KEY = 53;
inline constexpr int64_t INT_ARGS = 8;
// The most a frame may hold below the frame pointer: slots and saves are
// addressed with the scaled 12-bit offset of 8-byte accesses.
inline constexpr int64_t FRAME_LIMIT = 4095 * 8;

// Locations are the allocator's numbers (codegen::Alloc::loc): 0..31 a
// general register, FLOAT_BASE + n the float register vn, SLOT_BASE + s
// stack slot s, -1 none, -2 recomputed at each use.
codegen::Target target();
bool is_reg(int64_t l);
bool is_slot(int64_t l);

// The condition under which a comparison opcode holds, or -1.
int cond_of(mir::Opcode op);
// The same comparison with its operands exchanged.
int swap_cond(int cc);
using codegen::power_of_two;

using codegen::SiteList;
using codegen::Stub;

using codegen::Move;

// An out-of-line slow path: a list push of a full list, or the loop poll.
struct Cold {
    int64_t label = -1;
    int64_t back = -1;
    std::string callee;
    int list = -1;
    int value = -1;
    bool is_float = false;
    mir::Inst inst;  // the call it stands for
    // A record-list edit of mir::is_flat_end: its constant arguments after
    // the list, its result (-1 for none) set once the registers are back.
    bool flat = false;
    std::vector<int64_t> consts;
    int64_t dst = -1;
};

// The address of a plain load or store: base register, index register or
// -1, byte offset.
struct Addr {
    int base = 31;
    int index = -1;
    int64_t off = 0;
};

struct Gen {
    Asm a;
    SiteList* sites = nullptr;
    int64_t nglobals = 72;
    std::vector<codegen::CallRow> calls;  // offsets from the function's start
    std::vector<std::string> imports;
    mir::Func f;
    int64_t os = LINUX;
    std::vector<int64_t> loc;
    std::vector<int64_t> blabels;
    int64_t next_block = -1;
    // Per block, the block laid out after it (-1 for the last).
    std::vector<int64_t> after;
    int64_t dup_left = codegen::DUP_BUDGET;
    std::vector<mir::Inst> remat;
    std::vector<int64_t> uses;
    std::vector<Stub> stubs;
    std::vector<Cold> colds;
    std::vector<int64_t> saved;
    int64_t slots = 0;
    int64_t frame = 0;
    int64_t sp_shift = 0;
    std::vector<int64_t> caller_used;
    int64_t wrap = -1;
    mir::Ids wraps;
    std::vector<int64_t> early;  // of saved: stored by the prologue even with wrap blocks
    std::vector<bool> region;
    std::vector<codegen::SpillMove> boundary_moves;
    std::map<int64_t, int64_t> sallocs;
    // Calls whose results have further words, and those words.
    std::map<int64_t, mir::Ids> words;
    // Per block, the stack words to clear once what they hold is dead.
    std::vector<std::vector<codegen::DeadClear>> clears;
    std::vector<int64_t> pool_vals;
    std::vector<int64_t> pool_labels;
    // Off when the pool would lie beyond the 1 MiB reach of its loads: every
    // constant is then built with wide moves.
    bool use_pool = true;
    int64_t first_pool_load = -1;
    mir::OptSwitches opts;
    // The add or subtract being emitted must leave its carry in the flags.
    bool carry_out = false;

    // Frame.
    void adjust_sp(AddSub op, int64_t n);
    void prologue();
    void epilogue(int64_t block);
    // Which registers a save or reload covers: all, those the prologue
    // stores, or those the wrap blocks store.
    enum class Saves { All, Early, Late };
    void save_saved(bool store, Saves which = Saves::All);
    void save(int64_t r, int64_t off, bool store);
    int64_t slot(int64_t l) const;

    // Values, constants and the literal pool.
    bool is_float_val(int64_t v) const;
    bool is_vec_val(int64_t v) const;
    int gpr(int64_t v, int scratch);
    int fpr(int64_t v, int scratch);
    std::optional<int64_t> imm(int64_t v) const;
    int pick_reg(int64_t v, int scratch);
    void load_const(int r, int64_t v);
    void float_const(int d, uint64_t bits, int scratch);
    int out_gpr(int64_t v, int scratch) const;
    int out_fpr(int64_t v, int scratch) const;
    int out_checked(int64_t v, const mir::Inst& i) const;
    void put_gpr(int64_t v, int x);
    void put_fpr(int64_t v, int x);
    void emit_pool();

    // Moves.
    Move move_of(int64_t dst, int64_t v);
    void parallel(const std::vector<Move>& moves);
    // The parallel move of a jump into block t passing args.
    void jump_moves(int64_t t, const mir::Ids& args);
    void emit_move(const Move& mv);
    void entry_moves();

    // Blocks and fused shapes.
    void gen_block(int64_t b);
    void clear_dead(int64_t b, int64_t k);
    int pick_shape(const mir::Block& blk, size_t k);
    int64_t madd_shape(const mir::Block& blk, size_t k);
    void mul_add(const mir::Inst& m, const mir::Inst& s);

    // Branches, jump tables, dispatch replay and tail blocks.
    void branch_reg(bool nz, int r, int64_t yes, int64_t no);
    void branch_to(int cc, int64_t yes, int64_t no);
    void switch_jump(const mir::Term& t);
    void switch_compares(int r, const std::vector<codegen::SwitchStep>& steps);
    // cmp r, n, through a scratch register where n is no immediate.
    void cmp_small(int r, int64_t n);
    void goto_block(int64_t t, const mir::Ids& args, bool inline_ok);
    // The block a jump into `to` may go to instead (codegen::jump_past).
    int64_t past(int64_t to);
    // Whether a jump into `to` needs no jump instruction at all.
    bool falls_into(int64_t to) { return to == next_block || past(to) == next_block; }
    void replay_dispatch(int64_t b);
    void replay_insts(const mir::Block& blk);
    // What the shared layout decisions read of this function.
    codegen::Blocks blocks() const;

    // Instruction selection.
    void gen_inst(const mir::Inst& i);
    void add_sub(const mir::Inst& i);
    void finish_add(const mir::Inst& i, int r, bool in_place);
    void carry_bit(const mir::Inst& i, const mir::Inst& source, int64_t carry);
    void multiply(const mir::Inst& i);
    void bitwise(const mir::Inst& i);
    void negate(const mir::Inst& i);
    void float_op(const mir::Inst& i);
    void ftoi(const mir::Inst& i);
    void load_word(const mir::Inst& i);
    void store_word(const mir::Inst& i);
    void stack_area(const mir::Inst& i);

    // Division, multiplication by constants and shifts.
    void divide(const mir::Inst& i);
    void rem_div(const mir::Inst& r, const mir::Inst& q);
    void shift_divide(const mir::Inst& i, int64_t s);
    void magic_divide(const mir::Inst& i, int64_t k);
    bool mul_by_power(const mir::Inst& i);
    void shift(const mir::Inst& i);
    void rotate(const mir::Inst& i);

    // Comparisons and selects.
    int compare(const mir::Inst& i);
    void test_mask(const mir::Inst& band);
    void pick_value(const mir::Inst& i, const mir::Inst& cmp, const mir::Inst& mask, int shape);

    // Calls and cold blocks.
    void gen_call(const mir::Inst& i);
    void push(const mir::Inst& i);
    // A record-list push or front drop of mir::is_flat_end, written inline.
    void flat_end(const mir::Inst& i);
    void flat_cold(const Cold& c);
    void poll(const mir::Inst& i);
    void call_out(const mir::Inst& i);
    bool is_depth_word(const mir::Inst& i) const;
    std::string call_func(const mir::Inst& i) const;
    void call_rows(const mir::Inst& i);
    void gen_colds();

    // Primitives.
    void prim(const mir::Inst& i);
    void prim_symbol(const mir::Inst& i);
    void prim_load(const mir::Inst& i);
    void prim_store(const mir::Inst& i);
    void prim_raw(const mir::Inst& i);
    void prim_global(const mir::Inst& i);
    void gc_regs(const mir::Inst& i);
    void prim_machine(const mir::Inst& i);
    void prim_atomic(const mir::Inst& i);
    void prim_context(const mir::Inst& i);
    void prim_bits(const mir::Inst& i);
    Addr address(const mir::Inst& i);

    // List element access and bounds checks.
    std::pair<int, int64_t> list_index(const mir::Inst& i);
    void list_get(const mir::Inst& i);
    void list_set(const mir::Inst& i);
    void bounds(const mir::Inst& i);
    // A register, or -1 - p for the constant element position p.
    int64_t indexed_at(const mir::Inst& i);
    void indexed_load(const mir::Inst& i);
    void indexed_store(const mir::Inst& i);
    void load_elem(int d, int base, int idx, int64_t k, int64_t bytes);
    void load_signed(int d, int base, int idx, int64_t k, int64_t bytes);
    bool signed_elem(int64_t v, int64_t bytes) const;
    void store_elem(int r, int base, int idx, int64_t k, int64_t bytes);

    // Trap stubs.
    int64_t stub(int64_t kind, int64_t a, int64_t b, int64_t site, const std::string& op);
    void gen_stubs();

    // Vectors.
    int vpr(int64_t v, int scratch);
    void put_vec(int64_t v, int x);
    void vec_mem(bool load, int t, int n, int64_t off);
    void vec_elems(bool load, int t, const mir::Inst& i);
    void vec_inst(const mir::Inst& i);
};

// Appends an assembler's code to the image, under name unless it is empty;
// its remaining fix-ups become relocations.
void add_code(codegen::Image& img, const Asm& a, const std::string& name);
Result<Unit, Fault> gen_func(codegen::Image& img, const mir::Module& m, SiteList& sites, const mir::Func& f,
                             int64_t os, const mir::OptSwitches& opts);
Result<codegen::Image, Fault> generate(const mir::Module& m, int64_t os, const mir::OptSwitches& opts);

}  // namespace zyl::a64
