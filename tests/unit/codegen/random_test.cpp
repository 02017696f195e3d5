// Random integer programs (straight code, diamonds, loops, calls, selects)
// compiled and run, against the same program evaluated here. Register
// pressure, moves at edges and values across calls are where a code
// generator goes wrong without any one case showing it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "run_support.hpp"

namespace random_cases {

using namespace zyl;

namespace {

using u64 = uint64_t;

// The most negative value divided by -1 does not fit in 64 bits, and in C++ that division is
// undefined. Negating in unsigned arithmetic gives the wrapped answer instead: the most negative
// value comes back as itself. The divisor must not be zero, which the callers ensure.
int64_t wrap_div(int64_t a, int64_t b) {
    if (b == -1) return int64_t(0 - u64(a));
    return a / b;
}

// The remainder by -1 is 0 for any dividend, and answering it directly avoids the same overflow
// for the most negative value.
int64_t wrap_rem(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

// Writes the program text and computes its result in the same step, so each piece that adds an
// instruction must also update pool or elems to match. A value may be in the pool only while its
// definition reaches the current point of the text. Block numbers start at 1 because build writes
// b0 itself.
struct Gen {
    std::mt19937_64 rng;
    std::string text;
    int next = 0;
    int next_block = 1;
    std::vector<std::pair<int, int64_t>> pool;  // value id, its value
    int list = -1;                              // the list parameter, -1 for none
    std::vector<int64_t> elems;                 // its elements

    explicit Gen(u64 seed) : rng(seed) {}

    // Takes the remainder of the raw engine output instead of using a standard distribution. The
    // engine's sequence is fixed by the C++ standard and a distribution's is not, so a seed names
    // the same program everywhere. n must be above zero.
    int pick_n(int n) { return int(rng() % u64(n)); }
    // The pool must not be empty. Two draws may return the same value, so instructions such as a
    // difference of a value with itself occur too.
    std::pair<int, int64_t> any() { return pool[size_t(pick_n(int(pool.size())))]; }
    std::string v(int id) { return "v" + std::to_string(id); }

    // The constant does not join the pool; the caller gets its number and uses it directly. This
    // takes a value number, so a caller that noted the next number earlier has to read it again.
    int konst(int64_t k) {
        int id = next++;
        text += "    " + v(id) + " int = const " + std::to_string(k) + "\n";
        return id;
    }

    // One instruction whose value joins the pool.
    void op() {
        auto [x, xv] = any();
        auto [y, yv] = any();
        // A first guess at the result's number. Cases that write helper instructions first must
        // set it again: if next is 9, the helper becomes v9 and the result v10.
        int id = next;
        int64_t r = 0;
        std::string line;
        // Leaves before anything is written or numbered, so the list operation starts from a clean
        // state. It takes about one step in three when there is a list.
        if (list >= 0 && pick_n(3) == 0) return list_op(x, xv, y, yv);
        switch (pick_n(14)) {
            // Sums, differences and products are computed unsigned, because they often overflow
            // and signed overflow is undefined in C++. The cast back gives the wrapped value the
            // program is expected to produce.
            case 0: line = "add " + v(x) + ", " + v(y); r = int64_t(u64(xv) + u64(yv)); break;
            case 1: line = "sub " + v(x) + ", " + v(y); r = int64_t(u64(xv) - u64(yv)); break;
            case 2: line = "mul " + v(x) + ", " + v(y); r = int64_t(u64(xv) * u64(yv)); break;
            case 3: line = "band " + v(x) + ", " + v(y); r = xv & yv; break;
            case 4: line = "bor " + v(x) + ", " + v(y); r = xv | yv; break;
            case 5: line = "bxor " + v(x) + ", " + v(y); r = xv ^ yv; break;
            case 6: {
                // Counts run from 0 to 63, the full range that C++ allows for a 64-bit shift. The
                // right shift works on the signed value, so it copies the sign bit: -8 shifted by
                // 1 is -4.
                int64_t k = pick_n(64);
                int c = konst(k);
                id = next;
                bool left = pick_n(2) == 0;
                line = std::string(left ? "shl " : "shr ") + v(x) + ", " + v(c);
                r = left ? int64_t(u64(xv) << k) : (xv >> k);
                break;
            }
            case 7: case 8: {
                // A mix of powers of two, small odd numbers, negative ones and a large one, since
                // constant divisors are commonly compiled in different ways. None is zero, and -1
                // leads to the wrapping case.
                static const int64_t ks[] = {1, 2, 3, 7, 8, 10, -1, -3, 1000003, 4096};
                int64_t k = ks[pick_n(10)];
                int c = konst(k);
                id = next;
                bool div = pick_n(2) == 0;
                line = std::string(div ? "div " : "rem ") + v(x) + ", " + v(c);
                r = div ? wrap_div(xv, k) : wrap_rem(xv, k);
                break;
            }
            case 9: {
                // a run-time divisor made odd, so never zero
                int one = konst(1);
                int d = next++;
                text += "    " + v(d) + " int = bor " + v(y) + ", " + v(one) + "\n";
                id = next;
                int64_t dv = yv | 1;
                bool div = pick_n(2) == 0;
                line = std::string(div ? "div " : "rem ") + v(x) + ", " + v(d);
                r = div ? wrap_div(xv, dv) : wrap_rem(xv, dv);
                break;
            }
            case 10: {
                // The condition takes a number but stays out of the pool, which holds ints. The
                // two values to choose from are drawn separately from the two compared.
                int c = next++;
                text += "    " + v(c) + " bool = lt " + v(x) + ", " + v(y) + "\n";
                auto [t, tv] = any();
                auto [e, ev] = any();
                id = next;
                line = "select " + v(c) + ", " + v(t) + ", " + v(e);
                r = xv < yv ? tv : ev;
                break;
            }
            case 11: {
                // eight arguments: two of them on the stack
                std::string args;
                u64 sum = 0;
                for (int k = 0; k < 8; ++k) {
                    auto [a, av] = any();
                    args += (k ? ", " : "") + v(a);
                    // The weights 1 to 8 must agree with those in h8 below. They differ so that
                    // two arguments passed in each other's place change the sum.
                    sum += u64(av) * u64(k + 1);
                }
                line = "call h8(" + args + ")";
                r = int64_t(sum);
                break;
            }
            case 12:
                line = pick_n(2) ? "bnot " + v(x) : "neg " + v(x);
                // The choice is read back from the first letter of the line, b for bnot and n for
                // neg. A second draw here could disagree with the text already written.
                r = line[0] == 'b' ? ~xv : int64_t(0 - u64(xv));
                break;
            default: {
                // Must match the body of h that the test puts into the program: three times the
                // first argument plus the second.
                line = "call h(" + v(x) + ", " + v(y) + ")";
                r = int64_t(u64(xv) * 3 + u64(yv));
                break;
            }
        }
        // Every case leaves its result in id, the number after any helpers, so the next free
        // number is one more.
        next = id + 1;
        text += "    " + v(id) + " int = " + line + "\n";
        pool.push_back({id, r});
    }

    // Pushes, element reads and writes; indexes are masked into the first
    // eight elements, which the program pushes first.
    void list_op(int x, int64_t xv, int y, int64_t yv) {
        int kind = pick_n(4);
        if (kind == 0) {
            int id = next++;
            text += "    " + v(id) + " unit = call rt.list_push(" + v(list) + ", " + v(x) + ")\n";
            // The model list follows the program's list step by step. The unit result takes a
            // number but does not join the pool.
            elems.push_back(xv);
            return;
        }
        int seven = konst(7);
        int ix = next++;
        text += "    " + v(ix) + " int = band " + v(y) + ", " + v(seven) + "\n";
        // Gives the same index as the band instruction, for negative values too: -1 & 7 is 7. The
        // list has at least eight elements and nothing removes any, so the index is in range.
        size_t k = size_t(yv & 7);
        int id = next++;
        if (kind == 1) {
            text += "    " + v(id) + " int = get " + v(list) + ", " + v(ix) + " !s0\n";
            pool.push_back({id, elems[k]});
        } else if (kind == 2) {
            text += "    set " + v(list) + ", " + v(ix) + ", " + v(x) + " !s0\n";
            elems[k] = xv;
            // A set defines no value, so the number taken above is given back.
            next -= 1;
        } else {
            text += "    " + v(id) + " int = len " + v(list) + "\n";
            pool.push_back({id, int64_t(elems.size())});
        }
    }

    void diamond() {
        auto [x, xv] = any();
        auto [y, yv] = any();
        int c = next++;
        text += "    " + v(c) + " bool = gt " + v(x) + ", " + v(y) + "\n";
        int bt = next_block++, be = next_block++, bj = next_block++;
        text += "    branch " + v(c) + ", b" + std::to_string(bt) + "(), b" + std::to_string(be) + "()\n";
        // Values made in one arm don't exist in the other or after the join, so the pool is put
        // back for each arm and again at the end. The elements need the same care for another
        // reason: each arm starts from the list as it was before the branch.
        auto saved = pool;
        auto saved_elems = elems, taken_elems = elems;
        int64_t result = 0;
        for (int side = 0; side < 2; ++side) {
            pool = saved;
            elems = saved_elems;
            text += "  b" + std::to_string(side == 0 ? bt : be) + ":\n";
            int n = 1 + pick_n(4);
            for (int k = 0; k < n; ++k) op();
            // An arm may consist of pushes and sets alone, which add nothing to the pool. The last
            // entry is then an older value, which is still valid here.
            auto [r, rv] = pool.back();
            // Both arms are written but just one runs: side 0 when x is greater than y, side 1
            // otherwise. With x = 3 and y = 5 it is the second arm whose result and list are kept.
            if ((side == 0) == (xv > yv)) {
                result = rv;
                taken_elems = elems;
            }
            text += "    jump b" + std::to_string(bj) + "(" + v(r) + ")\n";
        }
        pool = saved;
        // Changes to the list outlive the arm, unlike its values, so the model goes on with the
        // elements of the arm that runs.
        elems = taken_elems;
        int p = next++;
        text += "  b" + std::to_string(bj) + "(" + v(p) + " int):\n";
        pool.push_back({p, result});
    }

    // A counted loop carrying two accumulators that trade places every
    // trip, so the back edge is a cyclic parallel move.
    void loop() {
        // One to six trips, so the body runs at least once and the evaluation below can follow it
        // exactly.
        int trips = 1 + pick_n(6);
        auto [a, av] = any();
        auto [b, bv] = any();
        auto [s, sv] = any();
        int zero = konst(0), one = konst(1), lim = konst(trips);
        int bh = next_block++, bb = next_block++, bx = next_block++;
        text += "    jump b" + std::to_string(bh) + "(" + v(zero) + ", " + v(a) + ", " + v(b) + ")\n";
        int i = next++, acc = next++, acc2 = next++, c = next++;
        text += "  b" + std::to_string(bh) + "(" + v(i) + " int, " + v(acc) + " int, " + v(acc2) + " int):\n";
        text += "    " + v(c) + " bool = lt " + v(i) + ", " + v(lim) + "\n";
        text += "    branch " + v(c) + ", b" + std::to_string(bb) + "(), b" + std::to_string(bx) + "()\n";
        text += "  b" + std::to_string(bb) + ":\n";
        int n1 = next++, i2 = next++;
        text += "    " + v(n1) + " int = bxor " + v(acc) + ", " + v(s) + "\n";
        text += "    " + v(i2) + " int = add " + v(i) + ", " + v(one) + "\n";
        // About half of the loops exchange the accumulators on the back edge. The others pass both
        // straight on, with the first one updated.
        bool swap = pick_n(2) == 0;
        text += "    jump b" + std::to_string(bh) + "(" + v(i2) + ", " + v(swap ? acc2 : n1) + ", " +
                v(swap ? n1 : acc2) + ")\n";
        text += "  b" + std::to_string(bx) + ":\n";
        // Repeats the trips on plain numbers. With x = 5, y = 9 and s = 3, an exchanging loop
        // gives 9 and 6 after one trip and 6 and 10 after two; without the exchange one trip gives
        // 6 and 9.
        int64_t x = av, y = bv;
        for (int k = 0; k < trips; ++k) {
            int64_t n = x ^ sv;
            if (swap) {
                x = y;
                y = n;
            } else {
                x = n;
            }
        }
        // The accumulators are parameters of the header, which each road to the exit passes, so
        // they may be read from here on. The values made in the body may not and are left out.
        pool.push_back({acc, x});
        pool.push_back({acc2, y});
    }

    // f(p0, p1, p2, p3) and its value for the given arguments.
    int64_t build(const std::vector<int64_t>& args, bool with_list = false) {
        std::string ps = with_list ? "v0 int, v1 int, v2 int, v3 int, v4 List[int]" : "v0 int, v1 int, v2 int, v3 int";
        text = "fn f(" + ps + ") int\n  b0(" + ps + "):\n";
        next = with_list ? 5 : 4;
        for (int k = 0; k < 4; ++k) pool.push_back({k, args[size_t(k)]});
        if (with_list) {
            // The list is v4 and stays out of the pool, so it can't be picked as an int operand.
            // The eight pushes must come before any other list operation, because those rely on
            // indexes 0 to 7. They also go past the capacity of 2 that main gives the list.
            list = 4;
            for (int k = 0; k < 8; ++k) {
                auto [x, xv] = any();
                int id = next++;
                text += "    " + v(id) + " unit = call rt.list_push(" + v(list) + ", " + v(x) + ")\n";
                elems.push_back(xv);
            }
        }
        // Six to fifteen segments; about one in ten is a diamond and one in ten a loop, and the
        // rest are runs of one to eight instructions.
        int segments = 6 + pick_n(10);
        for (int s = 0; s < segments; ++s) {
            int kind = pick_n(10);
            if (kind == 0) {
                diamond();
            } else if (kind == 1) {
                loop();
            } else {
                int n = 1 + pick_n(8);
                for (int k = 0; k < n; ++k) op();
            }
        }
        // Fold many pool values so that most stay live to the end.
        int64_t r = 0;
        int acc = konst(0);
        // Takes the last 24 values, or all of them if there are fewer; the test avoids an unsigned
        // subtraction below zero. An exclusive or lets each single wrong bit reach the result,
        // whatever the size of the values.
        for (size_t k = pool.size() > 24 ? pool.size() - 24 : 0; k < pool.size(); ++k) {
            int id = next++;
            text += "    " + v(id) + " int = bxor " + v(acc) + ", " + v(pool[k].first) + "\n";
            acc = id;
            r ^= pool[k].second;
        }
        text += "    return " + v(acc) + "\n";
        return r;
    }
};

// h8(a1..a8) = 1*a1 + 2*a2 + ... + 8*a8, wrapping.
std::string h8() {
    std::string params, body;
    for (int k = 0; k < 8; ++k) params += (k ? ", " : "") + std::string("%a") + std::to_string(k) + " int";
    std::string acc = "zero";
    body += "    %zero int = const 0\n";
    // Chains the sum through named steps: s0 = zero + a0 * 1, then s1 = s0 + a1 * 2, and so on up
    // to s7. With all arguments 1 the result is 36. The names stand for value numbers that are
    // filled in at the end.
    for (int k = 0; k < 8; ++k) {
        std::string ks = std::to_string(k);
        body += "    %w" + ks + " int = const " + std::to_string(k + 1) + "\n";
        body += "    %m" + ks + " int = mul %a" + ks + ", %w" + ks + "\n";
        body += "    %s" + ks + " int = add %" + acc + ", %m" + ks + "\n";
        acc = "s" + ks;
    }
    return testing_codegen::number("fn h8(" + params + ") int\n  b0(" + params + "):\n" + body + "    return %" + acc +
                                   "\n\n");
}

}  // namespace

TEST(CodegenRandom, ProgramsAgreeWithTheirEvaluation) {
    for (u64 seed = 1; seed <= 80; ++seed) {
        Gen g(seed);
        // A full-range number, a small one from -500 to 499, a fixed 7 and the most negative
        // value. The last is written as a difference because its positive counterpart does not fit
        // in the type. The first two draws come from the same engine as the program, so adding or
        // dropping one changes each program.
        std::vector<int64_t> args = {int64_t(g.rng()), int64_t(g.rng() % 1000) - 500, 7, -9223372036854775807LL - 1};
        bool lists = seed % 2 == 0;
        int64_t want = g.build(args, lists);
        std::string main = "fn main() int\n  b0:\n";
        for (int k = 0; k < 4; ++k)
            main += "    v" + std::to_string(k) + " int = const " + std::to_string(args[size_t(k)]) + "\n";
        // an empty list of capacity 2 on main's stack; pushes grow it
        main += lists ? "    v10 int = salloc \n    v11 int = salloc \n    v12 int = const 0\n    v13 int = const 2\n"
                        "    store v10, v12 +0\n    store v10, v13 +8\n    store v10, v11 +16\n"
                        "    v14 List[int] = prim list_at(v10)\n    v4 int = call f(v0, v1, v2, v3, v14)\n"
                      : "    v4 int = call f(v0, v1, v2, v3)\n";
        // The result of f is v4 whether or not a list is passed, so this tail serves both forms of
        // main. The result is printed and the program then leaves through rt.exit, which is why
        // nothing follows it.
        main +=
            "    v5 unit = call rt.write_int(v4)\n"
            "    v6 int = const 0\n"
            "    v7 unit = call rt.exit(v6)\n"
            "    unreachable\n\n"
            "fn h(v0 int, v1 int) int\n  b0(v0 int, v1 int):\n    v2 int = const 3\n    v3 int = mul v0, v2\n"
            "    v4 int = add v3, v1\n    return v4\n\n" + h8();
        mir::Module m = testing_codegen::read(main + g.text);
        auto r = testing_codegen::build_and_run(m);
        ASSERT_TRUE(r.built) << "seed " << seed << ": " << r.why << "\n" << g.text;
        // The number is compared as decimal text from the error stream. The message carries the
        // seed and the text of f, which is enough to repeat the case.
        EXPECT_EQ(r.out.err, std::to_string(want)) << "seed " << seed << "\n" << g.text;
        EXPECT_EQ(r.out.status, 0) << "seed " << seed;
    }
}

namespace {

// Float programs over bounded values: moves, cycles through XMM15, float
// slots and XMM8..13 across calls.
struct FloatGen {
    std::mt19937_64 rng;
    std::string text;
    int next = 0;
    int next_block = 1;
    std::vector<std::pair<int, double>> pool;

