package main

import (
	"fmt"
	"strings"
)

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func justify(line []string, width int) string {
	if len(line) == 1 {
		return line[0]
	}
	used := 0
	for _, w := range line {
		used += len(w)
	}
	gaps := len(line) - 1
	spare := width - used
	each := spare / gaps
	extra := spare % gaps
	var parts []string
	for i, w := range line {
		parts = append(parts, w)
		if i < gaps {
			n := each
			if i < extra {
				n++
			}
			parts = append(parts, strings.Repeat(" ", n))
		}
	}
	return strings.Join(parts, "")
}

func main() {
	words := []string{"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore", "magna", "aliqua", "enim", "ad", "minim", "veniam", "quis", "nostrud", "exercitation"}
	width := 72
	seed := 31
	var paras []string
	size := 0
	for size < 20000000 {
		n := 20 + rnd(&seed)%200
		ws := make([]string, n)
		for i := range ws {
			ws[i] = words[rnd(&seed)%len(words)]
		}
		p := strings.Join(ws, " ")
		size += len(p) + 2
		paras = append(paras, p)
	}
	text := strings.Join(paras, "\n\n")

	var out []string
	nwords := 0
	for _, para := range strings.Split(text, "\n\n") {
		var line []string
		l := 0
		for _, w := range strings.Fields(para) {
			nwords++
			if len(line) > 0 && l+1+len(w) > width {
				out = append(out, justify(line, width))
				line = line[:0]
				l = 0
			}
			if len(line) > 0 {
				l += 1 + len(w)
			} else {
				l += len(w)
			}
			line = append(line, w)
		}
		if len(line) > 0 {
			out = append(out, strings.Join(line, " "))
		}
		out = append(out, "")
	}
	result := strings.Join(out, "\n")
	digest := 0
	for i := 0; i < len(result); i++ {
		digest = (digest*257 + int(result[i])) % 1000000007
	}
	full := 0
	for _, s := range out {
		if len(s) == width {
			full++
		}
	}
	fmt.Printf("%d bytes in, %d paragraphs, %d words\n", len(text), len(paras), nwords)
	fmt.Printf("%d lines out, %d full, %d bytes, digest %d\n", len(out), full, len(result), digest)
	for _, s := range out[0:4] {
		fmt.Printf("|%s|\n", s)
	}
}
