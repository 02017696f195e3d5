// Go twin of pipeline.zyl.
package main

import (
	"fmt"
	"strings"
	"sync"
)

type Stat struct{ words, chars, longest, hash int }

type Summary struct{ lines, words, chars, longest, hash int }

func feed(jobs chan<- string, n int) {
	syllables := []string{"ka", "lo", "mi", "ne", "ru", "sha", "to", "vi", "zen", "qua", "bel", "dor"}
	seed := 31337
	for i := 0; i < n; i++ {
		var words []string
		seed = (seed*1103515245 + 12345) % 2147483648
		count := 4 + seed%12
		for w := 0; w < count; w++ {
			seed = (seed*1103515245 + 12345) % 2147483648
			parts := 1 + (seed/16)%4
			var sb strings.Builder
			for p := 0; p < parts; p++ {
				sb.WriteString(syllables[(seed/(p*7+3))%len(syllables)])
			}
			words = append(words, sb.String())
		}
		jobs <- strings.Join(words, " ")
	}
	close(jobs)
}

func work(jobs <-chan string, results chan<- Stat) {
	for line := range jobs {
		var st Stat
		for _, w := range strings.Fields(line) {
			h := 0
			n := 0
			for _, c := range w {
				h = (h*131 + int(c)) % 1000003
				n++
			}
			st.words++
			st.chars += n
			if n > st.longest {
				st.longest = n
			}
			st.hash = (st.hash + h) % 1000000007
		}
		results <- st
	}
}

func summarise(results <-chan Stat, done chan<- Summary) {
	var s Summary
	for st := range results {
		s.lines++
		s.words += st.words
		s.chars += st.chars
		if st.longest > s.longest {
			s.longest = st.longest
		}
		s.hash = (s.hash + st.hash*st.words) % 1000000007
	}
	done <- s
}

func main() {
	n := 200000
	jobs := make(chan string, 64)
	results := make(chan Stat, 64)
	done := make(chan Summary)
	go feed(jobs, n)
	var pool sync.WaitGroup
	for i := 0; i < 4; i++ {
		pool.Add(1)
		go func() { defer pool.Done(); work(jobs, results) }()
	}
	go summarise(results, done)
	pool.Wait()
	close(results)
	s := <-done
	fmt.Printf("%d lines, %d words, %d characters\n", s.lines, s.words, s.chars)
	fmt.Printf("longest word %d, hash %d\n", s.longest, s.hash)
}
