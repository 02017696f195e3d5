package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

var seed = 8080

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	nouns := []string{"cat", "dog", "river", "city", "machine", "garden", "letter", "storm", "king", "child", "road", "window"}
	verbs := []string{"sees", "finds", "builds", "follows", "breaks", "remembers", "keeps", "loses"}
	adjs := []string{"old", "quiet", "red", "broken", "distant", "small", "bright", "strange", "cold"}
	var sentences []string
	count := 0
	for count < 600000 {
		ws := []string{"the"}
		if rnd()%2 == 0 {
			ws = append(ws, adjs[rnd()%len(adjs)])
		}
		ws = append(ws, nouns[rnd()%len(nouns)])
		ws = append(ws, verbs[rnd()%len(verbs)])
		if rnd()%3 == 0 {
			ws = append(ws, "a")
		} else {
			ws = append(ws, "the")
		}
		if rnd()%3 == 0 {
			ws = append(ws, adjs[rnd()%len(adjs)])
		}
		noun := nouns[rnd()%len(nouns)]
		if rnd()%4 == 0 {
			noun += ","
		} else {
			noun += "."
		}
		ws = append(ws, noun)
		count += len(ws)
		sentences = append(sentences, strings.Join(ws, " "))
	}
	corpus := strings.Join(sentences, " ")
	words := strings.Split(corpus, " ")
	chain := map[string][]string{}
	for i := 0; i < len(words)-2; i++ {
		key := words[i] + " " + words[i+1]
		chain[key] = append(chain[key], words[i+2])
	}
	longest := 0
	for _, v := range chain {
		if len(v) > longest {
			longest = len(v)
		}
	}
	a, b := words[0], words[1]
	out := []string{a, b}
	freq := map[string]int{}
	for step := 0; step < 300000; step++ {
		next, ok := chain[a+" "+b]
		if !ok {
			a, b = words[0], words[1]
			continue
		}
		c := next[rnd()%len(next)]
		out = append(out, c)
		freq[c]++
		a, b = b, c
	}
	text := strings.Join(out, " ")
	fmt.Fprintln(w, text[:400])
	var top []string
	for k := range freq {
		top = append(top, k)
	}
	sort.Slice(top, func(i, j int) bool {
		if freq[top[i]] != freq[top[j]] {
			return freq[top[i]] > freq[top[j]]
		}
		return top[i] < top[j]
	})
	for _, k := range top[:10] {
		fmt.Fprintf(w, "%-12s %7d\n", k, freq[k])
	}
	fmt.Fprintf(w, "%d words, %d pairs, longest %d, %d generated, %d chars\n", len(words), len(chain), longest, len(out), len(text))
}
