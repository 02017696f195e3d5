package main

import (
	"fmt"
	"runtime"
	"sort"
	"strings"
	"sync"
)

const letters = "eeeeeaaaaarrrriiiioooottttnnnsssllcudpmhgbfywkvxzjq"

func words(n int) []string {
	seen := map[string]bool{}
	var out []string
	seed := 12345
	for len(out) < n {
		b := make([]byte, 5)
		for i := range b {
			seed = (seed*1103515245 + 12345) % 2147483648
			b[i] = letters[seed/65536%len(letters)]
		}
		w := string(b)
		if !seen[w] {
			seen[w] = true
			out = append(out, w)
		}
	}
	return out
}

func colours(guess, target []int) int {
	var left [26]int
	for i := 0; i < 5; i++ {
		if guess[i] != target[i] {
			left[target[i]]++
		}
	}
	code, weight := 0, 1
	for i := 0; i < 5; i++ {
		g := guess[i]
		if g == target[i] {
			code += 2 * weight
		} else if left[g] > 0 {
			left[g]--
			code += weight
		}
		weight *= 3
	}
	return code
}

func spread(guess []int, cands [][]int) int {
	var groups [243]int
	for _, t := range cands {
		groups[colours(guess, t)]++
	}
	s := 0
	for _, g := range groups {
		s += g * g
	}
	return s
}

func bestGuess(cands [][]int) int {
	costs := make([]int, len(cands))
	workers := runtime.GOMAXPROCS(0)
	chunk := (len(cands) + workers - 1) / workers
	var wg sync.WaitGroup
	for lo := 0; lo < len(cands); lo += chunk {
		hi := lo + chunk
		if hi > len(cands) {
			hi = len(cands)
		}
		wg.Add(1)
		go func(lo, hi int) {
			defer wg.Done()
			for i := lo; i < hi; i++ {
				costs[i] = spread(cands[i], cands)
			}
		}(lo, hi)
	}
	wg.Wait()
	best := 0
	for i := 1; i < len(costs); i++ {
		if costs[i] < costs[best] {
			best = i
		}
	}
	return best
}

func index(all [][]int, w []int) int {
	for i, x := range all {
		same := true
		for k := range x {
			if x[k] != w[k] {
				same = false
				break
			}
		}
		if same {
			return i
		}
	}
	return -1
}

func solve(target []int, all [][]int, opening int) (int, []int) {
	cands := all
	guess := all[opening]
	turns := 1
	path := []int{opening}
	for {
		c := colours(guess, target)
		if c == 242 {
			return turns, path
		}
		var next [][]int
		for _, w := range cands {
			if colours(guess, w) == c {
				next = append(next, w)
			}
		}
		cands = next
		guess = cands[bestGuess(cands)]
		path = append(path, index(all, guess))
		turns++
	}
}

type Hard struct {
	n    int
	word string
	path []int
}

func main() {
	list := words(2400)
	codes := make([][]int, len(list))
	for i, w := range list {
		for _, c := range w {
			codes[i] = append(codes[i], int(c-'a'))
		}
	}
	opening := bestGuess(codes)
	fmt.Printf("%d words; opening guess %s (spread %d)\n", len(list), list[opening], spread(codes[opening], codes))
	turns := map[int]int{}
	total := 0
	var hardest []Hard
	for k := 0; k < 300; k++ {
		t := (k * 7919) % len(list)
		n, path := solve(codes[t], codes, opening)
		turns[n]++
		total += n
		hardest = append(hardest, Hard{n, list[t], path})
	}
	var ns []int
	for n := range turns {
		ns = append(ns, n)
	}
	sort.Ints(ns)
	for _, n := range ns {
		fmt.Printf("  %d turns: %s %d\n", n, strings.Repeat("*", turns[n]/3), turns[n])
	}
	fmt.Printf("mean %d.%02d turns over 300 targets\n", total*100/300/100, total*100/300%100)
	sort.SliceStable(hardest, func(i, j int) bool {
		if hardest[i].n != hardest[j].n {
			return hardest[i].n > hardest[j].n
		}
		return hardest[i].word < hardest[j].word
	})
	for _, h := range hardest[:4] {
		var ws []string
		for _, i := range h.path {
			ws = append(ws, list[i])
		}
		fmt.Printf("  %s: %s\n", h.word, strings.Join(ws, " -> "))
	}
}
