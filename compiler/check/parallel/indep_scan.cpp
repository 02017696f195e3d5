// The independence scan of a loop body: writes and reads of places declared
// outside it, early exits, synchronisation, atomics and `ref` cells.
#include <algorithm>

#include "ast/visit.hpp"
#include "ast/walk.hpp"
#include "check/parallel/parallel.hpp"
#include "host/fail.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

namespace {

// Shared by sync_problem and called_code, so a direct use of a handle and a use inside a called
// function give the same advice.
const char* const SYNC_HELP = "synchronisation orders the iterations; keep the loop sequential (drop `par`)";

// True for a function with no owner that is declared at the top level. candidates leaves these out
// when it matches a method call by name alone.
bool top_free_indep_scan(const ast::FnDecl& f) { return !f.owner && f.within.kind() == ast::Within::Kind::TopLevel; }

}  // namespace

bool is_whole(const WriteKind& k) { return k.tag == WriteTag::Whole; }
bool is_add(const WriteKind& k) { return k.tag == WriteTag::Add; }

// Gives the steps just for an Element write, and nullopt for the other tags. judge_root uses that
// nullopt to sort the writes it has left into proven and unproven ones.
std::optional<std::vector<std::string>> element_steps(const WriteKind& k) {
    if (k.tag == WriteTag::Element) return k.steps;
    return std::nullopt;
}

std::optional<std::vector<std::string>> unproven_steps(const WriteKind& k) {
    if (k.tag == WriteTag::Unproven) return k.steps;
    return std::nullopt;
}

// Names taken to change their receiver when no declaration settles it. method_call consults the
// list for blind calls and for calls that none of its fact tables know.
const std::vector<std::string>& MUTATING_METHODS() {
    static const std::vector<std::string> t{"push", "pop", "swap", "sort", "remove", "add"};
    return t;
}

int64_t at_key(ast::Pos p) {
    int64_t out = 0;
    if (__builtin_mul_overflow(p.line, int64_t(100000), &out) || __builtin_add_overflow(out, p.col, &out))
        fail_main("internal error: rule " + rules::code(Rule::expr_arith_1) + ": a position key out of range");
    return out;
}

// The scan keeps a pointer to the context, so `cx` must outlive it. `range` decides later whether
// an index by the loop variable can prove that elements are distinct.
Scan start_scan(const ParContext& cx, const std::string& var, bool range) {
    Scan s;
    s.cx = &cx;
    s.var = var;
    s.range = range;
    return s;
}

// Renders an index as text so that paths can be compared and quoted: `i`, `i + 1`, `xs.len()`. One
// part that can't be rendered makes the whole result nullopt, and step_texts then shows the index
// as `...`.
std::optional<std::string> show_index(const ast::Expr& e) {
    using E = ast::Expr;
    if (auto* i = std::get_if<E::Int>(&e.v)) return i->value;
    if (auto* n = std::get_if<E::Name>(&e.v)) return n->name;
    if (auto* m = std::get_if<E::Method>(&e.v)) {
        // Just calls without arguments are rendered; `f.at(2)` as an index gives nullopt.
        if (!m->args.empty()) return std::nullopt;
        auto r = show_index(*m->recv);
        if (!r) return std::nullopt;
        return *r + "." + m->name + "()";
    }
    if (auto* m = std::get_if<E::Member>(&e.v)) {
        auto r = show_index(*m->recv);
        if (!r) return std::nullopt;
        return *r + "." + m->name;
    }
    if (auto* x = std::get_if<E::Index>(&e.v)) {
        auto r = show_index(*x->recv), i = show_index(*x->index);
        if (!r || !i) return std::nullopt;
        return *r + "[" + *i + "]";
    }
    if (auto* b = std::get_if<E::Binary>(&e.v)) {
        // The enum value of the operator indexes SYMBOLS below, so the operators up to Rem must
        // stay the first five, in the order of that table. Later ones are turned away here, before
        // they could index past its end.
        if (b->op > ast::BinOp::Rem) return std::nullopt;
        auto l = show_index(*b->lhs), r = show_index(*b->rhs);
        if (!l || !r) return std::nullopt;
        static const char* const SYMBOLS[] = {"+", "-", "*", "/", "%"};
        return *l + " " + SYMBOLS[size_t(b->op)] + " " + *r;
    }
    return std::nullopt;
}

