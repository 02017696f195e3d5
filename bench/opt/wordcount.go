package main

import "fmt"

func next(seed int) int { return (seed * 16807) % 2147483647 }

func main() {
	letters := "abcdefghijklmnopqrstuvwxyz"
	seed := 12345
	vocab := make([]string, 0, 5000)
	for w := 0; w < 5000; w++ {
		seed = next(seed)
		n := 1 + (seed/65536)%10
		word := ""
		for k := 0; k < n; k++ {
			seed = next(seed)
			word += string(letters[(seed/65536)%26])
		}
		vocab = append(vocab, word)
	}
	counts := map[string]int{}
	for i := 0; i < 10000000; i++ {
		seed = next(seed)
		counts[vocab[(seed/32768)%5000]]++
	}
	squares := 0
	for _, n := range counts {
		squares += n * n
	}
	fmt.Printf("%d distinct, sum of squared counts %d\n", len(counts), squares)
}
