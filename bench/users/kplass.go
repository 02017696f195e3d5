package main

import (
	"fmt"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) below(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s >> 8) % n
}

func fitness(b int) int {
	if b < 13 {
		return 0
	}
	if b < 100 {
		return 1
	}
	return 2
}

func badness(slack, words int, last bool) (int, bool) {
	if slack < 0 {
		return 0, false
	}
	if last {
		return 0, true
	}
	gaps := words - 1
	if gaps == 0 {
		if slack == 0 {
			return 0, true
		}
		return 10000, true
	}
	stretch := gaps * 2
	if slack > stretch*3 {
		return 0, false
	}
	b := 100 * slack * slack * slack / (stretch * stretch * stretch)
	if b > 10000 {
		b = 10000
	}
	return b, true
}

type Node struct{ demerits, prev, prevFit int }

const linePenalty = 10
const fitJump = 3000

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func breaks(lens []int, width int) ([]int, int) {
	n := len(lens)
	best := make([]Node, (n+1)*3)
	for i := range best {
		best[i] = Node{-1, -1, -1}
	}
	best[0] = Node{0, -1, -1}
	for i := 0; i < n; i++ {
		for f := 0; f < 3; f++ {
			from := best[i*3+f]
			if from.demerits < 0 {
				continue
			}
			natural := -1
			for j := i + 1; j <= n; j++ {
				natural += lens[j-1] + 1
				if natural > width {
					break
				}
				b, ok := badness(width-natural, j-i, j == n)
				if !ok {
					continue
				}
				fit := fitness(b)
				d := (linePenalty + b) * (linePenalty + b)
				if i > 0 && abs(fit-f) > 1 {
					d += fitJump
				}
				total := from.demerits + d
				slot := j*3 + fit
				if best[slot].demerits < 0 || total < best[slot].demerits {
					best[slot] = Node{total, i, f}
				}
			}
		}
	}
	end := -1
	for f := 0; f < 3; f++ {
		d := best[n*3+f].demerits
		if d >= 0 && (end < 0 || d < best[n*3+end].demerits) {
			end = f
		}
	}
	var cuts []int
	at, fit := n, end
	total := best[n*3+end].demerits
	for at > 0 {
		cuts = append(cuts, at)
		node := best[at*3+fit]
		at, fit = node.prev, node.prevFit
	}
	for a, b := 0, len(cuts)-1; a < b; a, b = a+1, b-1 {
		cuts[a], cuts[b] = cuts[b], cuts[a]
	}
	return cuts, total
}

func greedyLines(lens []int, width int) int {
	lines, used := 1, -1
	for _, l := range lens {
		if used+1+l > width {
			lines++
			used = l
		} else {
			used += 1 + l
		}
	}
	return lines
}

func justify(words []string, width int, last bool) string {
	if last || len(words) == 1 {
		return strings.Join(words, " ")
	}
	natural := len(words) - 1
	for _, w := range words {
		natural += len(w)
	}
	gaps := len(words) - 1
	extra := width - natural
	var b strings.Builder
	b.WriteString(words[0])
	for g := 0; g < gaps; g++ {
		pad := 1 + extra/gaps
		if g < extra%gaps {
			pad++
		}
		b.WriteString(strings.Repeat(" ", pad))
		b.WriteString(words[g+1])
	}
	return b.String()
}

func main() {
	syllables := []string{"ka", "lo", "min", "ter", "va", "sen", "o", "rith", "pla", "cu", "dre", "an", "mo", "si", "tus"}
	rng := &Rng{99}
	width := 64
	sumD, sumLines, sumGreedy := 0, 0, 0
	byFit := []int{0, 0, 0}
	paras := 12000
	for p := 0; p < paras; p++ {
		count := 120 + rng.below(200)
		words := make([]string, 0, count)
		for i := 0; i < count; i++ {
			k := 1 + rng.below(4)
			parts := make([]string, k)
			for s := range parts {
				parts[s] = syllables[rng.below(len(syllables))]
			}
			words = append(words, strings.Join(parts, ""))
		}
		lens := make([]int, len(words))
		for i, w := range words {
			lens[i] = len(w)
		}
		cuts, total := breaks(lens, width)
		sumD += total
		sumLines += len(cuts)
		sumGreedy += greedyLines(lens, width)
		start := 0
		for li, c := range cuts {
			last := li == len(cuts)-1
			natural := c - start - 1
			for _, l := range lens[start:c] {
				natural += l
			}
			b, ok := badness(width-natural, c-start, last)
			if !ok {
				b = 0
			}
			byFit[fitness(b)]++
			if p == 0 {
				fmt.Printf("|%-*s|\n", width, justify(words[start:c], width, last))
			}
			start = c
		}
		if p == 0 {
			fmt.Printf("paragraph 0: %d lines, demerits %d, greedy %d lines\n", len(cuts), total, greedyLines(lens, width))
		}
	}
	fmt.Printf("%d paragraphs: %d lines (greedy %d), demerits %d\n", paras, sumLines, sumGreedy, sumD)
	fmt.Printf("lines decent %d, loose %d, very loose %d\n", byFit[0], byFit[1], byFit[2])
}
