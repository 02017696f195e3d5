package main

import (
	"fmt"
	"strings"
)

type Game struct {
	width, height int
	cells         []byte
	heights       []int
	memo          map[string]int
}

func (g *Game) key() string {
	return string(g.cells)
}

var dirs = [][2]int{{1, 0}, {0, 1}, {1, 1}, {1, -1}}

func (g *Game) wins(col, row int) bool {
	me := g.cells[row*g.width+col]
	for _, d := range dirs {
		run := 1
		for _, sign := range []int{1, -1} {
			c := col + d[0]*sign
			r := row + d[1]*sign
			for c >= 0 && c < g.width && r >= 0 && r < g.height && g.cells[r*g.width+c] == me {
				run++
				c += d[0] * sign
				r += d[1] * sign
			}
		}
		if run >= 4 {
			return true
		}
	}
	return false
}

func (g *Game) solve(moves int) int {
	k := g.key()
	if known, ok := g.memo[k]; ok {
		return known
	}
	total := g.width * g.height
	best := -1000
	if moves == total {
		best = 0
	}
	stone := byte('X')
	if moves%2 == 1 {
		stone = 'O'
	}
	for col := 0; col < g.width; col++ {
		row := g.heights[col]
		if row == g.height {
			continue
		}
		g.cells[row*g.width+col] = stone
		g.heights[col]++
		var score int
		if g.wins(col, row) {
			score = total + 1 - moves
		} else {
			score = -g.solve(moves + 1)
		}
		g.heights[col]--
		g.cells[row*g.width+col] = '.'
		if score > best {
			best = score
		}
	}
	g.memo[k] = best
	return best
}

func (g *Game) show() {
	for r := 0; r < g.height; r++ {
		row := g.height - 1 - r
		parts := []string{}
		for _, c := range g.cells[row*g.width : (row+1)*g.width] {
			parts = append(parts, string(c))
		}
		fmt.Printf("  %s\n", strings.Join(parts, " "))
	}
}

func play(w, h int) {
	fmt.Printf("%dx%d:\n", w, h)
	g := &Game{width: w, height: h, cells: []byte(strings.Repeat(".", w*h)), heights: make([]int, w), memo: map[string]int{}}
	value := g.solve(0)
	fmt.Printf("value of the empty board for the first player: %d, %d positions\n", value, len(g.memo))
	firsts := []string{}
	for col := 0; col < w; col++ {
		g.cells[col] = 'X'
		g.heights[col] = 1
		firsts = append(firsts, fmt.Sprint(-g.solve(1)))
		g.heights[col] = 0
		g.cells[col] = '.'
	}
	fmt.Printf("opening moves: %s\n", strings.Join(firsts, " "))
	moves := 0
	line := []string{}
	for moves < w*h {
		stone := byte('X')
		if moves%2 == 1 {
			stone = 'O'
		}
		target := g.solve(moves)
		chosen := -1
		won := false
		for col := 0; col < w; col++ {
			row := g.heights[col]
			if row == h || chosen >= 0 {
				continue
			}
			g.cells[row*w+col] = stone
			g.heights[col]++
			win := g.wins(col, row)
			var score int
			if win {
				score = w*h + 1 - moves
			} else {
				score = -g.solve(moves + 1)
			}
			if score == target {
				chosen = col
				won = win
			} else {
				g.heights[col]--
				g.cells[row*w+col] = '.'
			}
		}
		line = append(line, fmt.Sprint(chosen))
		moves++
		if won {
			break
		}
	}
	fmt.Printf("best play: %s\n", strings.Join(line, ","))
	g.show()
	xs := 0
	for _, v := range g.memo {
		if v > 0 {
			xs++
		}
	}
	fmt.Printf("positions won for the side to move: %d\n", xs)
}

func main() {
	play(4, 4)
	play(5, 3)
	play(3, 6)
}