// Collects the names a pattern binds, descending through tuples, nested variants and struct
// patterns. Other kinds of pattern add nothing, so a new kind that binds names needs a branch
// here.
std::vector<std::string> pattern_names(const ast::Pattern& p) {
    std::vector<std::string> out;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, ast::Pattern::BindName>) {
                out.push_back(x.name);
            } else if constexpr (std::is_same_v<T, ast::Pattern::Variant>) {
                // `bindings` is optional: a variant written without them binds nothing. `_` is
                // dropped because it names no variable.
                if (x.bindings)
                    for (const auto& b : *x.bindings)
                        if (b.name != "_") out.push_back(b.name);
            } else if constexpr (ast::is_one_of<T, ast::Pattern::TuplePat>) {
                for (const auto& q : x.elems)
                    for (auto& n : pattern_names(q)) out.push_back(n);
            } else if constexpr (ast::is_one_of<T, ast::Pattern::Nested, ast::Pattern::StructPat>) {
                for (const auto& q : x.fields)
                    for (auto& n : pattern_names(q)) out.push_back(n);
            }
        },
        p.v);
    return out;
}

// One string per step, so `self.xs[i].k` gives `.xs`, `[i]`, `.k` and judge_root can compare paths
// step by step. The leading dot matters: apart_at_field tells fields from indexes by it.
static std::vector<std::string> step_texts(const std::vector<Step>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) {
        if (s.field) {
            out.push_back("." + s.name);
        } else {
            auto t = show_index(*s.index);
            // `[...]` can't match a step of an Element path: same_place lets just integer literals
            // and plain names stand before the loop variable, and show_index renders both.
            out.push_back("[" + (t ? *t : std::string("...")) + "]");
        }
    }
    return out;
}

void Scan::open_scope(const std::vector<std::string>& names) { scopes.push_back(names); }

void Scan::close_scope() {
    if (!scopes.empty()) scopes.pop_back();
}

// Adds to the innermost scope. With no scope open the name is dropped, and is_local would then
// take it for an outer variable.
void Scan::bind(const std::string& name) {
    if (!scopes.empty()) scopes.back().push_back(name);
}

// Matching is by name over all open scopes, so a local that shadows an outer variable hides it
// while its scope is open. The loop variable counts as local without being in a scope.
bool Scan::is_local(const std::string& name) const {
    if (name == var) return true;
    for (const auto& sc : scopes)
        if (std::find(sc.begin(), sc.end(), name) != sc.end()) return true;
    return false;
}

// Code nested deeper than the walk goes may do anything.
bool Scan::too_deep(ast::Pos at) {
    // The problem is hard, so `par for` can't override it. Checking the last entry keeps a run of
    // deep nodes from repeating the same message.
    if (nest < ast::WALK_DEPTH_LIMIT) return false;
    if (problems.empty() || problems.back().text != "nests too deeply to analyse")
        problem(Rule::conc_par_2, at, true, "nests too deeply to analyse", "split the loop body into functions");
    return true;
}

// The body gets a scope of its own, so names bound by its statements stop being local once it
// ends.
void Scan::block(const std::vector<ast::Stmt>& body) {
    open_scope({});
    for (const auto& s : body) stmt(s);
    close_scope();
}

// `names` sit in a scope around that of the body, so they are local from its first statement on.
void Scan::scoped(const std::vector<std::string>& names, const std::vector<ast::Stmt>& body) {
    open_scope(names);
    block(body);
    close_scope();
}

// `depth` counts the loops between the scanned body and the current statement. Each write records
// it, and judge_root accepts a push as a builder just at depth 0, because an inner loop could push
// several elements per iteration.
void Scan::loop_body(const std::string& name, const std::vector<ast::Stmt>& body) {
    ++depth;
    scoped({name}, body);
    --depth;
}

// The three forms are walked differently: a fallback is an expression, a leave is a statement, and
// a handler is a body in which the error name, if there is one, is local.
void Scan::otherwise(const ast::Else& e) {
    if (auto* f = std::get_if<ast::Else::Fallback>(&e.v)) expr(f->value);
    if (auto* l = std::get_if<ast::Else::Leave>(&e.v)) stmt(*l->stmt);
    if (auto* h = std::get_if<ast::Else::Handler>(&e.v)) {
        std::vector<std::string> names;
        if (h->err) names.push_back(h->err->name);
        scoped(names, h->body);
    }
}

