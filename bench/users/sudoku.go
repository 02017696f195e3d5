// Go twin of sudoku.zyl.
package main

import (
	"fmt"
	"math/bits"
	"strings"
)

type Cell struct {
	value int
	fixed bool
}

type Board struct {
	cells []Cell
	rows  []int
	cols  []int
	boxes []int
	nodes int
}

func boxOf(i int) int { return (i/27)*3 + (i%9)/3 }

func parseBoard(text string) *Board {
	b := &Board{rows: make([]int, 9), cols: make([]int, 9), boxes: make([]int, 9)}
	for i, c := range text {
		if c >= '1' && c <= '9' {
			d := int(c - '0')
			b.cells = append(b.cells, Cell{d, true})
			b.place(i, d)
		} else {
			b.cells = append(b.cells, Cell{0, false})
		}
	}
	return b
}

func (b *Board) place(i, d int) {
	bit := 1 << d
	b.rows[i/9] |= bit
	b.cols[i%9] |= bit
	b.boxes[boxOf(i)] |= bit
	b.cells[i].value = d
}

func (b *Board) clear(i, d int) {
	bit := 1 << d
	b.rows[i/9] &^= bit
	b.cols[i%9] &^= bit
	b.boxes[boxOf(i)] &^= bit
	b.cells[i].value = 0
}

func (b *Board) free(i int) int {
	return ^(b.rows[i/9] | b.cols[i%9] | b.boxes[boxOf(i)]) & 0x3FE
}

func (b *Board) solve() bool {
	b.nodes++
	best, bestCount, bestMask := -1, 10, 0
	for i := 0; i < 81; i++ {
		if b.cells[i].value == 0 {
			m := b.free(i)
			n := bits.OnesCount(uint(m))
			if n < bestCount {
				best, bestCount, bestMask = i, n, m
				if n <= 1 {
					break
				}
			}
		}
	}
	if best < 0 {
		return true
	}
	for d := 1; d <= 9; d++ {
		if bestMask&(1<<d) != 0 {
			b.place(best, d)
			if b.solve() {
				return true
			}
			b.clear(best, d)
		}
	}
	return false
}

func (b *Board) text() string {
	var sb strings.Builder
	for _, c := range b.cells {
		sb.WriteByte(byte('0' + c.value))
	}
	return sb.String()
}

func (b *Board) valid() bool {
	for u := 0; u < 9; u++ {
		r, c, x := 0, 0, 0
		for k := 0; k < 9; k++ {
			r |= 1 << b.cells[u*9+k].value
			c |= 1 << b.cells[k*9+u].value
			x |= 1 << b.cells[(u/3)*27+(u%3)*3+(k/3)*9+k%3].value
		}
		if r != 0x3FE || c != 0x3FE || x != 0x3FE {
			return false
		}
	}
	return true
}

// Each round relabels the digits of five hard puzzles by a permutation
// drawn from a linear congruential generator.
func main() {
	fixed := []string{
		"4.....8.5.3..........7......2.....6.....8.4......1.......6.3.7.5..2.....1.4......",
		"52...6.........7.13...........4..8..6......5...........418.........3..2...87.....",
		"6.....8.3.4.7.................5.4.7.3..2.....1.6.......2.....5.....8.6......1....",
		"48.3............71.2.......7.5....6....2..8.............1.76...3.....4......5....",
		"8..........36......7..9.2...5...7.......457.....1...3...1....68..85...1..9....4..",
	}
	seed := 7
	next := func() int {
		seed = (seed*1103515245 + 12345) % 2147483648
		return seed / 65536
	}
	totalNodes, solved, checksum := 0, 0, 0
	for round := 0; round < 40; round++ {
		for p, base := range fixed {
			perm := []int{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}
			for k := 9; k > 1; k-- {
				j := next()%k + 1
				perm[k], perm[j] = perm[j], perm[k]
			}
			var sb strings.Builder
			for _, c := range base {
				if c == '.' {
					sb.WriteByte('.')
				} else {
					sb.WriteByte(byte('0' + perm[int(c-'0')]))
				}
			}
			b := parseBoard(sb.String())
			if b.solve() && b.valid() {
				solved++
			}
			totalNodes += b.nodes
			t := b.text()
			for k := 0; k < 81; k++ {
				checksum = (checksum*31 + int(t[k]-'0')*(k+1)) % 1000000007
			}
			if round == 0 {
				fmt.Printf("puzzle %d: %d nodes, %s\n", p, b.nodes, t[:27])
			}
		}
	}
	fmt.Printf("solved %d, nodes %d, checksum %d\n", solved, totalNodes, checksum)
}
