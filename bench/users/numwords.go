package main

import (
	"fmt"
	"strings"
)

func belowThousand(n int, ones, tens []string) []string {
	out := []string{}
	r := n
	if r >= 100 {
		out = append(out, ones[r/100], "hundred")
		r %= 100
		if r > 0 {
			out = append(out, "and")
		}
	}
	if r >= 20 {
		if r%10 == 0 {
			out = append(out, tens[r/10])
		} else {
			out = append(out, tens[r/10]+"-"+ones[r%10])
		}
	} else if r > 0 {
		out = append(out, ones[r])
	}
	return out
}

func words(n int, ones, tens []string) string {
	if n == 0 {
		return "zero"
	}
	parts := []string{}
	if n >= 1000 {
		parts = append(parts, belowThousand(n/1000, ones, tens)...)
		parts = append(parts, "thousand")
	}
	parts = append(parts, belowThousand(n%1000, ones, tens)...)
	return strings.Join(parts, " ")
}

func roman(n int) string {
	values := []int{1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1}
	marks := []string{"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"}
	out := []string{}
	r := n
	for i, v := range values {
		for r >= v {
			out = append(out, marks[i])
			r -= v
		}
	}
	return strings.Join(out, "")
}

func parseWords(text string, value map[string]int) int {
	total, cur := 0, 0
	for _, w := range strings.Fields(text) {
		switch {
		case w == "and":
		case w == "hundred":
			cur *= 100
		case w == "thousand":
			total += cur * 1000
			cur = 0
		case strings.Contains(w, "-"):
			h := strings.Split(w, "-")
			cur += value[h[0]] + value[h[1]]
		default:
			cur += value[w]
		}
	}
	return total + cur
}

func main() {
	ones := []string{"", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"}
	tens := []string{"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"}
	value := map[string]int{}
	for i, w := range ones {
		value[w] = i
	}
	for i, w := range tens {
		if i >= 2 {
			value[w] = i * 10
		}
	}
	letters, romanChars, back := 0, 0, 0
	longest := ""
	firstLetter := map[string]int{}
	order := []string{}
	for n := 1; n < 700000; n++ {
		w := words(n, ones, tens)
		for _, c := range w {
			if c != ' ' && c != '-' {
				letters++
			}
		}
		if len(w) > len(longest) {
			longest = w
		}
		if parseWords(w, value) == n {
			back++
		}
		k := w[:1]
		if _, ok := firstLetter[k]; !ok {
			order = append(order, k)
		}
		firstLetter[k]++
		if n < 4000 {
			romanChars += len(roman(n))
		}
	}
	fmt.Printf("letters %d\n", letters)
	fmt.Printf("longest (%d): %s\n", len(longest), longest)
	fmt.Printf("parsed back %d\n", back)
	fmt.Printf("roman numerals to 3999: %d characters; 1994 is %s, 3888 is %s\n", romanChars, roman(1994), roman(3888))
	fl := []string{}
	for _, k := range order {
		fl = append(fl, fmt.Sprintf("%s=%d", k, firstLetter[k]))
	}
	fmt.Printf("first letters: %s\n", strings.Join(fl, " "))
	fmt.Printf("%s / %s / %s\n", words(215019, ones, tens), words(100000, ones, tens), words(7070, ones, tens))
}
