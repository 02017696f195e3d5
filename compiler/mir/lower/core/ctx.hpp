#pragma once
// The lowering context of one round. Its state lives in the records it
// inherits: what every topic shares in headers beside this one, and each
// topic's own state in a record of the topic's folder (own/own_state.hpp,
// ...); Lower itself holds the core: the builder, the frame, the statement
// and expression entry points.
// Each topic's operations are free functions taking Lower& first, declared
// in the topic's own header.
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
#include "mir/ir/module_facts.hpp"
#include "mir/lower/calls/calls_state.hpp"
#include "mir/lower/collections/collections_state.hpp"
#include "mir/lower/conc/conc_state.hpp"
#include "mir/lower/control/control_state.hpp"
#include "mir/lower/core/built.hpp"
#include "mir/lower/core/const_state.hpp"
#include "mir/lower/core/decls.hpp"
#include "mir/lower/core/fn_build.hpp"
#include "mir/lower/core/inputs.hpp"
#include "mir/lower/core/lazy.hpp"
#include "mir/lower/core/lower.hpp"
#include "mir/lower/core/queues.hpp"
#include "mir/lower/core/rt_demand.hpp"
#include "mir/lower/errors/errors_state.hpp"
#include "mir/lower/own/own_state.hpp"
#include "mir/lower/system/system_state.hpp"

namespace zyl::mir {

// A typed value; id -2 marks the missing value of a unit result.
struct Val {
    int64_t id = -1;
    Ty ty = Ty::Unit();
};
using OptVal = std::optional<Val>;
struct StdFn;

inline constexpr int64_t NO_VALUE = -2;

// Program slots follow the runtime's words.
inline constexpr int64_t FIRST_GLOBAL = RUNTIME_WORDS;
// Object kinds of records and of enum values with fields.
inline constexpr int64_t RECORD_KIND = 4;
inline constexpr int64_t VARIANT_KIND = 5;
// Statements a constant's initialiser may run before it is stopped.
inline constexpr int64_t CT_STEP_LIMIT = 10000000;

// Object kind of a cell: a record, whose words the collector follows.
inline constexpr int64_t CELL_KIND = RECORD_KIND;

// Nesting bound of the lowering's walks over syntax trees.
int64_t lower_depth_limit();

class Lower : public Decls,
              public Built,
              public RoundInputs,
              public RtDemand,
              public Lazy,
              public Queues,
              public FnBuild,
              public ConcState,
              public CollectionsState,
              public OwnState,
              public ErrorsState,
              public ControlState,
              public CallsState,
              public ConstState,
              public SystemState {
public:
    // Entry and rounds (lower.cpp).
    void problem(const ast::Pos& pos, const std::string& message);
    void note_problem_files();
    void quiet_lazy(size_t mark);
    void enter_file(int64_t k, const std::vector<Source>& srcs);
    void share_std_aliases(const std::vector<Source>& srcs);
    void share_gen_aliases(const std::vector<Source>& srcs);
    std::optional<std::string> std_alias(const std::string& name) const;
    void lower_rt(const ast::Program& rt);
    void settle_queued();
    void lower_lazy(const std::vector<Source>& srcs);
    void run_generators();

    // Types (core/types.cpp).
    std::optional<Ty> type_of(const ast::TypeRef& t);
    Ty named_ty(const std::string& key);
    bool fits(const Ty& have, const Ty& want) const;
    int64_t convert(const Val& v, const Ty& want, const ast::Pos& pos);

    // Emission and SSA (core/emit.cpp).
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
    // The current block is one that nothing reaches: code after a `return`.
    bool unreached() const;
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

    // Function frame (core/fn.cpp).
    void lower_fn_as(const ast::FnDecl& f, const std::string& name, const std::string& key, const std::string& owner);
    void lower_fn(const ast::FnDecl& f);
    Ids begin_fn(const std::string& name, const Ty& result, const std::vector<Ty>& params);
    void end_fn(const std::string& name, const ast::Pos& pos);
    // The clean-ups end_fn left waiting, side by side, their problems in order.
    void settle_clean();
    // The last function's clean-up now, if it waits.
    void clean_last();
    bool failing() const;

    // Statements (core/stmt.cpp).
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
    int64_t return_copy(const ast::Expr& src, const Val& v, std::optional<bool> name_copies = std::nullopt);
    // The value given back as the result type: copied as its own type when
    // `copy` holds, then converted.
    int64_t returned(const ast::Expr& src, const Val& v, const Ty& ret, const ast::Pos& pos, bool copy = true,
                     std::optional<bool> name_copies = std::nullopt);
    int64_t copy_list(const Val& v);
    void lower_leave(const ast::Pos& pos, const std::optional<ast::Pos>& target, bool is_break);
    bool enter_nest(const ast::Pos& pos);
    void leave_nest() { --depth; }

    // Expressions (core/expr.cpp).
    OptVal lower_expr(const ast::Expr& e, const std::optional<Ty>& want);
    OptVal lower_value(const ast::Expr& e, const std::optional<Ty>& want);
    // Whether e reads a value out of a `with` block's storage that leaves
    // as a copy (conc/withlog.cpp).
    bool with_copied(const ast::Expr& e) const;
    OptVal lower_name(const std::string& name, const ast::Pos& pos, const std::optional<Ty>& want);
    OptVal lower_call_expr(const ast::Expr& callee, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                           const std::optional<Ty>& want);
    OptVal unsupported(const ast::Pos& pos, const std::string& text);
    OptVal lower_const(const std::string& key, const std::optional<Ty>& want, const ast::Pos& use);
    OptVal lower_unary(ast::UnOp opr, const ast::Expr& x, const ast::Pos& pos, const std::optional<Ty>& want);
    OptVal lower_binary_expr(ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos,
                             const std::optional<Ty>& want);
    OptVal opt_compare(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos);
    OptVal binary(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos);
    OptVal operator_method_call(ast::BinOp opr, const Val& a, const Val& b);
    OptVal lower_index(const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos);
    int64_t bounds_site(const ast::Pos& pos);

    // Calls (calls/call.cpp).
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

    // Methods (calls/method.cpp).
    OptVal lower_method(const ast::Expr& recv, const std::string& name, const ast::Pos& npos,
                        const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
    std::optional<std::string> is_module_expr(const ast::Expr& e);
    bool std_module_of(const ast::Expr& e, const std::string& m);
    void retype(const ast::Expr& e, const Ty& t);
};

}  // namespace zyl::mir
