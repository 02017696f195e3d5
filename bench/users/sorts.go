package main

import (
	"fmt"
	"sort"
)

func insertion(a []int, lo, hi int) {
	for i := lo + 1; i <= hi; i++ {
		x := a[i]
		j := i - 1
		for j >= lo && a[j] > x {
			a[j+1] = a[j]
			j--
		}
		a[j+1] = x
	}
}

func quicksort(a []int, lo, hi int) {
	for hi-lo > 16 {
		mid := lo + (hi-lo)/2
		if a[mid] < a[lo] {
			a[mid], a[lo] = a[lo], a[mid]
		}
		if a[hi] < a[lo] {
			a[hi], a[lo] = a[lo], a[hi]
		}
		if a[hi] < a[mid] {
			a[hi], a[mid] = a[mid], a[hi]
		}
		pivot := a[mid]
		i, j := lo, hi
		for i <= j {
			for a[i] < pivot {
				i++
			}
			for a[j] > pivot {
				j--
			}
			if i <= j {
				a[i], a[j] = a[j], a[i]
				i++
				j--
			}
		}
		if j-lo < hi-i {
			quicksort(a, lo, j)
			lo = i
		} else {
			quicksort(a, i, hi)
			hi = j
		}
	}
	insertion(a, lo, hi)
}

func mergeSort(a []int) []int {
	n := len(a)
	buf := make([]int, n)
	for width := 1; width < n; width *= 2 {
		for lo := 0; lo < n; lo += 2 * width {
			mid := n
			if lo+width < n {
				mid = lo + width
			}
			hi := n
			if lo+2*width < n {
				hi = lo + 2*width
			}
			i, j, k := lo, mid, lo
			for i < mid && j < hi {
				if a[j] < a[i] {
					buf[k] = a[j]
					j++
				} else {
					buf[k] = a[i]
					i++
				}
				k++
			}
			for i < mid {
				buf[k] = a[i]
				i++
				k++
			}
			for j < hi {
				buf[k] = a[j]
				j++
				k++
			}
		}
		a, buf = buf, a
	}
	return a
}

func sift(a []int, start, end int) {
	root := start
	for 2*root+1 < end {
		child := 2*root + 1
		if child+1 < end && a[child] < a[child+1] {
			child++
		}
		if a[root] >= a[child] {
			return
		}
		a[root], a[child] = a[child], a[root]
		root = child
	}
}

func heapsort(a []int) {
	n := len(a)
	for start := n/2 - 1; start >= 0; start-- {
		sift(a, start, n)
	}
	for end := n - 1; end > 0; end-- {
		a[0], a[end] = a[end], a[0]
		sift(a, 0, end)
	}
}

func radix(a []int) []int {
	buf := make([]int, len(a))
	for pass := 0; pass < 4; pass++ {
		shift := uint(pass * 8)
		count := make([]int, 257)
		for _, x := range a {
			count[((x>>shift)&255)+1]++
		}
		for i := 0; i < 256; i++ {
			count[i+1] += count[i]
		}
		for _, x := range a {
			b := (x >> shift) & 255
			buf[count[b]] = x
			count[b]++
		}
		a, buf = buf, a
	}
	return a
}

func checksum(a []int) int {
	h := 0
	for i, x := range a {
		h = (h*31 + x + i) % 1000000007
	}
	return h
}

func equal(a, b []int) bool {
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

func cp(a []int) []int { return append([]int(nil), a...) }

func main() {
	n := 1000000
	seed := 7
	data := []int{}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		data = append(data, seed%4000000000+(seed>>7)%1000)
	}
	q := cp(data)
	quicksort(q, 0, n-1)
	m := mergeSort(cp(data))
	h := cp(data)
	heapsort(h)
	r := radix(cp(data))
	s := cp(data)
	sort.Ints(s)
	fmt.Printf("quicksort %d\n", checksum(q))
	fmt.Printf("merge sort %d\n", checksum(m))
	fmt.Printf("heapsort %d\n", checksum(h))
	fmt.Printf("radix %d\n", checksum(r))
	fmt.Printf("built-in %d\n", checksum(s))
	fmt.Printf("all equal %v, first %d, median %d, last %d\n", equal(q, m) && equal(m, h) && equal(h, r) && equal(r, s), q[0], q[n/2], q[n-1])
	fmt.Printf("data unchanged %d\n", checksum(data))
}
