#pragma once
// The x86-64 code generator: MIR functions to machine code in an image,
// under the generated code's own calling convention (integer arguments in
// RDI RSI RDX RCX R8 R9 then on the stack, floats in XMM0..7, results in
// RAX or XMM0). RAX, R10, XMM14 and XMM15 are never allocated: they are the
// generator's scratch registers.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "codegen/dead_slots.hpp"
#include "codegen/fault.hpp"
#include "codegen/image.hpp"
#include "codegen/layout.hpp"
#include "codegen/moves.hpp"
#include "codegen/traps.hpp"
#include "codegen/regalloc.hpp"
#include "codegen/switch_chain.hpp"
#include "host/result.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/mir.hpp"
#include "mir/opt/switches.hpp"
#include "x64/asm.hpp"

namespace zyl::x64 {

const std::vector<int64_t>& INT_ARGS();
const std::vector<int64_t>& WIN_INT_ARGS();
const std::vector<std::string>& KERNEL_NAMES();

// The Windows thread block's ArbitraryUserPointer (gs:[0x28]), free for the
// program: each thread's call-depth limit, 0 for none.
inline constexpr int32_t WIN_TEB_LIMIT = 0x28;

// The scratch registers.
inline constexpr Reg S0 = R10;
inline constexpr Reg S1 = RAX;
inline constexpr Xmm X0 = XMM14;
inline constexpr Xmm X1 = XMM15;
// Where a result's further words travel, after RAX.
inline constexpr int64_t WORD_REGS[] = {RDX, RCX};

// Locations are the allocator's numbers (codegen::Alloc::loc): a general
// register's number, FLOAT_BASE plus a vector register's number, or a
// stack slot from SLOT_BASE on.
codegen::Target target();
bool is_reg(int64_t l);
bool is_slot(int64_t l);
constexpr int64_t loc_of(Xmm x) { return codegen::FLOAT_BASE + x; }
// The register at a register location.
Reg gpr_at(int64_t l);
Xmm xmm_at(int64_t l);

// What a comparison leaves in the flags for the jump, setcc or cmov that
// reads them: one condition, or a float (in)equality, which must also read
// the parity flag (set for unordered operands, a NaN).
struct Flags {
    enum Kind : uint8_t { Single, FloatEq, FloatNe };
    Kind kind = Single;
    Cond cc = CC_NE;  // for Single

    bool operator==(const Flags&) const = default;
};

Flags single(Cond cc);
Flags invert(Flags t);
// What a comparison opcode leaves (ops.def's cmp column); none for any
// other opcode. Float Lt and Le are compared with the operands swapped.
std::optional<Flags> flags_of(mir::Opcode op);
bool is_float_compare(mir::Opcode op);
using codegen::power_of_two;

using codegen::SiteList;
using codegen::Stub;

using codegen::Move;

struct Cold {
    int64_t label = -1;
    int64_t back = -1;
    mir::Inst inst;
};

// The way out of a branch that decided a bounds check too: the flags of
// its compare are still set, the sign tells the trap from the exit.
struct BoundsOut {
    int64_t label = -1;
    Cond negative = CC_L;
    int64_t trap = -1;
    int64_t no = -1;
};

// A switch's table of offsets, laid out past the function's code.
struct OutTable {
    int64_t label = -1;
    std::vector<int64_t> targets;
};

struct Gen {
    Asm a;
    bool win = false;
    SiteList* sites = nullptr;
    int64_t nglobals = 72;
    std::vector<codegen::CallRow> calls;
    std::vector<double> fconsts;
    mir::Func f;
    std::vector<int64_t> loc;
    std::vector<int64_t> blabels;
    int64_t next_block = -1;
    int64_t dup_left = codegen::DUP_BUDGET;
    std::vector<mir::Inst> remat;
    std::vector<int64_t> uses;
    std::vector<Stub> stubs;
    std::vector<Cold> colds;
    std::vector<BoundsOut> bounds_outs;
    std::vector<OutTable> out_tables;
    // Per block: the true side of its branch whose leading bounds check
    // the branch decides, or -1; and whether a block's check is so decided.
    std::vector<int64_t> covers;
    std::vector<bool> covered;
    // Per value: a list's length (or a copy of one), never negative.
    std::vector<bool> lens;
    std::vector<Reg> saved_ints;
    std::vector<Xmm> saved_floats;
    // Per entry of saved_ints and saved_floats: stored by the prologue even
    // though the function has wrap blocks.
    std::vector<bool> early_ints;
    std::vector<bool> early_floats;
    int64_t slot_base = 0;
    int64_t frame_size = 0;
    std::vector<int64_t> caller_used;
    std::map<int64_t, int64_t> globs;
    int64_t wrap = -1;
    mir::Ids wraps;
    std::vector<bool> region;
    std::vector<codegen::SpillMove> spills;
    std::map<int64_t, int64_t> sallocs;
    // Per block: the block laid out after it (-1 for the last), and whether
    // its one predecessor's branch decided its test already, so it has no
    // code of its own.
    std::vector<int64_t> after;
    std::vector<bool> absorbed;
    // Sums never made ("addsum"): each is read only as the address of loads
    // and stores a few instructions on, which address its two registers.
    std::map<int64_t, std::pair<Reg, Reg>> sums;
    // Calls whose results have further words, and those words.
    std::map<int64_t, mir::Ids> words;
    // Per block, the stack words to clear once what they hold is dead.
    std::vector<std::vector<codegen::DeadClear>> clears;
    std::vector<std::string> imports;
    mir::OptSwitches opts;
    // The add or subtract being emitted must leave its carry in the flags.
    bool carry_out = false;