    explicit FloatGen(u64 seed) : rng(seed) {}
    int pick_n(int n) { return int(rng() % u64(n)); }
    std::pair<int, double> any() { return pool[size_t(pick_n(int(pool.size())))]; }
    std::string v(int id) { return "v" + std::to_string(id); }

    // The constant is written with 17 significant digits, enough to read back the same double. A
    // whole number such as 2 prints without a point and gets .0 added, while a text with an
    // exponent is left alone.
    int fconst(double k) {
        int id = next++;
        char buf[64];
        snprintf(buf, sizeof buf, "%.17g", k);
        std::string t = buf;
        if (t.find('.') == std::string::npos && t.find('e') == std::string::npos) t += ".0";
        text += "    " + v(id) + " float = fconst " + t + "\n";
        return id;
    }

    void op() {
        auto [x, xv] = any();
        auto [y, yv] = any();
        double r = 0;
        std::string line;
        int id;
        switch (pick_n(9)) {
            case 0: id = next; line = "fadd " + v(x) + ", " + v(y); r = xv + yv; break;
            case 1: id = next; line = "fsub " + v(x) + ", " + v(y); r = xv - yv; break;
            case 2: {
                // Products and quotients use these constants and never two pool values, so a step
                // can at most double a magnitude here. Quotients by 0.75 or 1.25 have no exact
                // reciprocal form, so replacing one with a product could change the last bit and
                // be noticed.
                static const double ks[] = {0.5, 0.75, 1.25, 2.0};
                double k = ks[pick_n(4)];
                int c = fconst(k);
                id = next;
                bool mul = pick_n(2) == 0;
                line = std::string(mul ? "fmul " : "fdiv ") + v(x) + ", " + v(c);
                r = mul ? xv * k : xv / k;
                break;
            }
            case 3: id = next; line = "fneg " + v(x); r = -xv; break;
            case 4: id = next; line = "abs " + v(x); r = std::fabs(xv); break;
            case 5: {
                bool fl = pick_n(2) == 0;
                id = next;
                line = std::string(fl ? "floor " : "ceil ") + v(x);
                r = fl ? std::floor(xv) : std::ceil(xv);
                break;
            }
            case 6: {
                // The root is taken of the absolute value, so it never yields a NaN, whose bits
                // could not be compared reliably.
                int a = next++;
                text += "    " + v(a) + " float = abs " + v(x) + "\n";
                id = next;
                line = "sqrt " + v(a);
                r = std::sqrt(std::fabs(xv));
                break;
            }
            case 7: {
                // the smaller of two through a branch
                int c = next++;
                text += "    " + v(c) + " bool = flt " + v(x) + ", " + v(y) + "\n";
                int bt = next_block++, be = next_block++, bj = next_block++;
                text += "    branch " + v(c) + ", b" + std::to_string(bt) + "(), b" + std::to_string(be) + "()\n";
                text += "  b" + std::to_string(bt) + ":\n    jump b" + std::to_string(bj) + "(" + v(x) + ")\n";
                text += "  b" + std::to_string(be) + ":\n    jump b" + std::to_string(bj) + "(" + v(y) + ")\n";
                id = next++;
                text += "  b" + std::to_string(bj) + "(" + v(id) + " float):\n";
                // On equal values the second one is taken, exactly as the branch does. This
                // matters for 0.0 and -0.0, which compare equal but have different bits.
                pool.push_back({id, xv < yv ? xv : yv});
                // The result is already a block parameter with its own number, so the shared
                // ending, which would write another instruction, has to be skipped.
                return;
            }
            default: id = next; line = "call hf(" + v(x) + ", " + v(y) + ")"; r = xv * 0.5 + yv; break;
        }
        next = id + 1;
        text += "    " + v(id) + " float = " + line + "\n";
        pool.push_back({id, r});
    }

