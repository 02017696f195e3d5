package main

import (
	"fmt"
	"strings"
)

const (
	empty  = 0
	border = 7
)

type Board struct {
	sq     []int
	side   int
	castle int
	ep     int
	kings  []int
	undo   []int
}

func colorOf(p int) int { return p >> 3 }

func square(name string) int {
	return 21 + int(name[0]-97) + int(name[1]-49)*10
}

func parseFEN(fen string) *Board {
	parts := strings.Split(fen, " ")
	b := &Board{sq: make([]int, 120), ep: -1, kings: []int{0, 0}}
	for i := range b.sq {
		b.sq[i] = border
	}
	rank, file := 7, 0
	for _, c := range parts[0] {
		if c == '/' {
			rank--
			file = 0
		} else if c >= '0' && c <= '9' {
			for i := 0; i < int(c-48); i++ {
				b.sq[21+rank*10+file] = empty
				file++
			}
		} else {
			kind := strings.IndexRune("pnbrqk", c|32)
			white := c >= 'A' && c <= 'Z'
			at := 21 + rank*10 + file
			b.sq[at] = kind + 1
			if !white {
				b.sq[at] += 8
			}
			if kind == 5 {
				if white {
					b.kings[0] = at
				} else {
					b.kings[1] = at
				}
			}
			file++
		}
	}
	if parts[1] != "w" {
		b.side = 1
	}
	for _, c := range parts[2] {
		switch c {
		case 'K':
			b.castle |= 1
		case 'Q':
			b.castle |= 2
		case 'k':
			b.castle |= 4
		case 'q':
			b.castle |= 8
		}
	}
	if parts[3] != "-" {
		b.ep = square(parts[3])
	}
	return b
}

func knightSteps() []int { return []int{-21, -19, -12, -8, 8, 12, 19, 21} }
func kingSteps() []int   { return []int{-11, -10, -9, -1, 1, 9, 10, 11} }

func (b *Board) attacked(s, by int) bool {
	pawn := 1 + by*8
	if by == 0 {
		if b.sq[s-9] == pawn || b.sq[s-11] == pawn {
			return true
		}
	} else if b.sq[s+9] == pawn || b.sq[s+11] == pawn {
		return true
	}
	for _, d := range knightSteps() {
		if b.sq[s+d] == 2+by*8 {
			return true
		}
	}
	for _, d := range kingSteps() {
		if b.sq[s+d] == 6+by*8 {
			return true
		}
	}
	for _, d := range []int{-11, -9, 9, 11} {
		t := s + d
		for b.sq[t] == empty {
			t += d
		}
		p := b.sq[t]
		if p == 3+by*8 || p == 5+by*8 {
			return true
		}
	}
	for _, d := range []int{-10, -1, 1, 10} {
		t := s + d
		for b.sq[t] == empty {
			t += d
		}
		p := b.sq[t]
		if p == 4+by*8 || p == 5+by*8 {
			return true
		}
	}
	return false
}

func addPawnMove(moves *[]int, from, to, flag int) {
	if to >= 91 || to <= 28 {
		for _, promo := range []int{5, 4, 3, 2} {
			*moves = append(*moves, from|to<<7|promo<<14)
		}
	} else {
		*moves = append(*moves, from|to<<7|flag<<18)
	}
}

func (b *Board) generate(moves *[]int) {
	side := b.side
	for s := 21; s < 99; s++ {
		p := b.sq[s]
		if p == empty || p == border || colorOf(p) != side {
			continue
		}
		kind := p & 7
		if kind == 1 {
			dir := 10
			if side == 1 {
				dir = -10
			}
			one := s + dir
			if b.sq[one] == empty {
				addPawnMove(moves, s, one, 0)
				first := s >= 81 && s <= 88
				if side == 0 {
					first = s >= 31 && s <= 38
				}
				if first && b.sq[one+dir] == empty {
					*moves = append(*moves, s|(one+dir)<<7|4<<18)
				}
			}
			for _, t := range []int{one - 1, one + 1} {
				q := b.sq[t]
				if q != empty && q != border && colorOf(q) != side {
					addPawnMove(moves, s, t, 0)
				} else if t == b.ep {
					*moves = append(*moves, s|t<<7|1<<18)
				}
			}
		} else if kind == 2 || kind == 6 {
			steps := kingSteps()
			if kind == 2 {
				steps = knightSteps()
			}
			for _, d := range steps {
				q := b.sq[s+d]
				if q == empty || (q != border && colorOf(q) != side) {
					*moves = append(*moves, s|(s+d)<<7)
				}
			}
			if kind == 6 {
				enemy := 1 - side
				base, kingSide, queenSide := 25, 1, 2
				if side == 1 {
					base, kingSide, queenSide = 95, 4, 8
				}
				if b.castle&kingSide != 0 && b.sq[base+1] == empty && b.sq[base+2] == empty && !b.attacked(base, enemy) && !b.attacked(base+1, enemy) {
					*moves = append(*moves, base|(base+2)<<7|2<<18)
				}
				if b.castle&queenSide != 0 && b.sq[base-1] == empty && b.sq[base-2] == empty && b.sq[base-3] == empty && !b.attacked(base, enemy) && !b.attacked(base-1, enemy) {
					*moves = append(*moves, base|(base-2)<<7|2<<18)
				}
			}
		} else {
			var dirs []int
			if kind == 3 {
				dirs = []int{-11, -9, 9, 11}
			} else if kind == 4 {
				dirs = []int{-10, -1, 1, 10}
			} else {
				dirs = kingSteps()
			}
			for _, d := range dirs {
				t := s + d
				for b.sq[t] == empty {
					*moves = append(*moves, s|t<<7)
					t += d
				}
				q := b.sq[t]
				if q != border && colorOf(q) != side {
					*moves = append(*moves, s|t<<7)
				}
			}
		}
	}
}

