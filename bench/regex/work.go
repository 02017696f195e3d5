// The Go twin of work.zyl.
package main

import (
	"fmt"
	"os"
	"regexp"
	"strconv"
	"strings"
)

func main() {
	data, _ := os.ReadFile(os.Args[2])
	text := string(data)
	switch os.Args[1] {
	case "words":
		r := regexp.MustCompile(`\b[a-z]+ing\b`)
		ms := r.FindAllStringIndex(text, -1)
		total := 0
		for _, m := range ms {
			total += m[1] - m[0]
		}
		fmt.Printf("%d %d\n", len(ms), total)
	case "alt":
		r := regexp.MustCompile(`[A-Z][a-z]+ing|[0-9]+-[0-9]+`)
		ms := r.FindAllString(text, -1)
		total := 0
		for _, m := range ms {
			total += len(m)
		}
		fmt.Printf("%d %d\n", len(ms), total)
	case "captures":
		r := regexp.MustCompile(`(\w+)@(\w+)\.(com|org|net)`)
		hits, total := 0, 0
		for _, line := range strings.Split(strings.TrimSuffix(text, "\n"), "\n") {
			if g := r.FindStringSubmatch(line); g != nil {
				hits++
				for _, s := range g {
					total += len(s)
				}
			}
		}
		fmt.Printf("%d %d\n", hits, total)
	case "logs":
		r := regexp.MustCompile(`^(\S+) \S+ \S+ \[([^\]]+)\] "(\S+) (\S+) [^"]*" (\d+) (\d+)`)
		hits, sent, errors, total := 0, 0, 0, 0
		for _, line := range strings.Split(strings.TrimSuffix(text, "\n"), "\n") {
			if g := r.FindStringSubmatch(line); g != nil {
				hits++
				b, _ := strconv.Atoi(g[6])
				sent += b
				if s, _ := strconv.Atoi(g[5]); s >= 400 {
					errors++
				}
				total += len(g[1]) + len(g[2]) + len(g[4])
			}
		}
		fmt.Printf("%d %d %d %d\n", hits, sent, errors, total)
	case "fields":
		r := regexp.MustCompile(`^(\S+) \S+ \S+ \[([^:]+):(\d\d):[^\]]*\] "(\w+) ([^ ]+) [^"]*" (\d{3}) (\d+) "[^"]*" "([^"]*)"$`)
		hits, sent, hours, total := 0, 0, 0, 0
		for _, line := range strings.Split(strings.TrimSuffix(text, "\n"), "\n") {
			if g := r.FindStringSubmatch(line); g != nil {
				hits++
				b, _ := strconv.Atoi(g[7])
				sent += b
				h, _ := strconv.Atoi(g[3])
				hours += h
				total += len(g[5]) + len(g[8])
			}
		}
		fmt.Printf("%d %d %d %d\n", hits, sent, hours, total)
	case "replace":
		r := regexp.MustCompile(`([0-9]+)-([0-9]+)-([0-9]+)`)
		out := r.ReplaceAllString(text, "$3.$2.$1")
		fmt.Printf("%d %s\n", len(out), strings.SplitN(out, "\n", 2)[0])
	}
}
