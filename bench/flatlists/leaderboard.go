package main

import (
	"fmt"
	"sort"
)

type Entry struct {
	id, score int
}

func less(a, b Entry) bool {
	if a.score != b.score {
		return a.score > b.score
	}
	return a.id < b.id
}

func main() {
	n := 1000000
	seed := 42
	board := []Entry{}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		board = append(board, Entry{i, seed % 100000})
	}
	sort.Slice(board, func(i, j int) bool { return less(board[i], board[j]) })
	top := board[0]
	low := board[len(board)-1]
	high := []Entry{}
	for _, e := range board {
		if e.score >= 99000 {
			high = append(high, e)
		}
	}
	ids := make([]int, 0, len(high))
	for _, e := range high {
		ids = append(ids, e.id)
	}
	sum := 0
	for _, id := range ids {
		sum += id % 1000
	}
	fmt.Printf("%d %d %d %d %d %d\n", top.id, top.score, low.id, low.score, len(high), sum)
	for k := 0; k < 60; k++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		e := Entry{n + k, seed % 100000}
		lo, hi := 0, len(board)
		for lo < hi {
			mid := (lo + hi) / 2
			if less(board[mid], e) {
				lo = mid + 1
			} else {
				hi = mid
			}
		}
		board = append(board, Entry{})
		copy(board[lo+1:], board[lo:])
		board[lo] = e
	}
	for k := 0; k < 60; k++ {
		i := (k * 7919) % len(board)
		board = append(board[:i], board[i+1:]...)
	}
	best, worst := board[0], board[0]
	for _, e := range board[1:] {
		if less(e, best) {
			best = e
		}
		if less(worst, e) {
			worst = e
		}
	}
	found := 0
	for k := 0; k < 20; k++ {
		probe := board[(k*49999)%len(board)]
		for _, e := range board {
			if e == probe {
				found++
				break
			}
		}
	}
	at := -1
	for i, e := range board {
		if e == board[777] {
			at = i
			break
		}
	}
	fmt.Printf("%d %d %d %d %d %d %d\n", best.id, best.score, worst.id, worst.score, len(board), found, at)
}
