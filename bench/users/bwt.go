package main

import (
	"fmt"
	"sort"
	"strings"
)

func genText(start, n int) string {
	words := []string{"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "then",
		"runs", "away", "from", "a", "big", "bad", "wolf", "who", "sleeps", "under", "old", "tree"}
	seed := start
	var parts []string
	l := 0
	for l < n {
		seed = (seed*1103515245 + 12345) % 2147483648
		w := words[(seed>>8)%len(words)]
		parts = append(parts, w)
		l += len(w) + 1
		if (seed>>4)%11 == 0 {
			parts = append(parts, ".\n")
			l += 2
		}
	}
	return strings.Join(parts, " ")[:n]
}

func rotationOrder(s []int) []int {
	n := len(s)
	rank := append([]int{}, s...)
	order := make([]int, n)
	for i := range order {
		order[i] = i
	}
	k := 1
	for {
		sort.Slice(order, func(x, y int) bool {
			a, b := order[x], order[y]
			if rank[a] != rank[b] {
				return rank[a] < rank[b]
			}
			return rank[(a+k)%n] < rank[(b+k)%n]
		})
		next := make([]int, n)
		classes := 1
		for j := 1; j < n; j++ {
			a, b := order[j-1], order[j]
			if rank[a] != rank[b] || rank[(a+k)%n] != rank[(b+k)%n] {
				classes++
			}
			next[b] = classes - 1
		}
		rank = next
		if classes == n || k >= n {
			break
		}
		k *= 2
	}
	return order
}

func flush(out []int, zeros int) []int {
	for zeros > 0 {
		if zeros%2 == 1 {
			out = append(out, 0)
			zeros = (zeros - 1) / 2
		} else {
			out = append(out, 1)
			zeros = (zeros - 2) / 2
		}
	}
	return out
}

func encode(s []int) ([]int, int) {
	order := rotationOrder(s)
	n := len(s)
	primary := 0
	table := make([]int, 256)
	for i := range table {
		table[i] = i
	}
	var out []int
	zeros := 0
	for j, i := range order {
		if i == 0 {
			primary = j
		}
		c := s[(i+n-1)%n]
		p := 0
		for table[p] != c {
			p++
		}
		if p == 0 {
			zeros++
		} else {
			out = flush(out, zeros)
			zeros = 0
			out = append(out, p+1)
			for ; p > 0; p-- {
				table[p] = table[p-1]
			}
			table[0] = c
		}
	}
	return flush(out, zeros), primary
}

func decode(code []int, primary int) []int {
	table := make([]int, 256)
	for i := range table {
		table[i] = i
	}
	var last []int
	run, weight := 0, 1
	for _, sym := range code {
		if sym <= 1 {
			run += (sym + 1) * weight
			weight *= 2
			continue
		}
		for ; run > 0; run-- {
			last = append(last, table[0])
		}
		weight = 1
		p := sym - 1
		c := table[p]
		for ; p > 0; p-- {
			table[p] = table[p-1]
		}
		table[0] = c
		last = append(last, c)
	}
	for ; run > 0; run-- {
		last = append(last, table[0])
	}
	n := len(last)
	count := make([]int, 256)
	seen := make([]int, n)
	for j, c := range last {
		seen[j] = count[c]
		count[c]++
	}
	start := make([]int, 256)
	sum := 0
	for c := 0; c < 256; c++ {
		start[c] = sum
		sum += count[c]
	}
	s := make([]int, n)
	j := primary
	for i := n - 1; i >= 0; i-- {
		c := last[j]
		s[i] = c
		j = start[c] + seen[j]
	}
	return s
}

func equal(a, b []int) bool {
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
	totalIn, totalOut, good := 0, 0, 0
	for block := 0; block < 12; block++ {
		text := genText(block*7919+1, 80000+block*6000)
		var s []int
		for _, ch := range text {
			s = append(s, int(ch))
		}
		s = append(s, 0)
		code, primary := encode(s)
		back := decode(code, primary)
		same := equal(back, s)
		if same {
			good++
		}
		totalIn += len(s)
		totalOut += len(code)
		runs := 0
		for _, c := range code {
			if c <= 1 {
				runs++
			}
		}
		fmt.Printf("block %d: %d symbols, primary %d, %d codes (%d run digits), round trip %v\n", block, len(s), primary, len(code), runs, same)
	}
	fmt.Printf("%d of 12 blocks back, %d symbols in %d codes\n", good, totalIn, totalOut)
}
