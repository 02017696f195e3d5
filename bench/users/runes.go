// Unicode text work on generated prose in five scripts (twin of runes.zyl).
package main

import (
	"fmt"
	"sort"
	"strings"
	"unicode"
	"unicode/utf8"
)

var seed = 23

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func script(c rune) string {
	n := int(c)
	switch {
	case n < 128:
		return "ascii"
	case n < 0x250:
		return "latin"
	case n >= 0x370 && n < 0x400:
		return "greek"
	case n >= 0x400 && n < 0x500:
		return "cyrillic"
	case n >= 0x4e00 && n < 0xa000:
		return "cjk"
	}
	return "other"
}

func capital(w string) string {
	r, size := utf8.DecodeRuneInString(w)
	return string(unicode.ToUpper(r)) + w[size:]
}

func wrap(words []string, width int) []string {
	lines := []string{}
	line := []string{}
	used := 0
	for _, w := range words {
		n := utf8.RuneCountInString(w)
		if used > 0 && used+1+n > width {
			lines = append(lines, strings.Join(line, " "))
			line = line[:0]
			used = 0
		}
		if used > 0 {
			used++
		}
		line = append(line, w)
		used += n
	}
	if len(line) > 0 {
		lines = append(lines, strings.Join(line, " "))
	}
	return lines
}

func reversed(cs []rune) []rune {
	out := make([]rune, len(cs))
	for i, c := range cs {
		out[len(cs)-1-i] = c
	}
	return out
}

func pad(s string, width int) string {
	n := utf8.RuneCountInString(s)
	if n >= width {
		return s
	}
	return s + strings.Repeat(" ", width-n)
}

func main() {
	syllables := []string{"ka", "lé", "mö", "ñu", "ça", "rå", "ωμ", "λα", "жи", "дя", "東", "京", "語", "ø", "zé", "ти", "ан", "να", "to", "é"}
	words := []string{}
	left := 9
	for i := 0; i < 400000; i++ {
		n := 1 + rnd()%4
		parts := []string{}
		for j := 0; j < n; j++ {
			parts = append(parts, syllables[rnd()%len(syllables)])
		}
		w := strings.Join(parts, "")
		if rnd()%7 == 0 {
			w = capital(w)
		}
		if rnd()%50 == 0 {
			w = w + "🎉"
		}
		left--
		if left == 0 {
			w = w + "."
			left = 9 + rnd()%7
		}
		words = append(words, w)
	}
	text := strings.Join(words, " ")
	fmt.Printf("%d characters, %d bytes, %d words\n", utf8.RuneCountInString(text), len(text), len(words))
	freq := map[rune]int{}
	scripts := map[string]int{}
	for _, c := range text {
		freq[c]++
		scripts[script(c)]++
	}
	top := []rune{}
	for c := range freq {
		top = append(top, c)
	}
	sort.Slice(top, func(i, j int) bool {
		a, b := top[i], top[j]
		if freq[a] != freq[b] {
			return freq[a] > freq[b]
		}
		return a < b
	})
	parts := []string{}
	for _, c := range top[:12] {
		parts = append(parts, fmt.Sprintf("%c=%d", c, freq[c]))
	}
	fmt.Printf("commonest: %s\n", strings.Join(parts, " "))
	names := []string{}
	for s := range scripts {
		names = append(names, s)
	}
	sort.Strings(names)
	parts = parts[:0]
	for _, s := range names {
		parts = append(parts, fmt.Sprintf("%s=%d", s, scripts[s]))
	}
	fmt.Printf("scripts: %s\n", strings.Join(parts, " "))
	counts := map[string]int{}
	capitals, palindromes := 0, 0
	longest := ""
	longestLen := 0
	for _, w := range words {
		bare := strings.ReplaceAll(strings.ReplaceAll(w, ".", ""), "🎉", "")
		folded := strings.ToLower(bare)
		if folded != bare {
			capitals++
		}
		counts[folded]++
		cs := []rune(folded)
		if len(cs) > 2 && string(cs) == string(reversed(cs)) {
			palindromes++
			if len(cs) > longestLen || (len(cs) == longestLen && folded < longest) {
				longest = folded
				longestLen = len(cs)
			}
		}
	}
	best := []string{}
	for w := range counts {
		best = append(best, w)
	}
	sort.Slice(best, func(i, j int) bool {
		a, b := best[i], best[j]
		if counts[a] != counts[b] {
			return counts[a] > counts[b]
		}
		return a < b
	})
	parts = parts[:0]
	for _, w := range best[:5] {
		parts = append(parts, fmt.Sprintf("%s=%d", w, counts[w]))
	}
	fmt.Printf("%d distinct words, %d capitalised; most common: %s\n", len(counts), capitals, strings.Join(parts, " "))
	fmt.Printf("%d palindromes, the longest %s (%s)\n", palindromes, longest, strings.ToUpper(longest))
	lines := wrap(words, 60)
	fmt.Printf("%d lines of at most 60 characters:\n", len(lines))
	for _, line := range lines[:3] {
		fmt.Printf("  |%s|\n", pad(line, 60))
	}
	fmt.Printf("  |%s|\n", pad(lines[len(lines)-1], 60))
}
