#pragma once
// Statements of the syntax tree, `else` parts and `select` arms.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ast/expr.hpp"
#include "ast/node.hpp"
#include "ast/opt_box.hpp"
#include "ast/pos.hpp"
#include "host/box.hpp"

namespace zyl::ast {

struct FnDecl;

namespace els {
// `x else d`
struct Fallback {
    Expr value;
    bool operator==(const Fallback&) const = default;
};
// `else return|break|continue`
struct Leave {
    Box<Stmt> stmt;
    bool operator==(const Leave&) const = default;
};
// `else` or `else err` with a block
struct Handler {
    OptBox<Ident> err;
    std::vector<Stmt> body;
    Pos pos;  // of `else`
    bool operator==(const Handler&) const = default;
};
}  // namespace els

struct Else {
    using Fallback = els::Fallback;
    using Leave = els::Leave;
    using Handler = els::Handler;
    enum class Kind : uint8_t { Fallback = 0, Leave = 1, Handler = 2 };
    std::variant<Fallback, Leave, Handler> v;

    Kind kind() const { return Kind(v.index()); }
    ZYL_AST_NODE(Else)
    ZYL_AST_JSON(Else)
};

namespace select_op {
// `v := ch.recv() =>`; `var` is "_" when the value is dropped
struct Recv {
    std::string var;
    Pos var_pos;
    Expr chan;
    bool operator==(const Recv&) const = default;
};
struct Send {
    Expr chan;
    Expr value;
    bool operator==(const Send&) const = default;
};
struct After {
    Expr ms;
    bool operator==(const After&) const = default;
};
struct Closed {
    bool operator==(const Closed&) const = default;
};
}  // namespace select_op

// What a `select` arm waits for.
struct SelectOp {
    using Recv = select_op::Recv;
    using Send = select_op::Send;
    using After = select_op::After;
    using Closed = select_op::Closed;
    enum class Kind : uint8_t { Recv = 0, Send = 1, After = 2, Closed = 3 };
    std::variant<Recv, Send, After, Closed> v;

    Kind kind() const { return Kind(v.index()); }
    bool operator==(const SelectOp&) const = default;
    ZYL_AST_JSON(SelectOp)
};

struct SelectArm {
    SelectOp op;
    std::vector<Stmt> body;
    Pos pos;  // of the arm's first token
    bool operator==(const SelectArm&) const = default;
    ZYL_AST_JSON(SelectArm)
};

namespace stmt {
struct Let {
    std::string name;
    Pos pos;  // of the name
    bool mutable_ = false;
    Expr value;
    OptBox<Else> otherwise;
    bool operator==(const Let&) const = default;
};
struct Assign {
    Box<Expr> target;  // out of line, as in For, With and Handle: a statement is as wide as its widest form
    std::optional<BinOp> op;  // absent for plain `=`
    Expr value;
    Pos pos;  // of the operator
    bool operator==(const Assign&) const = default;
};
struct While {
    Expr cond;
    std::vector<Stmt> body;
    Pos pos;
    bool operator==(const While&) const = default;
};
struct For {
    bool is_par = false;
    std::string var;  // "(a, b)" for a tuple loop
    Pos var_pos;
    bool mutable_ = false;
    Box<Expr> iter;
    std::vector<Stmt> body;
    Pos pos;  // of `for`, or of `par`
    // A `for a, b := range xs` read on past its error: the span from `:=`
    // to the start of xs, which the checker's fix rewrites once it knows
    // what xs is. Line 0 for every other loop.
    Pos range_at;
    Pos range_end;
    bool operator==(const For&) const = default;
};
// `target` is the `pos` of the labelled loop; absent means the innermost.
struct Break {
    Pos pos;
    std::optional<Pos> target;
    bool operator==(const Break&) const = default;
};
struct Continue {
    Pos pos;
    std::optional<Pos> target;
    bool operator==(const Continue&) const = default;
};
struct Return {
    OptBox<Expr> value;
    Pos pos;
    bool operator==(const Return&) const = default;
};
struct Eval {
    Expr value;
    bool operator==(const Eval&) const = default;
};
struct Handle {
    Expr value;
    Box<Else> otherwise;
    bool operator==(const Handle&) const = default;
};
struct Defer {
    Box<Stmt> stmt;
    Pos pos;
    bool operator==(const Defer&) const = default;
};
struct With {
    Box<Expr> mutex;
    std::string var;
    Pos var_pos;
    std::vector<Stmt> body;
    Pos pos;
    bool operator==(const With&) const = default;
};
struct Unsafe {
    std::vector<Stmt> body;
    Pos pos;
    bool operator==(const Unsafe&) const = default;
};
struct LetTuple {
    std::vector<Binder> names;
    Expr value;
    Pos pos;  // of the first name
    bool operator==(const LetTuple&) const = default;
};
struct LocalFn {
    Box<FnDecl> decl;
    bool operator==(const LocalFn&) const = default;
};
struct Select {
    std::vector<SelectArm> arms;
    Pos pos;
    bool operator==(const Select&) const = default;
};
}  // namespace stmt

struct Stmt {
    using Let = stmt::Let;
    using Assign = stmt::Assign;
    using While = stmt::While;
    using For = stmt::For;
    using Break = stmt::Break;
    using Continue = stmt::Continue;
    using Return = stmt::Return;
    using Eval = stmt::Eval;
    using Handle = stmt::Handle;
    using Defer = stmt::Defer;
    using With = stmt::With;
    using Unsafe = stmt::Unsafe;
    using LetTuple = stmt::LetTuple;
    using LocalFn = stmt::LocalFn;
    using Select = stmt::Select;
    // Tag numbers are the variant indices and are fixed.
    enum class Kind : uint8_t {
        Let = 0,
        Assign = 1,
        While = 2,
        For = 3,
        Break = 4,
        Continue = 5,
        Return = 6,
        Eval = 7,
        Handle = 8,
        Defer = 9,
        With = 10,
        Unsafe = 11,
        LetTuple = 12,
        LocalFn = 13,
        Select = 14,
    };
    std::variant<Let, Assign, While, For, Break, Continue, Return, Eval, Handle, Defer, With, Unsafe, LetTuple,
                 LocalFn, Select>
        v;

    Kind kind() const { return Kind(v.index()); }
    ZYL_AST_NODE(Stmt)
    ZYL_AST_JSON(Stmt)
};

}  // namespace zyl::ast

namespace zyl {
extern template class Box<ast::Else>;
extern template class Box<ast::Stmt>;
}  // namespace zyl

#include "ast/decl.hpp"
