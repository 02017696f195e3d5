package main

import (
	"fmt"
	"sort"
	"strings"
)

type Posting struct {
	doc, count int
}

var seed = 7

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func makeWord(i int) string {
	syll := []string{"ka", "lo", "mi", "ne", "ru", "sa", "to", "vi", "ze", "po", "da", "fu"}
	parts := []string{}
	n := i
	for {
		parts = append(parts, syll[n%12])
		n /= 12
		if n == 0 {
			break
		}
	}
	return strings.Join(parts, "")
}

type kv struct {
	w string
	c int
}

func main() {
	vocab := make([]string, 6000)
	for i := range vocab {
		vocab[i] = makeWord(i)
	}
	index := map[string][]Posting{}
	docs := 20000
	totalWords := 0
	for d := 0; d < docs; d++ {
		n := 40 + rnd()%121
		counts := map[string]int{}
		order := []string{}
		for k := 0; k < n; k++ {
			a := rnd() % 6000
			b := rnd() % 6000
			if b < a {
				a = b
			}
			w := vocab[a]
			if _, ok := counts[w]; !ok {
				order = append(order, w)
			}
			counts[w]++
		}
		totalWords += n
		for _, w := range order {
			index[w] = append(index[w], Posting{d, counts[w]})
		}
	}
	fmt.Printf("%d documents, %d words, %d terms\n", docs, totalWords, len(index))
	score := make([]int, docs)
	touched := []int{}
	hits, check := 0, 0
	for q := 0; q < 3000; q++ {
		k := 2 + rnd()%2
		terms := make([]string, k)
		for i := range terms {
			terms[i] = vocab[rnd()%6000]
		}
		for _, t := range terms {
			posts, ok := index[t]
			if !ok {
				continue
			}
			weight := docs / len(posts)
			for _, p := range posts {
				if score[p.doc] == 0 {
					touched = append(touched, p.doc)
				}
				score[p.doc] += p.count * weight
			}
		}
		ranked := append([]int(nil), touched...)
		sort.Slice(ranked, func(i, j int) bool {
			a, b := ranked[i], ranked[j]
			if score[a] != score[b] {
				return score[a] > score[b]
			}
			return a < b
		})
		hits += len(ranked)
		for i, d := range ranked {
			if i >= 3 {
				break
			}
			check = (check*31 + d*7 + score[d]) % 1000000007
		}
		if q%500 == 0 {
			top := []string{}
			for i := 0; i < len(ranked) && i < 3; i++ {
				top = append(top, fmt.Sprintf("%d:%d", ranked[i], score[ranked[i]]))
			}
			fmt.Printf("%s -> %s\n", strings.Join(terms, " "), strings.Join(top, ", "))
		}
		for _, d := range touched {
			score[d] = 0
		}
		touched = touched[:0]
	}
	fmt.Printf("%d documents ranked, checksum %d\n", hits, check)
}
