package main

import (
	"fmt"
	"sort"
)

type Ordered interface {
	~int | ~string
}

func clone[T any](xs []T) []T { return append([]T(nil), xs...) }

func equal[T comparable](a, b []T) bool {
	if len(a) != len(b) {
		return false
	}
	for i := range a {
		if a[i] != b[i] {
			return false
		}
	}
	return true
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func mergeInto[T Ordered](src, dst []T, lo, mid, hi int) {
	i, j, k := lo, mid, lo
	for i < mid && j < hi {
		if src[j] < src[i] {
			dst[k] = src[j]
			j++
		} else {
			dst[k] = src[i]
			i++
		}
		k++
	}
	for i < mid {
		dst[k] = src[i]
		i++
		k++
	}
	for j < hi {
		dst[k] = src[j]
		j++
		k++
	}
}

func msort[T Ordered](xs []T) []T {
	n := len(xs)
	a := clone(xs)
	b := clone(xs)
	for width := 1; width < n; width *= 2 {
		for lo := 0; lo < n; lo += 2 * width {
			mid := min(lo+width, n)
			hi := min(lo+2*width, n)
			mergeInto(a, b, lo, mid, hi)
		}
		a, b = b, a
	}
	return a
}

func merge2[T Ordered](left, right []T) []T {
	both := append(clone(left), right...)
	out := clone(both)
	mergeInto(both, out, 0, len(left), len(both))
	return out
}

func psort(xs []int, depth int) []int {
	if depth == 0 || len(xs) < 4096 {
		return msort(xs)
	}
	half := len(xs) / 2
	ch := make(chan []int, 1)
	go func() { ch <- psort(clone(xs[:half]), depth-1) }()
	right := psort(clone(xs[half:]), depth-1)
	return merge2(<-ch, right)
}

func digest(xs []int) int {
	h := 0
	for i, x := range xs {
		h = (h*31 + x + i) % 1000000007
	}
	return h
}

func word(seed int) string {
	letters := []rune("abcdefghijklmnopqrstuvwxyz")
	s := seed
	w := ""
	for i := 0; i < 3+seed%5; i++ {
		w += string(letters[s%26])
		s /= 26
	}
	return w
}

func main() {
	seed := 42
	var xs []int
	for i := 0; i < 1500000; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		xs = append(xs, seed%1000000)
	}
	sorted := psort(xs, 3)
	check := clone(xs)
	sort.Ints(check)
	fmt.Printf("n %d, first %d, last %d, median %d\n", len(sorted), sorted[0], sorted[len(sorted)-1], sorted[len(sorted)/2])
	fmt.Printf("same as the library sort: %v\n", equal(sorted, check))
	ordered := true
	for i := 1; i < len(sorted); i++ {
		if sorted[i-1] > sorted[i] {
			ordered = false
			break
		}
	}
	fmt.Printf("ordered: %v, digest %d\n", ordered, digest(sorted))
	dups := 0
	for i := 1; i < len(sorted); i++ {
		if sorted[i-1] == sorted[i] {
			dups++
		}
	}
	fmt.Printf("repeats %d\n", dups)
	var words []string
	for i := 0; i < 20000; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		words = append(words, word(seed/7+i))
	}
	ws := msort(words)
	lib := clone(words)
	sort.Strings(lib)
	fmt.Printf("words: first %s, last %s, middle %s, library agrees %v\n", ws[0], ws[len(ws)-1], ws[10000], equal(ws, lib))
	fmt.Printf("empty %s, one %s, two %s\n", show(msort([]int{})), show(msort([]int{5})), show(merge2([]int{1, 4}, []int{2, 3})))
}

func show(xs []int) string {
	s := "["
	for i, x := range xs {
		if i > 0 {
			s += ", "
		}
		s += fmt.Sprint(x)
	}
	return s + "]"
}
