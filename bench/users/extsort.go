package main

import (
	"bufio"
	"bytes"
	"fmt"
	"os"
	"path/filepath"
	"sort"
	"strings"
)

type Rng struct{ state int64 }

func (r *Rng) next() int64 {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return (r.state >> 33) & 0x7fffffff
}
func (r *Rng) below(n int) int { return int(r.next() % int64(n)) }

type Head struct {
	line string
	run  int
}

func less(a, b Head) bool {
	if a.line != b.line {
		return a.line < b.line
	}
	return a.run < b.run
}

type Heap struct{ items []Head }

func (h *Heap) push(x Head) {
	h.items = append(h.items, x)
	i := len(h.items) - 1
	for i > 0 {
		p := (i - 1) / 2
		if !less(h.items[i], h.items[p]) {
			break
		}
		h.items[i], h.items[p] = h.items[p], h.items[i]
		i = p
	}
}

func (h *Heap) pop() (Head, bool) {
	if len(h.items) == 0 {
		return Head{}, false
	}
	top := h.items[0]
	last := h.items[len(h.items)-1]
	h.items = h.items[:len(h.items)-1]
	n := len(h.items)
	if n > 0 {
		h.items[0] = last
		i := 0
		for {
			l := 2*i + 1
			r := l + 1
			m := i
			if l < n && less(h.items[l], h.items[m]) {
				m = l
			}
			if r < n && less(h.items[r], h.items[m]) {
				m = r
			}
			if m == i {
				break
			}
			h.items[i], h.items[m] = h.items[m], h.items[i]
			i = m
		}
	}
	return top, true
}

type Reader struct {
	f     *os.File
	size  int64
	at    int64
	lines []string
	next  int
	carry string
	chunk int64
}

func openReader(path string, chunk int64) *Reader {
	f, err := os.Open(path)
	if err != nil {
		panic(err)
	}
	st, _ := f.Stat()
	return &Reader{f: f, size: st.Size(), chunk: chunk}
}

func (r *Reader) line() (string, bool) {
	for r.next >= len(r.lines) {
		if r.at >= r.size {
			if r.carry == "" {
				r.f.Close()
				return "", false
			}
			last := r.carry
			r.carry = ""
			return last, true
		}
		n := r.chunk
		if r.at+n > r.size {
			n = r.size - r.at
		}
		buf := make([]byte, n)
		r.f.ReadAt(buf, r.at)
		r.at += n
		text := r.carry + string(buf)
		ls := strings.Split(text, "\n")
		r.carry = ls[len(ls)-1]
		r.lines = ls[:len(ls)-1]
		r.next = 0
	}
	r.next++
	return r.lines[r.next-1], true
}

type Writer struct {
	path  string
	buf   []string
	lines int
}

func (w *Writer) put(line string) {
	w.buf = append(w.buf, line)
	w.lines++
	if len(w.buf) >= 4096 {
		w.flush()
	}
}

func (w *Writer) flush() {
	if len(w.buf) > 0 {
		f, err := os.OpenFile(w.path, os.O_APPEND|os.O_CREATE|os.O_WRONLY, 0o644)
		if err != nil {
			panic(err)
		}
		f.WriteString(strings.Join(w.buf, "\n") + "\n")
		f.Close()
		w.buf = nil
	}
}

func checksum(h int64, line string) int64 {
	x := h
	for i := 0; i < len(line); i++ {
		x = (x*131 + int64(line[i])) % 1000000007
	}
	return x
}

type Stats struct {
	lines int
	sum   int64
}

func generate(path string, n int) Stats {
	r := &Rng{state: 2027}
	words := []string{"amber", "basalt", "cobalt", "dune", "ember", "fjord", "garnet", "heath", "iris", "jade"}
	w := &Writer{path: path}
	var s Stats
	for i := 0; i < n; i++ {
		a := words[r.below(len(words))]
		b := r.below(5000)
		c := r.next()
		line := fmt.Sprintf("%s-%4d-%x", a, b, c)
		w.put(line)
		s.lines++
		s.sum = (s.sum + checksum(0, line)) % 1000000007
	}
	w.flush()
	return s
}

