package main

import (
	"fmt"
	"math"
	"strings"
)

type Tableau struct {
	rows, cols int
	t          [][]float64
	basis      []int
}

func newTableau(a [][]float64, b, c []float64) *Tableau {
	m, n := len(a), len(c)
	var t [][]float64
	for i := 0; i < m; i++ {
		row := append([]float64(nil), a[i]...)
		for j := 0; j < m; j++ {
			if j == i {
				row = append(row, 1)
			} else {
				row = append(row, 0)
			}
		}
		row = append(row, b[i])
		t = append(t, row)
	}
	z := make([]float64, 0, n+m+1)
	for _, x := range c {
		z = append(z, -x)
	}
	for j := 0; j < m+1; j++ {
		z = append(z, 0)
	}
	t = append(t, z)
	basis := make([]int, m)
	for i := range basis {
		basis[i] = n + i
	}
	return &Tableau{m, n + m, t, basis}
}

func (tb *Tableau) pivot(r, c int) {
	p := tb.t[r][c]
	pr := tb.t[r]
	for j := 0; j <= tb.cols; j++ {
		pr[j] = pr[j] / p
	}
	for i := 0; i <= tb.rows; i++ {
		if i == r {
			continue
		}
		f := tb.t[i][c]
		if f == 0 {
			continue
		}
		row := tb.t[i]
		for j := 0; j <= tb.cols; j++ {
			row[j] = row[j] - f*pr[j]
		}
	}
	tb.basis[r] = c
}

// solve gives (optimal, value or column, steps).
func (tb *Tableau) solve() (bool, float64, int, int) {
	eps := 1e-9
	steps, stalled := 0, 0
	for {
		z := tb.t[tb.rows]
		enter := -1
		if stalled < 50 {
			best := -eps
			for j := 0; j < tb.cols; j++ {
				if z[j] < best {
					best = z[j]
					enter = j
				}
			}
		} else {
			for j := 0; j < tb.cols; j++ {
				if z[j] < -eps {
					enter = j
					break
				}
			}
		}
		if enter < 0 {
			return true, z[tb.cols], 0, steps
		}
		leave := -1
		ratio := 0.0
		for i := 0; i < tb.rows; i++ {
			a := tb.t[i][enter]
			if a > eps {
				q := tb.t[i][tb.cols] / a
				if leave < 0 || q < ratio-eps || (q < ratio+eps && tb.basis[i] < tb.basis[leave]) {
					leave = i
					ratio = q
				}
			}
		}
		if leave < 0 {
			return false, 0, enter, steps
		}
		before := z[tb.cols]
		tb.pivot(leave, enter)
		steps++
		if tb.t[tb.rows][tb.cols] > before+eps {
			stalled = 0
		} else {
			stalled++
		}
	}
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536 % n
}

func main() {
	rng := &Rng{31415}
	optimal, unbounded, totalSteps := 0, 0, 0
	worstGap, sum := 0.0, 0.0
	problems := 900
	for k := 0; k < problems; k++ {
		m := 90 + rng.next(60)
		n := 70 + rng.next(60)
		open := rng.next(8) == 0
		var a [][]float64
		for i := 0; i < m; i++ {
			row := make([]float64, n)
			for j := range row {
				if rng.next(4) == 0 {
					row[j] = 0
				} else {
					row[j] = float64(rng.next(19)+1) / 2
				}
			}
			a = append(a, row)
		}
		if open {
			hole := rng.next(n)
			for i := 0; i < m; i++ {
				a[i][hole] = -float64(rng.next(3))
			}
		}
		b := make([]float64, m)
		for i := range b {
			b[i] = float64(rng.next(90) + 10)
		}
		c := make([]float64, n)
		for j := range c {
			c[j] = float64(rng.next(30)+1) / 4
		}
		tab := newTableau(a, b, c)
		ok, value, column, steps := tab.solve()
		if ok {
			optimal++
			totalSteps += steps
			sum += value
			dualValue := 0.0
			for i := 0; i < m; i++ {
				dualValue += tab.t[m][n+i] * b[i]
			}
			gap := math.Abs(dualValue - value)
			if gap > worstGap {
				worstGap = gap
			}
			x := make([]float64, n)
			for i := 0; i < m; i++ {
				if tab.basis[i] < n {
					x[tab.basis[i]] = tab.t[i][tab.cols]
				}
			}
			var used []string
			for j := 0; j < n; j++ {
				if x[j] > 1e-9 {
					used = append(used, fmt.Sprint(j))
				}
			}
			if k%100 == 0 {
				first := used
				if len(first) > 4 {
					first = first[:4]
				}
				fmt.Printf("problem %d (%dx%d): optimum %.6f in %d steps, %d variables used, first [%s]\n", k, m, n, value, steps, len(used), strings.Join(first, ", "))
			}
		} else {
			unbounded++
			totalSteps += steps
			if k%60 == 0 {
				fmt.Printf("problem %d (%dx%d): unbounded along x%d after %d steps\n", k, m, n, column, steps)
			}
		}
	}
	fmt.Printf("%d optimal, %d unbounded, %d pivots\n", optimal, unbounded, totalSteps)
	fmt.Printf("sum of optima %.4f, worst duality gap below 1e-6: %v\n", sum, worstGap < 1e-6)
}
