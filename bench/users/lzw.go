// LZW compress and decompress of a generated 4 MB text of words: the
// dictionary maps strings to codes (reset at 65536), decompression rebuilds
// it from the codes, and the round trip must give the text back.
package main

import (
	"fmt"
	"strings"
)

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func compress(text string) []int {
	dict := map[string]int{}
	for i := 0; i < 256; i++ {
		dict[string(rune(i))] = i
	}
	out := []int{}
	w := ""
	for i := 0; i < len(text); i++ {
		c := text[i : i+1]
		wc := w + c
		if _, ok := dict[wc]; ok {
			w = wc
			continue
		}
		out = append(out, dict[w])
		if len(dict) < 65536 {
			dict[wc] = len(dict)
		} else {
			dict = map[string]int{}
			for j := 0; j < 256; j++ {
				dict[string(rune(j))] = j
			}
		}
		w = c
	}
	if w != "" {
		out = append(out, dict[w])
	}
	return out
}

func decompress(codes []int) string {
	dict := []string{}
	for i := 0; i < 256; i++ {
		dict = append(dict, string(rune(i)))
	}
	var sb strings.Builder
	w := dict[codes[0]]
	sb.WriteString(w)
	for _, k := range codes[1:] {
		var entry string
		if k < len(dict) {
			entry = dict[k]
		} else {
			entry = w + w[0:1]
		}
		sb.WriteString(entry)
		if len(dict) < 65536 {
			dict = append(dict, w+entry[0:1])
		} else {
			dict = dict[:0]
			for j := 0; j < 256; j++ {
				dict = append(dict, string(rune(j)))
			}
		}
		w = entry
	}
	return sb.String()
}

func main() {
	words := []string{"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "compress", "data",
		"stream", "code", "table", "entry", "string", "byte", "window", "match", "literal", "length"}
	seed := 11
	var sb strings.Builder
	for sb.Len() < 4000000 {
		w := words[rnd(&seed)%len(words)]
		sb.WriteString(w)
		r := rnd(&seed) % 10
		if r == 0 {
			sb.WriteString(".\n")
		} else if r == 1 {
			sb.WriteString(", ")
		} else {
			sb.WriteString(" ")
		}
	}
	text := sb.String()
	codes := compress(text)
	sum := 0
	maxc := 0
	for _, c := range codes {
		sum = (sum*31 + c) % 1000000007
		if c > maxc {
			maxc = c
		}
	}
	back := decompress(codes)
	fmt.Printf("%d bytes -> %d codes (%.3f bits/byte at 16 bits a code)\n", len(text), len(codes), float64(len(codes))*16.0/float64(len(text)))
	fmt.Printf("largest code %d, checksum %d\n", maxc, sum)
	first := []string{}
	for _, c := range codes[:12] {
		first = append(first, fmt.Sprint(c))
	}
	fmt.Printf("first codes %s\n", strings.Join(first, " "))
	fmt.Printf("round trip %t, %d bytes\n", back == text, len(back))
}