func writeRun(dir string, k int, buf []string) string {
	sort.Strings(buf)
	path := fmt.Sprintf("%s/run%d.txt", dir, k)
	os.WriteFile(path, []byte(strings.Join(buf, "\n")+"\n"), 0o644)
	return path
}

func makeRuns(dir, input string, run int) []string {
	rd := openReader(input, 65536)
	var runs []string
	var buf []string
	for {
		line, ok := rd.line()
		if !ok {
			break
		}
		buf = append(buf, line)
		if len(buf) == run {
			runs = append(runs, writeRun(dir, len(runs), buf))
			buf = nil
		}
	}
	if len(buf) > 0 {
		runs = append(runs, writeRun(dir, len(runs), buf))
	}
	return runs
}

func merge(paths []string, out string) int {
	var readers []*Reader
	h := &Heap{}
	for i, p := range paths {
		rd := openReader(p, 16384)
		if first, ok := rd.line(); ok {
			h.push(Head{first, i})
		}
		readers = append(readers, rd)
	}
	w := &Writer{path: out}
	for {
		top, ok := h.pop()
		if !ok {
			break
		}
		w.put(top.line)
		if next, ok := readers[top.run].line(); ok {
			h.push(Head{next, top.run})
		}
	}
	w.flush()
	return w.lines
}

func mergeTree(dir string, runs []string, fan int) string {
	level := runs
	round := 0
	for len(level) > 1 {
		var next []string
		i := 0
		for i < len(level) {
			end := i + fan
			if end > len(level) {
				end = len(level)
			}
			out := fmt.Sprintf("%s/m%d_%d.txt", dir, round, len(next))
			merge(level[i:end], out)
			next = append(next, out)
			i = end
		}
		level = next
		round++
	}
	return level[0]
}

func verify(path string) Stats {
	rd := openReader(path, 65536)
	var s Stats
	prev := ""
	bad := 0
	for {
		line, ok := rd.line()
		if !ok {
			break
		}
		if line < prev {
			bad++
		}
		prev = line
		s.lines++
		s.sum = (s.sum + checksum(0, line)) % 1000000007
	}
	if bad > 0 {
		fmt.Printf("%d lines out of order in %s\n", bad, path)
	}
	return s
}

func main() {
	out0 := bufio.NewWriter(os.Stdout)
	defer out0.Flush()
	dir, _ := os.MkdirTemp("", "extsort")
	defer os.RemoveAll(dir)
	input := dir + "/input.txt"
	n := 200000
	st := generate(input, n)
	fi, _ := os.Stat(input)
	fmt.Fprintf(out0, "input: %d lines, %d bytes, checksum %d\n", st.lines, fi.Size(), st.sum)
	runs := makeRuns(dir, input, 15000)
	fmt.Fprintf(out0, "runs: %d\n", len(runs))
	out := dir + "/sorted.txt"
	merged := merge(runs, out)
	got := verify(out)
	fmt.Fprintf(out0, "merged %d lines; sorted check: %d lines, checksum %d, same %v\n", merged, got.lines, got.sum, got.sum == st.sum)
	tree := mergeTree(dir, runs, 4)
	a, _ := os.ReadFile(tree)
	b, _ := os.ReadFile(out)
	fmt.Fprintf(out0, "merged by fan-in 4: same bytes %v\n", bytes.Equal(a, b))
	rd := openReader(out, 4096)
	for i := 0; i < 3; i++ {
		l, ok := rd.line()
		if !ok {
			l = "-"
		}
		fmt.Fprintf(out0, "first %d: %s\n", i, l)
	}
	whole := strings.Split(strings.TrimSuffix(string(b), "\n"), "\n")
	fmt.Fprintf(out0, "last: %s\n", whole[len(whole)-1])
	counts := map[string]int{}
	for _, l := range whole {
		counts[strings.Split(l, "-")[0]]++
	}
	var keys []string
	for k := range counts {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	var parts []string
	for _, k := range keys {
		parts = append(parts, fmt.Sprintf("%s=%d", k, counts[k]))
	}
	fmt.Fprintln(out0, strings.Join(parts, " "))
	_ = filepath.Join
}
