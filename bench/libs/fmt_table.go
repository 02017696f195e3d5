package main

import (
	"bufio"
	"fmt"
	"os"
	"strconv"
	"strings"
)

func group(n int) string {
	s := strconv.Itoa(n)
	var b strings.Builder
	for i, c := range s {
		if i > 0 && (len(s)-i)%3 == 0 {
			b.WriteByte(',')
		}
		b.WriteRune(c)
	}
	return b.String()
}

func main() {
	n := 1000000
	names := []string{"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"}
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	out := []string{}
	total := 0
	for i := 0; i < n; i++ {
		x := float64(i%10007)*1.25 - 3000.0
		y := float64(i*37%1000) / 7.0
		line := fmt.Sprintf("%-10s|%12.3f|%9.2f|%08d|%14s|", names[i%8], x, y, i, group(i*1013))
		total += len(line)
		out = append(out, line)
		if len(out) == 4096 {
			fmt.Fprintln(w, strings.Join(out, "\n"))
			out = out[:0]
		}
	}
	if len(out) > 0 {
		fmt.Fprintln(w, strings.Join(out, "\n"))
	}
	fmt.Fprintf(w, "total %d\n", total)
}
