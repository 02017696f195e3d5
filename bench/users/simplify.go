package main

import (
	"bufio"
	"fmt"
	"os"
)

const (
	kNum = iota
	kVar
	kAdd
	kMul
	kPow
	kNeg
)

type Ex struct {
	kind int
	n    int
	name string
	a, b *Ex
}

const P = 1000003

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func num(n int) *Ex           { return &Ex{kind: kNum, n: n} }
func vr(s string) *Ex         { return &Ex{kind: kVar, name: s} }
func add(a, b *Ex) *Ex        { return &Ex{kind: kAdd, a: a, b: b} }
func mul(a, b *Ex) *Ex        { return &Ex{kind: kMul, a: a, b: b} }
func pow(a *Ex, k int) *Ex    { return &Ex{kind: kPow, a: a, n: k} }
func neg(a *Ex) *Ex           { return &Ex{kind: kNeg, a: a} }
func small(n int) bool        { return n > -1000000 && n < 1000000 }
func isNum(e *Ex) (int, bool) { return e.n, e.kind == kNum }

func gen(seed *int, depth int) *Ex {
	r := rnd(seed) % 10
	if depth == 0 || r < 2 {
		leaf := rnd(seed) % 3
		if leaf == 0 {
			return num(rnd(seed)%7 - 2)
		}
		if leaf == 1 {
			return vr("x")
		}
		return vr("y")
	}
	op := rnd(seed) % 8
	if op < 3 {
		a := gen(seed, depth-1)
		return add(a, gen(seed, depth-1))
	}
	if op < 6 {
		a := gen(seed, depth-1)
		return mul(a, gen(seed, depth-1))
	}
	if op == 6 {
		a := gen(seed, depth-1)
		return pow(a, rnd(seed)%3+1)
	}
	return neg(gen(seed, depth-1))
}

func deriv(e *Ex, v string) *Ex {
	switch e.kind {
	case kNum:
		return num(0)
	case kVar:
		if e.name == v {
			return num(1)
		}
		return num(0)
	case kAdd:
		return add(deriv(e.a, v), deriv(e.b, v))
	case kMul:
		return add(mul(deriv(e.a, v), e.b), mul(e.a, deriv(e.b, v)))
	case kPow:
		return mul(mul(num(e.n), pow(e.a, e.n-1)), deriv(e.a, v))
	}
	return neg(deriv(e.a, v))
}

func same(a, b *Ex) bool {
	if a.kind != b.kind {
		return false
	}
	switch a.kind {
	case kNum:
		return a.n == b.n
	case kVar:
		return a.name == b.name
	case kAdd, kMul:
		return same(a.a, b.a) && same(a.b, b.b)
	case kPow:
		return a.n == b.n && same(a.a, b.a)
	}
	return same(a.a, b.a)
}

func coeff(e *Ex) (int, *Ex) {
	switch e.kind {
	case kMul:
		if c, ok := isNum(e.a); ok {
			return c, e.b
		}
		return 1, e
	case kNeg:
		return -1, e.a
	}
	return 1, e
}

func power(e *Ex) (*Ex, int) {
	if e.kind == kPow {
		return e.a, e.n
	}
	return e, 1
}

func mkAdd(a, b *Ex) *Ex {
	if x, ok := isNum(a); ok {
		if y, ok := isNum(b); ok {
			return num(x + y)
		}
		if x == 0 {
			return b
		}
		return mkAdd(b, a)
	}
	if y, ok := isNum(b); ok {
		if y == 0 {
			return a
		}
		if a.kind == kAdd {
			if z, ok := isNum(a.b); ok {
				return mkAdd(a.a, num(z+y))
			}
		}
		return add(a, b)
	}
	ca, ea := coeff(a)
	cb, eb := coeff(b)
	if same(ea, eb) {
		return mkMul(num(ca+cb), ea)
	}
	return add(a, b)
}

func mkMul(a, b *Ex) *Ex {
	if x, ok := isNum(a); ok {
		if y, ok := isNum(b); ok {
			if small(x) && small(y) {
				return num(x * y)
			}
			return mul(a, b)
		}
		if x == 0 {
			return num(0)
		}
		if x == 1 {
			return b
		}
		switch b.kind {
		case kMul:
			if y, ok := isNum(b.a); ok {
				if small(x) && small(y) {
					return mkMul(num(x*y), b.b)
				}
			}
		case kNeg:
			return mkMul(num(-x), b.a)
		}
		return mul(a, b)
	}
	if b.kind == kNum {
		return mkMul(b, a)
	}
	ba, ka := power(a)
	bb, kb := power(b)
	if same(ba, bb) {
		return mkPow(ba, ka+kb)
	}
	return mul(a, b)
}

