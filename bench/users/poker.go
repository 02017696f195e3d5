package main

import (
	"fmt"
	"sort"
	"strings"
)

const RANKS = "23456789TJQKA"
const SUITS = "cdhs"

type Hand struct {
	cat   int
	ranks []int
	tail  int
}

var names = []string{"high card", "pair", "two pair", "three of a kind", "straight", "flush", "full house", "four of a kind", "straight flush"}

func cardText(c int) string {
	return string(RANKS[c%13]) + string(SUITS[c/13])
}

func pack(rs []int) int {
	k := 0
	for _, r := range rs {
		k = k*16 + r
	}
	return k
}

func (h Hand) key() int { return h.cat*1048576 + h.tail }

func classify(cards []int) Hand {
	counts := make([]int, 13)
	suits := make([]int, 4)
	for _, c := range cards {
		counts[c%13]++
		suits[c/13]++
	}
	flush := false
	for _, s := range suits {
		if s == 5 {
			flush = true
		}
	}
	type g struct{ n, r int }
	var groups []g
	for r := 0; r < 13; r++ {
		if counts[r] > 0 {
			groups = append(groups, g{counts[r], r})
		}
	}
	sort.Slice(groups, func(i, j int) bool { return groups[i].n*16+groups[i].r > groups[j].n*16+groups[j].r })
	ranks := make([]int, len(groups))
	for i, x := range groups {
		ranks[i] = x.r
	}
	straight := -1
	if len(groups) == 5 {
		if ranks[0]-ranks[4] == 4 {
			straight = ranks[0]
		} else if ranks[0] == 12 && ranks[1] == 3 {
			straight = 3
		}
	}
	switch {
	case straight >= 0 && flush:
		return Hand{8, ranks, straight}
	case groups[0].n == 4:
		return Hand{7, ranks, ranks[0]*16 + ranks[1]}
	case groups[0].n == 3 && groups[1].n == 2:
		return Hand{6, ranks, ranks[0]*16 + ranks[1]}
	case flush:
		return Hand{5, ranks, pack(ranks)}
	case straight >= 0:
		return Hand{4, ranks, straight}
	case groups[0].n == 3:
		return Hand{3, ranks, ranks[0]*256 + pack(ranks[1:])}
	case groups[0].n == 2 && groups[1].n == 2:
		return Hand{2, ranks, (ranks[0]*16+ranks[1])*16 + ranks[2]}
	case groups[0].n == 2:
		return Hand{1, ranks, ranks[0]*4096 + pack(ranks[1:])}
	}
	return Hand{0, ranks, pack(ranks)}
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536 % n
}

func main() {
	rng := &Rng{2027}
	deck := make([]int, 52)
	for i := range deck {
		deck[i] = i
	}
	seen := map[string]int{}
	wins := []int{0, 0, 0}
	bestKey := -1
	bestText := ""
	deals := 300000
	for d := 0; d < deals; d++ {
		for i := 0; i < 10; i++ {
			j := i + rng.next(52-i)
			deck[i], deck[j] = deck[j], deck[i]
		}
		a := classify(deck[0:5])
		b := classify(deck[5:10])
		seen[names[a.cat]]++
		seen[names[b.cat]]++
		ka, kb := a.key(), b.key()
		if ka > kb {
			wins[0]++
		} else if kb > ka {
			wins[1]++
		} else {
			wins[2]++
		}
		for side := 0; side < 2; side++ {
			k, h := ka, a
			if side == 1 {
				k, h = kb, b
			}
			if k > bestKey {
				bestKey = k
				var cs []string
				for _, c := range deck[side*5 : side*5+5] {
					cs = append(cs, cardText(c))
				}
				bestText = names[h.cat] + ": " + strings.Join(cs, " ")
			}
		}
	}
	for i := 8; i >= 0; i-- {
		n := names[i]
		c := seen[n]
		pct := float64(c) * 100.0 / float64(2*deals)
		fmt.Printf("%-16s %7d %8.4f%%\n", n, c, pct)
	}
	fmt.Printf("first wins %d, second wins %d, split %d\n", wins[0], wins[1], wins[2])
	fmt.Printf("best hand %s\n", bestText)
}
