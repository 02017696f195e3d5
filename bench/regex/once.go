// Go twin of once.zyl: three patterns compiled once, run over every line.
package main

import (
	"fmt"
	"os"
	"regexp"
	"strings"
)

func main() {
	w := regexp.MustCompile(`\b[A-Z][a-z]+ing\b`)
	d := regexp.MustCompile(`[0-9]+-[0-9]+|x[0-9]`)
	g := regexp.MustCompile(`([a-z]+)-([0-9]+)`)
	data, _ := os.ReadFile(os.Args[1])
	n, total, hits := 0, 0, 0
	for _, line := range strings.Split(strings.TrimSuffix(string(data), "\n"), "\n") {
		for _, m := range w.FindAllStringIndex(line, -1) {
			n++
			total += m[1] - m[0]
		}
		for _, m := range d.FindAllStringIndex(line, -1) {
			n++
			total += m[1] - m[0]
		}
		if g.MatchString(line) {
			hits++
		}
	}
	fmt.Printf("%d %d %d\n", n, total, hits)
}
