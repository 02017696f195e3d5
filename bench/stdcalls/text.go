package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
	"unicode/utf8"
)

func rows(n int) []string {
	seed := 11
	out := []string{}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		tail := " plain"
		if i%8 == 0 {
			tail = " café ünï"
		}
		out = append(out, fmt.Sprintf("  Item-%d, Name %d, city-%d, note about it%s  ", seed%1000, i%97, seed%31, tail))
	}
	return out
}

// Characters from lo to hi, as zyl's slice counts them.
func slice(s string, lo, hi int) string {
	b, k := 0, 0
	for k < lo && b < len(s) {
		_, w := utf8.DecodeRuneInString(s[b:])
		b += w
		k++
	}
	e := b
	for k < hi && e < len(s) {
		_, w := utf8.DecodeRuneInString(s[e:])
		e += w
		k++
	}
	return s[b:e]
}

func part(name string, rs []string, doc string) int {
	total := 0
	switch name {
	case "trim":
		for _, r := range rs {
			total += len(strings.TrimSpace(r)) + len(strings.TrimLeft(r, " \t\r\n")) + len(strings.TrimRight(r, " \t\r\n"))
		}
	case "case":
		for _, r := range rs {
			u := strings.ToUpper(r)
			total += len(u) + len(strings.ToLower(u))
		}
	case "search":
		for _, r := range rs {
			if strings.HasPrefix(r, "  Item-1") {
				total++
			}
			if strings.HasSuffix(r, "plain  ") {
				total++
			}
			if p := strings.Index(r, "city-"); p >= 0 {
				total += utf8.RuneCountInString(r[:p])
			}
			if strings.Contains(r, "ünï") {
				total += 2
			}
			total += len(strings.ReplaceAll(r, "Name", "N"))
		}
	case "split":
		for _, r := range rs {
			total += len(strings.Split(r, " ")) + len(strings.Split(r, ", "))
		}
	case "lines":
		for _, line := range strings.Split(doc, "\n") {
			total += len(line)
		}
		total += len(strings.Split(doc, "\n"))
	case "chars":
		for _, r := range rs {
			for _, c := range r {
				if c >= 'A' && c <= 'Z' {
					total++
				}
			}
			for i := 0; i < len(r); i++ {
				total += int(r[i])
			}
		}
	case "slice":
		prev := ""
		for _, r := range rs {
			head := slice(r, 2, 12)
			if head < prev {
				total += 3
			}
			if head == prev {
				total++
			}
			total += len(slice(r, 20, 30))
			prev = head
		}
	case "build":
		parts := []string{}
		built := ""
		for _, r := range rs {
			parts = append(parts, slice(r, 2, 8))
			if len(parts) == 64 {
				j := strings.Join(parts, "+")
				total += len(j)
				built += j[:4]
				parts = parts[:0]
			}
			s := strconv.Itoa(len(r)) + ":" + strconv.Itoa(total%7)
			total += len(s)
		}
		total += len(built)
	}
	return total
}

func main() {
	which, n, reps := "all", 100000, 10
	if len(os.Args) > 1 {
		which = os.Args[1]
	}
	if len(os.Args) > 2 {
		n, _ = strconv.Atoi(os.Args[2])
	}
	if len(os.Args) > 3 {
		reps, _ = strconv.Atoi(os.Args[3])
	}
	rs := rows(n)
	doc := strings.Join(rs, "\n")
	for _, name := range []string{"trim", "case", "search", "split", "lines", "chars", "slice", "build"} {
		if which == "all" || which == name {
			t := 0
			for k := 0; k < reps; k++ {
				t += part(name, rs, doc)
			}
			fmt.Printf("%s %d\n", name, t)
		}
	}
}
