package main

import (
	"fmt"
	"sort"
	"strings"
)

type Automaton struct {
	next, fail, word, link []int
}

func (a *Automaton) addNode() int {
	for i := 0; i < 26; i++ {
		a.next = append(a.next, -1)
	}
	a.fail = append(a.fail, 0)
	a.word = append(a.word, -1)
	a.link = append(a.link, -1)
	return len(a.fail) - 1
}

func (a *Automaton) insert(text string, id int) {
	node := 0
	for _, b := range []byte(text) {
		c := int(b) - 97
		if a.next[node*26+c] < 0 {
			fresh := a.addNode()
			a.next[node*26+c] = fresh
		}
		node = a.next[node*26+c]
	}
	a.word[node] = id
}

func (a *Automaton) finish() {
	queue := []int{}
	for c := 0; c < 26; c++ {
		child := a.next[c]
		if child < 0 {
			a.next[c] = 0
		} else {
			a.fail[child] = 0
			queue = append(queue, child)
		}
	}
	for head := 0; head < len(queue); head++ {
		node := queue[head]
		f := a.fail[node]
		if a.word[f] >= 0 {
			a.link[node] = f
		} else {
			a.link[node] = a.link[f]
		}
		for c := 0; c < 26; c++ {
			child := a.next[node*26+c]
			if child < 0 {
				a.next[node*26+c] = a.next[f*26+c]
			} else {
				a.fail[child] = a.next[f*26+c]
				queue = append(queue, child)
			}
		}
	}
}

func rand(seed *int, n int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return (*seed / 65536) % n
}

func main() {
	syllables := []string{"ka", "ri", "to", "ne", "sa", "mo", "lu", "pe", "a", "o", "in", "ta"}
	seed := 7
	words := []string{}
	seen := map[string]bool{}
	for len(words) < 3000 {
		parts := []string{}
		k := 1 + rand(&seed, 4)
		for j := 0; j < k; j++ {
			parts = append(parts, syllables[rand(&seed, len(syllables))])
		}
		w := strings.Join(parts, "")
		if len(w) >= 3 && !seen[w] {
			seen[w] = true
			words = append(words, w)
		}
	}
	ac := &Automaton{}
	ac.addNode()
	for i, w := range words {
		ac.insert(w, i)
	}
	ac.finish()
	fmt.Printf("words %d, trie nodes %d\n", len(words), len(ac.fail))

	counts := make([]int, len(words))
	total, letters := 0, 0
	for r := 0; r < 12; r++ {
		pieces := []string{}
		n := 0
		for n < 2000000 {
			s := syllables[rand(&seed, len(syllables))]
			pieces = append(pieces, s)
			n += len(s)
		}
		text := []byte(strings.Join(pieces, ""))
		letters += len(text)
		node := 0
		for _, b := range text {
			node = ac.next[node*26+int(b)-97]
			out := ac.link[node]
			if ac.word[node] >= 0 {
				out = node
			}
			for out >= 0 {
				counts[ac.word[out]]++
				total++
				out = ac.link[out]
			}
		}
	}
	found := []int{}
	for i := range words {
		if counts[i] > 0 {
			found = append(found, i)
		}
	}
	fmt.Printf("text %d letters, %d matches of %d words\n", letters, total, len(found))
	top := append([]int{}, found...)
	sort.SliceStable(top, func(x, y int) bool {
		a, b := top[x], top[y]
		if counts[a] != counts[b] {
			return counts[a] > counts[b]
		}
		return words[a] < words[b]
	})
	for _, i := range top[:10] {
		fmt.Printf("%12s %d\n", words[i], counts[i])
	}
	sum := 0
	for i, c := range counts {
		sum = (sum*131 + c*(i+1)) % 1000000007
	}
	fmt.Printf("checksum %d\n", sum)
}
