// A trie autocomplete: 200k generated words (with repeats) inserted into a
// trie of nodes with 26 child links; then 100k prefixes each answered with
// the number of words under it and its first three completions in order.
package main

import (
	"fmt"
	"strings"
)

type Node struct {
	next  [26]int
	count int // words ending here
	under int // words at or below
}

var seed = 31337

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func word(min, max int) string {
	n := min + rnd()%(max-min+1)
	var b strings.Builder
	for i := 0; i < n; i++ {
		// skewed toward the first letters so prefixes are shared
		b.WriteByte(byte('a' + (rnd()%12)*(rnd()%12)/6))
	}
	return b.String()
}

type Trie struct{ nodes []Node }

func (t *Trie) insert(w string) {
	at := 0
	t.nodes[0].under++
	for i := 0; i < len(w); i++ {
		c := int(w[i] - 'a')
		if t.nodes[at].next[c] == 0 {
			t.nodes = append(t.nodes, Node{})
			t.nodes[at].next[c] = len(t.nodes) - 1
		}
		at = t.nodes[at].next[c]
		t.nodes[at].under++
	}
	t.nodes[at].count++
}

func (t *Trie) find(p string) int {
	at := 0
	for i := 0; i < len(p); i++ {
		at = t.nodes[at].next[int(p[i]-'a')]
		if at == 0 {
			return -1
		}
	}
	return at
}

func (t *Trie) collect(at int, prefix []byte, out *[]string, limit int) {
	if len(*out) >= limit {
		return
	}
	if t.nodes[at].count > 0 {
		*out = append(*out, string(prefix))
	}
	for c := 0; c < 26; c++ {
		if n := t.nodes[at].next[c]; n != 0 && len(*out) < limit {
			t.collect(n, append(prefix, byte('a'+c)), out, limit)
		}
	}
}

func main() {
	t := &Trie{nodes: []Node{{}}}
	for i := 0; i < 200000; i++ {
		t.insert(word(3, 10))
	}
	found, missed, total := 0, 0, 0
	hash := 0
	for q := 0; q < 100000; q++ {
		p := word(1, 4)
		at := t.find(p)
		if at < 0 {
			missed++
			continue
		}
		found++
		total += t.nodes[at].under
		var out []string
		t.collect(at, []byte(p), &out, 3)
		for _, w := range out {
			for i := 0; i < len(w); i++ {
				hash = (hash*131 + int(w[i])) % 1000000007
			}
		}
		if q%10000 == 0 {
			fmt.Printf("%-5s %6d  %s\n", p, t.nodes[at].under, strings.Join(out, " "))
		}
	}
	best, bestCount := "", 0
	var walk func(at int, prefix []byte)
	walk = func(at int, prefix []byte) {
		if t.nodes[at].count > bestCount {
			best, bestCount = string(prefix), t.nodes[at].count
		}
		for c := 0; c < 26; c++ {
			if n := t.nodes[at].next[c]; n != 0 {
				walk(n, append(prefix, byte('a'+c)))
			}
		}
	}
	walk(0, nil)
	fmt.Printf("%d nodes; %d prefixes found, %d missed, %d words under them, hash %d\n", len(t.nodes), found, missed, total, hash)
	fmt.Printf("most frequent: %s x%d\n", best, bestCount)
}