func castleMask(s int) int {
	switch s {
	case 21:
		return 15 - 2
	case 25:
		return 15 - 3
	case 28:
		return 15 - 1
	case 91:
		return 15 - 8
	case 95:
		return 15 - 12
	case 98:
		return 15 - 4
	}
	return 15
}

func rookCastle(to int) (int, int) {
	switch to {
	case 27:
		return 28, 26
	case 23:
		return 21, 24
	case 97:
		return 98, 96
	}
	return 91, 94
}

func (b *Board) make(m int) {
	from := m & 127
	to := (m >> 7) & 127
	promo := (m >> 14) & 15
	flag := m >> 18
	piece := b.sq[from]
	b.undo = append(b.undo, b.sq[to]|b.castle<<5|(b.ep+1)<<9)
	if promo != 0 {
		b.sq[to] = promo + b.side*8
	} else {
		b.sq[to] = piece
	}
	b.sq[from] = empty
	if flag == 1 {
		if b.side == 0 {
			b.sq[to-10] = empty
		} else {
			b.sq[to+10] = empty
		}
	} else if flag == 2 {
		r0, r1 := rookCastle(to)
		b.sq[r1] = b.sq[r0]
		b.sq[r0] = empty
	}
	if piece&7 == 6 {
		b.kings[b.side] = to
	}
	b.castle = b.castle & castleMask(from) & castleMask(to)
	if flag == 4 {
		b.ep = (from + to) / 2
	} else {
		b.ep = -1
	}
	b.side = 1 - b.side
}

func (b *Board) unmake(m int) {
	b.side = 1 - b.side
	from := m & 127
	to := (m >> 7) & 127
	promo := (m >> 14) & 15
	flag := m >> 18
	u := b.undo[len(b.undo)-1]
	b.undo = b.undo[:len(b.undo)-1]
	piece := b.sq[to]
	if promo != 0 {
		piece = 1 + b.side*8
	}
	b.sq[from] = piece
	b.sq[to] = u & 31
	b.castle = (u >> 5) & 15
	b.ep = (u >> 9) - 1
	if flag == 1 {
		if b.side == 0 {
			b.sq[to-10] = 1 + (1-b.side)*8
		} else {
			b.sq[to+10] = 1 + (1-b.side)*8
		}
	} else if flag == 2 {
		r0, r1 := rookCastle(to)
		b.sq[r0] = b.sq[r1]
		b.sq[r1] = empty
	}
	if piece&7 == 6 {
		b.kings[b.side] = from
	}
}

func (b *Board) perft(depth int) int {
	if depth == 0 {
		return 1
	}
	moves := []int{}
	b.generate(&moves)
	n := 0
	for _, m := range moves {
		b.make(m)
		if !b.attacked(b.kings[1-b.side], b.side) {
			n += b.perft(depth - 1)
		}
		b.unmake(m)
	}
	return n
}

func join(ns []int) string {
	parts := []string{}
	for _, n := range ns {
		parts = append(parts, fmt.Sprint(n))
	}
	return strings.Join(parts, " ")
}

func main() {
	type tcase struct {
		name, fen string
		want      []int
	}
	cases := []tcase{
		{"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", []int{20, 400, 8902, 197281}},
		{"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", []int{48, 2039, 97862, 4085603}},
		{"endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", []int{14, 191, 2812, 43238, 674624}},
		{"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", []int{6, 264, 9467, 422333}},
	}
	for _, c := range cases {
		b := parseFEN(c.fen)
		got := []int{}
		for depth := 1; depth <= len(c.want); depth++ {
			got = append(got, b.perft(depth))
		}
		verdict := "ok"
		if join(got) != join(c.want) {
			verdict = "WRONG, want [" + strings.ReplaceAll(join(c.want), " ", ", ") + "]"
		}
		fmt.Printf("%-10s %s %s\n", c.name, join(got), verdict)
	}
	b := parseFEN(cases[0].fen)
	moves := []int{}
	b.generate(&moves)
	parts := []int{}
	for _, m := range moves {
		b.make(m)
		parts = append(parts, b.perft(3))
		b.unmake(m)
	}
	fmt.Printf("start, by first move at depth 4: %s\n", join(parts))
}
