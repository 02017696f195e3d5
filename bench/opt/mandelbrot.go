package main

import "fmt"

func main() {
	size := 2000
	inside := 0
	for y := 0; y < size; y++ {
		ci := 2.0*float64(y)/float64(size) - 1.0
		for x := 0; x < size; x++ {
			cr := 2.0*float64(x)/float64(size) - 1.5
			zr, zi := 0.0, 0.0
			escaped := false
			for k := 0; k < 50 && !escaped; k++ {
				t := zr*zr - zi*zi + cr
				zi = 2.0*zr*zi + ci
				zr = t
				if zr*zr+zi*zi > 4.0 {
					escaped = true
				}
			}
			if !escaped {
				inside++
			}
		}
	}
	fmt.Printf("%d of %d points inside\n", inside, size*size)
}
