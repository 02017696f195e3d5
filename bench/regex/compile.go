// Go twin of compile.zyl: regexp.MustCompile in every round.
package main

import (
	"fmt"
	"os"
	"regexp"
	"strconv"
)

func main() {
	mode := os.Args[1]
	rounds, _ := strconv.Atoi(os.Args[2])
	if mode == "match" {
		n := 0
		for i := 0; i < rounds; i++ {
			re := regexp.MustCompile("([a-z]+)-([0-9]+)")
			if re.MatchString("item-" + strconv.Itoa(i)) {
				n++
			}
		}
		fmt.Println(n)
	} else if mode == "lines" {
		words := []string{"Running", "data", "7-12", "the", "Thing", "of", "2024-05-01", "zyl", "Waiting", "x1"}
		n, total := 0, 0
		for i := 0; i < rounds; i++ {
			line := words[i%10] + " " + words[(i*7+3)%10] + " " + words[(i*3+1)%10] + " " + strconv.Itoa(i)
			w := regexp.MustCompile(`\b[A-Z][a-z]+ing\b`)
			d := regexp.MustCompile(`[0-9]+-[0-9]+|x[0-9]`)
			for _, m := range w.FindAllStringIndex(line, -1) {
				n++
				total += m[1] - m[0]
			}
			for _, m := range d.FindAllStringIndex(line, -1) {
				n++
				total += m[1] - m[0]
			}
		}
		fmt.Printf("%d %d\n", n, total)
	}
}
