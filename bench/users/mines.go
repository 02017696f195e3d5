package main

import (
	"bufio"
	"fmt"
	"os"
	"strings"
)

const (
	UNKNOWN = 0
	OPEN    = 1
	FLAG    = 2
)

type Board struct {
	w, h   int
	mines  []bool
	counts []int
	state  []int
}

func (b *Board) neighbours(i int) []int {
	x, y := i%b.w, i/b.w
	var out []int
	for dy := -1; dy <= 1; dy++ {
		for dx := -1; dx <= 1; dx++ {
			if dx == 0 && dy == 0 {
				continue
			}
			nx, ny := x+dx, y+dy
			if nx >= 0 && nx < b.w && ny >= 0 && ny < b.h {
				out = append(out, ny*b.w+nx)
			}
		}
	}
	return out
}

func (b *Board) open(start int) bool {
	if b.mines[start] {
		return false
	}
	stack := []int{start}
	for len(stack) > 0 {
		i := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		if b.state[i] != UNKNOWN {
			continue
		}
		b.state[i] = OPEN
		if b.counts[i] == 0 {
			for _, n := range b.neighbours(i) {
				if b.state[n] == UNKNOWN {
					stack = append(stack, n)
				}
			}
		}
	}
	return true
}

func (b *Board) unknownAround(i int) []int {
	var out []int
	for _, n := range b.neighbours(i) {
		if b.state[n] == UNKNOWN {
			out = append(out, n)
		}
	}
	return out
}

func (b *Board) flagsAround(i int) int {
	k := 0
	for _, n := range b.neighbours(i) {
		if b.state[n] == FLAG {
			k++
		}
	}
	return k
}

func (b *Board) left() int {
	k := 0
	for i := range b.state {
		if b.state[i] == UNKNOWN && !b.mines[i] {
			k++
		}
	}
	return k
}

func (b *Board) picture() string {
	var rows []string
	for y := 0; y < b.h; y++ {
		var row strings.Builder
		for x := 0; x < b.w; x++ {
			i := y*b.w + x
			switch {
			case b.state[i] == FLAG:
				row.WriteString("*")
			case b.state[i] == UNKNOWN:
				row.WriteString("#")
			case b.counts[i] == 0:
				row.WriteString(".")
			default:
				fmt.Fprintf(&row, "%d", b.counts[i])
			}
		}
		rows = append(rows, row.String())
	}
	return strings.Join(rows, "\n")
}

type Strategy interface {
	name() string
	step(b *Board) int
}

type Single struct{ tag string }
type Subset struct{ tag string }

func (s Single) name() string { return s.tag }

func (s Single) step(b *Board) int {
	decided := 0
	for i := range b.state {
		if b.state[i] != OPEN || b.counts[i] == 0 {
			continue
		}
		unknown := b.unknownAround(i)
		if len(unknown) == 0 {
			continue
		}
		need := b.counts[i] - b.flagsAround(i)
		if need == 0 {
			for _, n := range unknown {
				b.open(n)
				decided++
			}
		} else if need == len(unknown) {
			for _, n := range unknown {
				b.state[n] = FLAG
				decided++
			}
		}
	}
	return decided
}

func contains(xs []int, x int) bool {
	for _, y := range xs {
		if y == x {
			return true
		}
	}
	return false
}

func isSubset(a, b []int) bool {
	for _, x := range a {
		if !contains(b, x) {
			return false
		}
	}
	return true
}

func (s Subset) name() string { return s.tag }

func (s Subset) step(b *Board) int {
	decided := 0
	for i := range b.state {
		if b.state[i] != OPEN || b.counts[i] == 0 {
			continue
		}
		ua := b.unknownAround(i)
		if len(ua) == 0 {
			continue
		}
		ra := b.counts[i] - b.flagsAround(i)
		x, y := i%b.w, i/b.w
		for dy := -2; dy <= 2; dy++ {
			for dx := -2; dx <= 2; dx++ {
				nx, ny := x+dx, y+dy
				if (dx == 0 && dy == 0) || nx < 0 || nx >= b.w || ny < 0 || ny >= b.h {
					continue
				}
				j := ny*b.w + nx
				if b.state[j] != OPEN || b.counts[j] == 0 {
					continue
				}
				ub := b.unknownAround(j)
				if len(ub) <= len(ua) || !isSubset(ua, ub) {
					continue
				}
				rb := b.counts[j] - b.flagsAround(j)
				var rest []int
				for _, c := range ub {
					if !contains(ua, c) {
						rest = append(rest, c)
					}
				}
				if rb == ra {
					for _, c := range rest {
						if b.state[c] == UNKNOWN {
							b.open(c)
							decided++
						}
					}
				} else if rb-ra == len(rest) {
					for _, c := range rest {
						if b.state[c] == UNKNOWN {
							b.state[c] = FLAG
							decided++
						}
					}
				}
			}
		}
		if decided > 0 {
			return decided
		}
	}
	return decided
}

var seed = 123

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func makeBoard(w, h, mines int) *Board {
	m := make([]bool, w*h)
	placed := 0
	for placed < mines {
		i := next() % (w * h)
		if !m[i] {
			m[i] = true
			placed++
		}
	}
	b := &Board{w, h, m, make([]int, w*h), make([]int, w*h)}
	for i := 0; i < w*h; i++ {
		k := 0
		for _, n := range b.neighbours(i) {
			if m[n] {
				k++
			}
		}
		b.counts[i] = k
	}
	return b
}

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	strategies := []Strategy{Single{"single"}, Subset{"subset"}}
	sizes := [][4]int{{9, 9, 10, 3000}, {16, 16, 40, 1200}, {30, 16, 99, 500}}
	for _, size := range sizes {
		w, h, count, games := size[0], size[1], size[2], size[3]
		boards, solved, stuck, leftTotal := 0, 0, 0, 0
		by := make([]int, len(strategies))
		for g := 0; g < games; g++ {
			b := makeBoard(w, h, count)
			var zeros []int
			for i := 0; i < w*h; i++ {
				if b.counts[i] == 0 && !b.mines[i] {
					zeros = append(zeros, i)
				}
			}
			if len(zeros) == 0 {
				continue
			}
			b.open(zeros[next()%len(zeros)])
			boards++
			for b.left() > 0 {
				moved := false
				for k, s := range strategies {
					d := s.step(b)
					if d > 0 {
						by[k] += d
						moved = true
						break
					}
				}
				if !moved {
					break
				}
			}
			left := b.left()
			if left == 0 {
				solved++
			} else {
				stuck++
				leftTotal += left
			}
			if g == 0 {
				fmt.Fprintln(out, b.picture())
			}
		}
		fmt.Fprintf(out, "%dx%d with %d mines: %d boards, %d solved, %d stuck with %d safe cells left\n", w, h, count, boards, solved, stuck, leftTotal)
		for k, s := range strategies {
			fmt.Fprintf(out, "  %s decided %d cells\n", s.name(), by[k])
		}
	}
}