func mkPow(e *Ex, k int) *Ex {
	if k == 0 {
		return num(1)
	}
	if k == 1 {
		return e
	}
	if x, ok := isNum(e); ok {
		r := 1
		for i := 0; i < k; i++ {
			if !small(r) || !small(x) {
				return pow(e, k)
			}
			r *= x
		}
		return num(r)
	}
	if e.kind == kPow {
		return mkPow(e.a, e.n*k)
	}
	return pow(e, k)
}

func mkNeg(e *Ex) *Ex {
	switch e.kind {
	case kNum:
		return num(-e.n)
	case kNeg:
		return e.a
	case kMul:
		if c, ok := isNum(e.a); ok {
			return mkMul(num(-c), e.b)
		}
	}
	return neg(e)
}

func simp(e *Ex) *Ex {
	switch e.kind {
	case kAdd:
		a := simp(e.a)
		return mkAdd(a, simp(e.b))
	case kMul:
		a := simp(e.a)
		return mkMul(a, simp(e.b))
	case kPow:
		return mkPow(simp(e.a), e.n)
	case kNeg:
		return mkNeg(simp(e.a))
	}
	return e
}

func size(e *Ex) int {
	switch e.kind {
	case kAdd, kMul:
		return 1 + size(e.a) + size(e.b)
	case kPow, kNeg:
		return 1 + size(e.a)
	}
	return 1
}

func fixpoint(e *Ex) (*Ex, int) {
	cur := e
	rounds := 0
	for rounds < 20 {
		next := simp(cur)
		rounds++
		if same(next, cur) {
			break
		}
		cur = next
	}
	return cur, rounds
}

func wrap(p, outer int, s string) string {
	if p < outer {
		return "(" + s + ")"
	}
	return s
}

func show(e *Ex, outer int) string {
	switch e.kind {
	case kNum:
		if e.n < 0 && outer > 1 {
			return fmt.Sprintf("(%d)", e.n)
		}
		return fmt.Sprint(e.n)
	case kVar:
		return e.name
	case kAdd:
		return wrap(1, outer, show(e.a, 1)+" + "+show(e.b, 2))
	case kMul:
		return wrap(2, outer, show(e.a, 2)+"*"+show(e.b, 3))
	case kPow:
		return wrap(4, outer, fmt.Sprintf("%s^%d", show(e.a, 5), e.n))
	}
	return wrap(3, outer, "-"+show(e.a, 3))
}

func ev(e *Ex, x, y int) int {
	switch e.kind {
	case kNum:
		return ((e.n % P) + P) % P
	case kVar:
		if e.name == "x" {
			return x
		}
		return y
	case kAdd:
		return (ev(e.a, x, y) + ev(e.b, x, y)) % P
	case kMul:
		return ev(e.a, x, y) * ev(e.b, x, y) % P
	case kPow:
		base := ev(e.a, x, y)
		r := 1
		for i := 0; i < e.n; i++ {
			r = r * base % P
		}
		return r
	}
	return (P - ev(e.a, x, y)) % P
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	seed := 2027
	before, after, chars, wrong, zero, check := 0, 0, 0, 0, 0, 0
	rounds := make([]int, 21)
	points := [][2]int{{3, 5}, {1234, 777}, {999999, 2}}
	for i := 0; i < 40000; i++ {
		e := gen(&seed, 7)
		d := deriv(e, "x")
		s, r := fixpoint(d)
		rounds[r]++
		before += size(d)
		after += size(s)
		text := show(s, 0)
		chars += len(text)
		if text == "0" {
			zero++
		}
		for _, pt := range points {
			v := ev(s, pt[0], pt[1])
			if v != ev(d, pt[0], pt[1]) {
				wrong++
			}
			check = (check*31 + v) % P
		}
		if i < 8 {
			fmt.Fprintf(w, "d/dx %s\n", show(e, 0))
			fmt.Fprintf(w, "  = %s\n", text)
		}
	}
	fmt.Fprintf(w, "nodes before %d after %d\n", before, after)
	fmt.Fprintf(w, "text %d chars, %d zero derivatives, %d wrong\n", chars, zero, wrong)
	for r, c := range rounds {
		if c > 0 {
			fmt.Fprintf(w, "%d rounds: %d\n", r, c)
		}
	}
	fmt.Fprintf(w, "checksum %d\n", check)
}
