package main

import "fmt"

type Point struct{ x, y float64 }

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func unit(seed *int) float64 { return float64(rnd(seed)) / 32768.0 }

func main() {
	k := 8
	seed := 99
	var blobs []Point
	for i := 0; i < k; i++ {
		x := unit(&seed) * 100.0
		y := unit(&seed) * 100.0
		blobs = append(blobs, Point{x, y})
	}
	var pts []Point
	for i := 0; i < 1000000; i++ {
		c := blobs[i%k]
		dx := (unit(&seed) + unit(&seed) + unit(&seed) - 1.5) * 8.0
		dy := (unit(&seed) + unit(&seed) + unit(&seed) - 1.5) * 8.0
		pts = append(pts, Point{c.x + dx, c.y + dy})
	}
	centres := make([]Point, k)
	copy(centres, pts[:k])
	owner := make([]int, len(pts))
	for round := 1; round <= 15; round++ {
		cost := 0.0
		moved := 0
		for i, p := range pts {
			best := 0
			bestD := 1.0e300
			for j := 0; j < k; j++ {
				dx := p.x - centres[j].x
				dy := p.y - centres[j].y
				d := dx*dx + dy*dy
				if d < bestD {
					bestD = d
					best = j
				}
			}
			if owner[i] != best {
				owner[i] = best
				moved++
			}
			cost += bestD
		}
		sx := make([]float64, k)
		sy := make([]float64, k)
		count := make([]int, k)
		for i, p := range pts {
			o := owner[i]
			sx[o] += p.x
			sy[o] += p.y
			count[o]++
		}
		for j := 0; j < k; j++ {
			if count[j] > 0 {
				centres[j] = Point{sx[j] / float64(count[j]), sy[j] / float64(count[j])}
			}
		}
		fmt.Printf("round %d: cost %.3f, moved %d\n", round, cost, moved)
	}
	for j := 0; j < k; j++ {
		fmt.Printf("centre %d: (%.4f, %.4f)\n", j, centres[j].x, centres[j].y)
	}
}
