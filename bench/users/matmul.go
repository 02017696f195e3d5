// Dense matrix multiply over lists of rows of floats, the textbook triple
// loop: C = A * B and then D = C * A for 400x400 matrices, with the trace, a
// few entries and the sum of each row's largest entry.
package main

import "fmt"

func matmul(a, b [][]float64) [][]float64 {
	n, m, p := len(a), len(b), len(b[0])
	c := make([][]float64, n)
	for i := 0; i < n; i++ {
		c[i] = make([]float64, p)
		for j := 0; j < p; j++ {
			s := 0.0
			for k := 0; k < m; k++ {
				s += a[i][k] * b[k][j]
			}
			c[i][j] = s
		}
	}
	return c
}

func main() {
	n := 400
	a := [][]float64{}
	b := [][]float64{}
	for i := 0; i < n; i++ {
		ra := []float64{}
		rb := []float64{}
		for j := 0; j < n; j++ {
			ra = append(ra, float64((i*7+j*3)%17)/8.0-1.0)
			rb = append(rb, float64((i*j+5)%13)/6.5-0.75)
		}
		a = append(a, ra)
		b = append(b, rb)
	}
	c := matmul(a, b)
	d := matmul(c, a)
	trace := 0.0
	for i := 0; i < n; i++ {
		trace += d[i][i]
	}
	peaks := 0.0
	for _, row := range d {
		m := row[0]
		for _, x := range row {
			if x > m {
				m = x
			}
		}
		peaks += m
	}
	fmt.Printf("trace %.6f\n", trace)
	fmt.Printf("c[0][0] %.6f c[17][42] %.6f c[399][399] %.6f\n", c[0][0], c[17][42], c[n-1][n-1])
	fmt.Printf("d[5][7] %.6f d[200][100] %.6f\n", d[5][7], d[200][100])
	fmt.Printf("sum of row peaks %.6f\n", peaks)
}
