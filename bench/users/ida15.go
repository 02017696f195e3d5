package main

import (
	"fmt"
	"strings"
)

type dir struct {
	d    int
	name byte
}

var dirs = []dir{{-4, 'U'}, {4, 'D'}, {-1, 'L'}, {1, 'R'}}

type search struct {
	board []int
	blank int
	nodes int
	path  []byte
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func manhattan(b []int) int {
	h := 0
	for i, t := range b {
		if t != 0 {
			h += abs(i/4-(t-1)/4) + abs(i%4-(t-1)%4)
		}
	}
	return h
}

func legal(blank, d int) bool {
	switch d {
	case -4:
		return blank >= 4
	case 4:
		return blank < 12
	case -1:
		return blank%4 != 0
	}
	return blank%4 != 3
}

func delta(t, a, b int) int {
	g := t - 1
	da := abs(a/4-g/4) + abs(a%4-g%4)
	db := abs(b/4-g/4) + abs(b%4-g%4)
	return db - da
}

// found, or the least f over the bound
func (s *search) dfs(g, h, bound, back int) (bool, int) {
	f := g + h
	if f > bound {
		return false, f
	}
	if h == 0 {
		return true, 0
	}
	s.nodes++
	least := 1000000
	for _, dd := range dirs {
		d := dd.d
		if d == back || !legal(s.blank, d) {
			continue
		}
		from := s.blank + d
		t := s.board[from]
		nh := h + delta(t, from, s.blank)
		s.board[s.blank] = t
		s.board[from] = 0
		old := s.blank
		s.blank = from
		s.path = append(s.path, dd.name)
		ok, n := s.dfs(g+1, nh, bound, -d)
		if ok {
			return true, 0
		}
		if n < least {
			least = n
		}
		s.path = s.path[:len(s.path)-1]
		s.blank = old
		s.board[from] = t
		s.board[old] = 0
	}
	return false, least
}

func solve(board []int) (int, int, string, bool) {
	blank := 0
	for i, x := range board {
		if x == 0 {
			blank = i
		}
	}
	s := &search{board: board, blank: blank}
	h := manhattan(board)
	bound := h
	for bound < 80 {
		ok, n := s.dfs(0, h, bound, 0)
		if ok {
			return len(s.path), s.nodes, string(s.path), true
		}
		bound = n
	}
	return 0, 0, "", false
}

func scramble(seed, steps int) []int {
	b := make([]int, 16)
	for i := range b {
		b[i] = (i + 1) % 16
	}
	blank, x, back, done := 15, seed, 0, 0
	for done < steps {
		x = (x*1103515245 + 12345) % 2147483648
		d := dirs[(x/65536)%4].d
		if d == back || !legal(blank, d) {
			continue
		}
		b[blank] = b[blank+d]
		b[blank+d] = 0
		blank += d
		back = -d
		done++
	}
	return b
}

func main() {
	total := 0
	for k := 0; k < 20; k++ {
		b := scramble(k*7919+17, 24+(k%10)*3)
		if n, nodes, moves, ok := solve(b); ok {
			total += nodes
			fmt.Printf("puzzle %2d: %2d moves, %8d nodes  %s\n", k, n, nodes, moves)
		} else {
			fmt.Printf("puzzle %2d: no solution under 80\n", k)
		}
	}
	_ = strings.Join
	fmt.Printf("nodes in all: %d\n", total)
}
