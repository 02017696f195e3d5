package main

import (
	"fmt"
	"strings"
)

func digits(code int) []int {
	out := []int{}
	for _, d := range []int{216, 36, 6, 1} {
		out = append(out, (code/d)%6)
	}
	return out
}

func score(a, b []int) int {
	black := 0
	var ca, cb [6]int
	for i := 0; i < 4; i++ {
		if a[i] == b[i] {
			black++
		} else {
			ca[a[i]]++
			cb[b[i]]++
		}
	}
	white := 0
	for c := 0; c < 6; c++ {
		if ca[c] < cb[c] {
			white += ca[c]
		} else {
			white += cb[c]
		}
	}
	return black*5 + white
}

func show(code int) string {
	var sb strings.Builder
	for _, d := range digits(code) {
		sb.WriteByte("ABCDEF"[d])
	}
	return sb.String()
}

func play(table []byte, n, secret int) []int {
	cands := make([]int, n)
	for c := range cands {
		cands[c] = c
	}
	var guesses []int
	guess := 1*216 + 1*36 + 2*6 + 2
	for {
		guesses = append(guesses, guess)
		answer := int(table[guess*n+secret])
		if answer == 20 {
			break
		}
		var next []int
		for _, c := range cands {
			if int(table[guess*n+c]) == answer {
				next = append(next, c)
			}
		}
		cands = next
		if len(cands) == 1 {
			guess = cands[0]
			continue
		}
		inCands := make([]bool, n)
		for _, c := range cands {
			inCands[c] = true
		}
		best, bestWorst := -1, n+1
		counts := make([]int, 25)
		for g := 0; g < n; g++ {
			for k := range counts {
				counts[k] = 0
			}
			row := g * n
			worst := 0
			for _, c := range cands {
				s := int(table[row+c])
				counts[s]++
				if counts[s] > worst {
					worst = counts[s]
				}
			}
			if worst < bestWorst || (worst == bestWorst && inCands[g] && !inCands[best]) {
				bestWorst = worst
				best = g
			}
		}
		guess = best
	}
	return guesses
}

func main() {
	n := 1296
	codes := make([][]int, n)
	for c := range codes {
		codes[c] = digits(c)
	}
	var cells []byte
	for a := 0; a < n; a++ {
		for b := 0; b < n; b++ {
			cells = append(cells, byte(score(codes[a], codes[b])))
		}
	}
	table := cells
	spread := make([]int, 10)
	total, games := 0, 0
	var longest []int
	for secret := 0; secret < n; secret++ {
		if secret%2 != 0 {
			continue
		}
		g := play(table, n, secret)
		spread[len(g)]++
		total += len(g)
		games++
		if len(g) > len(longest) {
			longest = g
		}
	}
	fmt.Printf("games %d, guesses %d, mean %d.%03d\n", games, total, total*1000/games/1000, total*1000/games%1000)
	for k, c := range spread {
		if c > 0 {
			fmt.Printf("  %d guesses: %d\n", k, c)
		}
	}
	parts := make([]string, len(longest))
	for i, c := range longest {
		parts[i] = show(c)
	}
	fmt.Printf("longest: %s\n", strings.Join(parts, " "))
}
