// A D2Q9 lattice Boltzmann channel flow past obstacles: the twin of lbm.zyl.
package main

import (
	"fmt"
	"math"
	"strings"
	"sync"
)

const (
	NX    = 240
	NY    = 80
	TAU   = 0.6
	U_IN  = 0.08
	STEPS = 400
)

var CX = []int{0, 1, 0, -1, 0, 1, -1, -1, 1}
var CY = []int{0, 0, 1, 0, -1, 1, 1, -1, -1}
var W = []float64{4.0 / 9.0, 1.0 / 9.0, 1.0 / 9.0, 1.0 / 9.0, 1.0 / 9.0, 1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0}
var OPP = []int{0, 3, 4, 1, 2, 7, 8, 5, 6}

type Fluid struct {
	rows  [][]float64
	solid [][]bool
}

func equilibrium(rho, ux, uy float64) []float64 {
	usq := 1.5 * (ux*ux + uy*uy)
	out := make([]float64, 9)
	for i := 0; i < 9; i++ {
		cu := 3.0 * (float64(CX[i])*ux + float64(CY[i])*uy)
		out[i] = W[i] * rho * (1.0 + cu + 0.5*cu*cu - usq)
	}
	return out
}

type Moments struct{ rho, ux, uy float64 }

func moments(row []float64, x int) Moments {
	rho, ux, uy := 0.0, 0.0, 0.0
	for i := 0; i < 9; i++ {
		f := row[x*9+i]
		rho += f
		ux += f * float64(CX[i])
		uy += f * float64(CY[i])
	}
	return Moments{rho, ux / rho, uy / rho}
}

func collideRow(row []float64, solid []bool) []float64 {
	out := append([]float64(nil), row...)
	inflow := equilibrium(1.0, U_IN, 0.0)
	for x := 0; x < NX; x++ {
		if solid[x] {
			continue
		}
		if x == 0 {
			copy(out[:9], inflow)
			continue
		}
		m := moments(row, x)
		eq := equilibrium(m.rho, m.ux, m.uy)
		for i := 0; i < 9; i++ {
			k := x*9 + i
			out[k] = row[k] - (row[k]-eq[i])/TAU
		}
	}
	return out
}

func streamRow(f *Fluid, y int) []float64 {
	out := make([]float64, NX*9)
	here := f.rows[y]
	for x := 0; x < NX; x++ {
		if f.solid[y][x] {
			continue
		}
		for i := 0; i < 9; i++ {
			sx := x - CX[i]
			sy := y - CY[i]
			fromX := sx
			if fromX < 0 {
				fromX = 0
			}
			if fromX > NX-1 {
				fromX = NX - 1
			}
			if sy < 0 || sy >= NY || f.solid[sy][fromX] {
				out[x*9+i] = here[x*9+OPP[i]]
			} else {
				out[x*9+i] = f.rows[sy][fromX*9+i]
			}
		}
	}
	return out
}

type Report struct{ mass, speed, fx, fy float64 }

func report(f *Fluid) Report {
	var r Report
	for y := 0; y < NY; y++ {
		for x := 0; x < NX; x++ {
			if f.solid[y][x] {
				continue
			}
			m := moments(f.rows[y], x)
			r.mass += m.rho
			r.speed += math.Sqrt(m.ux*m.ux + m.uy*m.uy)
			for i := 1; i < 9; i++ {
				nx := x + CX[i]
				ny := y + CY[i]
				if ny > 0 && ny < NY-1 && nx >= 0 && nx < NX && f.solid[ny][nx] {
					g := 2.0 * f.rows[y][x*9+i]
					r.fx += g * float64(CX[i])
					r.fy += g * float64(CY[i])
				}
			}
		}
	}
	return r
}

func parRows(f func(y int) []float64) [][]float64 {
	out := make([][]float64, NY)
	var wg sync.WaitGroup
	for y := 0; y < NY; y++ {
		wg.Add(1)
		go func(y int) {
			defer wg.Done()
			out[y] = f(y)
		}(y)
	}
	wg.Wait()
	return out
}

func main() {
	cylX, cylY, r := NX/5, NY/2+2, NY/9
	solid := make([][]bool, NY)
	for y := 0; y < NY; y++ {
		solid[y] = make([]bool, NX)
		for x := 0; x < NX; x++ {
			solid[y][x] = y == 0 || y == NY-1 || (x-cylX)*(x-cylX)+(y-cylY)*(y-cylY) <= r*r || (x == NX/2 && y > NY/3 && y < 2*NY/3)
		}
	}
	start := equilibrium(1.0, U_IN, 0.0)
	fluid := &Fluid{rows: make([][]float64, NY), solid: solid}
	for y := 0; y < NY; y++ {
		var row []float64
		for x := 0; x < NX; x++ {
			row = append(row, start...)
		}
		fluid.rows[y] = row
	}
	for step := 1; step <= STEPS; step++ {
		fluid.rows = parRows(func(y int) []float64 { return collideRow(fluid.rows[y], fluid.solid[y]) })
		fluid.rows = parRows(func(y int) []float64 { return streamRow(fluid, y) })
		if step%100 == 0 {
			rep := report(fluid)
			fmt.Printf("step %3d: mass %.4f, mean speed %.6f, force on obstacles (%.4f, %.4f)\n", step, rep.mass, rep.speed/float64(NX*NY), rep.fx, rep.fy)
		}
	}
	shades := " .:-=+*#%@"
	for gy := 0; gy < NY/5; gy++ {
		y := gy*5 + 2
		var line strings.Builder
		for gx := 0; gx < NX/3; gx++ {
			x := gx*3 + 1
			if fluid.solid[y][x] {
				line.WriteString("O")
			} else {
				m := moments(fluid.rows[y], x)
				s := int(math.Sqrt(m.ux*m.ux+m.uy*m.uy) / (2.0 * U_IN) * 9.0)
				if s < 0 {
					s = 0
				}
				if s > 9 {
					s = 9
				}
				line.WriteString(shades[s : s+1])
			}
		}
		fmt.Println(line.String())
	}
}
