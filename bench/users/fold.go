package main

import (
	"fmt"
	"sort"
	"strings"
	"unicode/utf8"
)

var base = []string{
	"αθήνα", "σοφία", "θάλασσα", "φίλη", "νύχτα", "ψυχή", "γάλα", "αννα",
	"привет", "москва", "ёлка", "щука", "жизнь", "объём", "шалаш", "казак",
	"łódź", "żółw", "řeka", "ďábel", "kajak", "źdźbło", "ĳs",
	"việt", "nguyễn", "phở", "đường", "naïve", "façade", "crème", "ærø",
	"ねこ", "さくら", "たけやぶやけた", "東京", "日本語", "level", "noon",
}

func script(c rune) string {
	n := int(c)
	switch {
	case n < 0x250 || (n >= 0x1E00 && n <= 0x1EFF):
		return "latin"
	case n >= 0x370 && n <= 0x3FF:
		return "greek"
	case n >= 0x400 && n <= 0x4FF:
		return "cyrillic"
	case n >= 0x3040 && n <= 0x30FF:
		return "kana"
	case n >= 0x4E00 && n <= 0x9FFF:
		return "han"
	}
	return "other"
}

func isPunct(c rune) bool {
	return strings.ContainsRune(",.!?«»…—¡", c)
}

func strip(w string) string {
	cs := []rune(w)
	a, b := 0, len(cs)
	for a < b && isPunct(cs[a]) {
		a++
	}
	for b > a && isPunct(cs[b-1]) {
		b--
	}
	return string(cs[a:b])
}

func reversed(w string) string {
	cs := []rune(w)
	for i, j := 0, len(cs)-1; i < j; i, j = i+1, j-1 {
		cs[i], cs[j] = cs[j], cs[i]
	}
	return string(cs)
}

func capitalised(w string) string {
	cs := []rune(w)
	return strings.ToUpper(string(cs[0])) + string(cs[1:])
}

func main() {
	marks := []string{"", "", "", ",", ".", "!", "…", "»", "?"}
	seed := 5
	parts := []string{}
	for i := 0; i < 300000; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 256
		w := base[r%len(base)]
		form := (r / 64) % 10
		t := w
		if form >= 6 && form < 9 {
			t = capitalised(w)
		} else if form >= 9 {
			t = strings.ToUpper(w)
		}
		m := marks[(r/1024)%len(marks)]
		if (r/8192)%13 == 0 {
			t = "«" + t
		}
		parts = append(parts, t+m)
		if i%17 == 16 {
			parts = append(parts, "—")
		}
	}
	text := strings.Join(parts, " ")
	fmt.Printf("text: %d characters, %d bytes\n", utf8.RuneCountInString(text), len(text))
	per := map[string]int{}
	perBytes := map[string]int{}
	for _, c := range text {
		if c != ' ' {
			s := script(c)
			per[s]++
			perBytes[s] += utf8.RuneLen(c)
		}
	}
	names := []string{}
	for s := range per {
		names = append(names, s)
	}
	sort.Strings(names)
	for _, s := range names {
		fmt.Printf("  %s: %d characters in %d bytes\n", s, per[s], perBytes[s])
	}
	counts := map[string]int{}
	upper, capital := 0, 0
	for _, raw := range strings.Fields(text) {
		w := strip(raw)
		if w == "" {
			continue
		}
		low := strings.ToLower(w)
		if w == strings.ToUpper(w) && w != low {
			upper++
		} else if w != low {
			capital++
		}
		counts[low]++
	}
	fmt.Printf("%d distinct words, %d shouted, %d capitalised\n", len(counts), upper, capital)
	ranked := []string{}
	for w := range counts {
		ranked = append(ranked, w)
	}
	sort.Slice(ranked, func(i, j int) bool {
		if counts[ranked[i]] != counts[ranked[j]] {
			return counts[ranked[i]] > counts[ranked[j]]
		}
		return ranked[i] < ranked[j]
	})
	for _, w := range ranked[:8] {
		fmt.Printf("  %s x%d: %d characters, %d bytes, reversed %s\n", w, counts[w], utf8.RuneCountInString(w), len(w), reversed(w))
	}
	pal := []string{}
	for _, w := range ranked {
		if utf8.RuneCountInString(w) > 1 && reversed(w) == w {
			pal = append(pal, w)
		}
	}
	sort.Strings(pal)
	fmt.Printf("palindromes: %s\n", strings.Join(pal, " "))
	round := 0
	for _, w := range ranked {
		if strings.ToLower(strings.ToUpper(w)) == w {
			round++
		}
	}
	fmt.Printf("%d of %d fold back from upper case\n", round, len(ranked))
	longest := append([]string{}, ranked...)
	sort.SliceStable(longest, func(i, j int) bool {
		if len(longest[i]) != len(longest[j]) {
			return len(longest[i]) > len(longest[j])
		}
		return longest[i] < longest[j]
	})
	fmt.Printf("most bytes: %s (%d bytes, %d characters)\n", longest[0], len(longest[0]), utf8.RuneCountInString(longest[0]))
}
