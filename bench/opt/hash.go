package main

import "fmt"

func next(seed int) int { return (seed * 16807) % 2147483647 }

func count(text string, k int) map[string]int {
	counts := map[string]int{}
	for i := 0; i+k <= len(text); i++ {
		counts[text[i:i+k]]++
	}
	return counts
}

func main() {
	seed := 42
	letters := make([]byte, 0, 1000000)
	for i := 0; i < 1000000; i++ {
		seed = next(seed)
		r := (seed / 65536) % 100
		c := byte('T')
		if r < 30 {
			c = 'A'
		} else if r < 50 {
			c = 'C'
		} else if r < 70 {
			c = 'G'
		}
		letters = append(letters, c)
	}
	text := string(letters)
	probe := "GGTATTTTAATTTATAGT"
	for _, k := range []int{1, 2, 3, 4, 6, 12, 18} {
		counts := count(text, k)
		squares := 0
		for _, c := range counts {
			squares += c * c
		}
		key := probe[:k]
		fmt.Printf("%d: %d distinct, %s %d, sum of squared counts %d\n", k, len(counts), key, counts[key], squares)
	}
}