    double build(const std::vector<double>& args) {
        text = "fn f(v0 float, v1 float, v2 float) float\n  b0(v0 float, v1 float, v2 float):\n";
        next = 3;
        for (int k = 0; k < 3; ++k) pool.push_back({k, args[size_t(k)]});
        // Ten to 49 steps. Starting from at most 125 in size, and with a step about doubling the
        // magnitude at worst, the values stay far below the limit of a double and no infinity
        // appears.
        int n = 10 + pick_n(40);
        for (int k = 0; k < n; ++k) op();
        double r = 0;
        int acc = fconst(0.0);
        for (size_t k = pool.size() > 20 ? pool.size() - 20 : 0; k < pool.size(); ++k) {
            int id = next++;
            text += "    " + v(id) + " float = fadd " + v(acc) + ", " + v(pool[k].first) + "\n";
            acc = id;
            // Adds in the same order as the instructions, beginning with 0.0. Float addition
            // rounds at each step, so another order could give different last bits.
            r = r + pool[k].second;
        }
        text += "    return " + v(acc) + "\n";
        return r;
    }
};

// Copies the bits without converting the number, so the comparison is exact and tells 0.0 from
// -0.0.
int64_t bits_of(double x) {
    int64_t b;
    std::memcpy(&b, &x, 8);
    return b;
}

}  // namespace

TEST(CodegenRandom, FloatProgramsAgreeWithTheirEvaluation) {
    for (u64 seed = 1; seed <= 40; ++seed) {
        FloatGen g(seed);
        // The first argument is a multiple of 1/8 between -125 and 125, which a double holds
        // exactly.
        std::vector<double> args = {double(int64_t(g.rng() % 2001) - 1000) / 8.0, 3.25, -0.5};
        double want = g.build(args);
        std::string main = "fn main() int\n  b0:\n";
        for (int k = 0; k < 3; ++k) {
            char buf[64];
            snprintf(buf, sizeof buf, "%.17g", args[size_t(k)]);
            std::string t = buf;
            // Looking for a point is enough here: numbers of this size print without an exponent,
            // so a whole one such as -125 just needs .0.
            if (t.find('.') == std::string::npos) t += ".0";
            main += "    v" + std::to_string(k) + " float = fconst " + t + "\n";
        }
        main +=
            "    v3 float = call f(v0, v1, v2)\n"
            "    v4 int = prim float_bits(v3)\n"
            "    v5 unit = call rt.write_int(v4)\n"
            "    v6 int = const 0\n"
            "    v7 unit = call rt.exit(v6)\n"
            "    unreachable\n\n"
            "fn hf(v0 float, v1 float) float\n  b0(v0 float, v1 float):\n    v2 float = fconst 0.5\n"
            "    v3 float = fmul v0, v2\n    v4 float = fadd v3, v1\n    return v4\n\n";
        mir::Module m = testing_codegen::read(main + g.text);
        auto r = testing_codegen::build_and_run(m);
        ASSERT_TRUE(r.built) << "seed " << seed << ": " << r.why << "\n" << g.text;
        EXPECT_EQ(r.out.err, std::to_string(bits_of(want))) << "seed " << seed << " want " << want << "\n" << g.text;
    }
}

}  // namespace random_cases
