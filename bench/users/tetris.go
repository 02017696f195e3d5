package main

import "fmt"

type Cell struct{ x, y int }

const WIDTH = 10
const HEIGHT = 22

func shape(k, rot int) []Cell {
	bases := [][]Cell{
		{{0, 0}, {1, 0}, {2, 0}, {3, 0}},
		{{0, 0}, {1, 0}, {0, 1}, {1, 1}},
		{{0, 0}, {1, 0}, {2, 0}, {1, 1}},
		{{0, 0}, {1, 0}, {1, 1}, {2, 1}},
		{{1, 0}, {2, 0}, {0, 1}, {1, 1}},
		{{0, 0}, {1, 0}, {2, 0}, {0, 1}},
		{{0, 0}, {1, 0}, {2, 0}, {2, 1}},
	}
	cells := append([]Cell{}, bases[k]...)
	for i := 0; i < rot; i++ {
		next := []Cell{}
		for _, c := range cells {
			next = append(next, Cell{c.y, -c.x})
		}
		cells = next
	}
	mx, my := 100, 100
	for _, c := range cells {
		if c.x < mx {
			mx = c.x
		}
		if c.y < my {
			my = c.y
		}
	}
	out := []Cell{}
	for _, c := range cells {
		out = append(out, Cell{c.x - mx, c.y - my})
	}
	return out
}

type Board struct{ rows []int }

func (b *Board) fits(cells []Cell, px, py int) bool {
	for _, c := range cells {
		x := px + c.x
		y := py + c.y
		if x < 0 || x >= WIDTH || y < 0 {
			return false
		}
		if y < HEIGHT && b.rows[y]&(1<<x) != 0 {
			return false
		}
	}
	return true
}

func (b *Board) dropRow(cells []Cell, px int) int {
	py := HEIGHT
	for py > 0 && b.fits(cells, px, py-1) {
		py--
	}
	for _, c := range cells {
		if py+c.y >= HEIGHT {
			return -1
		}
	}
	return py
}

func (b *Board) place(cells []Cell, px, py int) int {
	for _, c := range cells {
		b.rows[py+c.y] |= 1 << (px + c.x)
	}
	full := (1 << WIDTH) - 1
	kept := []int{}
	for _, r := range b.rows {
		if r != full {
			kept = append(kept, r)
		}
	}
	cleared := HEIGHT - len(kept)
	for len(kept) < HEIGHT {
		kept = append(kept, 0)
	}
	b.rows = kept
	return cleared
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func (b *Board) score() int {
	heights := make([]int, WIDTH)
	holes := 0
	for x := 0; x < WIDTH; x++ {
		seen := false
		for yy := 0; yy < HEIGHT; yy++ {
			y := HEIGHT - 1 - yy
			filled := b.rows[y]&(1<<x) != 0
			if filled && !seen {
				seen = true
				heights[x] = y + 1
			} else if seen && !filled {
				holes++
			}
		}
	}
	bump, total := 0, 0
	for x := 0; x < WIDTH; x++ {
		total += heights[x]
		if x > 0 {
			bump += abs(heights[x] - heights[x-1])
		}
	}
	return -(total*51 + holes*36 + bump*18)
}

type Game struct{ lines, pieces, score int }

func play(seed, limit int, shapes [][][]Cell) Game {
	board := Board{rows: make([]int, HEIGHT)}
	lines, pieces, score := 0, 0, 0
	points := []int{0, 100, 300, 500, 800}
	for pieces < limit {
		seed = (seed*1103515245 + 12345) % 2147483648
		k := seed / 65536 % 7
		best, bestRot, bestX, bestY := -1000000000, -1, 0, 0
		for rot := 0; rot < 4; rot++ {
			cells := shapes[k][rot]
			for px := 0; px < WIDTH; px++ {
				if !board.fits(cells, px, HEIGHT-4) {
					continue
				}
				py := board.dropRow(cells, px)
				if py < 0 {
					continue
				}
				trial := Board{rows: append([]int{}, board.rows...)}
				cleared := trial.place(cells, px, py)
				s := trial.score() + cleared*76
				if s > best {
					best, bestRot, bestX, bestY = s, rot, px, py
				}
			}
		}
		if bestRot < 0 {
			break
		}
		cleared := board.place(shapes[k][bestRot], bestX, bestY)
		lines += cleared
		score += points[cleared]
		pieces++
	}
	return Game{lines, pieces, score}
}

func main() {
	shapes := [][][]Cell{}
	for k := 0; k < 7; k++ {
		rots := [][]Cell{}
		for rot := 0; rot < 4; rot++ {
			rots = append(rots, shape(k, rot))
		}
		shapes = append(shapes, rots)
	}
	totalLines := 0
	for g := 0; g < 16; g++ {
		game := play(1000+g*77, 6000, shapes)
		totalLines += game.lines
		fmt.Printf("game %d: %d pieces, %d lines, score %d\n", g, game.pieces, game.lines, game.score)
	}
	fmt.Printf("lines in all %d\n", totalLines)
}