    // Frame.
    void prologue(int64_t slots);
    // Which registers a save or reload covers: all, those the prologue
    // stores, or those the wrap blocks store.
    enum class Saves { All, Early, Late };
    void save_registers(bool saving, Saves which = Saves::All);
    void epilogue(int64_t block);

    // Operands and moves.
    Mem slot(int64_t l) const;
    bool is_float_val(int64_t v) const;
    Reg gpr(int64_t v, Reg s);
    Xmm xmm(int64_t v, Xmm s);
    Reg out_gpr(int64_t v, Reg s) const;
    Xmm out_xmm(int64_t v, Xmm s) const;
    void put_gpr(int64_t v, Reg r);
    void put_xmm(int64_t v, Xmm x);
    std::optional<int64_t> imm(int64_t v) const;
    std::optional<int64_t> imm32(int64_t v) const;
    std::string fconst_sym(double x);
    // Where a float operand not in a register is read from, for an
    // instruction that takes it from memory ("fmemop").
    std::optional<Mem> float_mem(int64_t v);
    void load_keeping_flags(Reg r, int64_t v);
    Move move_of(int64_t dst, int64_t v);
    void emit_move(const Move& mv);
    void parallel(const std::vector<Move>& moves);
    // The parallel move of a jump into block `to` passing args.
    void jump_moves(int64_t to, const mir::Ids& args);
    void entry_moves();

    // Blocks, branches and jumps.
    void gen_block(int64_t b);
    void clear_dead(int64_t b, int64_t k);
    int pick_shape(const mir::Block& blk, size_t k);
    void pick_value(const mir::Inst& s, const mir::Inst& cmp, const mir::Inst& mask, int shape);
    // Whether select k of blk is x < 0 ? -x : x with the negation and the
    // test read by it alone; absolute emits it.
    int64_t select_branch(const mir::Block& blk) const;
    bool abs_shape(const mir::Block& blk, size_t k) const;
    void absolute(const mir::Inst& s, const mir::Inst* sub);
    Flags compare(const mir::Inst& i);
    // The one condition of a Flags, for a cmov; a float equality has none,
    // and reading one is a fault.
    Cond cond_of(const Flags& t);
    void branch_to(const Flags& t, int64_t yes, int64_t no);
    bool range_test(int64_t b, const mir::Inst& low, int64_t yes, int64_t no);
    void find_covered_bounds();
    void branch_in_bounds(const Flags& t, int64_t b, int64_t yes, int64_t no);
    void switch_jump(const mir::Term& t);
    void gen_tables();
    void switch_compares(Reg r, const std::vector<codegen::SwitchStep>& steps);
    int64_t stub(int64_t kind, int64_t a, int64_t b, int64_t site, const std::string& op);
    void goto_block(int64_t to, const mir::Ids& args, bool inline_ok);
    // The block a jump into `to` may go to instead (codegen::jump_past).
    int64_t past(int64_t to);
    // Whether a jump into `to` needs no jump instruction at all.
    bool falls_into(int64_t to) { return to == next_block || past(to) == next_block; }
    void replay_dispatch(int64_t b);
    void replay_insts(const mir::Block& blk);
    // What the shared layout decisions read of this function.
    codegen::Blocks blocks() const;

