#pragma once
// The lowering context of one round: module-wide tables, the file being
// lowered, the builder state of the function being lowered. Every lowering
// operation is a method of Lower; each topic's methods live in their own
// lower_*.cpp file.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ast/narrow.hpp"
#include "ast/program.hpp"
#include "host/omap.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/mir.hpp"
#include "mir/lower/lower.hpp"

namespace zyl::mir {

// A function signature: the receiver first for a method, then each
// parameter; for a fallible function `ret` is its success type.
struct Sig {
    std::vector<Ty> params;
    Ty ret = Ty::Unit();
    bool fails = false;
};

// A typed value; id -2 marks the missing value of a unit result.
struct Val {
    int64_t id = -1;
    Ty ty = Ty::Unit();
};
using OptVal = std::optional<Val>;
struct StdFn;

inline constexpr int64_t NO_VALUE = -2;

// One argument passed through a cell in one call: the variable it came
// from (key) or the field or element place, the cell and its content type.
struct Cell {
    std::string key;
    std::optional<ast::Expr> place;
    int64_t cell = -1;
    Ty ty = Ty::Unknown();
    ast::Pos pos;
};

// A variant: its name and fields in declaration order; its index is its tag.
struct Slot {
    std::string name;
    Ty ty = Ty::Unknown();
};
struct Case {
    std::string name;
    std::vector<Slot> fields;
};
struct VariantRef {
    std::string en;
    int64_t k = -1;
};

// A word of the globals area and the type of what it holds.
struct GlobalSlot {
    int64_t slot = -1;
    Ty ty = Ty::Unknown();
};

// The suffix of a step-counted copy: a user's name never holds "#", so a
// function of the program can't be taken for a copy.
inline const char* const CT_SUFFIX = "#ct";

// The "#ct" copies asked for, and the slots of the step count, its limit
// and the name of the constant being computed.
struct CtSteps {
    std::vector<std::string> list;
    size_t made = 0;  // copies of list[0 .. made) are lowered
    OrderedSet asked;
    int64_t steps = -1;
    int64_t limit = -1;
    int64_t name = -1;
};

// Program slots follow the runtime's words.
inline constexpr int64_t FIRST_GLOBAL = 72;
// Object kinds of records and of enum values with fields.
inline constexpr int64_t RECORD_KIND = 4;
inline constexpr int64_t VARIANT_KIND = 5;
// Statements a constant's initialiser may run before it is stopped.
inline constexpr int64_t CT_STEP_LIMIT = 10000000;
// The problem-file index of runtime sources.
inline constexpr int64_t RT_FILE = -1;

// Object kind of a cell: a record, whose words the collector follows.
inline constexpr int64_t CELL_KIND = RECORD_KIND;

// One enclosing loop: where `continue` and `break` go.
struct LoopRec {
    int64_t cont = -1;
    int64_t exit = -1;
    ast::Pos pos;
    size_t scopes = 0;  // open at the loop; a jump out releases the owners of deeper ones
};

// The last element address of an in-place list computed with a bounds
// check: where it was emitted, the list, the index and the address.
struct FlatSpot {
    std::string fn;
    int64_t block = -1;
    size_t count = 0;
    int64_t list = -1;
    int64_t index = -1;
    int64_t addr = -1;
};

// The in-place list settings handed to a round.
struct Flat {
    bool on = true;
    bool by_ref = true;
    OrderedMap<std::string, bool> boxed;
    bool retry = false;
    // Per type name, the in-place structs whose lists the type holds.
    OrderedMap<std::string, std::vector<std::string>> held;
    FlatSpot spot;
    bool explain = false;
    OrderedMap<std::string, std::string> reasons;
    std::string cause;
    OrderedSet used;
};

struct RoundResult {
    std::optional<Module> module;
    OrderedMap<std::string, bool> boxed;
    OrderedMap<std::string, std::string> reasons;
};

// Instrumentation settings; everything off unless ZYL_INSTRUMENT asks.
struct InstrModes {
    bool on = false;  // "lines" or "counts"
    bool counts = false;
    bool steps = false;
    bool vals = false;  // "values" or "verbose": reports list the values they name
    int64_t vals_fn = -1;
    std::string vals_name;
    std::string watch;
    OrderedMap<std::string, int64_t> site_of;
    std::vector<std::string> site_rows;
    OrderedSet site_fns;
};
InstrModes new_instr();

// Calls gen once for every queued name not generated yet, including the
// names that gen itself queues, in queue order.
template <class Gen>
void drain(const OrderedMap<std::string, Ty>& queue, OrderedSet& done, Gen gen) {
    for (bool more = true; more;) {
        more = false;
        for (const auto& name : queue.keys()) {
            if (done.has(name)) continue;
            done.add(name);
            gen(name, *queue.find(name));
            more = true;
        }
    }
}

// A source name and the variable bound to it (empty when unbound): the
// values a contract report lists.
struct NameKey {
    std::string name;
    std::string key;
};

// Generic code: declarations set aside until a use names their type
// arguments, and the instances made from them.
using Binds = OrderedMap<std::string, Ty>;
struct GenFn {
    ast::FnDecl decl;
    int64_t file = 0;
};
struct GenType {
    std::vector<std::string> params;
    int64_t file = 0;
    std::optional<ast::StructDecl> sdecl;
    std::optional<ast::EnumDecl> edecl;
};
struct Instance {
    std::string key;
    ast::FnDecl decl;
    Binds binds;
    std::string self_ty;
    int64_t file = 0;
};
struct Generics {
    OrderedMap<std::string, GenFn> fns;
    OrderedMap<std::string, GenType> types;
    OrderedMap<std::string, std::string> bases;
    OrderedMap<std::string, std::vector<Ty>> targs;
    std::vector<Instance> queue;
    Binds tsubst;
    // Self types of method instances on built-in types, by name ("List[int]").
    OrderedMap<std::string, Ty> builtin_tys;
    // Function instance key to its generic's key and bindings.
    OrderedMap<std::string, std::pair<std::string, Binds>> inst_of;
};
// What entering a generic declaration's file and bindings replaced.
struct DeclCtx {
    int64_t file = 0;
    std::string prefix;
    OrderedMap<std::string, std::string> aliases;
    Binds tsubst;
    std::string path;
};

// Contract clauses a method inherits from the trait method it implements,
// and those of the function being lowered.
struct Inherited {
    OrderedMap<std::string, ast::FnDecl> decls;
    OrderedMap<std::string, std::string> labels;
    OrderedMap<std::string, int64_t> files;
    std::optional<ast::FnDecl> cur;
    size_t count = 0;
    std::string label;
    int64_t file = 0;
    // The round's sources, for traits declared in another module.
    const std::vector<Source>* srcs = nullptr;
};

// What the contract prover proved for one file's functions: the proof keys
// of `requires` clauses at call sites and of `ensures` clauses.
struct ProofTables {
    OrderedSet calls;
    OrderedSet ensures;
};

// The entry found by `m.get(k) else ...`, which a following `m[k] = v` may
// store into: where it was found and the map, key and entry values.
struct MapMemo {
    std::string fname;
    int64_t block = -1;
    int64_t at = 0;
    int64_t m = -1;
    int64_t k = -1;
    int64_t e = -1;
};

// Nesting bound of the lowering's walks over syntax trees.
int64_t lower_depth_limit();

// The test of `else`: the value, whether it is present or the call did not
// fail, whether it is an optional, and the error type of a fallible call.
struct Maybe {
    Val val;
    int64_t ok = -1;
    bool opt = false;
    Ty err = Ty::Unknown();
};

// A variable a nested function captures, and its value when captured.
struct Capture {
    std::string name;
    Ty ty = Ty::Unknown();
    int64_t val = -1;
};

// The per-function builder state, saved around a nested function.
struct FnState {
    std::string fn_name;
    Ty ret;
    bool fails;
    std::optional<Ty> tail_ty;
    ast::Pos tail_at;
    std::vector<Block> blocks;
    std::vector<Ty> vals;
    std::vector<std::string> names;
    std::vector<bool> sealed, closed;
    std::vector<Ids> preds;
    std::vector<OrderedMap<std::string, int64_t>> defs, incomplete;
    int64_t cur;
    std::vector<OrderedMap<std::string, std::string>> scopes;
    OrderedMap<std::string, Ty> var_ty;
    OrderedMap<std::string, Ids> var_vals;
    int64_t nvars;
    std::vector<LoopRec> loops;
    OrderedSet param_keys;
    int64_t fn_mark;
    bool broken;
    int64_t self_val;
    OrderedMap<std::string, std::pair<int64_t, bool>> mut_params;
    OrderedMap<std::string, std::pair<int64_t, std::string>> for_mut;
    int64_t depth;
    bool too_deep_seen;
    std::vector<std::vector<ast::Stmt>> defers;
    std::vector<int64_t> defer_loops;
    std::vector<int64_t> else_targets;
    std::vector<int64_t> unwind_counts;
    std::vector<size_t> uniq_depths;
    std::vector<std::string> uniq_pending;
};

class Lower {
public:
    // Module-wide.
    std::string path;
    std::vector<std::string> file_paths;
    OrderedSet error_types;
    bool fails = false;
    std::optional<Ty> tail_ty;
    ast::Pos tail_at{1, 1};
    OrderedMap<std::string, Sig> sigs;
    OrderedSet refused;
    OrderedMap<std::string, ast::Expr> consts;
    std::vector<std::string> strs;
    OrderedMap<std::string, int64_t> str_index;
    std::vector<std::string> src_paths;
    std::vector<std::vector<std::string>> src_lines;
    std::vector<Site> sites;
    std::vector<Problem> problems;
    std::vector<Func> funcs;
    std::string prefix;
    bool in_rt = false;
    bool threaded = false;  // the runtime declares rt.task_new
    bool cells = true;  // the program may make ref cells or run unsafe code
    std::vector<std::string> remarks;
    OrderedMap<std::string, std::vector<std::pair<std::string, Ty>>> structs;
    std::string self_ty;
    int64_t file = 0;
    OrderedMap<std::string, std::string> aliases;
    std::vector<OrderedMap<std::string, std::string>> file_aliases;
    std::vector<std::string> file_prefix;
    OrderedMap<std::string, int64_t> const_files;
    std::vector<std::pair<std::string, ast::ConstDecl>> global_consts;
    std::vector<int64_t> problem_files;  // RT_FILE: a runtime source
    std::vector<ast::SourceFile> rt_files;
    OrderedMap<std::string, ast::FnDecl> fn_decl;
    OrderedMap<std::string, int64_t> fn_file;
    std::set<std::string> auto_par;
    InstrModes instr;
    Flat flat;
    // ZYL_OPT_OFF as the round read it.
    OptSwitches opts;
    int64_t lazy_from = 0;
    // Problems of lazy declarations, held until a call names the function.
    OrderedMap<std::string, std::pair<std::vector<Problem>, int64_t>> held;
    OrderedSet lazy_names;
    OrderedSet lazy_structs;
    OrderedSet lazy_done;
    OrderedSet consts_busy;
    // Runtime functions on demand: declarations, the stack of names asked
    // for, those lowered, and how many finished functions were scanned.
    OrderedMap<std::string, ast::FnDecl> rt_decls;
    std::vector<std::string> rt_queue;
    OrderedSet rt_done;
    int64_t rt_scan = 0;
    // Reads of optional locals known to hold a value, by position key.
    ast::NarrowMap narrow;
    // Trait key to its implementing type names, in registration order (the
    // index is the tag of `any` values); the generated dispatch functions
    // (key to trait key and method) and how many are made; where each impl
    // is written.
    OrderedMap<std::string, std::vector<std::string>> trait_impls;
    OrderedMap<std::string, std::pair<std::string, std::string>> dispatch_fns;
    size_t dispatch_next = 0;
    OrderedMap<std::string, std::pair<ast::Pos, int64_t>> impl_at;
    // Generated "text." functions: the struct and enum keys queued, and
    // how many of them are generated.
    std::vector<std::string> text_queue;
    size_t text_next = 0;
    // Generated "copy." functions: queued by name on first use.
    OrderedMap<std::string, Ty> copy_tys;
    OrderedSet copies_done;

