package main

import (
	"fmt"
	"sort"
	"strings"
)

func neighbours(board string) []string {
	cells := []byte(board)
	gap := strings.IndexByte(board, '0')
	row, col := gap/3, gap%3
	out := []string{}
	for _, d := range [][2]int{{-1, 0}, {1, 0}, {0, -1}, {0, 1}} {
		r, c := row+d[0], col+d[1]
		if r < 0 || r > 2 || c < 0 || c > 2 {
			continue
		}
		next := append([]byte{}, cells...)
		at := r*3 + c
		next[gap] = cells[at]
		next[at] = '0'
		out = append(out, string(next))
	}
	return out
}

func main() {
	goal := "123456780"
	dist := map[string]int{goal: 0}
	queue := []string{goal}
	for head := 0; head < len(queue); head++ {
		b := queue[head]
		d := dist[b]
		for _, nb := range neighbours(b) {
			if _, ok := dist[nb]; !ok {
				dist[nb] = d + 1
				queue = append(queue, nb)
			}
		}
	}
	fmt.Printf("reachable boards: %d\n", len(dist))
	hist := []int{}
	for _, d := range dist {
		for len(hist) <= d {
			hist = append(hist, 0)
		}
		hist[d]++
	}
	for d, count := range hist {
		if count > 0 {
			fmt.Printf("%2d moves: %d\n", d, count)
		}
	}
	far := len(hist) - 1
	farthest := []string{}
	for _, b := range queue {
		if dist[b] == far {
			farthest = append(farthest, b)
		}
	}
	sort.Strings(farthest)
	fmt.Printf("farthest: %s\n", strings.Join(farthest, " "))
	seed := 5
	total, steps := 0, 0
	for t := 0; t < 3000; t++ {
		b := goal
		for k := 0; k < 60; k++ {
			seed = (seed*1103515245 + 12345) % 2147483648
			nbs := neighbours(b)
			b = nbs[seed/65536%len(nbs)]
		}
		total += dist[b]
		at := b
		for at != goal {
			for _, nb := range neighbours(at) {
				if dist[nb] == dist[at]-1 {
					at = nb
					break
				}
			}
			steps++
		}
	}
	fmt.Printf("scramble distance sum: %d, steps walked: %d\n", total, steps)
}
