package main

import "fmt"

func kmpCount(text, pat []int) int {
	m := len(pat)
	fail := make([]int, m)
	k := 0
	for i := 1; i < m; i++ {
		for k > 0 && pat[i] != pat[k] {
			k = fail[k-1]
		}
		if pat[i] == pat[k] {
			k++
		}
		fail[i] = k
	}
	count := 0
	k = 0
	for _, c := range text {
		for k > 0 && c != pat[k] {
			k = fail[k-1]
		}
		if c == pat[k] {
			k++
		}
		if k == m {
			count++
			k = fail[k-1]
		}
	}
	return count
}

func zCount(text, pat []int) int {
	s := append([]int(nil), pat...)
	s = append(s, -1)
	for _, c := range text {
		s = append(s, c)
	}
	n, m := len(s), len(pat)
	z := make([]int, n)
	l, r, count := 0, 0, 0
	for i := 1; i < n; i++ {
		if i < r {
			if r-i < z[i-l] {
				z[i] = r - i
			} else {
				z[i] = z[i-l]
			}
		}
		for i+z[i] < n && s[z[i]] == s[i+z[i]] {
			z[i]++
		}
		if i+z[i] > r {
			l = i
			r = i + z[i]
		}
		if z[i] == m {
			count++
		}
	}
	return count
}

func rkCount(text, pat []int) int {
	base, modulus := 257, 1000000007
	m := len(pat)
	if m > len(text) {
		return 0
	}
	hp, ht, power := 0, 0, 1
	for i := 0; i < m; i++ {
		hp = (hp*base + pat[i]) % modulus
		ht = (ht*base + text[i]) % modulus
		if i > 0 {
			power = power * base % modulus
		}
	}
	count := 0
	for i := 0; i < len(text)-m+1; i++ {
		if hp == ht {
			same := true
			for j := 0; j < m; j++ {
				if text[i+j] != pat[j] {
					same = false
					break
				}
			}
			if same {
				count++
			}
		}
		if i+m < len(text) {
			ht = (ht - text[i]*power%modulus + modulus) % modulus
			ht = (ht*base + text[i+m]) % modulus
		}
	}
	return count
}

func main() {
	n := 3000000
	seed := 4242
	text := []int{}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := (seed >> 16) % 10
		c := 100
		if r < 5 {
			c = 97
		} else if r < 8 {
			c = 98
		} else if r < 9 {
			c = 99
		}
		text = append(text, c)
	}
	patterns := []string{"ab", "aaaa", "abab", "abcab", "aaaaaaab", "dcba", "abacaba", "aaabaaab"}
	for _, p := range patterns {
		pat := []int{}
		for _, c := range p {
			pat = append(pat, int(c))
		}
		a, b, c := kmpCount(text, pat), zCount(text, pat), rkCount(text, pat)
		fmt.Printf("%9s: kmp %d, z %d, rabin-karp %d, agree %v\n", p, a, b, c, a == b && b == c)
	}
}