    // Instructions: gen_inst dispatches on the opcode, one case per row of
    // ops.def.
    void gen_inst(const mir::Inst& i);
    void bitwise(const mir::Inst& i);
    void bit_not(const mir::Inst& i);
    void negate(const mir::Inst& i);
    void logical_not(const mir::Inst& i);
    void set_flag(const mir::Inst& i);
    void float_arith(const mir::Inst& i);
    void float_sign(const mir::Inst& i);
    void float_round(const mir::Inst& i);
    void int_to_float(const mir::Inst& i);
    void list_word(const mir::Inst& i);
    void load_word(const mir::Inst& i);
    // An unchecked sum of two registers whose every reader is a load or store
    // through it, before any instruction but plain arithmetic, moves and
    // memory words that leave both registers as they are.
    bool sum_folds(const mir::Block& blk, size_t k) const;
    // The word at off past the address v.
    Mem word_at(int64_t v, int64_t off);
    void store_word(const mir::Inst& i);
    void stack_area(const mir::Inst& i);
    void arith(const mir::Inst& i);
    bool lea_mul(const mir::Inst& i);
    // An unchecked product by 2, 4 or 8 times 1, 3, 5 or 9 read only by the
    // unchecked sum after it: one or two leas for the pair.
    bool lea_mul_add(const mir::Inst& m, const mir::Inst& s);
    void divide(const mir::Inst& i);
    void rem_div(const mir::Inst& r, const mir::Inst& q);
    void tested_idiv(int64_t x, int64_t y, const mir::Inst& zero, const mir::Inst* quot, bool rem);
    void shift_divide(const mir::Inst& i, int64_t k);
    void magic_divide(const mir::Inst& i, int64_t c);
    void shift(const mir::Inst& i);
    void rotate(const mir::Inst& i);
    void ftoi(const mir::Inst& i);
    void prim(const mir::Inst& i);
    void prim_symbol(const mir::Inst& i);
    void prim_load(const mir::Inst& i);
    void prim_store(const mir::Inst& i);
    void prim_raw(const mir::Inst& i);
    void prim_control(const mir::Inst& i);
    void prim_teb(const mir::Inst& i);
    void prim_global(const mir::Inst& i);
    void prim_atomic(const mir::Inst& i);
    void prim_machine(const mir::Inst& i);
    void gc_regs(const mir::Inst& i);
    void prim_bits(const mir::Inst& i);
    void prim_mulhu(const mir::Inst& i, const mir::Inst* low = nullptr, const mir::Inst* load = nullptr);
    bool folds_into_mul(const mir::Inst& load, const mir::Inst& hi) const;
    bool folds_into_cmp(int64_t b, const mir::Inst& load, const mir::Inst& cmp) const;
    bool folds_into_fcmp(int64_t b, const mir::Inst& load, const mir::Inst& cmp) const;
    bool folds_into_test(int64_t b, const mir::Inst& load, int64_t cond) const;
    // A word loaded, changed by one unchecked add, sub, and, or or xor and
    // stored back where it was read (insts k..k+2), its two values read
    // nowhere else: one instruction on memory ("memrmw").
    bool rmw_fuses(const mir::Block& blk, size_t k) const;
    void rmw_store(const mir::Inst& load, const mir::Inst& op);
    Flags compare_loaded(const mir::Inst& cmp, const mir::Inst& load);
    void carry_bit(const mir::Inst& i);
    void add_carry(const mir::Inst& i, int64_t carry);
    void prim_ltu(const mir::Inst& i);
    void prim_count(const mir::Inst& i);
    void atomic_cas(const mir::Inst& i);
    void clone_thread(const mir::Inst& i);

