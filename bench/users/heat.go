package main

import (
	"fmt"
	"math"
	"runtime"
	"strings"
	"sync"
)

type Plate struct {
	n     int
	cells [][]float64
}

type Heater struct {
	x, y, r int
	on      bool
}

func (h Heater) covers(x, y int) bool {
	return h.on && (x-h.x)*(x-h.x)+(y-h.y)*(y-h.y) <= h.r*h.r
}

const ALPHA = 0.2
const HOT = 100.0

func nextRow(p *Plate, y int, h Heater) []float64 {
	n := p.n
	out := make([]float64, n)
	if y == 0 || y == n-1 {
		return out
	}
	up, row, down := p.cells[y-1], p.cells[y], p.cells[y+1]
	out[0] = HOT
	for x := 1; x < n-1; x++ {
		if h.covers(x, y) {
			out[x] = 80.0
		} else {
			c := row[x]
			out[x] = c + ALPHA*(up[x]+down[x]+row[x-1]+row[x+1]-4.0*c)
		}
	}
	return out
}

type Census struct{ total, hottest, change float64 }

func census(before, after *Plate) Census {
	total, hottest, change := 0.0, 0.0, 0.0
	for y := 0; y < after.n; y++ {
		for x := 0; x < after.n; x++ {
			v := after.cells[y][x]
			total += v
			hottest = math.Max(hottest, v)
			change = math.Max(change, math.Abs(v-before.cells[y][x]))
		}
	}
	return Census{total, hottest, change}
}

func shade(v float64) string {
	shades := " .:-=+*#%@"
	i := int(v / HOT * 9.0)
	if i < 0 {
		i = 0
	}
	if i > 9 {
		i = 9
	}
	return shades[i : i+1]
}

func main() {
	n, steps := 480, 600
	plate := &Plate{n, make([][]float64, n)}
	for y := range plate.cells {
		plate.cells[y] = make([]float64, n)
	}
	heater := Heater{n / 2, n / 2, n / 12, true}
	workers := runtime.GOMAXPROCS(0)
	for step := 1; step <= steps; step++ {
		if step == steps/2 {
			heater.on = false
		}
		before := plate
		next := &Plate{n, make([][]float64, n)}
		var wg sync.WaitGroup
		for w := 0; w < workers; w++ {
			wg.Add(1)
			go func(w int) {
				defer wg.Done()
				for y := w; y < n; y += workers {
					next.cells[y] = nextRow(before, y, heater)
				}
			}(w)
		}
		wg.Wait()
		plate = next
		if step%100 == 0 {
			c := census(before, plate)
			middle := plate.cells[n/2][n/2]
			fmt.Printf("step %4d: total %.4f, hottest %.4f, middle %.6f, change %.6f\n", step, c.total, c.hottest, middle, c.change)
		}
	}
	for gy := 0; gy < 12; gy++ {
		y := gy*n/12 + n/24
		var b strings.Builder
		for gx := 0; gx < 48; gx++ {
			b.WriteString(shade(plate.cells[y][gx*n/48+n/96]))
		}
		fmt.Printf("|%s|\n", b.String())
	}
}
