package main

import "fmt"

func fnv(b []byte, basis int) int {
	h := basis
	for _, x := range b {
		h = ((h ^ int(x)) * 16777619) & 4294967295
	}
	return h
}

type Bloom struct {
	words []int64
	bits  int
}

func (f *Bloom) add(key string) {
	b := []byte(key)
	h1 := fnv(b, 2166136261)
	h2 := fnv(b, 84696351) | 1
	for i := 0; i < 7; i++ {
		at := (h1 + i*h2) % f.bits
		f.words[at>>6] |= int64(1) << (at & 63)
	}
}

func (f *Bloom) has(key string) bool {
	b := []byte(key)
	h1 := fnv(b, 2166136261)
	h2 := fnv(b, 84696351) | 1
	for i := 0; i < 7; i++ {
		at := (h1 + i*h2) % f.bits
		if f.words[at>>6]&(int64(1)<<(at&63)) == 0 {
			return false
		}
	}
	return true
}

func main() {
	bits := 1 << 24
	f := &Bloom{make([]int64, bits/64), bits}
	n := 1000000
	for i := 0; i < n; i++ {
		f.add(fmt.Sprintf("user%d@example%d.com", i, i%97))
	}
	set := 0
	for _, w := range f.words {
		for b := 0; b < 64; b++ {
			set += int((w >> b) & 1)
		}
	}
	found := 0
	for i := 0; i < n; i++ {
		if f.has(fmt.Sprintf("user%d@example%d.com", i, i%97)) {
			found++
		}
	}
	falsePos := 0
	for i := 0; i < n; i++ {
		if f.has(fmt.Sprintf("person%d@example.org", i)) {
			falsePos++
		}
	}
	rate := 100.0 * float64(falsePos) / float64(n)
	fmt.Printf("%d of %d bits set\n", set, bits)
	fmt.Printf("%d of %d keys found, %d false positives (%.3f%%)\n", found, n, falsePos, rate)
}
