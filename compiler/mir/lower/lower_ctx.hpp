#pragma once
// The lowering context of one round: module-wide tables, the file being
// lowered, the builder state of the function being lowered. Lower holds the
// core (builder, frame, statement and expression entry points); each topic's
// operations are free functions taking Lower& first, declared in the topic's
// own header beside this one.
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
    // The build's switches, as the driver handed them in.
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
    OptVal lower_unary(ast::UnOp opr, const ast::Expr& x, const ast::Pos& pos, const std::optional<Ty>& want);
    OptVal lower_binary_expr(ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos,
                             const std::optional<Ty>& want);
    OptVal opt_compare(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos);
    OptVal binary(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos);
    OptVal operator_method_call(ast::BinOp opr, const Val& a, const Val& b);
    // The head and the excerpt-and-frame text of a trap report at pos, for
    // runtime entries that write the report themselves.
    OptVal lower_index(const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos);
    int64_t bounds_site(const ast::Pos& pos);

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
    int64_t ref_recv = -1;  // the `ref` the last receiver was read through, or -1
    OrderedMap<std::string, Ty> ref_texts;  // "text.ref." functions to generate: their parameter type

    // Methods (lower_method.cpp).
    OptVal lower_method(const ast::Expr& recv, const std::string& name, const ast::Pos& npos,
                        const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
    std::optional<std::string> is_module_expr(const ast::Expr& e);
    bool std_module_of(const ast::Expr& e, const std::string& m);
    void retype(const ast::Expr& e, const Ty& t);
    OptVal list_method(const ast::Expr& recv, const Ty& elem, const Val& r, const std::string& name,
                       const ast::Pos& pos, const std::vector<Val>& args, const std::vector<ast::Arg>& written);

    // Optionals and errors (lower_err.cpp, lower_errmatch.cpp, lower_handler.cpp).
    OrderedMap<std::string, Ty> call_errs;  // error type of each fallible function
    OrderedSet movable;  // "function|variable" of locals whose copies may become moves
    OrderedSet read_only;  // "function|variable" of locals and parameters nothing changes after binding
    std::unordered_map<std::string, Ids> fn_moves;  // per function: noted copies
    OrderedMap<std::string, Ty> infer_errs;  // functions with inferred errors: the type seen so far
    std::map<int64_t, std::string> err_tags;  // type tag to the error type key
    std::vector<int64_t> else_targets;
    OptVal output_method(const Val& r, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& npos);
    OptVal list_static(const ast::Expr& recv, const std::string& name, const std::vector<ast::Arg>& args,
                       const ast::Pos& npos);
    OrderedSet texts_busy;
    // Deferred statements (lower_defer.cpp): one scope per open block, and
    // the number of loops open when it opened.
    std::vector<std::vector<ast::Stmt>> defers;
    std::vector<int64_t> defer_loops;
    // Unwind entries pushed per defer scope, for the traps that end the
    // program without passing an exit.
    std::vector<int64_t> unwind_counts;
    int64_t unwinds = 0;
    bool defer_running = false;

    // Holes and `unreachable` (lower_hole.cpp): the positions of the holes
    // that ask what fits, as "file:line:col".
    OrderedSet ask_keys;

    // Function values and nested functions (lower_closure.cpp, lower_fnlit.cpp).
    int64_t fnlits = 0;
    OrderedSet local_fn_names;
    OptVal self_field(const std::string& name);
    // Generic tables and instances (lower_generic.cpp, lower_gtd_infer.cpp).
    Generics gen;
    OrderedSet failed;
    // Trait keys, for static calls through a trait: `Shape.area(c)`.
    OrderedSet trait_keys;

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
    std::vector<std::optional<ProofTables>> proof_cache;
    void gen_copies();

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

// The index of an arithmetic opcode in the runtime's sized-integer messages.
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
