package main

import (
	"fmt"
	"sort"
	"strings"
)

var seed = 11

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func cmpAt(codes []int, i int, p []int) int {
	for k := 0; k < len(p); k++ {
		if i+k >= len(codes) {
			return -1
		}
		a := codes[i+k]
		if a != p[k] {
			if a < p[k] {
				return -1
			}
			return 1
		}
	}
	return 0
}

func main() {
	phrases := []string{"the quick brown fox ", "jumps over ", "the lazy dog ", "and then ", "a cat naps "}
	text := []string{}
	total := 0
	for total < 400000 {
		p := phrases[next()%len(phrases)]
		if next()%4 == 0 {
			cut := next() % len(p)
			text = append(text, p[:cut])
			text = append(text, "xyzw"[next()%4:])
			total += cut + 4
		} else {
			text = append(text, p)
			total += len(p)
		}
	}
	s := strings.Join(text, "")
	n := len(s)
	codes := make([]int, n)
	for i := 0; i < n; i++ {
		codes[i] = int(s[i])
	}
	rank := append([]int{}, codes...)
	sa := make([]int, n)
	k := 1
	keys := make([]int, n)
	for {
		for i := 0; i < n; i++ {
			second := 0
			if i+k < n {
				second = rank[i+k] + 1
			}
			keys[i] = (rank[i]*(n+2)+second)*n + i
		}
		sort.Ints(keys)
		for j := 0; j < n; j++ {
			sa[j] = keys[j] % n
		}
		nextRank := make([]int, n)
		r := 0
		for j := 1; j < n; j++ {
			if keys[j]/n != keys[j-1]/n {
				r++
			}
			nextRank[sa[j]] = r
		}
		rank = nextRank
		if r == n-1 {
			break
		}
		k *= 2
	}
	fmt.Printf("length: %d, doubling steps up to %d\n", n, k)
	lcp := make([]int, n)
	h := 0
	for i := 0; i < n; i++ {
		if rank[i] > 0 {
			j := sa[rank[i]-1]
			for i+h < n && j+h < n && codes[i+h] == codes[j+h] {
				h++
			}
			lcp[rank[i]] = h
			if h > 0 {
				h--
			}
		} else {
			h = 0
		}
	}
	best, bestAt, lcpSum := 0, 0, 0
	for j := 0; j < n; j++ {
		lcpSum += lcp[j]
		if lcp[j] > best {
			best = lcp[j]
			bestAt = sa[j]
		}
	}
	fmt.Printf("distinct substrings: %d\n", n*(n+1)/2-lcpSum)
	m := best
	if m > 40 {
		m = 40
	}
	fmt.Printf("longest repeat: %d \"%s\"\n", best, s[bestAt:bestAt+m])
	check := 0
	for j := 0; j < n; j++ {
		check = (check*31 + sa[j]) % 1000000007
	}
	fmt.Printf("order checksum: %d\n", check)
	found, most := 0, 0
	for t := 0; t < 100000; t++ {
		at := next() * 32768
		at += next()
		from := at % (n - 12)
		pat := codes[from : from+4+at%9]
		lo, hi := 0, n
		for lo < hi {
			mid := (lo + hi) / 2
			if cmpAt(codes, sa[mid], pat) < 0 {
				lo = mid + 1
			} else {
				hi = mid
			}
		}
		first := lo
		hi = n
		for lo < hi {
			mid := (lo + hi) / 2
			if cmpAt(codes, sa[mid], pat) <= 0 {
				lo = mid + 1
			} else {
				hi = mid
			}
		}
		found += lo - first
		if lo-first > most {
			most = lo - first
		}
	}
	fmt.Printf("pattern hits: %d, most: %d\n", found, most)
}
