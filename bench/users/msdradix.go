package main

import (
	"fmt"
	"sort"
	"strings"
)

func at(b []byte, d int) int {
	if d < len(b) {
		return int(b[d]) + 1
	}
	return 0
}

func lessFrom(a, b []byte, d int) bool {
	n := len(a)
	if len(b) < n {
		n = len(b)
	}
	for i := d; i < n; i++ {
		if a[i] != b[i] {
			return a[i] < b[i]
		}
	}
	return len(a) < len(b)
}

type work struct{ buckets, insertions, deepest int }

func insertion(keys [][]byte, idx []int, lo, hi, d int) {
	for i := lo + 1; i < hi; i++ {
		v := idx[i]
		j := i
		for j > lo && lessFrom(keys[v], keys[idx[j-1]], d) {
			idx[j] = idx[j-1]
			j--
		}
		idx[j] = v
	}
}

func msd(keys [][]byte, idx, tmp []int, lo, hi, d int, w *work) {
	if d > w.deepest {
		w.deepest = d
	}
	if hi-lo < 24 {
		w.insertions++
		insertion(keys, idx, lo, hi, d)
		return
	}
	w.buckets++
	count := make([]int, 258)
	for i := lo; i < hi; i++ {
		count[at(keys[idx[i]], d)+1]++
	}
	for c := 1; c < 258; c++ {
		count[c] += count[c-1]
	}
	for i := lo; i < hi; i++ {
		c := at(keys[idx[i]], d)
		tmp[lo+count[c]] = idx[i]
		count[c]++
	}
	copy(idx[lo:hi], tmp[lo:hi])
	for c := 1; c < 257; c++ {
		b, e := lo+count[c-1], lo+count[c]
		if e-b > 1 {
			msd(keys, idx, tmp, b, e, d+1, w)
		}
	}
}

func lcp(a, b []byte) int {
	n := len(a)
	if len(b) < n {
		n = len(b)
	}
	i := 0
	for i < n && a[i] == b[i] {
		i++
	}
	return i
}

type rng struct{ state uint64 }

func (r *rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

var words = []string{"usr", "lib", "local", "share", "bin", "src", "home", "alice", "bob", "projects", "zyl", "std", "net", "http", "cache", "tmp", "var", "log", "x86_64", "aarch64", "include", "doc", "man", "etc", "opt", "build", "test", "cases", "run", "out"}

func path(r *rng) string {
	var parts []string
	depth := 2 + r.below(6)
	for k := 0; k < depth; k++ {
		spread := len(words)
		if k < 2 {
			spread = 4
		}
		parts = append(parts, words[r.below(spread)])
	}
	text := "/" + strings.Join(parts, "/")
	switch r.below(4) {
	case 0:
		text = fmt.Sprintf("%s.%d", text, r.below(1000))
	case 1:
		text = fmt.Sprintf("%s/file%d.zyl", text, r.below(50))
	}
	return text
}

func main() {
	n := 200000
	r := &rng{42}
	texts := make([]string, n)
	for i := range texts {
		texts[i] = path(r)
	}
	keys := make([][]byte, n)
	total := 0
	for i, t := range texts {
		keys[i] = []byte(t)
		total += len(keys[i])
	}
	idx := make([]int, n)
	for i := range idx {
		idx[i] = i
	}
	tmp := make([]int, n)
	var w work
	msd(keys, idx, tmp, 0, n, 0, &w)
	order := make([]string, n)
	for i, j := range idx {
		order[i] = texts[j]
	}
	want := append([]string(nil), texts...)
	sort.Strings(want)
	same := true
	for i := range want {
		if want[i] != order[i] {
			same = false
		}
	}
	fmt.Printf("texts %d, bytes %d\n", n, total)
	fmt.Printf("sort: bucket passes %d, insertion sorts %d, deepest byte %d\n", w.buckets, w.insertions, w.deepest)
	fmt.Printf("same as the library's sort: %v\n", same)
	lcps := []int{0}
	for i := 1; i < n; i++ {
		lcps = append(lcps, lcp(keys[idx[i-1]], keys[idx[i]]))
	}
	longest, sum, duplicates := 0, 0, 0
	for i := 1; i < n; i++ {
		if lcps[i] > lcps[longest] {
			longest = i
		}
		if lcps[i] == len(keys[idx[i]]) && lcps[i] == len(keys[idx[i-1]]) {
			duplicates++
		}
	}
	for _, l := range lcps {
		sum += l
	}
	fmt.Printf("lcp: sum %d, mean %.3f, duplicates %d\n", sum, float64(sum)/float64(n), duplicates)
	fmt.Printf("longest shared prefix %d between\n", lcps[longest])
	fmt.Printf("  %s\n", order[longest-1])
	fmt.Printf("  %s\n", order[longest])
	prefix := "/usr/lib/"
	withPrefix := 0
	for i := 0; i < n; i++ {
		if strings.HasPrefix(order[i], prefix) && (i == 0 || lcps[i] < len(keys[idx[i]]) || lcps[i] < len(keys[idx[i-1]])) {
			withPrefix++
		}
	}
	fmt.Printf("distinct under %s: %d\n", prefix, withPrefix)
	for _, i := range []int{0, 1, n / 2, n - 1} {
		fmt.Printf("%d: %s\n", i, order[i])
	}
}
