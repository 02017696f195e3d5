// Go twin of fmt.zyl.
package main

import (
	"fmt"
	"strings"
)

func main() {
	n := 400000
	seed := 5
	rows := make([]string, 0)
	total := 0.0
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 65536
		price := float64(r)/7.0 + 0.005
		qty := r % 97
		rate := float64(i%1000)/3.0 - 150.0
		total += price * float64(qty)
		rows = append(rows, fmt.Sprintf("%7d %06d %12.3f %.6f %10.1f %-3d|", i, r, price, rate, price*float64(qty), qty))
	}
	text := strings.Join(rows, "\n")
	for i := 0; i < n; i++ {
		if i%40000 == 0 {
			fmt.Println(rows[i])
		}
	}
	digits := 0
	for _, c := range text {
		if c >= '0' && c <= '9' {
			digits++
		}
	}
	fmt.Printf("%d bytes, %d digits, total %.2f\n", len(text), digits, total)
}
