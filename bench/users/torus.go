package main

import (
	"fmt"
	"sort"
	"strings"
)

func rotl(b int64, k uint) int64 {
	return (b << k) | ((b >> (64 - k)) & ((1 << k) - 1))
}

func west(b int64) int64 {
	const col0 = 0x0101010101010101
	return ((b << 1) &^ col0) | ((b >> 7) & col0)
}

func east(b int64) int64 {
	const col7 = -0x7F7F7F7F7F7F7F80
	return ((b >> 1) &^ col7) | ((b << 7) & col7)
}

type Rule struct {
	name       string
	born, stay int64
}

func step(b int64, rule Rule) int64 {
	w := west(b)
	e := east(b)
	ns := []int64{w, e, rotl(b, 8), rotl(b, 56), rotl(w, 8), rotl(w, 56), rotl(e, 8), rotl(e, 56)}
	var s0, s1, s2, s3 int64
	for _, x := range ns {
		c0 := s0 & x
		s0 ^= x
		c1 := s1 & c0
		s1 ^= c0
		c2 := s2 & c1
		s2 ^= c1
		s3 |= c2
	}
	var next int64
	for n := 0; n < 9; n++ {
		eq := int64(-1)
		pick := func(bit int, s int64) int64 {
			if n&bit != 0 {
				return s
			}
			return ^s
		}
		eq &= pick(1, s0)
		eq &= pick(2, s1)
		eq &= pick(4, s2)
		eq &= pick(8, s3)
		if (rule.born>>n)&1 != 0 {
			next |= eq &^ b
		}
		if (rule.stay>>n)&1 != 0 {
			next |= eq & b
		}
	}
	return next
}

func popcount(b int64) int {
	n := 0
	for x := b; x != 0; x &= x - 1 {
		n++
	}
	return n
}

func mask(counts []int) int64 {
	var m int64
	for _, c := range counts {
		m |= 1 << c
	}
	return m
}

func main() {
	rules := []Rule{
		{"life", mask([]int{3}), mask([]int{2, 3})},
		{"highlife", mask([]int{3, 6}), mask([]int{2, 3})},
		{"daynight", mask([]int{3, 6, 7, 8}), mask([]int{3, 4, 6, 7, 8})},
		{"seeds", mask([]int{2}), 0},
	}
	seed := int64(12345)
	for _, rule := range rules {
		periods := map[int]int{}
		transients, longest, empty, alive := 0, 0, 0, 0
		var longestBoard int64
		for i := 0; i < 16000; i++ {
			var b int64
			for j := 0; j < 4; j++ {
				seed = seed*6364136223846793005 + 1442695040888963407
				b = (b << 16) ^ ((seed >> 24) & 0xFFFF)
			}
			start := b
			seen := map[int64]int{}
			t := 0
			for {
				if _, ok := seen[b]; ok {
					break
				}
				seen[b] = t
				b = step(b, rule)
				t++
			}
			first := seen[b]
			periods[t-first]++
			transients += first
			alive += popcount(b)
			if b == 0 {
				empty++
			}
			if t > longest {
				longest = t
				longestBoard = start
			}
		}
		fmt.Printf("%s: transient sum %d, empty %d, cells alive at the cycle %d\n", rule.name, transients, empty, alive)
		fmt.Printf("  longest run %d steps from %d\n", longest, longestBoard)
		ps := []int{}
		for p := range periods {
			ps = append(ps, p)
		}
		sort.Ints(ps)
		parts := []string{}
		for _, p := range ps {
			parts = append(parts, fmt.Sprintf("%dx%d", p, periods[p]))
		}
		fmt.Printf("  periods %s\n", strings.Join(parts, " "))
	}
}
