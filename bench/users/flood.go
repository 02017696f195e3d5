// Go twin of flood.zyl.
package main

import "fmt"

type Cell struct{ x, y, d int }

func main() {
	w, h := 1500, 1200
	seed := 12345
	open := make([]bool, 0)
	for i := 0; i < w*h; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		open = append(open, seed/65536%100 < 62)
	}
	label := make([]int, 0)
	for i := 0; i < w*h; i++ {
		label = append(label, 0)
	}
	dx := []int{1, -1, 0, 0}
	dy := []int{0, 0, 1, -1}
	regions, largest, farthest := 0, 0, 0
	queue := make([]Cell, 0)
	for sy := 0; sy < h; sy++ {
		for sx := 0; sx < w; sx++ {
			if !open[sy*w+sx] || label[sy*w+sx] != 0 {
				continue
			}
			regions++
			label[sy*w+sx] = regions
			queue = queue[:0]
			queue = append(queue, Cell{sx, sy, 0})
			for head := 0; head < len(queue); head++ {
				c := queue[head]
				if c.d > farthest {
					farthest = c.d
				}
				for k := 0; k < 4; k++ {
					nx, ny := c.x+dx[k], c.y+dy[k]
					if nx >= 0 && nx < w && ny >= 0 && ny < h {
						j := ny*w + nx
						if open[j] && label[j] == 0 {
							label[j] = regions
							queue = append(queue, Cell{nx, ny, c.d + 1})
						}
					}
				}
			}
			if len(queue) > largest {
				largest = len(queue)
			}
		}
	}
	check := 0
	for i := 0; i < w*h; i++ {
		check = (check*7 + label[i]) % 1000000007
	}
	fmt.Printf("%d regions, largest %d, farthest %d, check %d\n", regions, largest, farthest, check)
}
