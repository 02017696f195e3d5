package main

import (
	"bufio"
	"fmt"
	"math"
	"os"
	"sort"
)

type Num interface{ ~int | ~float64 }

func show[T Num](v T) string {
	switch x := any(v).(type) {
	case int:
		return fmt.Sprintf("%d", x)
	case float64:
		return fmt.Sprintf("%.6f", x)
	}
	return ""
}

type Csr[T Num] struct {
	rows, cols int
	start, col []int
	val        []T
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s >> 8) % n
}

type triple[T Num] struct {
	r, c int
	v    T
}

type BadShape struct{ what string }

func fromTriples[T Num](rows, cols int, ts []triple[T]) Csr[T] {
	s := append([]triple[T]{}, ts...)
	sort.SliceStable(s, func(a, b int) bool { return s[a].r*cols+s[a].c < s[b].r*cols+s[b].c })
	start := make([]int, rows+1)
	col := []int{}
	val := []T{}
	i := 0
	for i < len(s) {
		r, c := s[i].r, s[i].c
		var sum T
		for i < len(s) && s[i].r == r && s[i].c == c {
			sum = sum + s[i].v
			i++
		}
		if sum != 0 {
			col = append(col, c)
			val = append(val, sum)
			start[r+1]++
		}
	}
	for r := 0; r < rows; r++ {
		start[r+1] += start[r]
	}
	return Csr[T]{rows, cols, start, col, val}
}

func (a Csr[T]) nnz() int { return len(a.col) }

func (a Csr[T]) transpose() Csr[T] {
	count := make([]int, a.cols+1)
	for _, c := range a.col {
		count[c+1]++
	}
	for c := 0; c < a.cols; c++ {
		count[c+1] += count[c]
	}
	next := append([]int{}, count[:a.cols]...)
	col := make([]int, a.nnz())
	val := make([]T, a.nnz())
	for r := 0; r < a.rows; r++ {
		for k := a.start[r]; k < a.start[r+1]; k++ {
			c := a.col[k]
			at := next[c]
			col[at] = r
			val[at] = a.val[k]
			next[c] = at + 1
		}
	}
	return Csr[T]{a.cols, a.rows, count, col, val}
}

func (a Csr[T]) times(x []T) ([]T, *BadShape) {
	if len(x) != a.cols {
		return nil, &BadShape{fmt.Sprintf("vector of %d for %d columns", len(x), a.cols)}
	}
	y := []T{}
	for r := 0; r < a.rows; r++ {
		var s T
		for k := a.start[r]; k < a.start[r+1]; k++ {
			s = s + a.val[k]*x[a.col[k]]
		}
		y = append(y, s)
	}
	return y, nil
}

func must[T any](v T, e *BadShape) T {
	if e != nil {
		fmt.Println(e.what)
		os.Exit(1)
	}
	return v
}

func (a Csr[T]) mul(b Csr[T]) (Csr[T], *BadShape) {
	if a.cols != b.rows {
		return Csr[T]{}, &BadShape{fmt.Sprintf("%dx%d times %dx%d", a.rows, a.cols, b.rows, b.cols)}
	}
	acc := make([]T, b.cols)
	seen := make([]int, b.cols)
	for i := range seen {
		seen[i] = -1
	}
	start := []int{0}
	col := []int{}
	val := []T{}
	for r := 0; r < a.rows; r++ {
		touched := []int{}
		for k := a.start[r]; k < a.start[r+1]; k++ {
			av := a.val[k]
			j := a.col[k]
			for kk := b.start[j]; kk < b.start[j+1]; kk++ {
				c := b.col[kk]
				if seen[c] != r {
					seen[c] = r
					acc[c] = 0
					touched = append(touched, c)
				}
				acc[c] = acc[c] + av*b.val[kk]
			}
		}
		sort.Ints(touched)
		for _, c := range touched {
			if acc[c] != 0 {
				col = append(col, c)
				val = append(val, acc[c])
			}
		}
		start = append(start, len(col))
	}
	return Csr[T]{a.rows, b.cols, start, col, val}, nil
}

func eqs[T Num](a, b []T) bool {
	if len(a) != len(b) {
		return false
	}
	for i := range a {
		if a[i] != b[i] {
			return false
		}
	}
	return true
}

func same[T Num](a, b Csr[T]) bool {
	return a.rows == b.rows && a.cols == b.cols && eqs(a.start, b.start) && eqs(a.col, b.col) && eqs(a.val, b.val)
}

func checksum[T Num](xs []T) string {
	s := ""
	for i := range xs {
		if i%(len(xs)/4) == 0 {
			if s != "" {
				s += " "
			}
			s += show(xs[i])
		}
	}
	return s
}

