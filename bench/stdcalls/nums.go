package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

// The text zyl gives a float: shortest digits, an exponent below 1e-4 and from 1e16.
func ftext(f float64) string {
	a := f
	if a < 0 {
		a = -a
	}
	if a != 0 && (a < 1e-4 || a >= 1e16) {
		return strconv.FormatFloat(f, 'e', -1, 64)
	}
	s := strconv.FormatFloat(f, 'f', -1, 64)
	if !strings.Contains(s, ".") {
		s += ".0"
	}
	return s
}

func part(name string, n int) int {
	seed := 7
	total := 0
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		v := seed - 1073741824
		f := float64(v) / 1024.0
		switch name {
		case "int":
			t := strconv.Itoa(v)
			k, _ := strconv.Atoi(t)
			total += len(t) + k%1000
			total += len(strconv.Itoa(i)) * 2
		case "float":
			ft := ftext(f)
			g, _ := strconv.ParseFloat(ft, 64)
			total += len(ft) + int(g*1024.0)%1000
			total += len(ftext(float64(i%1000) * 0.1))
		case "format":
			p := fmt.Sprintf("%.3f|%12d|%14.2f|%-8d|", f, v, f, i)
			total += len(p)
			if i == n/2 {
				fmt.Println(p)
			}
		}
	}
	return total
}

func main() {
	which, n := "all", 300000
	if len(os.Args) > 1 {
		which = os.Args[1]
	}
	if len(os.Args) > 2 {
		n, _ = strconv.Atoi(os.Args[2])
	}
	for _, name := range []string{"int", "float", "format"} {
		if which == "all" || which == name {
			fmt.Printf("%s %d\n", name, part(name, n))
		}
	}
}