    // Data lowering: field defaults, globals, step-counted copies, enums,
    // and the generated equality and ordering functions.
    OrderedMap<std::string, std::vector<std::optional<ast::Expr>>> field_defaults;
    OrderedMap<std::string, GlobalSlot> globals;
    CtSteps ctsteps;
    std::string ct_const;  // the constant "init.consts" is computing
    OrderedSet inits_called;
    OrderedMap<std::string, std::vector<Case>> enums;
    std::vector<VariantRef> singletons;
    int64_t singletons_done = 0;
    OrderedMap<std::string, Ty> eq_tys;
    OrderedSet uniq_types;
    OrderedMap<std::string, Ty> drop_tys;
    OrderedSet drops_done;
    OrderedSet eqs_done;
    MapMemo map_memo;

    // Per function.
    std::string fn_name;
    Ty ret = Ty::Unit();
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
    // `mut` parameters by variable key: the raw parameter value, and whether
    // it is a cell that assignments store through.
    OrderedMap<std::string, std::pair<int64_t, bool>> mut_params;
    // Loop variables of `for mut` walks over value elements: the walked
    // list and the counter's key, so assignments store back.
    OrderedMap<std::string, std::pair<int64_t, std::string>> for_mut;
    // Nesting of the walk over the function's syntax tree.
    int64_t depth = 0;
    bool too_deep_seen = false;

    // Entry and rounds (lower.cpp).
    void problem(const ast::Pos& pos, const std::string& message);
    void note_problem_files();
    void quiet_lazy(size_t mark);
    void enter_file(int64_t k, const std::vector<Source>& srcs);
    void share_std_aliases(const std::vector<Source>& srcs);
    void share_gen_aliases(const std::vector<Source>& srcs);
    std::optional<std::string> std_alias(const std::string& name) const;
    void lower_rt(const ast::Program& rt);
    void lower_lazy(const std::vector<Source>& srcs);
    void run_generators();

    // Declarations (lower_ctx.cpp).
    void declare_all(const ast::Program& prog, const std::string& pfx);
    void declare_fn(const ast::FnDecl& f, const std::string& pfx);
    void hold_lazy(const std::string& key, size_t mark);
    void release_held(const std::string& key);
    void declare_structs(const ast::Program& prog);
    void declare_enums(const ast::Program& prog);
    void declare_impls(const ast::Program& prog);
    void gen_const_init();
    void gen_copy(const std::string& name, const Ty& t);

    // Types (lower_types.cpp).
    std::optional<Ty> type_of(const ast::TypeRef& t);
    Ty named_ty(const std::string& key);
    bool fits(const Ty& have, const Ty& want) const;
    int64_t convert(const Val& v, const Ty& want, const ast::Pos& pos);

    // Emission and SSA (lower_emit.cpp).
    int64_t new_value(const Ty& t, const std::string& name);
    int64_t new_block();
    int64_t dead_block();
    int64_t emit(const Inst& i, const Ty& t);
    void emit_void(const Inst& i);
    int64_t op(Opcode opc, const Ids& args, const Ty& t);
    int64_t checked(Opcode opc, const Ids& args, int64_t site, const Ty& t);
    int64_t call(const std::string& callee, const Ids& args, const Ty& t);
    int64_t call_direct(const std::string& callee, const Ids& args, const Ty& t, const ast::Pos& pos,
                        const std::string& shown);
    int64_t call_at(const std::string& callee, const Ids& args, const Ty& t, const ast::Pos& pos);
    int64_t konst(int64_t v, const Ty& t);
    int64_t fkonst(double v);
    int64_t str_value(const std::string& s);
    int64_t str_lit(const std::string& s);
    int64_t add_site(const std::string& rule, SiteKind kind, const std::string& opname, const ast::Pos& pos);
    bool done() const;
    void finish(const Term& t);
    void jump(int64_t target, const Ids& args);
    void branch(int64_t c, int64_t yes, const Ids& yes_args, int64_t no, const Ids& no_args);
    void seal(int64_t b);
    std::string declare(const std::string& name, const Ty& t, int64_t v);
    std::optional<std::string> lookup(const std::string& name) const;
    void write_var(const std::string& key, int64_t b, int64_t v);
    int64_t read_var(const std::string& key, int64_t b);
    void add_edge_args(const std::string& key, int64_t param, int64_t b);
    void push_scope();
    void pop_scope();

    // Function frame (lower_fn.cpp).
    void lower_fn_as(const ast::FnDecl& f, const std::string& name, const std::string& key, const std::string& owner);
    void lower_fn(const ast::FnDecl& f);
    Ids begin_fn(const std::string& name, const Ty& result, const std::vector<Ty>& params);
    void end_fn(const std::string& name, const ast::Pos& pos);
    bool failing() const;

    // Statements (lower_stmt.cpp).
    std::optional<Val> lower_block(const std::vector<ast::Stmt>& body, bool value);
    void lower_stmt(const ast::Stmt& s);
    void lower_let(const ast::Stmt::Let& s);
    void lower_return(const ast::Stmt::Return& s);
    void lower_let_else(const std::string& name, const ast::Pos& pos, const ast::Expr& value,
                        const ast::Else& otherwise);
    void fallback_jump(const ast::Expr& x, const Ty& t, int64_t join, const ast::Pos& pos);
    void else_path(const ast::Else& otherwise, const Ty& t, int64_t join, const ast::Pos& pos);
    OptVal lower_str_to_int_else(const ast::Expr& recv, const ast::Else& otherwise, const ast::Pos& pos);
    int64_t copy_if_place(const ast::Expr& src, const Val& v);
    int64_t stored_value(const ast::Expr& src, const Val& v, const Ty& t, const ast::Pos& pos);
    int64_t return_copy(const ast::Expr& src, const Val& v);
    int64_t copy_list(const Val& v);
    int64_t copy_value(const Val& v);
    void lower_leave(const ast::Pos& pos, const std::optional<ast::Pos>& target, bool is_break);
    bool enter_nest(const ast::Pos& pos);
    void leave_nest() { --depth; }

    // Expressions (lower_expr.cpp).
    OptVal lower_expr(const ast::Expr& e, const std::optional<Ty>& want);
    OptVal lower_value(const ast::Expr& e, const std::optional<Ty>& want);
    OptVal lower_name(const std::string& name, const ast::Pos& pos, const std::optional<Ty>& want);
    OptVal lower_call_expr(const ast::Expr& callee, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                           const std::optional<Ty>& want);
    OptVal unsupported(const ast::Pos& pos, const std::string& text);
    OptVal lower_const(const std::string& key, const std::optional<Ty>& want);
    OptVal lower_int_lit(const std::string& text, const ast::Pos& pos, const std::optional<Ty>& want);
    OptVal lower_unary(ast::UnOp opr, const ast::Expr& x, const ast::Pos& pos, const std::optional<Ty>& want);
    OptVal lower_binary_expr(ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos,
                             const std::optional<Ty>& want);
    OptVal opt_compare(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos);
    OptVal binary(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos);
    OptVal operator_method_call(ast::BinOp opr, const Val& a, const Val& b);

    // Sized integers (lower_sized.cpp).
    OptVal negative_sized_lit(const ast::Expr& x, const std::optional<Ty>& want);
    int64_t flip_sign(int64_t v);
    int64_t u64_le(int64_t x, int64_t y);
    void sized_trap_unless(int64_t cond, const std::string& rule, const std::string& entry, const Ids& args,
                           const ast::Pos& pos);
    OptVal sized_binary(ast::BinOp opr, const Val& a, const Val& b, const ast::Pos& pos);
    int64_t sized_arith(Opcode name, const std::string& kind, int64_t x, int64_t y, const ast::Pos& pos);
    int64_t u64_arith(Opcode name, int64_t x, int64_t y, const Ids& args, const ast::Pos& pos);
    Val sized_neg(const Val& a, const ast::Pos& pos);
    int64_t sized_wrap(const std::string& kind, int64_t v);
    OptVal sized_conversion(const Val& r, const std::string& name, const ast::Pos& npos, const std::vector<Val>& vs);
    OptVal sized_method(const Val& r, const std::string& name, const ast::Pos& npos, const std::vector<Val>& vs);
    Val u64_saturating(Opcode o, const Val& r, int64_t b);
    OptVal float_method(const Val& r, const std::string& name, const ast::Pos& npos, const std::vector<Val>& vs);
    // The head and the excerpt-and-frame text of a trap report at pos, for
    // runtime entries that write the report themselves.
    OptVal lower_index(const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos);
    int64_t bounds_site(const ast::Pos& pos);

    // Assignments (lower_assign.cpp).
    void lower_assign(const ast::Expr& target, const std::optional<ast::BinOp>& opr, const ast::Expr& value,
                      const ast::Pos& pos);
    void lower_assign_body(const ast::Expr& target, const std::optional<ast::BinOp>& opr, const ast::Expr& value,
                           const ast::Pos& pos);
    std::optional<int64_t> assigned(const std::optional<ast::BinOp>& opr, int64_t old, const ast::Expr& value,
                                    const Ty& ty, const ast::Pos& pos);
    bool assign_after_rhs(const ast::Expr& target, const std::optional<ast::BinOp>& opr, const ast::Expr& value,
                          const ast::Pos& pos);
    std::optional<ast::Expr> hoist_place(const ast::Expr& e);
    std::optional<ast::Expr> hoist_value(const ast::Expr& e);

