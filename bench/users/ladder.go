package main

import (
	"fmt"
	"strings"
)

var seed = 17

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

const letters = "abcdefgh"

func ladder(words map[string]bool, from, to string) []string {
	parent := map[string]string{from: ""}
	queue := []string{from}
	head := 0
	for head < len(queue) {
		w := queue[head]
		head++
		if w == to {
			path := []string{}
			for at := to; at != ""; at = parent[at] {
				path = append(path, at)
			}
			for i, j := 0, len(path)-1; i < j; i, j = i+1, j-1 {
				path[i], path[j] = path[j], path[i]
			}
			return path
		}
		for pos := 0; pos < len(w); pos++ {
			cs := []byte(w)
			for k := 0; k < len(letters); k++ {
				l := letters[k]
				if l == cs[pos] {
					continue
				}
				cs[pos] = l
				next := string(cs)
				if _, seen := parent[next]; words[next] && !seen {
					parent[next] = w
					queue = append(queue, next)
				}
			}
		}
	}
	return []string{}
}

func main() {
	list := []string{}
	words := map[string]bool{}
	for len(list) < 9000 {
		b := make([]byte, 5)
		for i := range b {
			b[i] = letters[rnd()%8]
		}
		w := string(b)
		if !words[w] {
			words[w] = true
			list = append(list, w)
		}
	}
	found, steps := 0, 0
	for i := 0; i < 40; i++ {
		from := list[rnd()%len(list)]
		to := list[rnd()%len(list)]
		path := ladder(words, from, to)
		if len(path) > 0 {
			found++
			steps += len(path) - 1
		}
		if i < 5 {
			fmt.Printf("%s -> %s: %s\n", from, to, strings.Join(path, " "))
		}
	}
	fmt.Printf("%d of 40 ladders, %d steps in all\n", found, steps)
}
