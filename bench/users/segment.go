package main

import (
	"fmt"
	"sort"
	"strings"
	"unicode"
)

type SegKind int

const (
	Word SegKind = iota
	Space
	Punct
)

type Seg struct {
	kind SegKind
	text string
	c    rune
}

func isMark(c rune) bool {
	return (c >= 0x300 && c <= 0x36f) || (c >= 0xfe00 && c <= 0xfe0f) || (c >= 0x1f3fb && c <= 0x1f3ff)
}

func isRegional(c rune) bool { return c >= 0x1f1e6 && c <= 0x1f1ff }

func isIdeograph(c rune) bool { return (c >= 0x4e00 && c <= 0x9fff) || (c >= 0x3040 && c <= 0x30ff) }

const ZWJ = 0x200d

func graphemes(s string) []string {
	cs := []rune(s)
	var out []string
	i := 0
	for i < len(cs) {
		start := i
		c := cs[i]
		i++
		if c == '\r' && i < len(cs) && cs[i] == '\n' {
			i++
		} else if isRegional(c) && i < len(cs) && isRegional(cs[i]) {
			i++
		} else {
			for i < len(cs) {
				d := cs[i]
				if isMark(d) {
					i++
				} else if d == ZWJ && i+1 < len(cs) {
					i += 2
				} else {
					break
				}
			}
		}
		out = append(out, string(cs[start:i]))
	}
	return out
}

func isAlnum(c rune) bool { return unicode.IsLetter(c) || unicode.IsDigit(c) }

func wordStart(c rune) bool { return isAlnum(c) && !isIdeograph(c) }
func wordChar(c rune) bool  { return wordStart(c) || isMark(c) }

func segments(s string) []Seg {
	cs := []rune(s)
	var out []Seg
	i := 0
	for i < len(cs) {
		c := cs[i]
		if isIdeograph(c) {
			out = append(out, Seg{kind: Word, text: string(c)})
			i++
		} else if wordStart(c) {
			start := i
			for i < len(cs) {
				d := cs[i]
				if wordChar(d) {
					i++
				} else if d == '\'' && i+1 < len(cs) && wordStart(cs[i+1]) {
					i += 2
				} else {
					break
				}
			}
			out = append(out, Seg{kind: Word, text: string(cs[start:i])})
		} else if unicode.IsSpace(c) {
			for i < len(cs) && unicode.IsSpace(cs[i]) {
				i++
			}
			out = append(out, Seg{kind: Space})
		} else {
			out = append(out, Seg{kind: Punct, c: c})
			i++
		}
	}
	return out
}

var PIECES = []string{"naïve", "cafe\u0301", "Straße", "Ελληνικά", "русский", "日本語", "ひらがな", "한국어", "don't", "O'Brien", "2027", "x²", "mañana", "Zoë", "İstanbul", "ǅemal", "👍🏽", "👨\u200d👩\u200d👧", "🇫🇷", "🇯🇵", "❤\ufe0f", "e\u0301\u0302", "Ångström", "naïveté", "中文字", "العربية", "עברית", "हिन्दी"}
var PUNCT = []string{",", ".", "!", "?", ";", " — ", "…", "«", "»", "(", ")"}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

func line(rng *Rng) string {
	var parts []string
	n := 4 + rng.next(12)
	for k := 0; k < n; k++ {
		if k > 0 {
			if rng.next(5) == 0 {
				parts = append(parts, PUNCT[rng.next(len(PUNCT))])
			} else {
				parts = append(parts, " ")
			}
		}
		parts = append(parts, PIECES[rng.next(len(PIECES))])
	}
	if rng.next(4) == 0 {
		parts = append(parts, "\r\n")
	} else {
		parts = append(parts, "\n")
	}
	return strings.Join(parts, "")
}

func reversed(xs []string) []string {
	out := make([]string, len(xs))
	for i, x := range xs {
		out[len(xs)-1-i] = x
	}
	return out
}

func main() {
	rng := &Rng{2718}
	lines := make([]string, 20000)
	for i := range lines {
		lines[i] = line(rng)
	}
	text := strings.Join(lines, "")
	gs := graphemes(text)
	fmt.Printf("%d lines: %d bytes, %d characters, %d graphemes\n", len(lines), len(text), len([]rune(text)), len(gs))
	counts := map[string]int{}
	var order []string
	words, spaces := 0, 0
	puncts := map[rune]int{}
	longest, longestLen := "", 0
	for _, seg := range segments(text) {
		switch seg.kind {
		case Word:
			words++
			folded := strings.ToLower(seg.text)
			if _, ok := counts[folded]; !ok {
				order = append(order, folded)
			}
			counts[folded]++
			n := len(graphemes(seg.text))
			if n > longestLen || (n == longestLen && seg.text < longest) {
				longest = seg.text
				longestLen = n
			}
		case Space:
			spaces++
		default:
			puncts[seg.c]++
		}
	}
	fmt.Printf("%d words (%d distinct), %d runs of space, %d kinds of punctuation\n", words, len(counts), spaces, len(puncts))
	ranked := append([]string{}, order...)
	sort.SliceStable(ranked, func(i, j int) bool {
		a, b := ranked[i], ranked[j]
		if counts[a] != counts[b] {
			return counts[a] > counts[b]
		}
		return a < b
	})
	top := []string{}
	for _, w := range ranked[:8] {
		top = append(top, fmt.Sprintf("%s=%d", w, counts[w]))
	}
	fmt.Printf("commonest: %s\n", strings.Join(top, " "))
	fmt.Printf("longest word: %s (%d graphemes, %d characters)\n", longest, longestLen, len([]rune(longest)))
	same := 0
	for _, l := range lines[:2000] {
		back := strings.Join(reversed(graphemes(l)), "")
		again := strings.Join(reversed(graphemes(back)), "")
		if again == l {
			same++
		}
	}
	fmt.Printf("reversed twice by graphemes: %d of 2000 lines come back\n", same)
	for _, l := range lines[:3] {
		fmt.Println(strings.Join(reversed(graphemes(strings.TrimSpace(l))), ""))
	}
}