// Classifies one write and records it if its root is an outer variable. The index expressions are
// walked first, even for a local root, because they may read outer variables or call functions.
void Scan::write(const ast::Expr& target, std::optional<ast::BinOp> op, ast::Pos at) {
    auto place = place_path(target);
    if (!place) {
        // A target that isn't a path has no root to record, so it is walked as an ordinary
        // expression.
        expr(target);
        return;
    }
    for (const auto& st : place->steps)
        if (!st.field) expr(*st.index);
    // A `ref` is shared by every copy, so even a local name may reach a
    // cell that other iterations write too.
    if (cx->fx.ref_writes.count(check::pos_key(expr_pos(target)))) {
        problem(Rule::conc_par_2, at, true,
                "writes through the `ref` `" + place->root + "`, which every iteration shares",
                "give each iteration its own element (`out[" + var + "] = ...`), keep `" + place->root +
                    "` in a `Mutex` or `Atomic`, or drop `par`");
        return;
    }
    // Must come after the `ref` test above: a local name can still lead to a shared cell.
    if (is_local(place->root)) return;
    std::vector<std::string> texts = step_texts(place->steps);
    WriteKind kind;
    if (place->steps.empty()) {
        // The operator matters just for a bare name: `total += x` is Add, while `total = x`, or
        // `total` passed as a mutable argument, is Whole. `out[0] += x` goes to the branch below
        // like a plain assignment.
        kind.tag = op && *op == ast::BinOp::Add ? WriteTag::Add : WriteTag::Whole;
    } else {
        // Looks for the first index that is exactly the loop variable. `out[i]` qualifies; `out[i
        // + 1]` doesn't, and ends up Unproven.
        std::optional<size_t> k;
        for (size_t j = 0; j < place->steps.size(); ++j) {
            const Step& st = place->steps[j];
            if (st.field) continue;
            auto* n = std::get_if<ast::Expr::Name>(&st.index->v);
            if (n && n->name == var) {
                k = j;
                break;
            }
        }
        std::vector<Step> before;
        if (k) before.assign(place->steps.begin(), place->steps.begin() + int64_t(*k));
        // The loop variable separates iterations just when it comes from a range, and when the
        // path before it leads to the same place in each of them.
        if (k && range && same_place(before)) {
            kind.tag = WriteTag::Element;
            // Keeps the path up to and including the loop variable: in a range loop `grid[0][i].x`
            // becomes `[0]`, `[i]`. Writes to different fields of one element thus share a path
            // and don't conflict in judge_root.
            kind.steps.assign(texts.begin(), texts.begin() + int64_t(*k) + 1);
        } else {
            kind.tag = WriteTag::Unproven;
            kind.steps = texts;
        }
    }
    writes.push_back(ParWrite{place->root, kind, at, depth});
}

// False means the expression isn't a path and nothing was recorded, so the caller must walk it
// itself. `len_only` marks a read of just the length, which judge_root lets stand beside element
// writes.
bool Scan::read_place(const ast::Expr& e, bool len_only) {
    auto place = place_path(e);
    if (!place) return false;
    for (const auto& st : place->steps)
        if (!st.field) expr(*st.index);
    if (!is_local(place->root)) reads.push_back(ParRead{place->root, step_texts(place->steps), len_only, expr_pos(e)});
    return true;
}

// Accepts fields, integer literals and names from outside the body. With an outer `k`, the prefix
// of `m[k][i]` passes; with a local `j`, that of `m[j][i]` fails, as does `m[k + 1][i]`.
bool Scan::same_place(const std::vector<Step>& steps) const {
    for (const auto& st : steps) {
        if (st.field) continue;
        if (std::holds_alternative<ast::Expr::Int>(st.index->v)) continue;
        auto* n = std::get_if<ast::Expr::Name>(&st.index->v);
        if (n && !is_local(n->name)) continue;
        return false;
    }
    return true;
}

// A hard problem keeps the loop sequential even under `par for`; a soft one can be asserted away
// there. This must append exactly one entry, because sync_problem and atomic_problem set their
// flag on the last one right after the call.
void Scan::problem(Rule rule, ast::Pos at, bool hard, const std::string& text, const std::string& help) {
    problems.push_back(ParProblem{rules::code(rule), text, help, at, hard, false, false});
}

