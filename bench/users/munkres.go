package main

import (
	"fmt"
	"math"
	"strings"
)

type cost interface{ ~int | ~float64 }

func huge[T cost]() T { return T(1000000000000000000) }

func show[T cost](x T) string {
	switch v := any(x).(type) {
	case float64:
		return fmt.Sprintf("%.3f", v)
	}
	return fmt.Sprintf("%d", any(x))
}

type answer[T cost] struct {
	total, dual T
	column      []int
}

func hungarian[T cost](a [][]T) answer[T] {
	n, m := len(a), len(a[0])
	u := make([]T, n+1)
	v := make([]T, m+1)
	p := make([]int, m+1)
	way := make([]int, m+1)
	for i := 1; i <= n; i++ {
		p[0] = i
		j0 := 0
		minv := make([]T, m+1)
		for j := range minv {
			minv[j] = huge[T]()
		}
		used := make([]bool, m+1)
		for {
			used[j0] = true
			i0 := p[j0]
			delta := huge[T]()
			j1 := 0
			for j := 1; j <= m; j++ {
				if !used[j] {
					cur := a[i0-1][j-1] - u[i0] - v[j]
					if cur < minv[j] {
						minv[j] = cur
						way[j] = j0
					}
					if minv[j] < delta {
						delta = minv[j]
						j1 = j
					}
				}
			}
			for j := 0; j <= m; j++ {
				if used[j] {
					u[p[j]] = u[p[j]] + delta
					v[j] = v[j] - delta
				} else {
					minv[j] = minv[j] - delta
				}
			}
			j0 = j1
			if p[j0] == 0 {
				break
			}
		}
		for j0 != 0 {
			j1 := way[j0]
			p[j0] = p[j1]
			j0 = j1
		}
	}
	column := make([]int, n)
	for j := 1; j <= m; j++ {
		if p[j] != 0 {
			column[p[j]-1] = j - 1
		}
	}
	var total, dual T
	for i := 0; i < n; i++ {
		total = total + a[i][column[i]]
	}
	for i := 1; i <= n; i++ {
		dual = dual + u[i]
	}
	for j := 1; j <= m; j++ {
		if p[j] != 0 {
			dual = dual + v[j]
		}
	}
	return answer[T]{total, dual, column}
}

func brute(a [][]int, row int, taken []bool) int {
	if row == len(a) {
		return 0
	}
	best := huge[int]()
	for j := range taken {
		if !taken[j] {
			taken[j] = true
			if c := a[row][j] + brute(a, row+1, taken); c < best {
				best = c
			}
			taken[j] = false
		}
	}
	return best
}

type rng struct{ seed int }

func (r *rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 4) % n
}

func list(xs []int) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = fmt.Sprint(x)
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func main() {
	r := &rng{42}
	checked, wrong := 0, 0
	for k := 0; k < 300; k++ {
		n := 2 + k%6
		m := n + r.next(3)
		a := make([][]int, n)
		for i := range a {
			a[i] = make([]int, m)
			for j := range a[i] {
				a[i][j] = r.next(100)
			}
		}
		got := hungarian(a)
		want := brute(a, 0, make([]bool, m))
		checked++
		distinct := map[int]bool{}
		for _, c := range got.column {
			distinct[c] = true
		}
		if got.total != want || got.dual != want || len(distinct) != n {
			wrong++
		}
	}
	fmt.Printf("small tables checked against every permutation: %d, wrong %d\n", checked, wrong)
	for _, s := range [][2]int{{60, 60}, {120, 150}, {300, 300}, {400, 500}, {900, 1000}} {
		n, m := s[0], s[1]
		a := make([][]int, n)
		for i := range a {
			a[i] = make([]int, m)
			for j := range a[i] {
				a[i][j] = r.next(1000000)
			}
		}
		res := hungarian(a)
		fmt.Printf("int %dx%d: least %s, dual %s, first %s\n", n, m, show(res.total), show(res.dual), list(res.column[:6]))
	}
	for _, n := range []int{80, 150, 400, 900} {
		type pt struct{ x, y float64 }
		workers := make([]pt, n)
		for i := range workers {
			x := float64(r.next(10000)) / 10.0
			y := float64(r.next(10000)) / 10.0
			workers[i] = pt{x, y}
		}
		jobs := make([]pt, n)
		for i := range jobs {
			x := float64(r.next(10000)) / 10.0
			y := float64(r.next(10000)) / 10.0
			jobs[i] = pt{x, y}
		}
		a := make([][]float64, n)
		for i, w := range workers {
			a[i] = make([]float64, n)
			for j, jb := range jobs {
				a[i][j] = math.Sqrt((w.x-jb.x)*(w.x-jb.x) + (w.y-jb.y)*(w.y-jb.y))
			}
		}
		res := hungarian(a)
		gap := math.Abs(res.total - res.dual)
		fmt.Printf("float %dx%d: least distance %s, dual within 1e-6 %v, first %s\n", n, n, show(res.total), gap < 0.000001, list(res.column[:6]))
	}
	profit := make([][]int, 30)
	top := 0
	for i := range profit {
		profit[i] = make([]int, 40)
		for j := range profit[i] {
			profit[i][j] = (i*37+j*91)%97 + r.next(20)
			if profit[i][j] > top {
				top = profit[i][j]
			}
		}
	}
	costs := make([][]int, 30)
	for i := range costs {
		costs[i] = make([]int, 40)
		for j := range costs[i] {
			costs[i][j] = top - profit[i][j]
		}
	}
	res := hungarian(costs)
	fmt.Printf("profits 30x40: most %d, first %s\n", 30*top-res.total, list(res.column[:6]))
}
