package main

import (
	"fmt"
	"math"
	"strings"
)

const (
	opVar = iota
	opConst
	opAdd
	opSub
	opMul
	opDiv
	opSin
	opExp
	opLog
	opPow
)

type Op struct {
	kind int
	a, b int
	c    float64
}

type Tape struct {
	ops []Op
	val []float64
}

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

func (r *Rng) unit() float64 { return float64(r.below(2001)-1000) / 500.0 }

func ipow(x float64, k int) float64 {
	p := 1.0
	for i := 0; i < k; i++ {
		p *= x
	}
	return p
}

func (t *Tape) valueOf(op Op, xs []float64) float64 {
	v := t.val
	switch op.kind {
	case opVar:
		return xs[op.a]
	case opConst:
		return op.c
	case opAdd:
		return v[op.a] + v[op.b]
	case opSub:
		return v[op.a] - v[op.b]
	case opMul:
		return v[op.a] * v[op.b]
	case opDiv:
		return v[op.a] / v[op.b]
	case opSin:
		return math.Sin(v[op.a])
	case opExp:
		return math.Exp(v[op.a])
	case opLog:
		return math.Log(v[op.a])
	default:
		return ipow(v[op.a], op.b)
	}
}

func (t *Tape) push(op Op, xs []float64) int {
	x := t.valueOf(op, xs)
	t.ops = append(t.ops, op)
	t.val = append(t.val, x)
	return len(t.ops) - 1
}

func (t *Tape) eval(xs []float64) float64 {
	for i := range t.ops {
		t.val[i] = t.valueOf(t.ops[i], xs)
	}
	return t.val[len(t.val)-1]
}

func (t *Tape) grad(nvars int) []float64 {
	n := len(t.ops)
	v := t.val
	adj := make([]float64, n)
	adj[n-1] = 1
	g := make([]float64, nvars)
	for i := n - 1; i >= 0; i-- {
		d := adj[i]
		if d == 0 {
			continue
		}
		op := t.ops[i]
		a, b := op.a, op.b
		switch op.kind {
		case opVar:
			g[a] += d
		case opConst:
		case opAdd:
			adj[a] += d
			adj[b] += d
		case opSub:
			adj[a] += d
			adj[b] -= d
		case opMul:
			adj[a] += d * v[b]
			adj[b] += d * v[a]
		case opDiv:
			adj[a] += d / v[b]
			adj[b] -= d * v[a] / (v[b] * v[b])
		case opSin:
			adj[a] += d * math.Cos(v[a])
		case opExp:
			adj[a] += d * v[i]
		case opLog:
			adj[a] += d / v[a]
		case opPow:
			adj[a] += d * float64(b) * ipow(v[a], b-1)
		}
	}
	return g
}

func gen(t *Tape, r *Rng, depth, nvars int, xs []float64) int {
	if depth == 0 || r.below(8) == 0 {
		if r.below(4) == 0 {
			return t.push(Op{kind: opConst, c: r.unit()}, xs)
		}
		return t.push(Op{kind: opVar, a: r.below(nvars)}, xs)
	}
	a := gen(t, r, depth-1, nvars, xs)
	switch r.below(9) {
	case 0, 1, 2:
		return t.push(Op{kind: opAdd, a: a, b: gen(t, r, depth-1, nvars, xs)}, xs)
	case 3:
		return t.push(Op{kind: opSub, a: a, b: gen(t, r, depth-1, nvars, xs)}, xs)
	case 4:
		return t.push(Op{kind: opMul, a: a, b: gen(t, r, depth-1, nvars, xs)}, xs)
	case 5:
		b := gen(t, r, depth-1, nvars, xs)
		one := t.push(Op{kind: opConst, c: 1}, xs)
		den := t.push(Op{kind: opAdd, a: one, b: t.push(Op{kind: opPow, a: b, b: 2}, xs)}, xs)
		return t.push(Op{kind: opDiv, a: a, b: den}, xs)
	case 6:
		return t.push(Op{kind: opSin, a: a}, xs)
	case 7:
		return t.push(Op{kind: opExp, a: t.push(Op{kind: opSin, a: a}, xs)}, xs)
	default:
		if r.below(2) == 0 {
			one := t.push(Op{kind: opConst, c: 1}, xs)
			return t.push(Op{kind: opLog, a: t.push(Op{kind: opAdd, a: one, b: t.push(Op{kind: opPow, a: a, b: 2}, xs)}, xs)}, xs)
		}
		return t.push(Op{kind: opPow, a: t.push(Op{kind: opSin, a: a}, xs), b: 3}, xs)
	}
}

func central(f func([]float64) float64, xs []float64, i int, h float64) float64 {
	up := append([]float64(nil), xs...)
	down := append([]float64(nil), xs...)
	up[i] += h
	down[i] -= h
	return (f(up) - f(down)) / (2 * h)
}

func main() {
	r := &Rng{state: 2027}
	nvars := 6
	failedTotal := 0
	kinds := map[string]int{}
	var order []string
	for b := 0; b < 8; b++ {
		ops, failed := 0, 0
		value, gsum, worst := 0.0, 0.0, 0.0
		for f := 0; f < 5000; f++ {
			xs := make([]float64, nvars)
			for i := range xs {
				xs[i] = r.unit()
			}
			t := &Tape{}
			gen(t, r, 7, nvars, xs)
			ops += len(t.ops)
			value += t.val[len(t.val)-1]
			g := t.grad(nvars)
			fn := func(p []float64) float64 { return t.eval(p) }
			bad := false
			for i := 0; i < nvars; i++ {
				fd := central(fn, xs, i, 0.00001)
				err := math.Abs(fd-g[i]) / (1 + math.Abs(g[i]))
				if err > worst {
					worst = err
				}
				if err > 0.0001 {
					bad = true
				}
				gsum += g[i]
			}
			if bad {
				failed++
			}
			for _, op := range t.ops {
				var name string
				switch op.kind {
				case opVar:
					name = "var"
				case opConst:
					name = "const"
				case opAdd, opSub:
					name = "add"
				case opMul, opDiv:
					name = "mul"
				default:
					name = "fn"
				}
				if _, ok := kinds[name]; !ok {
					order = append(order, name)
				}
				kinds[name]++
			}
		}
		failedTotal += failed
		w := "<1e-4"
		if worst < 0.00001 {
			w = "<1e-5"
		}
		fmt.Printf("batch %d: %d ops, value sum %.6f, gradient sum %.6f, worst %s, failed %d\n", b, ops, value, gsum, w, failed)
	}
	parts := make([]string, len(order))
	for i, k := range order {
		parts[i] = fmt.Sprintf("%s %d", k, kinds[k])
	}
	fmt.Println("operations: " + strings.Join(parts, ", "))
	fmt.Printf("formulas failing the check: %d\n", failedTotal)
}
