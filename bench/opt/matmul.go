package main

import "fmt"

func main() {
	n := 400
	a := make([][]float64, n)
	b := make([][]float64, n)
	for i := 0; i < n; i++ {
		a[i] = make([]float64, n)
		b[i] = make([]float64, n)
		for j := 0; j < n; j++ {
			a[i][j] = float64((i*j)%7) * 0.5
			b[i][j] = float64((i+2*j)%5) - 1.0
		}
	}
	c := make([][]float64, 0, n)
	for i := 0; i < n; i++ {
		row := make([]float64, 0, n)
		for j := 0; j < n; j++ {
			s := 0.0
			for k := 0; k < n; k++ {
				s += a[i][k] * b[k][j]
			}
			row = append(row, s)
		}
		c = append(c, row)
	}
	sum := 0.0
	for i := 0; i < n; i++ {
		sum += c[i][(i*3)%n]
	}
	fmt.Printf("%.3f\n", sum)
}
