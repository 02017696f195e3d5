// A sparse LU factorization, row by row (the IKJ order): each row of a
// generated diagonally dominant matrix is scattered into a dense work row,
// the earlier rows it reaches are eliminated in column order taken from a
// heap (fill-in joins the heap as it appears), and the row is gathered
// back into L and U. Several right-hand sides are solved by the two
// triangular sweeps and checked against the known solution.
package main

import (
	"fmt"
	"math"
	"os"
	"strconv"
)

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

type row struct {
	cols []int
	vals []float64
}

type heap []int

func (h *heap) push(x int) {
	*h = append(*h, x)
	a := *h
	i := len(a) - 1
	for i > 0 {
		p := (i - 1) / 2
		if a[p] <= a[i] {
			break
		}
		a[p], a[i] = a[i], a[p]
		i = p
	}
}

func (h *heap) pop() int {
	a := *h
	top := a[0]
	last := len(a) - 1
	a[0] = a[last]
	a = a[:last]
	i := 0
	for {
		l, m := 2*i+1, i
		if l < len(a) && a[l] < a[m] {
			m = l
		}
		if l+1 < len(a) && a[l+1] < a[m] {
			m = l + 1
		}
		if m == i {
			break
		}
		a[m], a[i] = a[i], a[m]
		i = m
	}
	*h = a
	return top
}

func generate(r *rng, n int) []row {
	a := make([]row, n)
	for i := 0; i < n; i++ {
		seen := map[int]bool{i: true}
		var cols []int
		for d := -4; d <= 4; d++ {
			if j := i + d; d != 0 && j >= 0 && j < n && r.next(3) > 0 {
				cols = append(cols, j)
				seen[j] = true
			}
		}
		for k := 0; k < 2; k++ {
			j := i - 1 - r.next(60)
			if r.next(2) == 0 {
				j = i + 1 + r.next(60)
			}
			if j >= 0 && j < n && !seen[j] {
				cols = append(cols, j)
				seen[j] = true
			}
		}
		var vals []float64
		sum := 0.0
		for range cols {
			v := float64(r.next(200)-100) / 16.0
			vals = append(vals, v)
			sum += math.Abs(v)
		}
		a[i] = row{append([]int{i}, cols...), append([]float64{sum + 1.0 + float64(r.next(8))}, vals...)}
	}
	return a
}

func factor(a []row) (lower, upper []row, diag []float64) {
	n := len(a)
	w := make([]float64, n)
	mark := make([]int, n)
	for i := range mark {
		mark[i] = -1
	}
	lower, upper, diag = make([]row, n), make([]row, n), make([]float64, n)
	var h heap
	for i := 0; i < n; i++ {
		var up []int
		for k, j := range a[i].cols {
			mark[j] = i
			w[j] = a[i].vals[k]
			if j < i {
				h.push(j)
			} else if j > i {
				up = append(up, j)
			}
		}
		var l row
		for len(h) > 0 {
			k := h.pop()
			f := w[k] / diag[k]
			l.cols = append(l.cols, k)
			l.vals = append(l.vals, f)
			u := upper[k]
			for t, j := range u.cols {
				if mark[j] != i {
					mark[j] = i
					w[j] = 0
					if j < i {
						h.push(j)
					} else if j > i {
						up = append(up, j)
					}
				}
				w[j] -= f * u.vals[t]
			}
		}
		if mark[i] != i {
			w[i] = 0
		}
		diag[i] = w[i]
		var u row
		for _, j := range up {
			u.cols = append(u.cols, j)
			u.vals = append(u.vals, w[j])
		}
		lower[i], upper[i] = l, u
	}
	return
}

func solve(lower, upper []row, diag, b []float64) []float64 {
	n := len(b)
	x := make([]float64, n)
	for i := 0; i < n; i++ {
		s := b[i]
		for t, j := range lower[i].cols {
			s -= lower[i].vals[t] * x[j]
		}
		x[i] = s
	}
	for i := n - 1; i >= 0; i-- {
		s := x[i]
		for t, j := range upper[i].cols {
			s -= upper[i].vals[t] * x[j]
		}
		x[i] = s / diag[i]
	}
	return x
}

func times(a []row, x []float64) []float64 {
	y := make([]float64, len(a))
	for i, r := range a {
		s := 0.0
		for t, j := range r.cols {
			s += r.vals[t] * x[j]
		}
		y[i] = s
	}
	return y
}

func main() {
	n := 60000
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			n = v
		}
	}
	r := &rng{s: 99}
	a := generate(r, n)
	nnz := 0
	for _, row := range a {
		nnz += len(row.cols)
	}
	lower, upper, diag := factor(a)
	nl, nu := 0, 0
	for i := range lower {
		nl += len(lower[i].cols)
		nu += len(upper[i].cols) + 1
	}
	fmt.Printf("n %d, nonzeros %d, L %d, U %d, fill %.2f\n", n, nnz, nl, nu, float64(nl+nu)/float64(nnz))
	for k := 1; k <= 3; k++ {
		want := make([]float64, n)
		for i := range want {
			want[i] = float64((i*k)%11 - 5)
		}
		b := times(a, want)
		x := solve(lower, upper, diag, b)
		worst, resid, sum := 0.0, 0.0, 0.0
		ax := times(a, x)
		for i := range x {
			worst = math.Max(worst, math.Abs(x[i]-want[i]))
			resid = math.Max(resid, math.Abs(ax[i]-b[i]))
			sum += x[i]
		}
		fmt.Printf("rhs %d: sum %.4f, error below 1e-9 %t, residual below 1e-9 %t\n", k, sum, worst < 1e-9, resid < 1e-9)
	}
	smallest := math.Abs(diag[0])
	for _, d := range diag {
		smallest = math.Min(smallest, math.Abs(d))
	}
	fmt.Printf("smallest pivot %.4f, last pivot %.4f\n", smallest, diag[n-1])
}
