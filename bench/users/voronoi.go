package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

func flood(side int, sx, sy []int, owner []int, queue []int) []int {
	for c := range owner {
		owner[c] = -1
	}
	queue = queue[:0]
	for k := range sx {
		c := sy[k]*side + sx[k]
		if owner[c] < 0 {
			owner[c] = k
			queue = append(queue, c)
		}
	}
	for head := 0; head < len(queue); head++ {
		c := queue[head]
		o := owner[c]
		x := c % side
		y := c / side
		if y > 0 && owner[c-side] < 0 {
			owner[c-side] = o
			queue = append(queue, c-side)
		}
		if x+1 < side && owner[c+1] < 0 {
			owner[c+1] = o
			queue = append(queue, c+1)
		}
		if y+1 < side && owner[c+side] < 0 {
			owner[c+side] = o
			queue = append(queue, c+side)
		}
		if x > 0 && owner[c-1] < 0 {
			owner[c-1] = o
			queue = append(queue, c-1)
		}
	}
	return queue
}

func abs(a int) int {
	if a < 0 {
		return -a
	}
	return a
}

func main() {
	side := sizeArg(1000)
	k := side / 16
	if k < 4 {
		k = 4
	}
	rng := &Rng{7}
	sx := make([]int, k)
	for i := range sx {
		sx[i] = rng.next(side)
	}
	sy := make([]int, k)
	for i := range sy {
		sy[i] = rng.next(side)
	}
	owner := make([]int, side*side)
	var queue []int
	rounds := 0
	for rounds < 40 {
		queue = flood(side, sx, sy, owner, queue)
		cx := make([]int, k)
		cy := make([]int, k)
		area := make([]int, k)
		for c, o := range owner {
			cx[o] += c % side
			cy[o] += c / side
			area[o]++
		}
		moved := 0
		lo, hi := side*side, 0
		for j := 0; j < k; j++ {
			lo = minOf(lo, area[j])
			hi = maxOf(hi, area[j])
			if area[j] > 0 {
				nx := cx[j] / area[j]
				ny := cy[j] / area[j]
				moved += abs(nx-sx[j]) + abs(ny-sy[j])
				sx[j] = nx
				sy[j] = ny
			}
		}
		rounds++
		fmt.Printf("round %d: moved %d, cells %d..%d\n", rounds, moved, lo, hi)
		if moved == 0 {
			break
		}
	}
	queue = flood(side, sx, sy, owner, queue)
	edges, sum := 0, 0
	for c, o := range owner {
		x := c % side
		if x+1 < side && owner[c+1] != o {
			edges++
		}
		if c+side < len(owner) && owner[c+side] != o {
			edges++
		}
		sum = (sum*31 + o + 1) % 1000000007
	}
	fmt.Printf("seeds %d, boundary %d, checksum %d\n", k, edges, sum)
	if side <= 48 {
		for y := 0; y < side; y++ {
			var b strings.Builder
			for x := 0; x < side; x++ {
				b.WriteByte(byte(65 + owner[y*side+x]%26))
			}
			fmt.Println(b.String())
		}
	}
}

func minOf(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func maxOf(a, b int) int {
	if a > b {
		return a
	}
	return b
}