void Scan::leaves_early(const std::string& what, ast::Pos at) {
    problem(Rule::conc_par_2, at, true, "leaves the loop early with " + what,
            "a later iteration must not run after an earlier one leaves; keep the loop sequential (drop `par`), or "
            "collect the results and decide after the loop");
}

// True when the jump has a target that isn't in `inner_loops`. A jump without a target gives
// false.
bool Scan::leaves_inner(const std::optional<ast::Pos>& target) const {
    return target && std::find(inner_loops.begin(), inner_loops.end(), *target) == inner_loops.end();
}

void Scan::sync_problem(ast::Pos at, const std::string& text) {
    problem(Rule::conc_par_2, at, true, text, SYNC_HELP);
    problems.back().handle = true;
}

void Scan::atomic_problem(ast::Pos at, const std::string& text) {
    problem(Rule::conc_atomic_6, at, false, text,
            "iterations update the atomic in any order; write `par for` if the result doesn't depend on it");
    problems.back().atomic = true;
}

// An index outside the table, such as -1, gives 0, which called_code reads as no flags.
static int64_t word_of(const ParContext& cx, int64_t fn) {
    return fn >= 0 && size_t(fn) < cx.sync.size() ? cx.sync[size_t(fn)] : 0;
}

static bool writes_refs(const ParContext& cx, int64_t fn) {
    return fn >= 0 && size_t(fn) < cx.ref_writers.size() && cx.ref_writers[size_t(fn)];
}

// The problems of calling code whose flag word is w and which writes through
// a `ref` when refs is set.
static void called_code(Scan& s, int64_t w, bool refs, const std::string& name, ast::Pos at) {
    // Bit 0 of `w` stands for handles and bit 1 for atomics. A word of 2 gives the soft atomic
    // problem; 3 gives just the hard handle problem, which outranks it. The `ref` problem is added
    // independently of both.
    if (w % 2 == 0 && (w / 2) % 2 == 1) s.atomic_problem(at, "calls `" + name + "`, which uses an `Atomic`");
    if (w % 2 == 1)
        s.problem(Rule::conc_par_2, at, true, "calls `" + name + "`, which uses a task, channel or mutex handle",
                  SYNC_HELP);
    if (refs)
        s.problem(Rule::conc_par_2, at, true, "calls `" + name + "`, which writes through a `ref`",
                  "a `ref` cell may be shared by every iteration; keep the loop sequential (drop `par`)");
}

void Scan::calls_sync(int64_t fn, const std::string& name, ast::Pos at) {
    called_code(*this, word_of(*cx, fn), writes_refs(*cx, fn), name, at);
}

void Scan::channel_loop(const ast::Expr& iter) {
    ast::Pos at = expr_pos(iter);
    if (cx->fx.handle_uses.count(check::pos_key(at))) sync_problem(at, "receives from a channel with `for ... in`");
}

// The callee may write to a mutable argument, so it is recorded as a write without an operator; a
// bare outer variable then counts as written whole.
void Scan::arg(bool mutable_, const ast::Expr& value) {
    if (mutable_)
        write(value, std::nullopt, expr_pos(value));
    else
        expr(value);
}

void Scan::walk_call(const ast::Expr::Call& c) {
    const std::string* n = named_callee(*c.callee);
    auto free = n ? cx->fx.free.find(*n) : cx->fx.free.end();
    // Tested before the table of free functions, so a local value with the same name as a free
    // function is treated as unknown code.
    bool value_call = n && std::find(outer_values.begin(), outer_values.end(), *n) != outer_values.end() &&
                      std::find(seen_fns.begin(), seen_fns.end(), *n) == seen_fns.end();
    if (value_call) {
        // A function value from outside the body runs code this walk never sees.
        expr(*c.callee);
        problem(Rule::conc_par_2, expr_pos(*c.callee), true,
                "calls `" + *n + "`, a function value or local function that the analysis doesn't follow",
                "call a named function instead, or keep the loop sequential (drop `par`)");
    } else if (free != cx->fx.free.end()) {
        // The body of the callee isn't walked here; its effect on the verdict comes from the flags
        // looked up by its index.
        calls_sync(free->second, *n, expr_pos(*c.callee));
    } else {
        expr(*c.callee);
    }
    for (const auto& a : c.args) arg(a.mutable_, a.value);
}

