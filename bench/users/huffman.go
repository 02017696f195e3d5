package main

import (
	"fmt"
	"strings"
)

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

type item struct{ w, id int }

func less(a, b item) bool { return a.w < b.w || (a.w == b.w && a.id < b.id) }

func heapPush(h *[]item, it item) {
	*h = append(*h, it)
	s := *h
	i := len(s) - 1
	for i > 0 {
		up := (i - 1) / 2
		if !less(s[i], s[up]) {
			break
		}
		s[up], s[i] = s[i], s[up]
		i = up
	}
}

func heapPop(h *[]item) item {
	s := *h
	top := s[0]
	last := s[len(s)-1]
	s = s[:len(s)-1]
	*h = s
	if len(s) > 0 {
		s[0] = last
		i := 0
		for {
			l := 2*i + 1
			r := l + 1
			m := i
			if l < len(s) && less(s[l], s[m]) {
				m = l
			}
			if r < len(s) && less(s[r], s[m]) {
				m = r
			}
			if m == i {
				break
			}
			s[m], s[i] = s[i], s[m]
			i = m
		}
	}
	return top
}

type frame struct{ node, c, n int }

func main() {
	words := []string{"alpha", "beta", "gamma", "delta", "the", "of", "and", "zebra", "quartz", "jump", "xylophone", "a", "to", "in", "wizard"}
	seed := 2024
	var parts []string
	size := 0
	for size < 4000000 {
		k := rnd(&seed) % 10
		var p string
		if k == 0 {
			p = fmt.Sprintf("%d, ", rnd(&seed)%1000)
		} else if k == 1 {
			p = ".\n"
		} else {
			p = words[rnd(&seed)%len(words)] + " "
		}
		size += len(p)
		parts = append(parts, p)
	}
	data := []byte(strings.Join(parts, ""))

	freq := make([]int, 256)
	for _, b := range data {
		freq[b]++
	}
	left := make([]int, 256)
	right := make([]int, 256)
	for i := range left {
		left[i], right[i] = -1, -1
	}
	var heap []item
	symbols := 0
	for s := 0; s < 256; s++ {
		if freq[s] > 0 {
			heapPush(&heap, item{freq[s], s})
			symbols++
		}
	}
	for len(heap) > 1 {
		a := heapPop(&heap)
		b := heapPop(&heap)
		id := len(left)
		left = append(left, a.id)
		right = append(right, b.id)
		heapPush(&heap, item{a.w + b.w, id})
	}
	root := heap[0].id

	code := make([]int, 256)
	bits := make([]int, 256)
	stack := []frame{{root, 0, 0}}
	for len(stack) > 0 {
		f := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		if f.node < 256 {
			code[f.node] = f.c
			bits[f.node] = f.n
		} else {
			stack = append(stack, frame{left[f.node], f.c * 2, f.n + 1})
			stack = append(stack, frame{right[f.node], f.c*2 + 1, f.n + 1})
		}
	}

	var out []byte
	acc, have, total := 0, 0, 0
	for _, b := range data {
		s := int(b)
		acc = (acc << bits[s]) | code[s]
		have += bits[s]
		total += bits[s]
		for have >= 8 {
			have -= 8
			out = append(out, byte((acc>>have)&255))
		}
		acc &= (1 << have) - 1
	}
	if have > 0 {
		out = append(out, byte((acc<<(8-have))&255))
	}

	var back []byte
	node := root
	pos := 0
	for len(back) < len(data) {
		bit := (int(out[pos>>3]) >> (7 - (pos & 7))) & 1
		pos++
		if bit == 0 {
			node = left[node]
		} else {
			node = right[node]
		}
		if node < 256 {
			back = append(back, byte(node))
			node = root
		}
	}
	same := len(back) == len(data)
	for i := range data {
		if back[i] != data[i] {
			same = false
			break
		}
	}
	sum := 0
	for _, x := range out {
		sum = (sum*131 + int(x)) % 1000000007
	}
	fmt.Printf("%d bytes, %d symbols, %d bits, %d bytes packed\n", len(data), symbols, total, len(out))
	fmt.Printf("checksum %d, round trip ok: %v\n", sum, same)
	for _, s := range []int{32, 97, 101, 10, 122, 48} {
		fmt.Printf("byte %d: count %d, code length %d\n", s, freq[s], bits[s])
	}
}
