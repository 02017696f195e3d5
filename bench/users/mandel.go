package main

import (
	"fmt"
	"strings"
)

func escape(cr, ci float64, limit int) int {
	x, y := 0.0, 0.0
	for i := 0; i < limit; i++ {
		x2 := x * x
		y2 := y * y
		if x2+y2 > 4.0 {
			return i
		}
		y = 2.0*x*y + ci
		x = x2 - y2 + cr
	}
	return limit
}

type View struct {
	name          string
	cx, cy, span  float64
	width, height int
	limit         int
}

func render(v View, draw bool) int {
	palette := []string{" ", ".", ":", "-", "=", "+", "*", "#", "%", "@"}
	total, inside := 0, 0
	bands := make([]int, 8)
	step := v.span / float64(v.width)
	left := v.cx - v.span/2.0
	top := v.cy + step*float64(v.height)/2.0
	for row := 0; row < v.height; row++ {
		ci := top - float64(row)*step
		line := []string{}
		for col := 0; col < v.width; col++ {
			cr := left + float64(col)*step
			n := escape(cr, ci, v.limit)
			total += n
			if n == v.limit {
				inside++
				line = append(line, "@")
			} else {
				b, k := 0, n
				for k > 1 && b < 7 {
					k /= 4
					b++
				}
				bands[b]++
				line = append(line, palette[n%9])
			}
		}
		if draw {
			fmt.Println(strings.TrimRight(strings.Join(line, ""), " "))
		}
	}
	fmt.Printf("%s: %dx%d limit %d, inside %d, iterations %d\n", v.name, v.width, v.height, v.limit, inside, total)
	bs := make([]string, len(bands))
	for i, b := range bands {
		bs[i] = fmt.Sprint(b)
	}
	fmt.Printf("  bands %s\n", strings.Join(bs, " "))
	return total
}

func main() {
	views := []View{
		{"whole", -0.5, 0.0, 3.0, 100, 40, 200},
		{"seahorse", -0.745, 0.105, 0.02, 400, 300, 2500},
		{"spiral", -0.7436438, 0.1318259, 0.0004, 400, 300, 3000},
	}
	sum := 0
	for i, v := range views {
		sum = (sum*31 + render(v, i == 0)) % 1000000007
	}
	fmt.Printf("checksum %d\n", sum)
}
