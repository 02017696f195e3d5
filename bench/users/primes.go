// Number theory on machine integers (twin of primes.zyl).
package main

import (
	"fmt"
	"strings"
)

func smallPrimes(limit int) []int {
	composite := make([]bool, limit+1)
	out := []int{}
	for i := 2; i <= limit; i++ {
		if !composite[i] {
			out = append(out, i)
			for j := i * i; j <= limit; j += i {
				composite[j] = true
			}
		}
	}
	return out
}

func powMod(b, e, m int) int {
	result := 1
	base := b % m
	for exp := e; exp > 0; exp >>= 1 {
		if exp&1 == 1 {
			result = result * base % m
		}
		base = base * base % m
	}
	return result
}

func probablyPrime(n int) bool {
	if n < 2 {
		return false
	}
	for _, p := range []int{2, 3, 5, 7} {
		if n%p == 0 {
			return n == p
		}
	}
	d, s := n-1, 0
	for d%2 == 0 {
		d /= 2
		s++
	}
	for _, a := range []int{2, 3, 5, 7} {
		x := powMod(a, d, n)
		if x == 1 || x == n-1 {
			continue
		}
		witness := true
		for i := 1; i < s; i++ {
			x = x * x % n
			if x == n-1 {
				witness = false
				break
			}
		}
		if witness {
			return false
		}
	}
	return true
}

func byDivision(n int) bool {
	if n < 2 {
		return false
	}
	for d := 2; d*d <= n; d++ {
		if n%d == 0 {
			return false
		}
	}
	return true
}

func main() {
	limit := 60000000
	base := smallPrimes(8000)
	block := 65536
	count, twins, prev, gap, gapAt := 0, 0, 0, 0, 0
	digits := make([]int, 10)
	marks := make([]bool, block)
	for lo := 2; lo < limit; {
		hi := limit
		if lo+block < limit {
			hi = lo + block
		}
		for i := range marks {
			marks[i] = false
		}
		for _, p := range base {
			if p*p >= hi {
				break
			}
			start := (lo + p - 1) / p * p
			if start < p*p {
				start = p * p
			}
			for j := start; j < hi; j += p {
				marks[j-lo] = true
			}
		}
		for i := 0; i < hi-lo; i++ {
			if !marks[i] {
				n := lo + i
				count++
				digits[n%10]++
				if prev > 0 {
					if n-prev == 2 {
						twins++
					}
					if n-prev > gap {
						gap = n - prev
						gapAt = prev
					}
				}
				prev = n
			}
		}
		lo = hi
	}
	fmt.Printf("%d primes below %d, %d twin pairs, the last %d\n", count, limit, twins, prev)
	fmt.Printf("widest gap %d after %d\n", gap, gapAt)
	parts := []string{}
	for _, d := range []int{1, 3, 7, 9} {
		parts = append(parts, fmt.Sprintf("%d:%d", d, digits[d]))
	}
	fmt.Printf("last digits: %s\n", strings.Join(parts, " "))
	table := 200000
	isPrime := make([]bool, table)
	for _, p := range smallPrimes(table - 1) {
		isPrime[p] = true
	}
	most, mostAt, total := 0, 0, 0
	for n := 100000; n < table; n += 50 {
		ways := 0
		for p := 2; p <= n/2; p++ {
			if isPrime[p] && isPrime[n-p] {
				ways++
			}
		}
		total += ways
		if ways > most {
			most, mostAt = ways, n
		}
	}
	fmt.Printf("goldbach: %d partitions over 100000..%d by 50, most %d for %d\n", total, table, most, mostAt)
	agree := 0
	found := []string{}
	for k := 0; k < 3000; k++ {
		m := 3000000001 + 2*k
		a := probablyPrime(m)
		if a == byDivision(m) {
			agree++
		}
		if a && len(found) < 5 {
			found = append(found, fmt.Sprint(m))
		}
	}
	fmt.Printf("miller-rabin agrees with division on %d of 3000; first primes [%s]\n", agree, strings.Join(found, ", "))
	fmt.Printf("2^(p-1) mod p for p = 2147483647: %d\n", powMod(2, 2147483646, 2147483647))
}
