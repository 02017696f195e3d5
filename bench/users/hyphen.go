// Liang hyphenation: a pattern table read into a dense trie, generated words
// hyphenated by the highest digit at each gap (odd means a break), with the
// edges kept free of breaks; counts of breaks and the commonest forms.
package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

const patternText = ".ab3s .an1t .con5 .de1s .ex1 .in1 .pre1 .re1c .sta4 .un1 " +
	"1ba 1be 1bi 1bo 1ca 1ce 1co 1cu 1da 1de 1di 1do 1fa 1fe 1fi 1ga 1go 1la 1le 1li 1lo 1ma 1me 1mi 1mo " +
	"1na 1ne 1ni 1no 1pa 1pe 1pi 1po 1ra 1re 1ri 1ro 1sa 1se 1si 1so 1ta 1te 1ti 1to 1va 1ve 1vi " +
	"2b1b 2c1c 2d1d 2l1l 2m1m 2n1n 2p1p 2r1r 2s1s 2t1t " +
	"a2e a2i a2o e2a e2o i2a i2o o2a o2e u2a u2e " +
	"1tion 4tio 1sion 2ment 1ness 1ly. 1ble 2ing. 4ings 1ous. 1ful 1less 1ist 2ism " +
	"n2t1 n2d r2t r2d s2t1r 1st4r 3str c4k 2ck1 t2h 4th. 2sh 2ch 1ph 2ph. " +
	"e1ly 2es. 2ed. 4ted. 4ded. a1ble i1ble 3ture 3ment. 5nest 4rst 1ter 2ter. " +
	"o2u 2ou1s 3que 4qu 1gue 2gu e3ry. a3ry. 3tic 4ti1c"

const syllables = "con tra ment tion ing pre ab ex hy phen a e o ly ous ble ter der ple sta " +
	"in un re de dis min ist ism ness less ful cal ric tor van sion que ture nest ch th sh ph ck"

type trie struct {
	next   []int // node*27+letter -> node, 0 for none
	value  []int // node -> index of its digits in digits, -1 for none
	digits [][]int
}

func letter(c byte) int {
	if c == '.' {
		return 26
	}
	return int(c - 'a')
}

func (t *trie) add(pat string) {
	letters := []byte{}
	digits := []int{0}
	for i := 0; i < len(pat); i++ {
		c := pat[i]
		if c >= '0' && c <= '9' {
			digits[len(digits)-1] = int(c - '0')
		} else {
			letters = append(letters, c)
			digits = append(digits, 0)
		}
	}
	node := 0
	for _, c := range letters {
		k := node*27 + letter(c)
		if t.next[k] == 0 {
			t.next = append(t.next, make([]int, 27)...)
			t.value = append(t.value, -1)
			t.next[k] = len(t.value) - 1
		}
		node = t.next[k]
	}
	t.value[node] = len(t.digits)
	t.digits = append(t.digits, digits)
}

func (t *trie) hyphenate(word string, points []int) string {
	w := "." + word + "."
	for i := range points[:len(w)+1] {
		points[i] = 0
	}
	for i := 0; i < len(w); i++ {
		node := 0
		for j := i; j < len(w); j++ {
			node = t.next[node*27+letter(w[j])]
			if node == 0 {
				break
			}
			if v := t.value[node]; v >= 0 {
				for k, d := range t.digits[v] {
					if d > points[i+k] {
						points[i+k] = d
					}
				}
			}
		}
	}
	var b strings.Builder
	for i := 0; i < len(word); i++ {
		// points[i+1] is the gap before word[i]: two letters before and three after stay whole
		if i >= 2 && i <= len(word)-3 && points[i+1]%2 == 1 {
			b.WriteByte('-')
		}
		b.WriteByte(word[i])
	}
	return b.String()
}

func main() {
	n := 300000
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			n = v
		}
	}
	t := &trie{next: make([]int, 27), value: []int{-1}}
	pats := strings.Fields(patternText)
	for _, p := range pats {
		t.add(p)
	}
	fmt.Printf("%d patterns, %d trie nodes\n", len(pats), len(t.value))
	syl := strings.Fields(syllables)
	seed := 2027
	next := func(m int) int {
		seed = (seed*1103515245 + 12345) % 2147483648
		return (seed / 16) % m
	}
	points := make([]int, 64)
	counts := map[string]int{}
	hist := make([]int, 12)
	breaks, letters := 0, 0
	for i := 0; i < n; i++ {
		k := 2 + next(4)
		var b strings.Builder
		for j := 0; j < k; j++ {
			b.WriteString(syl[next(len(syl))])
		}
		word := b.String()
		h := t.hyphenate(word, points)
		c := strings.Count(h, "-")
		breaks += c
		letters += len(word)
		if c > 11 {
			c = 11
		}
		hist[c]++
		counts[h]++
		if i < 8 {
			fmt.Println(h)
		}
	}
	fmt.Printf("%d words, %d letters, %d breaks, %d distinct\n", n, letters, breaks, len(counts))
	for c, v := range hist {
		if v > 0 {
			fmt.Printf("%2d breaks: %d\n", c, v)
		}
	}
	keys := make([]string, 0, len(counts))
	for k := range counts {
		keys = append(keys, k)
	}
	sort.Slice(keys, func(a, b int) bool {
		if counts[keys[a]] != counts[keys[b]] {
			return counts[keys[a]] > counts[keys[b]]
		}
		return keys[a] < keys[b]
	})
	for _, k := range keys[:6] {
		fmt.Printf("%s %d\n", k, counts[k])
	}
	for _, w := range []string{"hyphenation", "construction", "restlessness", "presentation", "understanding"} {
		fmt.Println(t.hyphenate(w, points))
	}
}
