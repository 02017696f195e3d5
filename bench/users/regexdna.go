package main

import (
	"fmt"
	"regexp"
	"strings"
)

func dna(n int) string {
	seed := 7
	acgt := "acgt"
	var b strings.Builder
	for i := 0; i < n; i++ {
		if i%100000 == 0 {
			fmt.Fprintf(&b, ">section %d\n", i/100000)
		}
		seed = (seed*3877 + 29573) % 139968
		c := seed * 4 / 139968
		b.WriteString(acgt[c : c+1])
		if i%60 == 59 {
			b.WriteString("\n")
		}
	}
	return b.String()
}

func main() {
	text := dna(2000000)
	strip := regexp.MustCompile(">.*\n|\n")
	seq := strip.ReplaceAllString(text, "")
	variants := []string{"agggtaaa|tttaccct", "[cgt]gggtaaa|tttaccc[acg]", "a[act]ggtaaa|tttacc[agt]t",
		"ag[act]gtaaa|tttac[agt]ct", "agg[act]taaa|ttta[agt]cct", "aggg[acg]aaa|ttt[cgt]ccct",
		"agggt[cgt]aa|tt[acg]accct", "agggta[cgt]a|t[acg]taccct", "agggtaa[cgt]|[acg]ttaccct"}
	for _, v := range variants {
		re := regexp.MustCompile(v)
		fmt.Printf("%s %d\n", v, len(re.FindAllStringIndex(seq, -1)))
	}
	subs := [][2]string{{"tHa[Nt]", "<4>"}, {"aND|caN|Ha[DS]|WaS", "<3>"}, {"a[NSt]|BY", "<2>"},
		{"<[^>]*>", "|"}, {"\\|[^|][^|]*\\|", "-"}}
	out := seq
	for _, s := range subs {
		re := regexp.MustCompile(s[0])
		out = re.ReplaceAllLiteralString(out, s[1])
	}
	fmt.Println()
	fmt.Println(len(text))
	fmt.Println(len(seq))
	fmt.Println(len(out))
}
