package main

import (
	"fmt"
	"math"
	"os"
	"strconv"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) unit() float64 {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return float64(r.s) / 2147483648.0
}

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

func copyCols(a [][]float64) [][]float64 {
	out := make([][]float64, len(a))
	for j := range a {
		out[j] = append([]float64(nil), a[j]...)
	}
	return out
}

func qrSolve(a [][]float64, rhs []float64) []float64 {
	cols := copyCols(a)
	y := append([]float64(nil), rhs...)
	p := len(cols)
	n := len(y)
	diag := make([]float64, p)
	for k := 0; k < p; k++ {
		s := 0.0
		for i := k; i < n; i++ {
			s += cols[k][i] * cols[k][i]
		}
		norm := math.Sqrt(s)
		alpha := norm
		if cols[k][k] > 0.0 {
			alpha = -norm
		}
		diag[k] = alpha
		cols[k][k] = cols[k][k] - alpha
		vv := 0.0
		for i := k; i < n; i++ {
			vv += cols[k][i] * cols[k][i]
		}
		if vv == 0.0 {
			continue
		}
		for j := k + 1; j < p; j++ {
			dot := 0.0
			for i := k; i < n; i++ {
				dot += cols[k][i] * cols[j][i]
			}
			f := 2.0 * dot / vv
			for i := k; i < n; i++ {
				cols[j][i] = cols[j][i] - f*cols[k][i]
			}
		}
		dot := 0.0
		for i := k; i < n; i++ {
			dot += cols[k][i] * y[i]
		}
		f := 2.0 * dot / vv
		for i := k; i < n; i++ {
			y[i] = y[i] - f*cols[k][i]
		}
	}
	b := make([]float64, p)
	for k := p - 1; k >= 0; k-- {
		s := y[k]
		for j := k + 1; j < p; j++ {
			s -= cols[j][k] * b[j]
		}
		b[k] = s / diag[k]
	}
	return b
}

func rss(cols [][]float64, b, y []float64) float64 {
	s := 0.0
	for i := range y {
		f := 0.0
		for j := range cols {
			f += cols[j][i] * b[j]
		}
		s += (y[i] - f) * (y[i] - f)
	}
	return s
}

func fill(n int, v float64) []float64 {
	xs := make([]float64, n)
	for i := range xs {
		xs[i] = v
	}
	return xs
}

func main() {
	n := sizeArg(320000)
	p := 12
	rng := &Rng{31337}
	truth := make([]float64, p+1)
	for j := range truth {
		if j%2 == 0 {
			truth[j] = 0.5 * float64(j+1)
		} else {
			truth[j] = -0.25 * float64(j)
		}
	}
	cols := [][]float64{fill(n, 1.0)}
	for k := 0; k < p; k++ {
		c := make([]float64, n)
		for i := range c {
			c[i] = rng.unit()*2.0 - 1.0
		}
		cols = append(cols, c)
	}
	y := make([]float64, 0, n)
	for i := 0; i < n; i++ {
		v := (rng.unit() - 0.5) * 0.2
		for j := 0; j <= p; j++ {
			v += truth[j] * cols[j][i]
		}
		y = append(y, v)
	}
	b := qrSolve(cols, y)
	fmt.Printf("%d rows, %d features and an intercept\n", n, p)
	for j := 0; j <= p; j++ {
		fmt.Printf("  b%d: %.6f (true %.2f)\n", j, b[j], truth[j])
	}
	sum := 0.0
	for _, v := range y {
		sum += v
	}
	mean := sum / float64(n)
	tss := 0.0
	for _, v := range y {
		tss += (v - mean) * (v - mean)
	}
	r := rss(cols, b, y)
	fmt.Printf("  rss %.6f, r2 %.9f\n", r, 1.0-r/tss)
	xs := make([]float64, n)
	for i := range xs {
		xs[i] = float64(i) / float64(n-1)
	}
	curve := make([]float64, n)
	for i, x := range xs {
		curve[i] = 1.0/(1.0+x) + (rng.unit()-0.5)*0.001
	}
	for deg := 1; deg <= 8; deg++ {
		var pc [][]float64
		col := fill(n, 1.0)
		for k := 0; k <= deg; k++ {
			pc = append(pc, col)
			next := make([]float64, n)
			for i := range next {
				next[i] = col[i] * xs[i]
			}
			col = next
		}
		c := qrSolve(pc, curve)
		var shown []string
		for i := 0; i < 3 && i < len(c); i++ {
			shown = append(shown, fmt.Sprintf("%.4f", c[i]))
		}
		fmt.Printf("degree %d: rss %.9f, starts %s\n", deg, rss(pc, c, curve), strings.Join(shown, " "))
	}
}
