package main

import (
	"fmt"
	"sort"
	"strings"
)

func show(xs []int) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = fmt.Sprint(x)
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func permutations(n int, yield func([]int)) {
	a := make([]int, n)
	c := make([]int, n)
	for i := range a {
		a[i] = i
	}
	yield(a)
	i := 1
	for i < n {
		if c[i] < i {
			if i%2 == 0 {
				a[0], a[i] = a[i], a[0]
			} else {
				a[c[i]], a[i] = a[i], a[c[i]]
			}
			yield(a)
			c[i]++
			i = 1
		} else {
			c[i] = 0
			i++
		}
	}
}

func combinations(n, k int, yield func([]int)) {
	idx := make([]int, k)
	for i := range idx {
		idx[i] = i
	}
	for {
		yield(idx)
		i := k - 1
		for i >= 0 && idx[i] == n-k+i {
			i--
		}
		if i < 0 {
			return
		}
		idx[i]++
		for j := i + 1; j < k; j++ {
			idx[j] = idx[j-1] + 1
		}
	}
}

func partitions(n int, yield func([]int)) {
	parts := []int{n}
	for {
		yield(parts)
		rest := 0
		for len(parts) > 0 && parts[len(parts)-1] == 1 {
			parts = parts[:len(parts)-1]
			rest++
		}
		if len(parts) == 0 {
			return
		}
		last := parts[len(parts)-1]
		parts = parts[:len(parts)-1]
		rest++
		part := last - 1
		parts = append(parts, part)
		for rest > part {
			parts = append(parts, part)
			rest -= part
		}
		if rest > 0 {
			parts = append(parts, rest)
		}
	}
}

func setPartitions(n int, yield func([]int)) {
	a := make([]int, n)
	most := make([]int, n)
	for {
		yield(a)
		i := n - 1
		for i > 0 && a[i] > most[i-1] {
			i--
		}
		if i == 0 {
			return
		}
		a[i]++
		most[i] = most[i-1]
		if a[i] > most[i] {
			most[i] = a[i]
		}
		for j := i + 1; j < n; j++ {
			a[j] = 0
			most[j] = most[i]
		}
	}
}

func isQueens(p []int) bool {
	for i := range p {
		for j := i + 1; j < len(p); j++ {
			if p[j]-p[i] == j-i || p[i]-p[j] == j-i {
				return false
			}
		}
	}
	return true
}

func eulerPartitions(n int) []int {
	p := make([]int, n+1)
	p[0] = 1
	for m := 1; m <= n; m++ {
		total := 0
		for k := 1; ; k++ {
			g1 := k * (3*k - 1) / 2
			if g1 > m {
				break
			}
			sign := -1
			if k%2 == 1 {
				sign = 1
			}
			total += sign * p[m-g1]
			g2 := k * (3*k + 1) / 2
			if g2 <= m {
				total += sign * p[m-g2]
			}
		}
		p[m] = total
	}
	return p
}

func main() {
	n := 10
	count, derangements, checksum := 0, 0, 0
	fixed := make([]int, n+1)
	permutations(n, func(p []int) {
		count++
		var fp []int
		for i := 0; i < n; i++ {
			if p[i] == i {
				fp = append(fp, i)
			}
		}
		f := len(fp)
		fixed[f]++
		if f == 0 {
			derangements++
		}
		checksum = (checksum*31 + p[0]*10 + p[n-1]) % 1000000007
	})
	fmt.Printf("%d permutations of %d, %d derangements, checksum %d\n", count, n, derangements, checksum)
	fmt.Printf("by fixed points: %s\n", show(fixed))
	var queens [][]int
	permutations(8, func(p []int) {
		if isQueens(p) {
			queens = append(queens, append([]int(nil), p...))
		}
	})
	fmt.Printf("%d placements of 8 queens, first %s\n", len(queens), show(queens[0]))
	weights := []int{3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83}
	sums := map[int]int{}
	subsets := 0
	combinations(len(weights), 7, func(c []int) {
		s := 0
		for _, i := range c {
			s += weights[i]
		}
		subsets++
		if s%25 == 0 {
			sums[s]++
		}
	})
	fmt.Printf("%d subsets of 7 weights, sums that are multiples of 25:\n", subsets)
	var keys []int
	for s := range sums {
		keys = append(keys, s)
	}
	sort.Ints(keys)
	for _, s := range keys {
		fmt.Printf("  %d: %d\n", s, sums[s])
	}
	table := eulerPartitions(60)
	for _, m := range []int{10, 30, 45, 55} {
		k, distinct, odd := 0, 0, 0
		partitions(m, func(parts []int) {
			k++
			set := map[int]bool{}
			allOdd := true
			for _, x := range parts {
				set[x] = true
				if x%2 != 1 {
					allOdd = false
				}
			}
			if len(set) == len(parts) {
				distinct++
			}
			if allOdd {
				odd++
			}
		})
		fmt.Printf("p(%d) = %d, Euler says %d, distinct parts %d, odd parts %d\n", m, k, table[m], distinct, odd)
	}
	for _, m := range []int{5, 8, 11} {
		bell := 0
		blocks := map[int]int{}
		setPartitions(m, func(a []int) {
			bell++
			b := 0
			for _, y := range a {
				if y > b {
					b = y
				}
			}
			blocks[b+1]++
		})
		row := make([]int, m)
		for b := 1; b <= m; b++ {
			row[b-1] = blocks[b]
		}
		fmt.Printf("B(%d) = %d, by blocks %s\n", m, bell, show(row))
	}
}
