package main

import (
	"fmt"
	"strings"
)

var w = []int{100, -20, 10, 5, 5, 10, -20, 100,
	-20, -50, -2, -2, -2, -2, -50, -20,
	10, -2, -1, -1, -1, -1, -2, 10,
	5, -2, -1, -1, -1, -1, -2, 5,
	5, -2, -1, -1, -1, -1, -2, 5,
	10, -2, -1, -1, -1, -1, -2, 10,
	-20, -50, -2, -2, -2, -2, -50, -20,
	100, -20, 10, 5, 5, 10, -20, 100}

var ds = [][2]int{{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}

func flips(board []int, at, me int) int {
	if board[at] != 0 {
		return 0
	}
	r0, c0 := at/8, at%8
	total := 0
	for _, d := range ds {
		r, c := r0+d[0], c0+d[1]
		run := 0
		for r >= 0 && r < 8 && c >= 0 && c < 8 && board[r*8+c] == -me {
			r += d[0]
			c += d[1]
			run++
		}
		if run > 0 && r >= 0 && r < 8 && c >= 0 && c < 8 && board[r*8+c] == me {
			total += run
		}
	}
	return total
}

func play(board []int, at, me int) {
	r0, c0 := at/8, at%8
	for _, d := range ds {
		r, c := r0+d[0], c0+d[1]
		run := 0
		for r >= 0 && r < 8 && c >= 0 && c < 8 && board[r*8+c] == -me {
			r += d[0]
			c += d[1]
			run++
		}
		if run > 0 && r >= 0 && r < 8 && c >= 0 && c < 8 && board[r*8+c] == me {
			for k := 1; k <= run; k++ {
				board[(r0+k*d[0])*8+c0+k*d[1]] = me
			}
		}
	}
	board[at] = me
}

func moves(board []int, me int) []int {
	var ms []int
	for at := 0; at < 64; at++ {
		if flips(board, at, me) > 0 {
			ms = append(ms, at)
		}
	}
	return ms
}

func score(board []int, me int) int {
	s := 0
	for at := 0; at < 64; at++ {
		s += board[at] * w[at]
	}
	return s*me + 5*(len(moves(board, me))-len(moves(board, -me)))
}

var nodes int

func negamax(board []int, me, depth, alpha, beta int) int {
	nodes++
	if depth == 0 {
		return score(board, me)
	}
	ms := moves(board, me)
	if len(ms) == 0 {
		if len(moves(board, -me)) == 0 {
			diff := 0
			for _, v := range board {
				diff += v
			}
			return diff * me * 1000
		}
		return -negamax(board, -me, depth-1, -beta, -alpha)
	}
	a := alpha
	for _, m := range ms {
		next := append([]int{}, board...)
		play(next, m, me)
		v := -negamax(next, -me, depth-1, -beta, -a)
		if v > a {
			a = v
			if a >= beta {
				break
			}
		}
	}
	return a
}

func best(board []int, me, depth int) int {
	ms := moves(board, me)
	b := ms[0]
	a := -1000000000
	for _, m := range ms {
		next := append([]int{}, board...)
		play(next, m, me)
		v := -negamax(next, -me, depth-1, -1000000000, -a)
		if v > a {
			a = v
			b = m
		}
	}
	return b
}

func show(board []int) string {
	var rows []string
	for r := 0; r < 8; r++ {
		var sb strings.Builder
		for _, v := range board[r*8 : r*8+8] {
			switch v {
			case 1:
				sb.WriteByte('X')
			case -1:
				sb.WriteByte('O')
			default:
				sb.WriteByte('.')
			}
		}
		rows = append(rows, sb.String())
	}
	return strings.Join(rows, "\n")
}

func main() {
	seed := 8
	xWins, oWins := 0, 0
	var last []int
	for game := 0; game < 8; game++ {
		board := make([]int, 64)
		board[27], board[28], board[35], board[36] = -1, 1, 1, -1
		me, turn, passes := 1, 0, 0
		for passes < 2 {
			ms := moves(board, me)
			if len(ms) == 0 {
				passes++
				me = -me
				continue
			}
			passes = 0
			m := 0
			if turn < 6 {
				seed = (seed*1103515245 + 12345) % 2147483648
				m = ms[(seed>>8)%len(ms)]
			} else {
				m = best(board, me, 4)
			}
			play(board, m, me)
			me = -me
			turn++
		}
		xs, os := 0, 0
		for _, v := range board {
			if v == 1 {
				xs++
			} else if v == -1 {
				os++
			}
		}
		if xs > os {
			xWins++
		} else if os > xs {
			oWins++
		}
		fmt.Printf("game %d: %d moves, X %d O %d\n", game, turn, xs, os)
		last = board
	}
	fmt.Printf("X won %d, O won %d, %d nodes searched\n", xWins, oWins, nodes)
	fmt.Println(show(last))
}