    // Calls, cold paths and trap stubs.
    void gen_call(const mir::Inst& i);
    void push(const mir::Inst& i);
    // A record-list push or front drop of mir::is_flat_end, written inline.
    void flat_end(const mir::Inst& i);
    void poll(const mir::Inst& i);
    void call_out(const mir::Inst& i);
    // A "libsys." call on Windows: through its import slot, Windows x64 convention.
    void libsys_call(const mir::Inst& i);
    std::string call_func(const mir::Inst& i) const;
    void gen_colds();
    void gen_stubs();

    // Memory.
    Mem list_index(const mir::Inst& i, int64_t size);
    void list_get(const mir::Inst& i);
    void list_set(const mir::Inst& i);
    void bounds(const mir::Inst& i);
    Mem indexed_mem(const mir::Inst& i);
    void indexed_load(const mir::Inst& i);
    void indexed_store(const mir::Inst& i);
    Mem address(const mir::Inst& i);
    void load_sized(Reg d, const Mem& m, int64_t size, bool sign = false);
    bool signed_elem(int64_t v, int64_t size) const;
    void store_at(const Mem& m, int64_t v, int64_t size);
    bool needs_reg(int64_t v, int64_t size) const;
    void store_sized(const Mem& m, int64_t v, int64_t size);
    void store_qword(const Mem& m, int64_t v);
    void store_byte(const Mem& m, int64_t v);

    // Vectors.
    void vec_inst(const mir::Inst& i);
    void vec4_inst(const mir::Inst& i);
    Mem vslot(int64_t l) const;
    Mem vslot4(int64_t l) const;
    bool is_vec4_val(int64_t v) const;
    Xmm vreg(int64_t v, Xmm s);
    void put_vec(int64_t v, Xmm x);
    Mem vec_mem(const mir::Inst& i);

    ZYL_COPY_MEMBERS(Gen)
};

// The VEX 66 0F opcode of a lane-wise integer or bitwise operation.
Result<Vop, Fault> vi_op(mir::Opcode op);

// `opts` are the build's optimisation switches, read once by the driver.
Result<Unit, Fault> gen_func(codegen::Image& img, const mir::Module& m, SiteList& sites, const mir::Func& f, bool win,
                             const mir::OptSwitches& opts);
// Whether the function's body is one of the hand-written kernels.
bool is_x64_kernel(const mir::Func& f, const mir::OptSwitches& opts);
// The functions of a module generated side by side, then placed in order.
// func_of(k, scratch) gives the function to generate in the place of
// m.funcs[k] (a copy it may make in scratch), or null for none; place(k,
// put) then places the k-th, where put (empty for none) appends its code
// and trap texts to the image. The first fault in order stops.
using FuncOf = std::function<const mir::Func*(size_t k, mir::Func& scratch)>;
using PutCode = std::function<Result<Unit, Fault>()>;
using PlaceCode = std::function<Result<Unit, Fault>(size_t k, const PutCode& put)>;
Result<Unit, Fault> gen_each(codegen::Image& img, const mir::Module& m, SiteList& sites, bool win,
                             const mir::OptSwitches& opts, const FuncOf& func_of, const PlaceCode& place);
Result<codegen::Image, Fault> generate(const mir::Module& m, const mir::OptSwitches& opts);
// The image of a Windows x86-64 program, for the PE32+ writer: its entry
// routine ends in ExitProcess, system calls go through import slots and each
// "cb#" function gets a C callback adapter under its name.
Result<codegen::Image, Fault> generate_windows(const mir::Module& m, const mir::OptSwitches& opts);
bool has_func(const mir::Module& m, const std::string& name);
// Appends the adapter through which Windows C code calls the "cb#" function
// f, whose body is generated under f's name followed by ".zyl".
Result<Unit, Fault> gen_cb_adapter(codegen::Image& img, const mir::Func& f);
// A module whose main writes "hello from ZYL on Windows" through the console
// and returns the number of bytes written.
mir::Module win_sample();
// Appends the kernel of a reserved runtime name in place of its MIR body.
// A reserved name without an emitter yet keeps the runtime's scalar body.
bool has_kernel(const std::string& name);
Result<Unit, Fault> gen_kernel(codegen::Image& img, const std::string& name, const mir::OptSwitches& opts);

}  // namespace zyl::x64