    // Field assignment (lower_fieldset.cpp).
    void assign_member(const ast::Expr& recv, const std::string& name, const std::optional<ast::BinOp>& opr,
                       const ast::Expr& value, const ast::Pos& npos, const ast::Pos& pos);
    int64_t slot_of(const std::string& key, const std::string& name) const;
    void assign_slot(int64_t obj, const std::string& key, int64_t k, const std::optional<ast::BinOp>& opr,
                     const ast::Expr& value, const ast::Pos& pos);

    // Loops (lower_loop.cpp).
    void lower_while(const ast::Expr& cond, const std::vector<ast::Stmt>& body, const ast::Pos& pos);
    void loop_back(const std::vector<ast::Stmt>& body, int64_t header, int64_t exit, const ast::Pos& pos);
    void lower_for(const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body, bool mutable_,
                   const ast::Pos& fpos);
    void loop_poll(const ast::Pos& pos);

    // Statement hooks (lower_instr.cpp).
    void stmt_hooks_before(const ast::Stmt& s);
    void stmt_hook_after(const ast::Stmt& s);
    bool instrumentable() const;

    // Calls (lower_call.cpp).
    OptVal lower_call(const ast::Expr& callee, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    std::optional<std::string> struct_key_of(const ast::Expr& e);
    std::optional<std::string> type_key(const std::string& name);
    // A direct call of the function `key` (shown as `shown` in problems and
    // trap sites), with the receiver first when there is one.
    // A receiver that travels in a cell (`mut self` of an enum) is passed
    // from `recv_place` and read back after the call.
    OptVal call_fn(const std::string& key, const std::string& shown, std::optional<Val> recv,
                   const std::vector<ast::Arg>& args, const ast::Pos& pos, const ast::Pos& npos,
                   const ast::Expr* recv_place = nullptr);

    // Optional arms and operands (lower_optarm.cpp, lower_optoperand.cpp).
    Ty widen_arms(int64_t join, const Val& a, const Ty& jt, const ast::Pos& pos);
    bool open_opt_name(const ast::Expr& e);
    void settle_open_opt(const ast::Expr& e, const Ty& t);
    OptVal open_left_binary(ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos,
                            const std::optional<Ty>& want);

    // Narrowing reads (lower_narrow.cpp).
    Val narrow_read(const Val& v, const ast::Pos& pos, const std::optional<Ty>& want);

    // Assignments to `mut` parameters (lower_param.cpp): the value the
    // variable holds afterwards.
    int64_t assign_param(const std::string& key, const Ty& ty, int64_t v, const ast::Pos& pos);

    // min and max of ordered struct and enum values (lower_ordminmax.cpp).
    bool is_ord_minmax(const std::string& key, const Ty& t, const std::vector<ast::Arg>& args);
    OptVal ord_minmax(const std::string& key, const Val& a, const ast::Arg& arg, const ast::Pos& pos);

    // `ref` values (lower_ref.cpp).
    std::optional<Ty> ref_type(const ast::TypeRef& inner);
    int64_t ref_recv = -1;  // the `ref` the last receiver was read through, or -1
    OrderedMap<std::string, Ty> ref_texts;  // "text.ref." functions to generate: their parameter type
    Val deref_use(const Val& v, const ast::Pos& pos);
    int64_t refcell_enter(int64_t cell, const std::string& key);
    void refcell_leave(int64_t cell, int64_t token);
    int64_t ref_text_call(const Ty& t, int64_t v);
    bool gen_ref_text(const std::string& name, const Ty& t);
    OptVal lower_new_ref(const ast::Expr::NewRef& r, const std::optional<Ty>& want);

    // Calls that never return (lower_never.cpp).
    bool never_decl(const std::string& name);
    void never_end(const std::string& name);

    // Trait values (lower_trait.cpp).
    std::string trait_key(const std::string& name);
    std::optional<Ty> any_type_of(const std::string& name);
    Ty impl_ty(const std::string& name);
    int64_t box_any(const Val& v, const std::string& t, const ast::Pos& pos);
    OptVal any_call(const std::string& t, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                    const ast::Pos& pos);
    void any_tail(const std::string& tk, const Sig& target, const Ids& ps);
    void gen_any_copy(int64_t x, const std::string& t);
    int64_t any_text(const std::string& t, const Val& v);

    // Text of values (lower_trait.cpp).
    std::string text_gap(const Ty& t, OrderedSet& seen);
    std::string text_gap(const Ty& t);
    int64_t value_text(const Val& v);
    int64_t plain_text(const Val& v);
    int64_t text_fn_for(const std::string& key, const Val& v);
    void gen_texts();

    // Labelled arguments (lower_label.cpp).
    bool labels_known(const std::string& key, const std::vector<ast::Arg>& args);
    std::optional<std::vector<ast::Arg>> ordered_key_args(const std::string& key, const std::vector<ast::Arg>& args);

    // Methods (lower_method.cpp).
    OptVal lower_method(const ast::Expr& recv, const std::string& name, const ast::Pos& npos,
                        const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
    std::optional<std::string> is_module_expr(const ast::Expr& e);
    bool std_module_of(const ast::Expr& e, const std::string& m);
    void retype(const ast::Expr& e, const Ty& t);
    OptVal list_method(const ast::Expr& recv, const Ty& elem, const Val& r, const std::string& name,
                       const ast::Pos& pos, const std::vector<Val>& args, const std::vector<ast::Arg>& written);
    OptVal int_method(const Val& r, const std::string& name, const ast::Pos& npos, const std::vector<Val>& vs);
    int64_t int_abs(int64_t x, const ast::Pos& pos);
    int64_t int_minmax(const std::string& name, int64_t a, int64_t b);

    // If (lower_if.cpp).
    OptVal lower_if(const std::vector<ast::Branch>& branches, const ast::OptBox<std::vector<ast::Stmt>>& els,
                    const ast::OptBox<ast::Ident>& else_err, const ast::Pos& pos, const std::optional<Ty>& want);
    Ty arm_end(int64_t join, bool gives, const OptVal& v, const ast::Pos& pos, const Ty& t);

    // Lists (lower_list.cpp).
    OptVal lower_list(const std::vector<ast::Expr>& items, const ast::Pos& pos, const std::optional<Ty>& want);

    // Primitives (lower_prim.cpp).
    OptVal lower_prim(const std::string& name, const std::vector<ast::Arg>& args);

    // Printing (lower_print.cpp).
    OptVal lower_print(const std::vector<ast::Arg>& args, const ast::Pos& pos);
    OptVal lower_print_body(const std::vector<ast::Arg>& args, const ast::Pos& pos);
    OptVal out(const Val& v, const ast::Pos& pos);

    // Cells for `mut` arguments (lower_cell.cpp).
    int64_t new_cell(int64_t v);
    OptVal cell_arg(const ast::Arg& a, const Ty& t, std::vector<Cell>& cells);
    void cells_back(const std::vector<Cell>& cells);
    Ty receiver_ty(const ast::FnDecl& f, const std::string& owner);
    void declare_self(const ast::Receiver& r, const Ty& t, int64_t param);

    // Struct values (lower_struct.cpp).
    void struct_fields(const ast::Program& prog);
    int64_t call_guarded(const std::string& name, const Ids& args, const Ty& t);
    int64_t load(int64_t obj, int64_t word, const Ty& t);
    void store(int64_t obj, int64_t word, int64_t v);
    OptVal struct_field(const Val& obj, const std::string& name, const ast::Pos& pos);

    // Field defaults (lower_fielddef.cpp).
    bool has_defaults(const std::string& key) const;
    bool fill_defaults(const std::string& key, const std::vector<std::pair<std::string, Ty>>& slots, Ids& vs);

    // Globals and module constants (lower_const.cpp).
    int64_t new_global(const std::string& key, const Ty& t);
    int64_t global_addr(int64_t slot);
    OptVal const_global_value(const std::string& key);
    void switch_file(int64_t k);
    void const_order(int64_t k, std::vector<int64_t>& marks, std::vector<int64_t>& order);

    // Grid cells and indexed generic structs (lower_grid.cpp, lower_deque.cpp).
    std::optional<Ty> place_ty(const ast::Expr& e);
    bool is_prelude_instance(const Ty& t, const std::string& base);
    void grid_bound(int64_t index, int64_t limit, const ast::Pos& pos);
    std::optional<ast::Expr> grid_place(const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos);
    std::optional<Ty> index_ty(const Ty& t);
    bool is_deque(const Ty& t);
    OptVal deque_index(const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos);

    // The constant image (lower_image.cpp).
    std::string image_shape(const Ty& t) const;
    std::vector<int64_t> image_slots() const;
    void image_dump_fn(const std::vector<int64_t>& slots);
    void image_consts(const std::vector<int64_t>& order);

    // Step-counted copies for constant evaluation (lower_ctsteps.cpp).
    bool in_ct_copy() const;
    std::string ct_call(const std::string& key);
    void ct_step(const ast::Pos& pos);

    // Enum values (lower_enum.cpp).
    void enum_fields(const ast::Program& prog);
    void declare_ordering();
    bool is_flat(const std::string& en) const;
    int64_t case_index(const std::string& en, const std::string& name) const;
    int64_t enum_tag(const std::string& en, int64_t v);
    std::optional<std::string> enum_key(const std::string& name);
    std::optional<std::string> enum_ref(const ast::Expr& e);
    std::optional<VariantRef> bare_variant(const std::string& name, const std::optional<Ty>& want);
    std::optional<VariantRef> callee_variant(const ast::Expr& callee, const std::optional<Ty>& want);
    OptVal new_variant(const VariantRef& v, const std::vector<ast::Arg>* args, const ast::Pos& pos);
    OptVal variant_member(const std::string& en, const std::string& name, const ast::Pos& pos);
    Val build_variant(const VariantRef& v, const Ids& fields);
    int64_t singleton(const VariantRef& v);
    // Comparisons with a known variant (lower_enumcmp.cpp).
    std::optional<int64_t> singleton_tag(int64_t v);
    std::optional<int64_t> built_tag(int64_t v);
    int64_t variant_eq(int64_t x, int64_t built, const VariantRef& v);
    int64_t enum_compare(bool equal, const Val& l, const Val& r);

    // Enumerate walks (lower_enumwalk.cpp).
    bool lower_enum_for(const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                        bool mutable_, const ast::Pos& pos);

    // Drop functions (lower_drop.cpp).
    bool is_uniq(const Ty& t) const;
    void drop_call(int64_t v, const Ty& t);
    void gen_drop(const std::string& name, const Ty& t);

    // Enum names and static members (lower_enumref.cpp).
    bool is_enum_name(const Ty& t, const std::string& name, const std::vector<ast::Arg>& args) const;
    bool is_enum_static(const std::string& en, const std::string& name) const;
    OptVal lower_enum_name(const Val& r, const ast::Pos& pos);
    OptVal lower_enum_static(const std::string& en, const std::string& name, const std::vector<ast::Arg>& args,
                             const ast::Pos& pos);

    // Equality (lower_eqx.cpp).
    std::string eq_fn_name(const Ty& t);
    // "eq.", "lt." or "cmp." and the type's text, queued with its
    // signature (two values of the type) the first time.
    std::string queued_pair_fn(const std::string& prefix, const Ty& t, const Ty& result);
    int64_t field_eq(const Ty& t, int64_t x, int64_t y);
    OptVal eq_operator(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos);
    void end_eq(const std::string& name, int64_t yes, int64_t no);
    // Ends a generated function: every block sealed, placed at 1:1.
    void end_generated(const std::string& name);
    void gen_opt_eq(const std::string& name, const Ty& t);
    void gen_list_eq(const std::string& name, const Ty& t);
    void gen_table_eq(const std::string& name, const Ty& t);
    // Join rewrites (lower_joinkey.cpp).
    bool is_empty_text(int64_t v);
    Val join_key(const Val& m, const Val& k);
    bool print_join_direct(const ast::Expr& e, const Val& v);
    // The instance of the prelude's generic `to_json` of a map or an
    // optional, made on first use; none for any other method or type.
    std::optional<std::string> json_method(const Ty& t, const std::string& name);
    // Texts of lists, tuples, maps, sets and optionals (lower_textof.cpp).
    int64_t compound_text(const Val& v);
    std::pair<int64_t, int64_t> entry_text(const Val& m, int64_t i);
    int64_t table_word(int64_t addr, const Ty& t);
    int64_t text_loop(int64_t n, const std::string& open, const std::string& close,
                      const std::function<std::pair<int64_t, int64_t>(int64_t)>& piece);
    void gen_struct_eq(const std::string& name, const std::string& key);
    void gen_eq(const std::string& name, const std::string& en);
    // For the variant with fields whose tag `tag` holds, field(type, word of
    // a, word of b) per field in order; then, as for a variant without
    // fields, a jump to done.
    void variant_walk(const std::string& en, int64_t tag, int64_t a, int64_t b, int64_t done,
                      const std::function<void(const Ty&, int64_t, int64_t)>& field);

    // List slices and inline checks (lower_comp.cpp).
    struct Bounds {
        int64_t lo = -1;
        int64_t end = -1;
    };
    OptVal lower_comp(const ast::Expr::Comp& c, const std::optional<Ty>& want);
    void check(int64_t cond, int64_t fail);
    // A loop of i from 0 below n in generated code, whose blocks the caller
    // seals; the exit block is current afterwards.
    void index_loop(int64_t n, const std::function<void(int64_t)>& body);
    std::optional<Bounds> slice_bounds(int64_t len, const std::optional<Box<ast::Expr>>& lo,
                                       const std::optional<Box<ast::Expr>>& hi, bool inclusive, const ast::Pos& pos,
                                       const std::string& rule, int64_t trap);
    OptVal lower_slice(const Val& list, const ast::Expr::Range& r, const ast::Pos& pos);

    // Bytes values (lower_bytes.cpp).
    OptVal lower_bytes_lit(const std::string& hex);
    OptVal bytes_index(const Val& b, const ast::Expr& index, const ast::Pos& pos);
    OptVal bytes_slice(const Val& b, const ast::Expr::Range& r, const ast::Pos& pos);
    Val bytes_concat(const Val& l, const Val& r);
    OptVal lower_bytes_zeros(const std::vector<ast::Arg>& args, const ast::Pos& pos);
    OptVal bytes_operator(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos);
    OptVal bytes_method(const Val& r, const std::string& name, const std::vector<Val>& args, const ast::Pos& pos);

    bool lower_bytes_for(const std::string& var, const Val& b, const std::vector<ast::Stmt>& body, bool mutable_,
                         const ast::Pos& pos);

    // f32 values (lower_f32.cpp).
    OptVal float_lit(const std::optional<Ty>& want, double v);
    int64_t emit_f32_round(int64_t v);
    Val int_to_f32(const Val& v);
    OptVal f32_operator(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos);
    OptVal f32_method(const Val& r, const std::string& name, const ast::Pos& pos, const std::vector<Val>& args);

    // In-place lists of structs (lower_flat.cpp).
    bool flat_ok(const std::string& s) const;
    std::optional<std::string> flat_struct_of(const Ty& elem) const;
    std::optional<std::string> flat_list_struct(const Ty& t) const;
    bool flat_has_refs(const std::string& s) const;
    bool flat_deep(const std::string& s) const;
    int64_t flat_at(int64_t list, int64_t index, const std::string& s, int64_t site);
    void flat_fill(int64_t dst, int64_t src, const std::string& s);
    bool flat_assign(const Val& list, const ast::Expr& index, const std::optional<ast::BinOp>& opr,
                     const ast::Expr& value, const ast::Pos& pos);
    void flat_push_value(const Val& list, const std::string& s, const Val& v, const ast::Expr* value);
    int64_t list_elem_in_range(int64_t list, int64_t index, const Ty& elem);
    std::optional<int64_t> flat_copy_of(const Val& v);
    std::optional<int64_t> flat_copy_plain(const Val& v);
    bool flat_gen_copy(int64_t src, const Ty& t);
    void flat_box(const std::string& s);
    void flat_walk(const Ty& t, std::set<std::string>& seen, std::vector<std::string>& found) const;
    void flat_box_held(const Ty& t);
    void flat_scan();
    std::string flat_why_not(const std::string& s) const;
    void flat_report();

    // Ordering (lower_cmp.cpp).
    OptVal lower_cmp(const Val& a, const Val& b, const ast::Pos& pos);
    std::string cmp_fn(const Ty& t);
    void gen_cmp(const std::string& name, const Ty& t);
    OptVal cmp_operator(ast::BinOp opr, const Val& a, const Val& b, const ast::Pos& pos);
    std::string lt_fn(const Ty& t);
    int64_t elem_lt(const Ty& t, int64_t x, int64_t y);
    OptVal lt_operator(ast::BinOp opr, const Val& a, const Val& b, const ast::Pos& pos);
    void gen_lt(const std::string& name, const Ty& t);
    Val ordering(int64_t tag);

    // Strings and chars (lower_str.cpp).
    int64_t trap_head(const std::string& rule, const ast::Pos& pos);
    int64_t trap_tail(const ast::Pos& pos);
    std::optional<int64_t> text_arg(const Val& a, const std::string& method, const ast::Pos& pos);
    std::optional<int64_t> int_arg(const Val& a, const std::string& method, const ast::Pos& pos);
    OptVal str_method(const Val& r, const std::string& name, const ast::Pos& pos, const std::vector<Val>& args);
    OptVal lower_str_method(const Val& r, const std::string& name, const ast::Pos& pos,
                            const std::vector<Val>& args);
    OptVal refuse_str_method(const std::string& name, const ast::Pos& pos);
    OptVal str_range(const Val& r, const ast::Expr::Range& range, const ast::Pos& pos);
    OptVal parsed_opt(int64_t n);
    OptVal str_to_int_opt(const Val& r);
    OptVal str_to_int_radix(const Val& r, const Val& radix, const ast::Pos& pos);
    void check_radix(int64_t radix, const ast::Pos& pos);
    void radix_trap(int64_t radix, const ast::Pos& pos);
    OptVal lower_char_method(const Val& r, const std::string& name, const ast::Pos& pos,
                             const std::vector<Val>& args);
    OptVal lower_char_from_code(const std::vector<ast::Arg>& args, const ast::Pos& pos);


    // Prelude text methods of held types (lower_lazytext.cpp).
    std::vector<std::string> lazy_texts(const OrderedMap<std::string, std::pair<int64_t, ast::FnDecl>>& decls);
    bool program_holds(const std::string& type_name);

    // Texts, formats and standard error (lower_text.cpp).
    int64_t opt_unwrap(const Val& v);
    std::optional<int64_t> hole_text(const Val& v, const ast::Pos& pos);
    std::optional<int64_t> nested_text(const Val& v, const ast::Pos& pos);
    std::optional<int64_t> opt_text(const Val& v, const ast::Pos& pos, bool top);
    std::optional<int64_t> shown_text(const Val& v, const ast::Pos& pos);
    OptVal out_text(const Val& v, const ast::Pos& pos);
    OptVal lower_join(const Val& l, const Val& sep, const ast::Pos& pos);
    OptVal join_texts(const Val& l, int64_t sep, const ast::Pos& pos);
    OptVal fmt_text(const Val& v, const ast::FormatSpec& spec, const ast::Pos& pos);
    OptVal lower_fmt_print(const Val& v, const ast::FormatSpec& spec, const ast::Pos& pos);
    OptVal lower_eprint(const std::vector<ast::Arg>& args, const ast::Pos& pos);

    // Optionals and errors (lower_err.cpp, lower_errmatch.cpp, lower_handler.cpp).
    OrderedMap<std::string, Ty> call_errs;  // error type of each fallible function
    OrderedSet movable;  // "function|variable" of locals whose copies may become moves
    OrderedSet read_only;  // "function|variable" of locals and parameters nothing changes after binding
    std::unordered_map<std::string, Ids> fn_moves;  // per function: noted copies
    bool bind_shared(const ast::Stmt::Let& s, const Val& v);
    std::optional<Ty> path_ty(const ast::Expr& e);
    bool rooted_read_only(const ast::Expr& e);
    void note_read_only(const std::string& key);
    void note_let_move(const std::string& name, const ast::Expr& e, const std::optional<std::string>& src_key,
                       const Val& v, int64_t copied);
    void note_assigned(const std::string& key, const ast::Expr& e);
    OrderedMap<std::string, Ty> infer_errs;  // functions with inferred errors: the type seen so far
    void note_failure(const Ty& e);
    void restart_sets(bool final);
    void settle_inferred(const std::vector<Source>& srcs, int64_t n);
    void note_generic_errs(const ast::FnDecl& f, const std::string& key);
    bool infers_errors(const ast::TypeRef& r);
    std::optional<Ty> callee_fn_ty(const ast::Expr& callee);
    std::optional<Ty> fn_item_ty(const ast::Expr& e);
    std::map<int64_t, std::string> err_tags;  // type tag to the error type key
    std::vector<int64_t> else_targets;
    Val some(const Val& v);
    Val unwrap(const Val& v);
    int64_t zero_of(const Ty& t);
    OptVal out_opt_list(const Val& v, const ast::Pos& pos);
    OptVal lower_none_cmp(ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos);
    bool left_since(int64_t b) const;
    std::optional<int64_t> assign_open_opt(const ast::Expr& target, const ast::Expr& value, const Ty& ty,
                                           const ast::Pos& pos);
    int64_t failure_flag();
    int64_t trace_line(const ast::Pos& pos);
    void add_context(const ast::Expr* context);
    void return_zero();
    Val propagate_result(const Val& v, const ast::Expr* context, const ast::Pos& pos);
    bool lower_fail_return(const ast::OptBox<ast::Expr>& value, const ast::Pos& pos);
    bool return_fallible_call(const ast::Expr& e);
    bool tail_error(const ast::Expr& e);
    OptVal lower_try(const ast::Expr::Try& t);
    void note_std_errors(const ast::Program& prog);
    bool is_error_name(const std::string& name);
    bool is_error_ty(const Ty& t) const;
    bool is_error_variant(const std::string& n);
    bool is_error_expr(const ast::Expr& e);
    bool error_call(const ast::Expr& callee);
    bool names_error_type(const ast::Expr& e);
    bool module_error_type(const ast::Expr& r, const std::string& name);
    bool returns_error(const Sig* s) const;
    std::string resolve_fn_key(const std::string& n);
    std::optional<std::string> method_key(const ast::Expr& recv, const std::string& m);
    std::optional<Ty> held_ty(const ast::Expr& e);
    std::optional<Ty> slot_ty(const std::optional<Ty>& r, const std::string& field);
    std::optional<Ty> result_ty_of(const ast::Expr& e);
    bool fallible_call(const ast::Expr& e);
    Ty call_error_ty(const ast::Expr& e);
    std::optional<std::string> generic_method_owner(const ast::Expr& recv);
    bool generic_method_fails(const ast::Expr& recv, const std::string& name);
    OptVal output_method(const Val& r, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& npos);
    OptVal list_static(const ast::Expr& recv, const std::string& name, const std::vector<ast::Arg>& args,
                       const ast::Pos& npos);
    Ty error_ty_of(const ast::TypeRef& r);
    std::optional<Ty> ok_ty_of(const ast::TypeRef& r);
    OptVal field_text(const Ty& t, int64_t f, const ast::Pos& pos);
    std::optional<int64_t> fields_text(const std::string& head, const std::vector<std::pair<std::string, Ty>>& slots,
                                       int64_t obj, int64_t skip, const ast::Pos& pos);
    // The display text of a struct or enum value; none for other types and
    // for a type whose text would contain itself.
    std::optional<int64_t> display_call(const Val& v, const ast::Pos& pos);
    OrderedSet texts_busy;
    std::optional<int64_t> default_text(const std::string& k, const Val& v, const ast::Pos& pos);
    void register_err_tag(const std::string& key, const ast::Pos& pos);
    void set_err_tag(const Ty& t);
    void bind_union_error(const std::string& n);
    void bind_error(const std::string& name, const Ty& t);
    std::optional<std::string> union_scrutinee(const ast::Expr& e) const;
    std::optional<std::string> member_key(const std::string& name);
    struct UnionMember {
        std::string key;
        std::string variant;  // empty when the pattern names the whole type
    };
    std::optional<UnionMember> union_member(const ast::Pattern& pat);
    Ty member_ty(const std::string& key) const;
    OptVal member_value(const std::string& n, const std::string& key);
    bool union_test(const std::string& n, const ast::Pattern& pat, int64_t tag, int64_t yes, int64_t no);
    void union_bind(const std::string& n, const ast::Pattern& pat);
    OptVal lower_union_match(const std::string& n, const std::vector<ast::Arm>& arms, const ast::Pos& pos,
                             const std::optional<Ty>& want);
    std::optional<Maybe> lower_maybe(const ast::Expr& e);
    OptVal lower_or_else(const ast::Expr::OrElse& o);
    OptVal lower_else(const ast::Expr& e, const ast::Else& otherwise, const ast::Pos& pos);
    OptVal else_part(const ast::Else& otherwise, bool opt, const Ty& err, int64_t join, int64_t r, const Ty& t,
                     const ast::Pos& pos);
    bool receiver_try(const ast::Expr& e);
    bool chain_try(const ast::Expr& e);
    OptVal lower_else_chain(const ast::Expr& e, const ast::Else& otherwise, const ast::Pos& pos);
    void lower_bind_else(const std::string& name, const ast::Pos& pos, const ast::Expr& value,
                         const ast::Else& otherwise);
    void lower_handle(const ast::Expr& value, const ast::Else& otherwise);
    void handler_jump(const ast::Else::Handler& h, const Ty& want, int64_t join);

    // Text failures (lower_failconv.cpp).
    std::optional<std::vector<ast::TypeRef>> declared_errors();
    std::optional<std::vector<int64_t>> fail_union_tags();
    bool fails_with_str();
    void text_to_fail();
    bool str_error_return(const ast::Expr& e, const ast::Pos& pos);
    bool absent_as_text(const ast::Expr* context, const ast::Pos& pos);

    // Characters of strings (lower_charat.cpp, lower_charwalk.cpp).
    std::optional<Ty> recv_ty(const ast::Expr& e);
    bool is_char_at(const ast::Expr& e);
    OptVal lower_char_at_else(const ast::Expr& e, const ast::Else& other, const ast::Pos& pos);
    OptVal char_at_else(const Val& s, int64_t i, const ast::Else& other, const ast::Pos& pos);
    bool lower_chars_for(const std::string& x, const ast::Expr& iter, const std::vector<ast::Stmt>& body, bool mutable_,
                         const ast::Pos& pos);
    bool chars_walk(const std::string& x, const ast::Expr& recv, const std::vector<ast::Stmt>& body,
                    const ast::Pos& pos);

    // Deferred statements (lower_defer.cpp): one scope per open block, and
    // the number of loops open when it opened.
    std::vector<std::vector<ast::Stmt>> defers;
    std::vector<int64_t> defer_loops;
    // Unwind entries pushed per defer scope, for the traps that end the
    // program without passing an exit.
    std::vector<int64_t> unwind_counts;
    int64_t unwinds = 0;
    bool defer_running = false;
    void defer_enter();
    void defer_exit();
    void defer_note(const ast::Stmt::Defer& d);
    void defer_run_from(int64_t first);
    void defer_all();
    void defer_loop_exit_to(int64_t depth);
    void unwind_defer(const ast::Stmt& s, const ast::Pos& pos);

    // Holes and `unreachable` (lower_hole.cpp): the positions of the holes
    // that ask what fits, as "file:line:col".
    OrderedSet ask_keys;
    void note_asks(const ast::Program& prog);
    void message_trap(int64_t msg, const std::string& rule, SiteKind kind, const ast::Pos& pos);
    OptVal lower_hole(const ast::Pos& pos, const std::optional<Ty>& want);
    OptVal lower_unreachable(const std::vector<ast::Arg>& args, const ast::Pos& pos);

    // Function values and nested functions (lower_closure.cpp, lower_fnlit.cpp).
    int64_t fnlits = 0;
    OrderedSet local_fn_names;
    FnState save_fn() const;
    void restore_fn(const FnState& s);
    Ids begin_nested(const std::string& name, const Ty& result, const std::vector<Ty>& params, bool can_fail);
    void settle_zeros(const Ty& r);
    bool raises_error() const;
    std::optional<std::vector<Capture>> captures_of(const OrderedSet& free, const OrderedSet& skip, bool copy = true);
    Val closure_object(const std::string& name, const std::vector<Capture>& caps, const Ty& t);
    void load_captures(int64_t env, const std::vector<Capture>& caps);
    bool nested_made(const std::string& name, const ast::Pos& pos, size_t before);
    OptVal lower_closure_lit(const ast::Expr::Closure& c, const std::optional<Ty>& want);
    void lower_local_fn(const ast::FnDecl& decl);
    OptVal fn_name_value(const std::string& name, const ast::Pos& pos);
    OptVal icall_vals(const Val& f, const Ids& args, const ast::Pos& pos);
    void count_loop(int64_t n, const std::function<void(int64_t)>& body);
    OptVal apply_elem(const ast::Expr& fn, const Val& x, const std::optional<Ty>& want, const ast::Pos& pos);
    OptVal lower_list_fn(const Val& r, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    OptVal lower_group_by(const Val& r, const ast::Expr& fn, const ast::Pos& pos);
    int64_t key_lt(const Ty& kt);
    OptVal self_field(const std::string& name);
    int64_t group_table(const std::string& tbl, const Ty& mt);
    OptVal lower_sorted(const Val& r, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    // The keys of a `by:` argument: the list length, the key list and its type.
    struct Keys {
        int64_t len = -1;
        int64_t list = -1;
        Ty ty = Ty::Int();
    };
    std::optional<Keys> collect_keys(const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                                     const ast::Pos& pos);
    Val found_elem(const Val& r, int64_t idx, bool copy, const ast::Pos& pos);
    OptVal lower_extreme_by(const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                            const ast::Pos& pos);

    // Generic tables and instances (lower_generic.cpp, lower_gtd_infer.cpp).
    Generics gen;
    OrderedSet failed;
    bool declare_generic(const ast::FnDecl& f, const std::string& pfx);
    void declare_generic_types(const ast::Program& prog);
    std::optional<std::string> generic_type_key(const std::string& name);
    std::optional<std::string> generic_fn_key(const std::string& name);
    std::optional<Ty> generic_type(const std::string& name, const std::vector<ast::TypeRef>& args);
    std::optional<Ty> instance_type(const std::string& g, const std::vector<Ty>& tys);
    DeclCtx enter_decl(int64_t f, const Binds& binds);
    void leave_decl(const DeclCtx& saved);
    std::optional<Ty> decl_type(const ast::TypeRef& t, const Binds& binds, const std::vector<std::string>& params,
                                int64_t f);
    void unify(const ast::TypeRef& t, const Ty& ty, const std::vector<std::string>& params, Binds& binds);
    std::optional<Binds> explicit_binds(const std::vector<std::string>& params,
                                        const std::vector<ast::TypeRef>& targs, const ast::Pos& pos);
    void binds_from_want(const std::string& g, const std::vector<std::string>& params, const std::optional<Ty>& want,
                         Binds& binds);
    bool binds_complete(const std::vector<std::string>& params, const Binds& binds, const std::string& name,
                        const ast::Pos& pos);
    bool is_generic_callee(const ast::Expr& callee);
    OptVal lower_generic_callee(const ast::Expr& callee, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                                const std::optional<Ty>& want);
    OptVal generic_call(const std::string& g, const std::string& name, const std::vector<ast::TypeRef>& targs,
                        const std::vector<ast::Arg>& args, const ast::Pos& at, const std::optional<Ty>& want);
    std::optional<Sig> instance_sig(const std::string& key, const ast::FnDecl& decl, const Binds& binds,
                                    const std::string& self, int64_t f);
    std::optional<Ty> instance_ok_ty(const ast::TypeRef& r, const Binds& binds, int64_t file);
    bool decl_fails(const std::string& key);
    std::optional<Ty> partial_fn_want(const ast::TypeRef& pt, const Binds& binds, const std::vector<std::string>& params,
                                      int64_t file);
    OptVal generic_struct(const std::string& g, const std::vector<ast::TypeRef>& targs,
                          const std::vector<ast::Arg>& args, const ast::Pos& pos, const std::optional<Ty>& want);
    OptVal generic_variant(const std::string& g, const std::string& name, const std::vector<ast::Arg>* given,
                           const ast::Pos& pos, const std::optional<Ty>& want);
    std::optional<std::string> generic_enum_ref(const ast::Expr& e);
    std::optional<std::string> instance_method(const Ty& t, const std::string& name);
    std::optional<std::string> self_type_key(const ast::Expr& recv);
    std::optional<std::string> builtin_method(const Ty& t, const std::string& name);
    // Trait keys, for static calls through a trait: `Shape.area(c)`.
    OrderedSet trait_keys;
    OptVal trait_static(const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    Binds owner_binds(const ast::FnDecl& f, const std::string& base, const std::string& inst);
    OptVal generic_method_call(const std::string& gk, const std::string& mkey, const Val& recv,
                               const std::vector<ast::Arg>& args, const ast::Pos& pos, Binds binds);
    OptVal own_generic_method(const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                              const ast::Pos& pos);
    OptVal generic_static(const std::string& g, const std::string& name, const std::vector<ast::Arg>& args,
                          const ast::Pos& pos, const std::optional<Ty>& want);

    // Trap reports (lower_assert.cpp).
    void trap_open(const std::string& rule, const ast::Pos& pos);
    void say(const std::string& text);
    void describe(const Val& v, const ast::Pos& pos);
    void describe_args(const std::vector<NameKey>& args, const ast::Pos& pos);
    void trap_close(const ast::Pos& pos);
    void trap_close_listed(const ast::Pos& pos, const std::vector<std::string>& labels,
                           const std::vector<NameKey>& keys);
    void trap_close_values(const ast::Pos& pos, const std::string& text, const std::vector<NameKey>& args);
    std::string trap_frame(const ast::Pos& pos);
    std::string frame_name();
    int64_t check_branch(int64_t cond);
    OptVal lower_assert_more(const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    OptVal lower_assert_err(const std::vector<ast::Arg>& args, const ast::Pos& pos);
    std::optional<int64_t> bare_data_variant(const ast::Expr& e, const Ty& err);

    // Contracts (lower_contract.cpp).
    OrderedMap<std::string, ast::FnDecl> contract_fns;
    Inherited inherited;
    bool unchecked = false;
    std::vector<std::string> unchecked_list;
    size_t unchecked_made = 0;  // copies of unchecked_list[0 .. made) are lowered
    OrderedSet unchecked_set;
    OrderedMap<std::string, std::vector<ast::Contract>> invariants;
    OrderedMap<std::string, int64_t> inv_file;
    std::vector<ast::Contract> ens;
    std::string ens_label;
    std::vector<NameKey> ens_vars;
    size_t ens_nargs = 0;
    std::string inv_key;
    // Snapshots of unique values taken by `old(..)`, dropped at each return.
    std::vector<std::pair<std::string, Ty>> old_drops;
    // Calls through `any` values: dispatch key to (trait, method), and each
    // trait's implementing types by the tag an `any` value carries.
    OrderedMap<std::string, std::pair<std::string, std::string>> any_dispatch;
    OrderedMap<std::string, std::vector<std::string>> any_impls;
    bool any_requires(const std::string& key, const Ids& args_v, const ast::Pos& pos);
    std::vector<std::optional<ProofTables>> proof_cache;
    bool proving() const;
    const ProofTables& proofs_here();
    bool proved_call(const std::string& key, const ast::Pos& call, const ast::Contract& c);
    bool proved_ensures(const ast::Contract& c);
    void note_contracts(const ast::FnDecl& f, const std::string& key);
    void note_inherited(const ast::FnDecl& f, const ast::Program& prog, const std::string& pfx);
    void note_invariants(const ast::Program& prog);
    std::string contract_key(const std::string& key);
    void check_requires(const std::string& key, const Ids& args_v, const ast::Pos& pos);
    void check_invariants(const std::string& key, int64_t obj, const ast::Pos& at, const std::string& label,
                          const ast::Pos& returned_at);
    bool nocontracts() const;

    // Exclusivity of `mut` arguments (lower_excl.cpp).
    void check_mut_overlap(const std::vector<ast::Arg>& args, const ast::Pos& pos);
    bool takes_mut_self(const std::string& key) const;
    bool overlaps_recv(const std::string& key, const ast::Expr* recv, const ast::Arg& a) const;
    int64_t shield_recv(const std::string& key, const ast::Expr* recv, const std::vector<ast::Arg>& args,
                        const Val& v);
    void overlap_check(const ast::Expr& a, const ast::Expr& b, const ast::Pos& pos);

    // Std record literals with fields left out (lower_gtd_stdlit.cpp).
    bool std_partial(const std::string& n, const std::vector<ast::Arg>& args);
    bool fill_private(const std::vector<std::pair<std::string, Ty>>& slots, Ids& vs, const ast::Pos& pos);
    std::optional<int64_t> zero_field(const Ty& t, int64_t depth);

    // Joining values shown as text (lower_gtd_join.cpp).
    OptVal join_shown(const Val& list, const Ty& elem, int64_t sep);

    // Checked and saturating arithmetic (lower_checked.cpp).
    OptVal int_checked(const Val& r, const std::string& name, const std::vector<Val>& vs);
    OptVal sized_checked(const Val& r, int64_t code, const std::vector<Val>& vs);

    // Match (lower_match.cpp, lower_matchtree.cpp, lower_nested.cpp).
    struct LabelReads {
        std::vector<int64_t> slots;
        std::vector<Ty> tys;
    };
    OptVal lower_match(const ast::Expr::Match& m, const std::optional<Ty>& want);
    void no_arm_trap(const Val& s, const ast::Pos& pos);
    void message_trap(int64_t msg, const std::string& rule, const ast::Pos& pos);
    bool test_pattern(const ast::Pattern& p, const Val& s, int64_t tag, int64_t yes, int64_t no);
    bool test_pattern_in(const ast::Pattern& p, const Val& s, int64_t tag, int64_t yes, int64_t no);
    void bind_fields_in(const ast::Pattern& p, const Val& s);
    std::optional<int64_t> literal_test(const ast::Literal& l, const Val& s, const ast::Pos& pos);
    std::optional<int64_t> literal_int(const ast::Literal& l, const Val& s, const ast::Pos& pos);
    void bind_fields(const ast::Pattern& p, const Val& s);
    bool tuple_test(const ast::Pattern::TuplePat& p, const Val& s, int64_t yes, int64_t no);
    void tuple_bind(const ast::Pattern::TuplePat& p, const Val& s);
    std::vector<int64_t> match_tree(const std::vector<ast::Arm>& arms, const Val& s, int64_t tag,
                                    const std::string& en, const ast::Pos& pos);
    std::optional<std::vector<int64_t>> tree_values(const ast::Pattern& p, const Val& s);
    void switch_emit(const std::vector<int64_t>& sv, const std::vector<int64_t>& sb, int64_t d, int64_t target);
    void tree_emit(const std::vector<int64_t>& sv, const std::vector<int64_t>& sb, size_t lo, size_t hi, int64_t d,
                   int64_t target);
    bool is_name_pat(const ast::Pattern& p, const Ty& t) const;
    bool elem_test(const ast::Pattern& p, const Val& v, int64_t yes, int64_t no);
    void bind_elem(const ast::Pattern& p, const Val& v);
    bool fields_test(const std::vector<ast::Pattern>& subs, const Val& s, const std::vector<int64_t>& slots,
                     const std::vector<Ty>& tys, int64_t yes, int64_t no);
    void tag_test(int64_t tag, int64_t k, int64_t no);
    bool nested_test(const ast::Pattern::Nested& p, const Val& s, int64_t tag, int64_t yes, int64_t no);
    bool labeled_test(const ast::Pattern::StructPat& p, const Val& s, int64_t tag, int64_t yes, int64_t no);
    std::optional<LabelReads> label_reads(const Val& s, const std::string& name,
                                          const std::vector<std::string>& labels, const ast::Pos& pos);
    void nested_bind(const ast::Pattern::Nested& p, const Val& s);
    void labeled_bind(const ast::Pattern::StructPat& p, const Val& s);
    void record_bind(const std::vector<ast::Ident>& names, const Val& s);

    // Maps and sets (lower_map.cpp, lower_mapfast.cpp, lower_keys.cpp,
    // lower_pending.cpp).
    std::optional<Ty> coll_type_of(const std::string& name, const std::vector<ast::TypeRef>& args);
    OptVal lower_coll_new(const std::string& name, const std::vector<ast::TypeRef>& args, const ast::Pos& pos);
    int64_t new_table(const Ty& t);
    int64_t copy_table(const Val& t);
    void gen_map_copy(const std::string& name, const Ty& t);
    int64_t rawop(const std::string& name, const Ids& args, const Ty& t);
    int64_t entry_value(int64_t e, const Ty& vt);
    int64_t value_word(int64_t x, const Ty& vt);
    int64_t word_call(const std::string& name, const Ids& args, const Ty& t);
    int64_t opt_some(const Val& v);
    OptVal lower_coll_index(const Val& m, const ast::Expr& index, const ast::Pos& pos);
    Ids trap_texts(const std::string& code, const ast::Pos& pos);
    OptVal map_get(const Val& m, int64_t kid, const Ty& vt, const ast::Pos& pos);
    int64_t map_get_or(const Val& m, int64_t kid, int64_t d, const Ty& vt);
    OptVal map_remove_value(const Val& m, int64_t kid, const Ty& vt, const ast::Pos& pos);
    int64_t entry_or(int64_t e, const Ty& vt, int64_t d);
    int64_t join_of(const Ty& t, int64_t& param);
    // The two paths on whether an entry was found: the hit block is current
    // after split_entry, the miss block after split_miss, the join (with a
    // parameter of the given type unless it is Unit) after split_end.
    struct Split {
        int64_t join = -1;
        int64_t r = -1;
        int64_t miss = -1;
    };
    Split split_entry(int64_t e, const Ty& t);
    void split_miss(const Split& s, const Ids& hit_args);
    int64_t split_end(const Split& s, const std::optional<Ids>& miss_args);
    bool is_get_else(const ast::Expr& x);
    OptVal lower_get_else(const ast::Expr& call, const ast::Else& otherwise, const ast::Pos& pos);
    OptVal map_push(const Val& m, const Ty& kt, const Ty& vt, const std::vector<ast::Arg>& args,
                    const ast::Pos& pos);
    OptVal map_push_vals(const Val& m, const Ty& vt, int64_t kid, const Val& x, const ast::Expr& xe,
                         const ast::Pos& pos);
    OptVal map_push_word(const Val& m, const Ty& vt, int64_t kid, const Val& x, const ast::Pos& pos);
    OptVal set_op(const Val& a, const std::string& name, const Val& b, const ast::Pos& pos);
    std::optional<int64_t> as_set(const Val& v, const Ty& e, const ast::Pos& pos);
    int64_t keys_list(int64_t t, const Ty& kt);
    OptVal out_table(const Val& v, const ast::Pos& pos);
    bool is_pair_loop(const std::string& x, const Val& m, const std::vector<ast::Stmt>& body);
    void for_pairs(const std::string& x, const ast::Expr& iter, const Val& m, const std::vector<ast::Stmt>& body,
                   const ast::Pos& pos);
    bool mapfast_on() const;
    int64_t find_entry(int64_t m, int64_t k, const Ty& kt, bool remember);
    int64_t find_entry_of(const Val& m, int64_t k, bool remember);
    Val map_has_fast(const Val& m, int64_t k, bool remember);
    OptVal map_at_fast(const Val& m, int64_t k, const Ty& vt, const Ids& texts);
    int64_t map_entry_word(int64_t m, int64_t k, bool remember);
    int64_t map_entry_str(int64_t m, int64_t k, bool remember);
    void probe_hit(int64_t mp, int64_t kw, int64_t e, bool remember, int64_t join, int64_t slow);
    int64_t word_hash(int64_t x);
    int64_t load_word(int64_t addr, int64_t off);
    void store_word(int64_t addr, int64_t off, int64_t v);
    void note_entry(const ast::Expr& recv, const ast::Expr& key, const ast::Else& otherwise, int64_t k, int64_t kid,
                    int64_t e);
    int64_t noted_entry(int64_t m, int64_t k);
    void set_noted(int64_t m, int64_t k, int64_t w);
    void set_found(int64_t m, int64_t k, int64_t e, int64_t w);
    void set_entry(int64_t m, int64_t k, int64_t e, int64_t w);
    std::string key_shape(const Ty& t);
    std::string shape_from(const Ty& t, const std::vector<std::string>& outer, const std::vector<int64_t>& offs,
                           int64_t base);
    std::string shapes_from(const std::vector<Ty>& ts, const std::vector<std::string>& outer,
                            const std::vector<int64_t>& offs, int64_t base);
    std::string field_shapes(const std::vector<Ty>& ts, const std::vector<std::string>& outer,
                             const std::vector<int64_t>& offs, int64_t base);
    bool is_key_type(const Ty& t);
    int64_t kind_val(const Ty& kt);
    int64_t key_word(int64_t k, const Ty& kt);
    int64_t stored_key(const ast::Expr& ke, const Val& k, const Ty& kt, const ast::Pos& pos);
    OptVal composite_at(const Val& m, int64_t k, const Ty& kt, const Ty& vt, const Ids& texts);
    OptVal pending_table();
    OptVal lower_keyed_comp(const ast::Expr::Comp& c, const std::optional<Ty>& want);
    std::optional<std::string> var_of(int64_t v);
    void settle_pending(int64_t v, const Ty& t);
    void patch_table(int64_t v, const Ty& t);
    bool settle_map_assign(const Val& m, const Ty& kt, const Ty& vt, const ast::Pos& pos);
    OptVal settle_set_add(const Val& m, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    OptVal settle_map_push(const Val& m, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    OptVal settle_map_get_or(const Val& m, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    OptVal pending_contains(const Val& m, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    bool settle_on_convert(const Val& v, const Ty& want);
    std::optional<int64_t> settle_coll(const std::string& key, const ast::Expr& value, const ast::Pos& pos);

    // Entry points of the subsystems that build on this core
    // (lower_hooks.cpp): each passes through what a program without their
    // constructs needs and refuses the constructs themselves.
    void gen_instances();
    void build_task_fns();
    void gen_ct_copies();
    void gen_unchecked();
    void gen_dispatch();
    void gen_drops();
    void gen_copies();
    void gen_enum_eqs();
    void gen_init_enums();
    void call_inits();
    void gen_task_dispatch();
    bool declare_generic_fn(const ast::FnDecl& f);
    bool lower_gen_fn(const ast::FnDecl& f, const std::string& name);
    void lower_foreign(const ast::FnDecl& f, const std::string& name);
    void enter_contracts(const ast::FnDecl& f);
    void check_ensures(int64_t value, const ast::Pos& pos);
    void end_scope_exits();
    bool fork_stmt(const std::vector<ast::Stmt>& body, size_t i);
    void lower_spawn_let(const std::string& name, const ast::Pos& pos, const ast::Expr& value);
    void lower_par_for(const ast::Stmt::For& f, bool auto_);
    void lower_with(const ast::Stmt::With& w);
    void lower_let_tuple(const ast::Stmt::LetTuple& t);
    void lower_select(const ast::Stmt::Select& s);
    OptVal lower_interp_value(const ast::Expr::Interp& e);
    OptVal lower_member_expr(const ast::Expr::Member& m, const std::optional<Ty>& want);
    OptVal lower_map_lit(const ast::Expr::MapLit& m, const std::optional<Ty>& want);
    OptVal lower_set_lit(const ast::Expr::SetLit& s, const std::optional<Ty>& want);
    OptVal lower_tuple_lit(const ast::Expr::TupleLit& t);
    OptVal lower_yield(const ast::Pos& pos);
    OptVal lower_assert(const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    OptVal lower_atomic_new(const ast::Pos& pos);
    OptVal lower_sync_new(const std::string& name, const ast::Pos& pos);
    OptVal new_struct(const std::string& key, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    OptVal lower_zip(const std::vector<ast::Arg>& args, const ast::Pos& pos);
    Ids icall_head(const Val& f);
    OptVal call_fn_value(const Val& f, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    // Standard modules that reach the system (lower_os.cpp).
    OptVal lower_os_method(const std::string& m, const std::string& name, const ast::Pos& pos,
                           const std::vector<ast::Arg>& args);
    OptVal os_call(const StdFn& f, const std::vector<ast::Arg>& args, const ast::Pos& pos);
    // Channel methods (lower_chan.cpp).
    OptVal lower_chan_method(const Val& r, const std::string& name, const ast::Pos& pos,
                             const std::vector<ast::Arg>& args);
    bool lower_chan_for(const std::string& var, const Val& c, const std::vector<ast::Stmt>& body, bool mutable_,
                        const ast::Pos& pos);
    void os_range_check(bool is_exit, int64_t v, const ast::Pos& pos);
    // `hash`, `random` and `crypto` (lower_stdcall.cpp).
    OptVal lower_std_call(const std::string& module, const std::string& function, const ast::Pos& pos,
                          const std::vector<ast::Arg>& args);
    OptVal lower_shuffle(const ast::Pos& pos, const std::vector<ast::Arg>& args);
    void crypto_checks(const std::string& function, const ast::Pos& pos, const Ids& vs);
    void crypto_range(const std::string& rule, const std::string& function, const ast::Pos& pos, int64_t v,
                      int64_t lo, int64_t hi);
    void trap_unless(int64_t cond, const std::string& rule, const ast::Pos& pos, const std::string& message);
    std::string std_receiver_module(const ast::Expr& recv);
    bool std_call_fails(const ast::Expr& recv, const std::string& function);
    Ty std_call_error(const ast::Expr& recv);
    void declare_std_records(bool layouts);
    void declare_std_kinds();
    std::optional<std::string> std_kind_key(const std::vector<std::string>& parts);
    OptVal lower_coll_method(const Val& r, const std::string& name, const ast::Pos& npos,
                             const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
    void lower_map_assign(const Val& m, const ast::Expr& index, const std::optional<ast::BinOp>& opr,
                          const ast::Expr& value, const ast::Pos& pos, const ast::Pos& ipos);
    struct VocabFn {
        std::vector<std::string> names;
        ast::Expr body;
    };
    VocabFn vocab_fn(const ast::Arg& a, size_t per, const std::string& id, const ast::Pos& pos);
    OptVal lower_vocab(const Val& r, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);

    // ---- Lists: kinds, edits, searches, builds and reads that may find nothing ----
    int64_t width_of(const Ty& e);
    OptVal list_equal(ast::BinOp opr, const Val& l, const Val& r);
    int64_t widen_list(const Val& l, const Ty& e);
    int64_t elem_word(const Val& v, const Ty& e, const ast::Pos& pos);
    // The present optional of a value, and the value inside a present optional.
    Val present(const Val& v);
    int64_t unwrap_word(const Val& o);
    OptVal opt_at(const Val& r, int64_t c, int64_t i, const Ty& t, bool flag, const ast::Pos& pos);
    void else_part(const ast::Else& els, const Ty& t, int64_t join, const ast::Pos& pos);
    int64_t list_index_eq(const Val& r, const Ty& e, int64_t v);
    OptVal list_sum_loop(const Val& r, const ast::Pos& pos);
    OptVal counts_loop(const Val& r, const Ty& e, const ast::Pos& pos);
    OptVal lower_list_edit(const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                           const std::vector<ast::Arg>& written, const std::vector<Val>& vs);
    OptVal list_method_more(const Ty& e, const Val& r, const std::string& name, const ast::Pos& pos,
                            const std::vector<Val>& vs, const std::vector<ast::Arg>& written);
    OptVal lower_list_build(const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                            const std::vector<Val>& vs);
    OptVal tuple_list_edit(const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                           const std::vector<Val>& vs);
    bool lower_pop_stmt(const ast::Expr& e);
    // Handles `else` after a list read; false when the value is no such read.
    bool list_or_else(const ast::Expr& value, const ast::Else& els, const ast::Pos& pos, OptVal& out);

    // ---- Unique ownership ----
    struct Uniq {
        OrderedMap<std::string, std::string> flags;    // function "|" variable key -> flag
        OrderedMap<std::string, std::string> handles;  // function "|" variable key -> unwind handle
        OrderedSet consuming;                          // keys of `move self` methods
        OrderedSet moving;                             // function key "#" index of `move` parameters
        std::vector<std::string> pending;              // owners waiting for the next defer scope
        std::vector<size_t> depths;                    // name scopes open at each defer scope
    };
    Uniq uniq;
    const std::string* uniq_flag_of(const std::string& key) const;
    void uniq_flag(const std::string& key);
    void uniq_declared(const std::string& name, const ast::Expr* value = nullptr);
    bool uniq_borrows(const ast::Expr& value);
    void uniq_return_value(const ast::Expr& src);
    bool uniq_lent(const std::string& fn_key, size_t i, const ast::Arg& a, const Ty& p);
    void uniq_own_param(const std::string& name);
    void uniq_release(const std::string& key);
    void uniq_move(const ast::Expr& e);
    void uniq_take(const std::string& key, const std::string& flag);
    void uniq_consume(const std::string& method_key, const ast::Expr* recv);
    void uniq_type(const ast::Program& prog, const std::string& name, const std::string& key);
    void uniq_reassign(const std::string& key, int64_t v);
    void uniq_discard(const ast::Expr& e, const OptVal& v);
    void uniq_drop_elem(int64_t list, int64_t index, const Ty& et, const ast::Pos& pos);
    void uniq_drop_entry(int64_t map, int64_t key, const Ty& vt);
    void unwind_own(const std::string& key, int64_t v = -1);
    void unwind_disarm(const std::string& key);
    std::string drop_fn(const Ty& t);

    // ---- Tuples and the text of values ----
    Val new_tuple(const Ids& items, const Ty& t);
    OptVal lower_tuple_items(const ast::Expr::TupleLit& t, const std::optional<Ty>& want);
    OptVal tuple_member(const Val& r, const std::string& name, const ast::Pos& pos);
    int64_t copy_tuple(const Val& v);
    void gen_tuple_eq(const std::string& name, const Ty& t);
    std::string sort_fn(const Ty& list);
    bool is_orderable(const Ty& t) const;
    void gen_list_sort(const std::string& name, const Ty& t);
    void seal_from(size_t first);
    void out_lit(const std::string& s);
    OptVal out_nested(const Val& v, const ast::Pos& pos);
    OptVal out_list_walk(const Val& v, const ast::Pos& pos);
    void out_sep(int64_t i);
    // The generic struct an instance key was made from, and its type arguments.
    std::optional<std::string> generic_base(const std::string& key);
    std::vector<Ty> generic_args(const std::string& key);
    int64_t convert_opt(const Val& v, const Ty& want, const ast::Pos& pos);
    OptVal out_opt(const Val& v, const ast::Pos& pos);
};

// Error types (lower_err.cpp, lower_errmatch.cpp): the `ToStr` methods of
// error types belong to the type; the tag of an error type's key.
// None when no unit has such a method, so the units are used as they are.
std::optional<std::vector<Source>> with_error_owners(const std::vector<Source>& units);
bool is_error_impl(const ast::Program& prog, const ast::ImplDecl& i);
int64_t err_tag_hash(const std::string& name);
std::string message_rule(const std::string& t);
std::string ask_key(int64_t file, const ast::Pos& pos);
// The type of a join after one more arm (or assignment) of type v, while
// the running type t is open (lower_if.cpp).
Ty join_arm_ty(const Ty& t, const Ty& v);

// Declaration keys and names (lower_ctx.cpp).
std::string decl_key(const ast::FnDecl& f, const std::string& pfx);
std::string prefix_name(const std::string& name, const std::string& pfx);
bool is_test(const ast::FnDecl& f);

inline bool tag_in(const Ty& t, std::initializer_list<TyTag> tags) {
    for (TyTag k : tags)
        if (t.tag == k) return true;
    return false;
}

// Element types that printing walks one by one (lower_tuple.cpp).
bool walk_printed(const Ty& e);

// Type questions (lower_types.cpp).
// The cell a `mut` number parameter travels in: a pointer to a tuple of one.
inline bool is_cell_ty(const Ty& t) { return t.tag == TyTag::Ptr && t.t().tag == TyTag::Tuple && t.t().ts.size() == 1; }
// The cell type of a content type that travels in one, and back.
std::optional<Ty> cell_of(const Ty& t);
std::optional<Ty> cell_ty(const Ty& t);
// Types a list may hold.
bool list_elem_ok(const Ty& t);
bool is_literal(const ast::Expr& e);
bool is_const_expr(const ast::Expr& e);
bool is_number(const Ty& t);
// A float method that is the runtime entry "rt.float_" and its name.
bool is_float_fn(const std::string& name, size_t nargs);
bool is_shared_opt(const Ty& t);
bool same_ty(const Ty& x, const Ty& y);
// Lists, maps, sets, structs, tuples and `any` values: shared at run time.
bool is_shared_ty(const Ty& t);
bool can_be_optional(const Ty& t);

// A name or a chain of fields on one (lower_grid.cpp).
bool plain_place(const ast::Expr& e);

// Statements and expressions (lower_stmt.cpp, lower_expr.cpp).
std::optional<ast::Expr> final_expr(const ast::Stmt& s);
std::optional<ast::Expr> str_to_int_recv(const ast::Expr& e);
bool is_place_expr(const ast::Expr& e);
ast::Pos expr_pos(const ast::Expr& e);
// The position the instrumentation and problems use for a statement.
ast::Pos stmt_pos(const ast::Stmt& s);
std::optional<std::string> path_of(const ast::Expr& e);

// Places (lower_assign.cpp): the root variable, then "." and a field name
// or "[]" per step; none for an expression that is no place.
std::optional<std::vector<std::string>> place_path(const ast::Expr& e);
bool paths_overlap(const std::vector<std::string>& a, const std::vector<std::string>& b);
// Whether name is a whole word of text, and the "old(...)" snippets of a
// clause's text in order (lower_assert.cpp).
bool word_in(const std::string& text, const std::string& name);
std::vector<std::string> old_texts(const std::string& text);
// Where a body's implicit end stands: the start of its last statement
// (lower_contract.cpp).
ast::Pos tail_pos(const ast::FnDecl& f, const std::vector<ast::Stmt>& body);
// Argument i is no `mut` argument and overlaps one of the call (lower_excl.cpp).
bool overlaps_mut(const std::vector<ast::Arg>& args, size_t i);
// The sources with the default methods of traits of other modules copied
// into the impls that use them (lower_generic.cpp).
std::vector<Source> share_trait_defaults(const std::vector<Source>& srcs);
// Top-level functions, then impl methods owned by their type (lower_generic.cpp).
std::vector<ast::FnDecl> program_fns(const ast::Program& prog);
bool same_sets(const OrderedMap<std::string, Ty>& a, const OrderedMap<std::string, Ty>& b);
std::optional<Ty> ref_inner(const Ty& t);
Func elide_moves(const Func& f, const Ids& moves);

// Mutation analysis (lower_loop.cpp).
// `cells`: the program may make ref cells or run unsafe code, so any call
// may change any place.
bool iter_mutated(const std::vector<ast::Stmt>& body, const ast::Expr& iter, bool cells);
// Whether the text holds the word with no letter, digit or `_` beside it.
bool mentions_word(const std::string& text, const std::string& word);
std::optional<std::string> path_root(const ast::Expr& e);
bool root_is(const ast::Expr& e, const std::string& name);
bool block_mutates(const std::vector<ast::Stmt>& body, const std::string& name);
bool stmt_mutates(const ast::Stmt& s, const std::string& name);
bool expr_mutates(const ast::Expr& e, const std::string& name);

// Maps and sets (lower_map.cpp, lower_keys.cpp).
bool is_scalar_key(const Ty& t);
int64_t key_kind(const Ty& t);
int64_t scalar_kind(const Ty& t);
std::pair<int64_t, int64_t> value_mode(const Ty& v);
bool is_storable(const Ty& t);
bool is_pending_map(const Ty& t);
bool needs_copy_fn(const Ty& t);

// Lists and printing.
std::string push_entry(const Ty& elem);
int64_t deep_kind(const Ty& t);
int64_t ord_kind(const Ty& t);
int64_t elem_kind(const Ty& t);
int64_t sort_kind(const Ty& t);
bool has_optional_form(const Ty& t);
bool is_list_edit(const std::string& name);
bool is_main_text_fail(const ast::FnDecl& f);
bool unsigned_key(const Ty& t);
std::optional<Ty> list_arg_want(const Ty& list, const std::string& name, size_t k);
std::string out_entry(const Ty& t);
// Lists, tuples, maps, sets and optionals: their text is built by compound_text.
bool is_compound_text(const Ty& t);

// The `for` nest that runs body for every combination of the clauses
// (lower_comp.cpp).
std::vector<ast::Stmt> comp_loops(const std::vector<ast::Stmt>& body, const std::vector<ast::CompFor>& clauses,
                                  const ast::Pos& pos);

// The names a constant's value mentions, for the initialiser's order
// (lower_const.cpp).
std::vector<std::string> const_names_in(const ast::Expr& e);

// The sized integer kinds: code (index in the kind table, -1 for none),
// lowest and highest value, bits.
int64_t sized_code(const std::string& k);
int64_t sized_lo(const std::string& k);
int64_t sized_max(const std::string& k);
int64_t sized_bits(const std::string& k);
int64_t sized_op_index(Opcode op);
// An integer literal, or the negation of one.
bool is_int_lit(const ast::Expr& e);

// Arguments in parameter order with labels dropped and defaults filled in;
// none when there is nothing to reorder or a parameter stays without one.
std::optional<std::vector<ast::Arg>> order_by_params(const std::vector<ast::Arg>& args,
                                                     const std::vector<ast::Param>& params);

// A list or map whose element or key type is still open.
bool is_pending_coll(const Ty& t);

// The narrowing records of every source of a round (lower_narrow.cpp).
ast::NarrowMap narrow_sources(const std::vector<Source>& srcs);

// Whether the declared result type is `never`.
bool returns_never(const ast::FnDecl& f);

// The sources with every impl method owned by its implementing type; and
// whether a declaration is a trait's own, which produces no code
// (lower_trait.cpp).
std::vector<Source> impl_owned(const std::vector<Source>& input);
bool is_trait_decl(const ast::FnDecl& f);

// The struct slot each construction argument fills (-1 for none): by label,
// by a bare name equal to a field name, else the next free slot in order.
std::vector<int64_t> arg_fields(const std::vector<std::string>& names, const std::vector<ast::Arg>& args);

// Where a pattern is written.
ast::Pos pattern_pos(const ast::Pattern& p);
// A drop marker stands in a defer scope for the release of an owner.
inline const std::string DROP_MARK = "$drop:";
ast::Stmt drop_marker(const std::string& key);
std::optional<std::string> marker_key(const ast::Stmt& s);

// Whether a dense set of sorted keys is dispatched by one "switch".
bool dense(const std::vector<int64_t>& sv, bool switch_on);

// The primitive table: name to result type name.
const OrderedMap<std::string, std::string>& PRIMS();

}  // namespace zyl::mir
