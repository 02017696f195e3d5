package main

import "fmt"

type Reading struct{ id, at, value int }

func take(rs []Reading, n int) []Reading {
	if n > len(rs) {
		n = len(rs)
	}
	out := make([]Reading, n)
	copy(out, rs[:n])
	return out
}

func runs(rs []Reading, n int, windows bool) [][]Reading {
	count := (len(rs) + n - 1) / n
	if windows {
		count = len(rs) - n + 1
		if count < 0 {
			count = 0
		}
	}
	out := make([][]Reading, 0, count)
	for k := 0; k < count; k++ {
		lo := k * n
		if windows {
			lo = k
		}
		hi := lo + n
		if hi > len(rs) {
			hi = len(rs)
		}
		piece := make([]Reading, hi-lo)
		copy(piece, rs[lo:hi])
		out = append(out, piece)
	}
	return out
}

func main() {
	n := 1000000
	seed := 11
	rs := []Reading{}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		rs = append(rs, Reading{i, i * 10, seed % 1000})
	}
	total := 0
	for round := 0; round < 20; round++ {
		head := take(rs, 400000-round*1000)
		batches := runs(head, 64, false)
		for _, b := range batches {
			total += b[0].value + len(b)
		}
		size := 0
		for _, b := range batches {
			size += len(b)
		}
		joined := make([]Reading, 0, size)
		for _, b := range batches {
			joined = append(joined, b...)
		}
		total += joined[len(joined)-1].id
	}
	wins := runs(take(rs, 400000), 4, true)
	for _, w := range wins {
		total += w[3].value - w[0].value
	}
	count := 0
	for cut := 0; cut < 5; cut++ {
		high := make([]*Reading, 0, len(rs))
		for i := range rs {
			if rs[i].value > 900-cut*10 {
				r := rs[i]
				high = append(high, &r)
			} else {
				high = append(high, nil)
			}
		}
		for _, h := range high {
			if h != nil {
				count++
				total += h.at % 7
			}
		}
	}
	fmt.Printf("%d %d %d\n", total, len(wins), count)
}
