package main

import (
	"fmt"
	"strconv"
	"strings"
	"sync"
)

type Hunk struct {
	oldStart int
	old, new []string
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

type pair struct{ x, y int }

func lcsScript(a, b []string) []pair {
	n, m := len(a), len(b)
	w := m + 1
	t := make([]int, (n+1)*w)
	for i := n - 1; i >= 0; i-- {
		for j := m - 1; j >= 0; j-- {
			if a[i] == b[j] {
				t[i*w+j] = t[(i+1)*w+j+1] + 1
			} else {
				t[i*w+j] = imax(t[(i+1)*w+j], t[i*w+j+1])
			}
		}
	}
	var out []pair
	x, y := 0, 0
	for x < n || y < m {
		if x < n && y < m && a[x] == b[y] {
			out = append(out, pair{x, y})
			x++
			y++
		} else if y < m && (x == n || t[x*w+y+1] >= t[(x+1)*w+y]) {
			out = append(out, pair{-1, y})
			y++
		} else {
			out = append(out, pair{x, -1})
			x++
		}
	}
	return out
}

func hunks(a, b []string) []Hunk {
	script := lcsScript(a, b)
	ctx := 3
	var changes []int
	for k, p := range script {
		if p.x < 0 || p.y < 0 {
			changes = append(changes, k)
		}
	}
	var out []Hunk
	c := 0
	for c < len(changes) {
		lo := imax(changes[c]-ctx, 0)
		hi := changes[c]
		for c < len(changes) && changes[c] <= hi+2*ctx {
			hi = changes[c]
			c++
		}
		hi = imin(hi+ctx, len(script)-1)
		var old, nw []string
		start := -1
		for k := lo; k <= hi; k++ {
			x, y := script[k].x, script[k].y
			if x >= 0 {
				if start < 0 {
					start = x
				}
				old = append(old, a[x])
			}
			if y >= 0 {
				nw = append(nw, b[y])
			}
		}
		if start < 0 {
			k := lo
			for k > 0 && script[k].x < 0 {
				k--
			}
			start = 0
			if script[k].x >= 0 {
				start = script[k].x + 1
			}
		}
		out = append(out, Hunk{start, old, nw})
	}
	return out
}

func formatPatch(name string, hs []Hunk) string {
	lines := []string{"--- a/" + name, "+++ b/" + name}
	for _, h := range hs {
		lines = append(lines, fmt.Sprintf("@@ -%d,%d +%d @@", h.oldStart+1, len(h.old), len(h.new)))
		for _, l := range h.old {
			lines = append(lines, "-"+l)
		}
		for _, l := range h.new {
			lines = append(lines, "+"+l)
		}
	}
	return strings.Join(lines, "\n")
}

type BadPatch struct {
	line int
	why  string
}

func parsePatch(text string) ([]Hunk, *BadPatch) {
	ls := strings.Split(text, "\n")
	var out []Hunk
	i := 2
	for i < len(ls) {
		head := ls[i]
		if !strings.HasPrefix(head, "@@ -") {
			return nil, &BadPatch{i + 1, "expected a hunk header, found " + head}
		}
		parts := strings.Split(head, " ")
		rng := strings.Split(parts[1][1:], ",")
		start, err := strconv.Atoi(rng[0])
		if err != nil {
			return nil, &BadPatch{i + 1, "bad start"}
		}
		nold, err := strconv.Atoi(rng[1])
		if err != nil {
			return nil, &BadPatch{i + 1, "bad length"}
		}
		nnew, err := strconv.Atoi(parts[2][1:])
		if err != nil {
			return nil, &BadPatch{i + 1, "bad new length"}
		}
		i++
		var old, nw []string
		for k := 0; k < nold; k++ {
			old = append(old, ls[i][1:])
			i++
		}
		for k := 0; k < nnew; k++ {
			nw = append(nw, ls[i][1:])
			i++
		}
		out = append(out, Hunk{start - 1, old, nw})
	}
	return out, nil
}

func matchesAt(text []string, at int, want []string) bool {
	if at < 0 || at+len(want) > len(text) {
		return false
	}
	for k, l := range want {
		if text[at+k] != l {
			return false
		}
	}
	return true
}

const (
	exact = iota
	offset
	failed
)

func apply(text []string, hs []Hunk) ([]string, []int) {
	var out []string
	pos, drift := 0, 0
	var outcomes []int
	for _, h := range hs {
		want := h.oldStart + drift
		found := -1
		for d := 0; d < 60; d++ {
			if matchesAt(text, want+d, h.old) && want+d >= pos {
				found = want + d
				break
			}
			if d > 0 && matchesAt(text, want-d, h.old) && want-d >= pos {
				found = want - d
				break
			}
		}
		if found < 0 {
			outcomes = append(outcomes, failed)
			continue
		}
		if found == h.oldStart {
			outcomes = append(outcomes, exact)
		} else {
			outcomes = append(outcomes, offset)
		}
		drift = found - h.oldStart
		out = append(out, text[pos:found]...)
		out = append(out, h.new...)
		pos = found + len(h.old)
	}
	out = append(out, text[pos:]...)
	return out, outcomes
}

type Result struct {
	name                                string
	hunks, exact, offset, failed, bytes int
	same                                bool
}

func oneFile(f int) (Result, *BadPatch) {
	r := &Rng{1000 + f}
	words := []string{"alpha", "beta", "gamma", "delta", "let", "return", "x", "y", "if", "end", "call", "loop"}
	n := 250 + r.next(150)
	orig := make([]string, n)
	for i := range orig {
		a := words[r.next(len(words))]
		b := words[r.next(len(words))]
		orig[i] = fmt.Sprintf("%s %s %d", a, b, r.next(50))
	}
	var edited []string
	for _, l := range orig {
		k := r.next(100)
		if k < 3 {
			continue
		}
		if k < 6 {
			edited = append(edited, l+" changed")
		} else if k < 8 {
			edited = append(edited, l, fmt.Sprintf("inserted %d", r.next(1000)))
		} else {
			edited = append(edited, l)
		}
	}
	name := fmt.Sprintf("src/file%d.txt", f)
	text := formatPatch(name, hunks(orig, edited))
	hs, err := parsePatch(text)
	if err != nil {
		return Result{}, err
	}
	var drifted []string
	for k, nh := 0, r.next(8); k < nh; k++ {
		drifted = append(drifted, fmt.Sprintf("// header %d", k))
	}
	for k, l := range orig {
		if k == n/2 {
			l += " local"
		}
		drifted = append(drifted, l)
	}
	patched, outcomes := apply(drifted, hs)
	res := Result{name: name, hunks: len(hs), bytes: len(text) + len(patched)}
	for _, o := range outcomes {
		switch o {
		case exact:
			res.exact++
		case offset:
			res.offset++
		default:
			res.failed++
		}
	}
	clean, _ := apply(orig, hs)
	res.same = len(clean) == len(edited)
	for i := range clean {
		if res.same && clean[i] != edited[i] {
			res.same = false
		}
	}
	return res, nil
}

func tryFile(f int) Result {
	r, err := oneFile(f)
	if err != nil {
		return Result{name: fmt.Sprintf("file%d: line %d: %s", f, err.line, err.why), failed: 1}
	}
	return r
}

func main() {
	results := make([]Result, 480)
	var wg sync.WaitGroup
	for f := range results {
		wg.Add(1)
		go func(f int) { defer wg.Done(); results[f] = tryFile(f) }(f)
	}
	wg.Wait()
	var o strings.Builder
	total := Result{same: true}
	failedFiles := 0
	for _, r := range results {
		total.hunks += r.hunks
		total.exact += r.exact
		total.offset += r.offset
		total.failed += r.failed
		total.same = total.same && r.same
		total.bytes += r.bytes
		if r.failed > 0 {
			failedFiles++
			if failedFiles <= 5 {
				fmt.Fprintf(&o, "%s: %d of %d hunks failed\n", r.name, r.failed, r.hunks)
			}
		}
	}
	fmt.Fprintf(&o, "%d files with failed hunks\n", failedFiles)
	fmt.Fprintf(&o, "%d hunks, %d exact, %d moved, %d failed; patch text %d characters; clean copies rebuilt: %v\n", total.hunks, total.exact, total.offset, total.failed, total.bytes, total.same)
	fmt.Print(o.String())
}

func imax(a, b int) int {
	if a > b {
		return a
	}
	return b
}

func imin(a, b int) int {
	if a < b {
		return a
	}
	return b
}
