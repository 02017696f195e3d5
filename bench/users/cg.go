package main

import (
	"bufio"
	"fmt"
	"math"
	"os"
	"sort"
)

type Csr struct {
	n   int
	ptr []int
	col []int
	val []float64
}

type Triplet struct {
	r, c int
	v    float64
}

type Rng struct{ state int64 }

func (r *Rng) below(n int) int {
	x := r.state
	x ^= x << 13
	x ^= x >> 7
	x ^= x << 17
	r.state = x
	return int(x&0x7fffffffffff) % n
}

func fromTriplets(n int, ts []Triplet) Csr {
	sorted := append([]Triplet(nil), ts...)
	sort.SliceStable(sorted, func(i, j int) bool {
		if sorted[i].r != sorted[j].r {
			return sorted[i].r < sorted[j].r
		}
		return sorted[i].c < sorted[j].c
	})
	ptr := make([]int, n+1)
	var col []int
	var val []float64
	lastR, lastC := -1, -1
	for _, t := range sorted {
		if t.r == lastR && t.c == lastC {
			val[len(val)-1] += t.v
		} else {
			col = append(col, t.c)
			val = append(val, t.v)
			ptr[t.r+1]++
			lastR, lastC = t.r, t.c
		}
	}
	for i := 0; i < n; i++ {
		ptr[i+1] += ptr[i]
	}
	return Csr{n, ptr, col, val}
}

func (a *Csr) mul(x, y []float64) {
	for i := 0; i < a.n; i++ {
		s := 0.0
		for k := a.ptr[i]; k < a.ptr[i+1]; k++ {
			s += a.val[k] * x[a.col[k]]
		}
		y[i] = s
	}
}

func (a *Csr) transpose() Csr {
	count := make([]int, a.n+1)
	for _, c := range a.col {
		count[c+1]++
	}
	for i := 0; i < a.n; i++ {
		count[i+1] += count[i]
	}
	next := append([]int(nil), count...)
	col := make([]int, len(a.col))
	val := make([]float64, len(a.val))
	for i := 0; i < a.n; i++ {
		for k := a.ptr[i]; k < a.ptr[i+1]; k++ {
			at := next[a.col[k]]
			col[at] = i
			val[at] = a.val[k]
			next[a.col[k]]++
		}
	}
	return Csr{a.n, count, col, val}
}

func (a *Csr) diagonal() []float64 {
	d := make([]float64, a.n)
	for i := 0; i < a.n; i++ {
		for k := a.ptr[i]; k < a.ptr[i+1]; k++ {
			if a.col[k] == i {
				d[i] = a.val[k]
			}
		}
	}
	return d
}

func (a *Csr) times(b *Csr) Csr {
	acc := make([]float64, b.n)
	mark := make([]int, b.n)
	for i := range mark {
		mark[i] = -1
	}
	ptr := []int{0}
	var col []int
	var val []float64
	for i := 0; i < a.n; i++ {
		var touched []int
		for k := a.ptr[i]; k < a.ptr[i+1]; k++ {
			av := a.val[k]
			j := a.col[k]
			for m := b.ptr[j]; m < b.ptr[j+1]; m++ {
				c := b.col[m]
				if mark[c] != i {
					mark[c] = i
					acc[c] = 0
					touched = append(touched, c)
				}
				acc[c] += av * b.val[m]
			}
		}
		sort.Ints(touched)
		for _, c := range touched {
			col = append(col, c)
			val = append(val, acc[c])
		}
		ptr = append(ptr, len(col))
	}
	return Csr{a.n, ptr, col, val}
}

func dot(a, b []float64) float64 {
	s := 0.0
	for i := range a {
		s += a[i] * b[i]
	}
	return s
}

type Solve struct {
	x        []float64
	iters    int
	residual float64
}

