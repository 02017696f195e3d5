package main

import (
	"fmt"
	"math"
	"strings"
)

type Particle struct {
	x, y, vx, vy, r float64
	life, kind      int
}

type Rng struct{ state int64 }

func (g *Rng) next() int64 {
	g.state = int64(uint64(g.state)*6364136223846793005+1442695040888963407) & 0x7fffffffffffffff
	return g.state >> 33
}

func (g *Rng) unit() float64 { return float64(g.next()%1000000) / 1000000.0 }

func list(xs []int) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = fmt.Sprint(x)
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func main() {
	width, height := 800.0, 600.0
	cell := 8.0
	cols, rows := 100, 75
	dt := 0.05
	rng := &Rng{2024}
	ps := []Particle{}
	collisions, born := 0, 0
	emitX := []float64{100.0, 400.0, 700.0}
	type off struct{ dx, dy int }
	for step := 0; step < 1000; step++ {
		if len(ps) < 5000 {
			for e := 0; e < 3; e++ {
				for k := 0; k < 6; k++ {
					a := rng.unit()*1.2 + 0.95
					speed := 30.0 + rng.unit()*25.0
					x := emitX[e] + rng.unit()*4.0
					vx := speed * (a - 1.55)
					vy := -speed * rng.unit()
					r := 1.5 + rng.unit()*2.0
					life := 600 + int(rng.next()%700)
					ps = append(ps, Particle{x: x, y: 560.0, vx: vx, vy: vy, r: r, life: life, kind: e})
					born++
				}
			}
		}
		for i := range ps {
			p := &ps[i]
			p.vy += 9.8 * dt
			p.x += p.vx * dt
			p.y += p.vy * dt
			if p.x < p.r {
				p.x = p.r
				p.vx = -p.vx * 0.9
			} else if p.x > width-p.r {
				p.x = width - p.r
				p.vx = -p.vx * 0.9
			}
			if p.y > height-p.r {
				p.y = height - p.r
				p.vy = -p.vy * 0.8
			} else if p.y < p.r {
				p.y = p.r
				p.vy = -p.vy * 0.8
			}
			p.life--
		}
		grid := make([][]int, cols*rows)
		for i, p := range ps {
			cx := int(p.x / cell)
			cy := int(p.y / cell)
			grid[cy*cols+cx] = append(grid[cy*cols+cx], i)
		}
		for cy := 0; cy < rows; cy++ {
			for cx := 0; cx < cols; cx++ {
				here := grid[cy*cols+cx]
				if len(here) == 0 {
					continue
				}
				for _, nb := range []off{{0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}} {
					nx := cx + nb.dx
					ny := cy + nb.dy
					if nx < 0 || nx >= cols || ny >= rows {
						continue
					}
					there := grid[ny*cols+nx]
					for ai, i := range here {
						start := 0
						if nb.dx == 0 && nb.dy == 0 {
							start = ai + 1
						}
						for bj := start; bj < len(there); bj++ {
							j := there[bj]
							a := ps[i]
							b := ps[j]
							dx := b.x - a.x
							dy := b.y - a.y
							d2 := dx*dx + dy*dy
							reach := a.r + b.r
							if d2 >= reach*reach || d2 == 0.0 {
								continue
							}
							d := math.Sqrt(d2)
							nx2 := dx / d
							ny2 := dy / d
							rel := (b.vx-a.vx)*nx2 + (b.vy-a.vy)*ny2
							push := (reach - d) * 0.5
							pa, pb := a, b
							pa.x -= nx2 * push
							pa.y -= ny2 * push
							pb.x += nx2 * push
							pb.y += ny2 * push
							if rel < 0.0 {
								pa.vx += rel * nx2 * 0.95
								pa.vy += rel * ny2 * 0.95
								pb.vx -= rel * nx2 * 0.95
								pb.vy -= rel * ny2 * 0.95
								collisions++
							}
							pa.x = math.Min(math.Max(pa.x, pa.r), width-pa.r)
							pa.y = math.Min(math.Max(pa.y, pa.r), height-pa.r)
							pb.x = math.Min(math.Max(pb.x, pb.r), width-pb.r)
							pb.y = math.Min(math.Max(pb.y, pb.r), height-pb.r)
							ps[i] = pa
							ps[j] = pb
						}
					}
				}
			}
		}
		kept := []Particle{}
		for _, p := range ps {
			if p.life > 0 {
				kept = append(kept, p)
			}
		}
		ps = kept
		if step%100 == 99 {
			energy, sumY := 0.0, 0.0
			for _, p := range ps {
				energy += 0.5 * p.r * p.r * (p.vx*p.vx + p.vy*p.vy)
				sumY += height - p.y
			}
			mean := 0.0
			if len(ps) > 0 {
				mean = sumY / float64(len(ps))
			}
			fmt.Printf("step %d: %d alive, %d born, %d collisions, energy %.1f, mean height %.2f\n", step+1, len(ps), born, collisions, energy, mean)
		}
	}
	hist := make([]int, 16)
	byKind := make([]int, 3)
	for _, p := range ps {
		hist[int(p.x/50.0)]++
		byKind[p.kind]++
	}
	fmt.Printf("columns: %s\n", list(hist))
	fmt.Printf("by emitter: %s\n", list(byKind))
}
