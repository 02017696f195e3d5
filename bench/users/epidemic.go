package main

import (
	"fmt"
	"strings"
	"sync"
)

const (
	Well = iota
	Sick
	Immune
)

type Health struct{ kind, days int }

const SIZE = 300

func chance(x, y, day, salt int) int {
	h := (x*73856093 + y*19349663 + day*83492791 + salt*2654435761) % 4294967296
	h = (h*1103515245 + 12345) % 4294967296
	h = h ^ (h >> 13)
	return (h % 1048576 * 2246822519) % 4294967296 % 1000
}

func sickAt(g [][]Health, x, y int) int {
	if x < 0 || y < 0 || x >= SIZE || y >= SIZE {
		return 0
	}
	if g[y][x].kind == Sick {
		return 1
	}
	return 0
}

func nextRow(g [][]Health, y, day int) []Health {
	row := make([]Health, 0, SIZE)
	for x := 0; x < SIZE; x++ {
		c := g[y][x]
		var h Health
		switch c.kind {
		case Well:
			n := sickAt(g, x-1, y) + sickAt(g, x+1, y) + sickAt(g, x, y-1) + sickAt(g, x, y+1)
			if n > 0 && chance(x, y, day, 1) < 300*n {
				h = Health{Sick, 0}
			} else {
				h = Health{Well, 0}
			}
		case Sick:
			if c.days >= 6 && chance(x, y, day, 2) < 400 {
				h = Health{Immune, 0}
			} else if c.days >= 14 {
				h = Health{Immune, 0}
			} else {
				h = Health{Sick, c.days + 1}
			}
		case Immune:
			if c.days >= 30 {
				h = Health{Well, 0}
			} else {
				h = Health{Immune, c.days + 1}
			}
		}
		row = append(row, h)
	}
	return row
}

func main() {
	grid := make([][]Health, SIZE)
	for y := range grid {
		grid[y] = make([]Health, SIZE)
	}
	for k := 0; k < 5; k++ {
		grid[40+k*50][30+k*55] = Health{Sick, 0}
	}
	peak, peakDay := 0, 0
	for day := 1; day <= 80; day++ {
		next := make([][]Health, SIZE)
		var wg sync.WaitGroup
		for y := 0; y < SIZE; y++ {
			wg.Add(1)
			go func(y int) { defer wg.Done(); next[y] = nextRow(grid, y, day) }(y)
		}
		wg.Wait()
		grid = next
		well, sick, immune := 0, 0, 0
		for _, row := range grid {
			for _, h := range row {
				switch h.kind {
				case Well:
					well++
				case Sick:
					sick++
				default:
					immune++
				}
			}
		}
		if sick > peak {
			peak, peakDay = sick, day
		}
		if day%10 == 0 {
			bar := strings.Repeat("#", sick*60/(SIZE*SIZE))
			fmt.Printf("day %2d: well %6d sick %6d immune %6d |%s\n", day, well, sick, immune, bar)
		}
	}
	share := float64(peak) * 100.0 / float64(SIZE*SIZE)
	fmt.Printf("peak %d sick on day %d (%.2f%% of %d)\n", peak, peakDay, share, SIZE*SIZE)
}