func cg(a *Csr, b []float64, precond bool, tol float64, limit int) Solve {
	n := a.n
	d := a.diagonal()
	x := make([]float64, n)
	r := append([]float64(nil), b...)
	z := append([]float64(nil), r...)
	if precond {
		for i := range z {
			z[i] = r[i] / d[i]
		}
	}
	p := append([]float64(nil), z...)
	q := make([]float64, n)
	rz := dot(r, z)
	bnorm := math.Sqrt(dot(b, b))
	it := 0
	for it < limit && math.Sqrt(dot(r, r)) > tol*bnorm {
		a.mul(p, q)
		alpha := rz / dot(p, q)
		for i := 0; i < n; i++ {
			x[i] += alpha * p[i]
			r[i] -= alpha * q[i]
		}
		if precond {
			for i := 0; i < n; i++ {
				z[i] = r[i] / d[i]
			}
		} else {
			copy(z, r)
		}
		rzNext := dot(r, z)
		beta := rzNext / rz
		rz = rzNext
		for i := 0; i < n; i++ {
			p[i] = z[i] + beta*p[i]
		}
		it++
	}
	a.mul(x, q)
	res := 0.0
	for i := 0; i < n; i++ {
		res += (b[i] - q[i]) * (b[i] - q[i])
	}
	return Solve{x, it, math.Sqrt(res) / bnorm}
}

func poisson(m int) Csr {
	var ts []Triplet
	for i := 0; i < m; i++ {
		for j := 0; j < m; j++ {
			k := i*m + j
			ts = append(ts, Triplet{k, k, 4})
			if i > 0 {
				ts = append(ts, Triplet{k, k - m, -1})
			}
			if i < m-1 {
				ts = append(ts, Triplet{k, k + m, -1})
			}
			if j > 0 {
				ts = append(ts, Triplet{k, k - 1, -1})
			}
			if j < m-1 {
				ts = append(ts, Triplet{k, k + 1, -1})
			}
		}
	}
	return fromTriplets(m*m, ts)
}

func randomSpd(n, perRow int, rng *Rng) Csr {
	var ts []Triplet
	rowsum := make([]float64, n)
	for i := 0; i < n; i++ {
		for s := 0; s < perRow; s++ {
			j := rng.below(n)
			if j == i {
				continue
			}
			v := -float64(1+rng.below(9)) / 10.0
			ts = append(ts, Triplet{i, j, v}, Triplet{j, i, v})
			rowsum[i] -= v
			rowsum[j] -= v
		}
	}
	for i := 0; i < n; i++ {
		ts = append(ts, Triplet{i, i, rowsum[i] + 1.0 + float64(i%7)})
	}
	return fromTriplets(n, ts)
}

func report(w *bufio.Writer, label string, a *Csr, rng *Rng) {
	n := a.n
	want := make([]float64, n)
	for i := range want {
		want[i] = float64(rng.below(2001)-1000) / 100.0
	}
	b := make([]float64, n)
	a.mul(want, b)
	fmt.Fprintf(w, "%s: n %d, %d stored\n", label, n, len(a.val))
	for _, pre := range []bool{false, true} {
		s := cg(a, b, pre, 1e-10, 5000)
		err := 0.0
		for i := 0; i < n; i++ {
			if e := math.Abs(s.x[i] - want[i]); e > err {
				err = e
			}
		}
		name := "plain "
		if pre {
			name = "jacobi"
		}
		fmt.Fprintf(w, "  %s %5d iterations, residual %.2e, max error under 1e-6: %v\n", name, s.iters, s.residual, err < 1e-6)
		fmt.Fprintf(w, "    x[0] %.6f x[n/2] %.6f x[n-1] %.6f\n", s.x[0], s.x[n/2], s.x[n-1])
	}
}

func eqInts(a, b []int) bool {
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

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	rng := &Rng{31415926535}
	p := poisson(220)
	report(w, "poisson 220x220", &p, rng)
	r := randomSpd(40000, 6, rng)
	report(w, "random spd", &r, rng)
	t := r.transpose()
	same := eqInts(t.ptr, r.ptr) && eqInts(t.col, r.col)
	for k := range t.val {
		if t.val[k] != r.val[k] {
			same = false
		}
	}
	fmt.Fprintf(w, "random spd equals its transpose: %v\n", same)
	small := poisson(40)
	sq := small.times(&small)
	x := make([]float64, small.n)
	for k := range x {
		x[k] = float64(k % 11)
	}
	y1 := make([]float64, small.n)
	y2 := make([]float64, small.n)
	tmp := make([]float64, small.n)
	small.mul(x, tmp)
	small.mul(tmp, y1)
	sq.mul(x, y2)
	diff := 0.0
	for i := range y1 {
		diff += math.Abs(y1[i] - y2[i])
	}
	fmt.Fprintf(w, "A*A: %d stored, rows %d to %d long, differs from A(Ax) by %.1f\n", len(sq.val), sq.ptr[1]-sq.ptr[0], sq.ptr[small.n/2+1]-sq.ptr[small.n/2], diff)
}