// The functions an unresolved or trait-dispatched method call may run.
static std::vector<int64_t> candidates(const ParContext& cx, int64_t k, const std::string& name) {
    const ast::Program& p = *cx.prog;
    if (auto t = cx.fx.trait_calls.find(k); t != cx.fx.trait_calls.end()) return implementations(p, t->second, name);
    if (auto d = cx.fx.distinct_calls.find(k); d != cx.fx.distinct_calls.end())
        return implementations(p, d->second, name);
    std::vector<int64_t> out;
    // With nothing but a name to go on, each function of that name that isn't a free top-level one
    // is a candidate. A key found in none of the three tables gives an empty list.
    if (cx.fx.blind_calls.count(k))
        for (size_t i = 0; i < p.fns.size(); ++i)
            if (p.fns[i].name == name && !top_free_indep_scan(p.fns[i])) out.push_back(int64_t(i));
    return out;
}

void Scan::method_call(const ast::Expr& recv, const std::string& name, ast::Pos at,
                       const std::vector<ast::Arg>& args) {
    // Two questions are answered in turn: which problems the called code brings, and whether the
    // call changes its receiver. The second decides if the receiver is walked as a write or as a
    // read.
    const BodyFacts& fx = cx->fx;
    int64_t k = check::pos_key(at);
    bool lib = fx.lib_calls.count(k) || fx.std_calls.count(k) || fx.ui_calls.count(k) || fx.net_calls.count(k) ||
               fx.regex_calls.count(k);
    auto s = fx.std_calls.find(k);
    bool task = s != fx.std_calls.end() && s->second == "task";
    auto resolved = fx.call_fns.find(k);
    bool has_fn = resolved != fx.call_fns.end();
    bool atomic = fx.atomic_calls.count(k) > 0, handle = fx.handle_uses.count(k) > 0;
    // Built-in and handle methods run no code of the program.
    std::vector<int64_t> maybe =
        has_fn || lib || atomic || handle || task ? std::vector<int64_t>{} : candidates(*cx, k, name);
    if (atomic) {
        atomic_problem(at, "calls `." + name + "()` on an `Atomic`");
    } else if (handle || task) {
        sync_problem(at, "calls `." + name + "()` on a task, channel or mutex handle");
    } else if (has_fn) {
        calls_sync(resolved->second, name, at);
    } else if (!maybe.empty()) {
        // Any of them may run: the call has every flag that one of them has.
        int64_t w = 0;
        bool refs = false;
        for (int64_t f : maybe) {
            // Flags are merged over the candidates: one with word 1 and one with word 2 give 3,
            // which called_code reports as a handle use.
            w |= word_of(*cx, f);
            refs = refs || writes_refs(*cx, f);
        }
        called_code(*this, w, refs, name, at);
    }
    bool changes = false;
    if (has_fn) {
        const ast::FnDecl& f = cx->prog->fns.at(size_t(resolved->second));
        // For a resolved call the declared receiver decides, whatever the method is called.
        changes = f.receiver && f.receiver->mutable_;
    } else if (!maybe.empty()) {
        const auto& fns = cx->prog->fns;
        changes = std::any_of(maybe.begin(), maybe.end(), [&](int64_t f) {
            const ast::FnDecl& d = fns.at(size_t(f));
            return d.receiver && d.receiver->mutable_;
        });
        // A name on the list counts as a change here even if no candidate takes a mutable
        // receiver.
        if (fx.blind_calls.count(k))
            changes = changes || std::count(MUTATING_METHODS().begin(), MUTATING_METHODS().end(), name) > 0;
    } else if (lib || atomic || fx.trait_calls.count(k)) {
        changes = false;
    } else {
        // Nothing is known about the call, so the name decides: `push` writes the receiver, `map`
        // reads it.
        changes = std::count(MUTATING_METHODS().begin(), MUTATING_METHODS().end(), name) > 0;
    }
    if (changes) {
        // The key is that of the receiver, the same position the write below records. judge_root
        // needs both to agree with top_pushes before it accepts a builder.
        if (name == "push" && !lib && !has_fn) pushes.push_back(at_key(expr_pos(recv)));
        write(recv, std::nullopt, expr_pos(recv));
    } else if (!(name == "len" && read_place(recv, true))) {
        // Reached by calls that don't change the receiver, except `len` on a path, which
        // read_place has already recorded as a read of the length.
        expr(recv);
    }
    for (const auto& a : args) arg(a.mutable_, a.value);
}

}  // namespace zyl::check