func generate(n, perRow, seed int) []triple[int] {
	rng := &Rng{seed}
	ts := []triple[int]{}
	for r := 0; r < n; r++ {
		for i := 0; i < perRow; i++ {
			c := rng.next(n)
			v := rng.next(19) - 9
			ts = append(ts, triple[int]{r, c, v})
		}
		c := rng.next(n)
		ts = append(ts, triple[int]{r, c, 3}, triple[int]{r, c, -3})
	}
	return ts
}

func toFloat(a Csr[int]) Csr[float64] {
	v := make([]float64, len(a.val))
	for i, x := range a.val {
		v[i] = float64(x)
	}
	return Csr[float64]{a.rows, a.cols, a.start, a.col, v}
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func dominant(a Csr[int]) Csr[float64] {
	ts := []triple[float64]{}
	for r := 0; r < a.rows; r++ {
		off := 0
		for k := a.start[r]; k < a.start[r+1]; k++ {
			if a.col[k] != r {
				ts = append(ts, triple[float64]{r, a.col[k], float64(a.val[k])})
				off += abs(a.val[k])
			}
		}
		ts = append(ts, triple[float64]{r, r, float64(off + 1 + r%7)})
	}
	return fromTriples(a.rows, a.cols, ts)
}

func residual(a Csr[float64], x, b []float64) float64 {
	ax := must(a.times(x))
	worst := 0.0
	for i := range b {
		d := math.Abs(ax[i] - b[i])
		if d > worst {
			worst = d
		}
	}
	return worst
}

func solve(a Csr[float64], b []float64, jacobi bool, tol float64) ([]float64, int) {
	n := a.rows
	diag := make([]float64, n)
	for r := 0; r < n; r++ {
		for k := a.start[r]; k < a.start[r+1]; k++ {
			if a.col[k] == r {
				diag[r] = a.val[k]
			}
		}
	}
	x := make([]float64, n)
	it := 0
	for it < 500 {
		it++
		var old []float64
		if jacobi {
			old = append([]float64{}, x...)
		}
		for r := 0; r < n; r++ {
			s := b[r]
			for k := a.start[r]; k < a.start[r+1]; k++ {
				c := a.col[k]
				if c != r {
					var xc float64
					if jacobi {
						xc = old[c]
					} else {
						xc = x[c]
					}
					s -= a.val[k] * xc
				}
			}
			x[r] = s / diag[r]
		}
		if it%5 == 0 && residual(a, x, b) < tol {
			break
		}
	}
	return x, it
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	n := 60000
	a := fromTriples(n, n, generate(n, 6, 42))
	t := a.transpose()
	fmt.Fprintf(w, "A %dx%d nnz %d, A^T nnz %d, back %v\n", a.rows, a.cols, a.nnz(), t.nnz(), same(t.transpose(), a))
	x := make([]int, n)
	for i := range x {
		x[i] = i%13 - 6
	}
	ax := must(a.times(x))
	fmt.Fprintf(w, "A x: %s\n", checksum(ax))
	p := must(a.mul(t))
	fmt.Fprintf(w, "A A^T nnz %d, symmetric %v\n", p.nnz(), same(p, p.transpose()))
	px := must(p.times(x))
	apx := must(a.times(must(t.times(x))))
	fmt.Fprintf(w, "A A^T x: %s, agrees %v\n", checksum(px), eqs(px, apx))
	if _, e := a.times([]int{1, 2, 3}); e != nil {
		fmt.Fprintf(w, "refused: %s\n", e.what)
	}
	if _, e := a.mul(fromTriples(3, 3, []triple[int]{{0, 0, 1}})); e != nil {
		fmt.Fprintf(w, "refused: %s\n", e.what)
	}
	d := dominant(a)
	want := make([]float64, n)
	for i := range want {
		want[i] = float64(i%11-5) * 0.5
	}
	rhs := must(d.times(want))
	for _, m := range []bool{true, false} {
		sol, its := solve(d, rhs, m, 0.000001)
		e := 0.0
		for i := 0; i < n; i++ {
			e = math.Max(e, math.Abs(sol[i]-want[i]))
		}
		name := "gauss-seidel"
		if m {
			name = "jacobi"
		}
		fmt.Fprintf(w, "%s: %d sweeps, residual below 1e-6 %v, error below 1e-5 %v\n", name, its, residual(d, sol, rhs) < 0.000001, e < 0.00001)
		fmt.Fprintf(w, "  x: %s\n", checksum(sol))
	}
	df := toFloat(a)
	xf := make([]float64, n)
	for i, v := range x {
		xf[i] = float64(v)
	}
	fmt.Fprintf(w, "float A x: %s\n", checksum(must(df.times(xf))))
}
