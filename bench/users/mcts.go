// Monte Carlo tree search over Connect Four bitboards: the twin of mcts.zyl.
package main

import (
	"fmt"
	"math"
	"sort"
	"strings"
)

const (
	WIDTH  = 7
	HEIGHT = 6
	COL    = 7
)

const (
	Going = iota
	Won
	Drawn
)

type Board struct {
	mine, theirs int
	heights      [WIDTH]int
	moves        int
}

func emptyBoard() Board {
	var b Board
	for c := 0; c < WIDTH; c++ {
		b.heights[c] = c * COL
	}
	return b
}

func (b *Board) canPlay(c int) bool { return b.heights[c] < c*COL+HEIGHT }

func (b *Board) legal() []int {
	var out []int
	for c := 0; c < WIDTH; c++ {
		if b.canPlay(c) {
			out = append(out, c)
		}
	}
	return out
}

func (b *Board) play(c int) {
	b.mine |= 1 << b.heights[c]
	b.heights[c]++
	b.moves++
	b.mine, b.theirs = b.theirs, b.mine
}

func four(b int) bool {
	for _, shift := range []int{1, COL, COL - 1, COL + 1} {
		m := b & (b >> shift)
		if m&(m>>(2*shift)) != 0 {
			return true
		}
	}
	return false
}

func (b *Board) outcome() int {
	if four(b.theirs) {
		return Won
	}
	if b.moves == WIDTH*HEIGHT {
		return Drawn
	}
	return Going
}

type Node struct {
	parent, move  int
	children      []int
	untried       []int
	visits, score int
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 8) % n
}

func playout(start Board, rng *Rng) int {
	b := start
	turn := 0
	for {
		moves := b.legal()
		b.play(moves[rng.next(len(moves))])
		switch b.outcome() {
		case Won:
			if turn == 0 {
				return 2
			}
			return 0
		case Drawn:
			return 1
		}
		turn = 1 - turn
	}
}

func ucb(n *Node, parentVisits int) float64 {
	q := float64(n.score) / (2.0 * float64(n.visits))
	return q + 1.4*math.Sqrt(float64(parentVisits))/(1.0+float64(n.visits))
}

func search(root Board, playouts int, rng *Rng) int {
	nodes := []Node{{parent: -1, move: -1, untried: root.legal()}}
	for i := 0; i < playouts; i++ {
		b := root
		at := 0
		ended := Going
		for len(nodes[at].untried) == 0 && len(nodes[at].children) > 0 {
			best := nodes[at].children[0]
			bestU := -1.0
			for _, ch := range nodes[at].children {
				u := ucb(&nodes[ch], nodes[at].visits)
				if u > bestU {
					bestU = u
					best = ch
				}
			}
			at = best
			b.play(nodes[at].move)
			ended = b.outcome()
		}
		value := 0
		switch ended {
		case Won:
			value = 2
		case Drawn:
			value = 1
		default:
			if len(nodes[at].untried) > 0 {
				k := rng.next(len(nodes[at].untried))
				mv := nodes[at].untried[k]
				u := nodes[at].untried
				nodes[at].untried = append(u[:k:k], u[k+1:]...)
				b.play(mv)
				child := len(nodes)
				after := b.outcome()
				var untried []int
				if after == Going {
					untried = b.legal()
				}
				nodes = append(nodes, Node{parent: at, move: mv, untried: untried})
				nodes[at].children = append(nodes[at].children, child)
				at = child
				switch after {
				case Won:
					value = 2
				case Drawn:
					value = 1
				default:
					value = 2 - playout(b, rng)
				}
			} else {
				value = 1
			}
		}
		for at >= 0 {
			nodes[at].visits++
			nodes[at].score += value
			value = 2 - value
			at = nodes[at].parent
		}
	}
	best, most := -1, -1
	for _, ch := range nodes[0].children {
		if nodes[ch].visits > most {
			most = nodes[ch].visits
			best = nodes[ch].move
		}
	}
	return best
}

func game(first, second, seed int) (string, string) {
	rng := &Rng{seed}
	b := emptyBoard()
	var moves strings.Builder
	side := 0
	for {
		n := first
		if side == 1 {
			n = second
		}
		mv := search(b, n, rng)
		b.play(mv)
		fmt.Fprintf(&moves, "%d", mv)
		switch b.outcome() {
		case Won:
			if side == 0 {
				return moves.String(), "first"
			}
			return moves.String(), "second"
		case Drawn:
			return moves.String(), "draw"
		}
		side = 1 - side
	}
}

func main() {
	wins := map[string]int{}
	for g, s := range [][2]int{{1200, 1200}, {4500, 600}, {600, 4500}, {3000, 3000}, {9000, 900}, {900, 9000}} {
		moves, who := game(s[0], s[1], 100+g)
		wins[who]++
		fmt.Printf("game %d: %d vs %d playouts, %d moves, %s wins: %s\n", g, s[0], s[1], len(moves), who, moves)
	}
	keys := make([]string, 0)
	for k := range wins {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("%s: %d\n", k, wins[k])
	}
}
