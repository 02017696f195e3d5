package main

import (
	"fmt"
	"strconv"
	"strings"
)

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536 % n
}

func hungarian(cost [][]int) []int {
	n := len(cost)
	inf := 1000000000000
	u := make([]int, n+1)
	v := make([]int, n+1)
	p := make([]int, n+1)
	way := make([]int, n+1)
	for i := 1; i <= n; i++ {
		p[0] = i
		j0 := 0
		minv := make([]int, n+1)
		for k := range minv {
			minv[k] = inf
		}
		used := make([]bool, n+1)
		for {
			used[j0] = true
			i0 := p[j0]
			delta := inf
			j1 := 0
			for j := 1; j <= n; j++ {
				if !used[j] {
					cur := cost[i0-1][j-1] - u[i0] - v[j]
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
			for j := 0; j <= n; j++ {
				if used[j] {
					u[p[j]] += delta
					v[j] -= delta
				} else {
					minv[j] -= delta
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
	job := make([]int, n)
	for j := 1; j <= n; j++ {
		if p[j] > 0 {
			job[p[j]-1] = j - 1
		}
	}
	return job
}

func total(cost [][]int, job []int) int {
	s := 0
	for i, j := range job {
		s += cost[i][j]
	}
	return s
}

func greedy(cost [][]int) []int {
	n := len(cost)
	taken := make([]bool, n)
	job := []int{}
	for i := 0; i < n; i++ {
		best := -1
		for j := 0; j < n; j++ {
			if !taken[j] && (best < 0 || cost[i][j] < cost[i][best]) {
				best = j
			}
		}
		taken[best] = true
		job = append(job, best)
	}
	return job
}

func improve(cost [][]int, start []int, rng *Rng, tries int) []int {
	job := append([]int{}, start...)
	n := len(job)
	for t := 0; t < tries; t++ {
		a := rng.next(n)
		b := rng.next(n)
		before := cost[a][job[a]] + cost[b][job[b]]
		after := cost[a][job[b]] + cost[b][job[a]]
		if after < before {
			job[a], job[b] = job[b], job[a]
		}
	}
	return job
}

func main() {
	rng := &Rng{77}
	beaten := 0
	for round, n := range []int{300, 600, 900, 1200, 1500} {
		cost := [][]int{}
		for i := 0; i < n; i++ {
			row := []int{}
			for j := 0; j < n; j++ {
				row = append(row, rng.next(1000)+((i*7+j*13)%50)*(round+1))
			}
			cost = append(cost, row)
		}
		job := hungarian(cost)
		best := total(cost, job)
		seen := make([]bool, n)
		perm := true
		for _, j := range job {
			if seen[j] {
				perm = false
			}
			seen[j] = true
		}
		g := greedy(cost)
		local := improve(cost, g, rng, n*200)
		if total(cost, local) < best {
			beaten++
		}
		first := []string{}
		for i := 0; i < 8; i++ {
			first = append(first, strconv.Itoa(job[i]))
		}
		fmt.Printf("n %d: optimum %d, greedy %d, swapped %d, permutation %v, first %s\n", n, best, total(cost, g), total(cost, local), perm, strings.Join(first, " "))
	}
	fmt.Printf("beaten %d\n", beaten)
}
