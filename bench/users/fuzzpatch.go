package main

import (
	"fmt"
	"strconv"
	"strings"
	"sync"
)

type Line struct {
	c    byte
	text string
}

type Hunk struct {
	oldStart, oldLen, newStart, newLen int
	lines                              []Line
}

type FilePatch struct {
	name  string
	hunks []Hunk
}

type BadPatch struct {
	line int
	why  string
}

func (e *BadPatch) Error() string { return e.why }

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

var WORDS = []string{"alpha", "beta", "gamma", "delta", "omega", "sigma", "kappa", "theta"}

func fresh(r *Rng, tag string) string {
	w := WORDS[r.below(8)]
	return fmt.Sprintf("%s %s %d", tag, w, r.below(100000))
}

func rangeOf(text string, line int) (int, int, *BadPatch) {
	parts := strings.Split(text, ",")
	start, err := strconv.Atoi(parts[0])
	if err != nil {
		return 0, 0, &BadPatch{line, fmt.Sprintf("bad start `%s`", parts[0])}
	}
	if len(parts) == 1 {
		return start, 1, nil
	}
	n, err := strconv.Atoi(parts[1])
	if err != nil {
		return 0, 0, &BadPatch{line, fmt.Sprintf("bad length `%s`", parts[1])}
	}
	return start, n, nil
}

func splitLines(text string) []string {
	ls := strings.Split(text, "\n")
	if len(ls) > 0 && ls[len(ls)-1] == "" {
		ls = ls[:len(ls)-1]
	}
	return ls
}

func parse(text string) ([]FilePatch, *BadPatch) {
	lines := splitLines(text)
	var out []FilePatch
	i := 0
	for i < len(lines) {
		if !strings.HasPrefix(lines[i], "--- ") {
			return nil, &BadPatch{i + 1, "expected `--- `"}
		}
		if i+1 >= len(lines) || !strings.HasPrefix(lines[i+1], "+++ ") {
			return nil, &BadPatch{i + 2, "expected `+++ `"}
		}
		name := lines[i+1][6:]
		i += 2
		var hunks []Hunk
		for i < len(lines) && strings.HasPrefix(lines[i], "@@ ") {
			w := strings.Fields(lines[i])
			if len(w) < 4 || w[3] != "@@" || !strings.HasPrefix(w[1], "-") || !strings.HasPrefix(w[2], "+") {
				return nil, &BadPatch{i + 1, "bad hunk header"}
			}
			os, ol, e := rangeOf(w[1][1:], i+1)
			if e != nil {
				return nil, e
			}
			ns, nl, e := rangeOf(w[2][1:], i+1)
			if e != nil {
				return nil, e
			}
			h := Hunk{oldStart: os, oldLen: ol, newStart: ns, newLen: nl}
			i++
			olds, news := 0, 0
			for olds < ol || news < nl {
				if i >= len(lines) {
					return nil, &BadPatch{i + 1, "the hunk ends early"}
				}
				t := lines[i]
				c := byte(' ')
				if len(t) > 0 {
					c = t[0]
				}
				switch c {
				case ' ':
					olds++
					news++
				case '-':
					olds++
				case '+':
					news++
				default:
					return nil, &BadPatch{i + 1, fmt.Sprintf("a hunk line starts with `%c`", c)}
				}
				h.lines = append(h.lines, Line{c, t[1:]})
				i++
			}
			if olds != ol || news != nl {
				return nil, &BadPatch{i, "the hunk's counts don't match its header"}
			}
			hunks = append(hunks, h)
		}
		out = append(out, FilePatch{name, hunks})
	}
	return out, nil
}

func matchesAt(file []string, at int, old []string) bool {
	if at < 0 || at+len(old) > len(file) {
		return false
	}
	for k := range old {
		if file[at+k] != old[k] {
			return false
		}
	}
	return true
}

func locate(file []string, want int, old []string) int {
	for d := 0; want-d >= 0 || want+d <= len(file); d++ {
		if matchesAt(file, want+d, old) {
			return want + d
		}
		if d > 0 && matchesAt(file, want-d, old) {
			return want - d
		}
	}
	return -1
}

type Outcome struct {
	applied       bool
	offset, fuzz  int
}

func apply(file []string, fp FilePatch) ([]string, []Outcome) {
	var out []string
	var outcomes []Outcome
	pos, shift := 0, 0
	for _, h := range fp.hunks {
		lead, trail := 0, 0
		for lead < len(h.lines) && h.lines[lead].c == ' ' {
			lead++
		}
		for trail < len(h.lines) && h.lines[len(h.lines)-1-trail].c == ' ' {
			trail++
		}
		placed := false
		for fuzz := 0; fuzz < 3; fuzz++ {
			if fuzz > 0 && fuzz > lead && fuzz > trail {
				break
			}
			cutFront, cutBack := min(fuzz, lead), min(fuzz, trail)
			body := h.lines[cutFront : len(h.lines)-cutBack]
			var old []string
			for _, l := range body {
				if l.c != '+' {
					old = append(old, l.text)
				}
			}
			want := h.oldStart - 1 + cutFront + shift
			at := locate(file, want, old)
			if at < 0 || at < pos {
				continue
			}
			out = append(out, file[pos:at]...)
			for _, l := range body {
				if l.c != '-' {
					out = append(out, l.text)
				}
			}
			pos = at + len(old)
			shift = at - (h.oldStart - 1 + cutFront)
			outcomes = append(outcomes, Outcome{true, shift, fuzz})
			placed = true
			break
		}
		if !placed {
			outcomes = append(outcomes, Outcome{})
		}
	}
	out = append(out, file[pos:]...)
	return out, outcomes
}

type Case struct {
	name                     string
	base, drifted, expected  []string
	patch                    string
}

func renderHunk(base []string, p, del int, ins []string, shift int) string {
	lo := max(p-3, 0)
	hi := min(p+del+3, len(base))
	var body []string
	for k := lo; k < p; k++ {
		body = append(body, " "+base[k])
	}
	for k := p; k < p+del; k++ {
		body = append(body, "-"+base[k])
	}
	for _, l := range ins {
		body = append(body, "+"+l)
	}
	for k := p + del; k < hi; k++ {
		body = append(body, " "+base[k])
	}
	oldLen := hi - lo
	newLen := oldLen - del + len(ins)
	return fmt.Sprintf("@@ -%d,%d +%d,%d @@\n%s\n", lo+1, oldLen, lo+1+shift, newLen, strings.Join(body, "\n"))
}

type edit struct {
	p, del int
	ins    []string
	drift  int
}

func makeCase(id, seed int) Case {
	r := &Rng{state: uint64(seed)}
	n := 150 + r.below(400)
	base := make([]string, n)
	for k := range base {
		base[k] = fresh(r, fmt.Sprintf("L%d", k))
	}
	var edits []edit
	p := 2 + r.below(12)
	for p+6 < n {
		del := r.below(3)
		cnt := 0
		if del == 0 {
			cnt = 1 + r.below(3)
		} else {
			cnt = r.below(4)
		}
		ins := make([]string, cnt)
		for j := range ins {
			ins[j] = fresh(r, "N")
		}
		drift := r.below(8)
		edits = append(edits, edit{p, del, ins, drift})
		p += del + 12 + r.below(40)
	}
	var sb strings.Builder
	fmt.Fprintf(&sb, "--- a/%d.txt\n+++ b/%d.txt\n", id, id)
	shift := 0
	for _, e := range edits {
		sb.WriteString(renderHunk(base, e.p, e.del, e.ins, shift))
		shift += len(e.ins) - e.del
	}
	top := r.below(6)
	var drifted []string
	for j := 0; j < top; j++ {
		drifted = append(drifted, fresh(r, "TOP"))
	}
	expected := append([]string(nil), drifted...)
	k := 0
	for _, e := range edits {
		for k < e.p {
			line := base[k]
			if k == e.p-6 && e.drift == 1 {
				m := 1 + r.below(3)
				for j := 0; j < m; j++ {
					x := fresh(r, "X")
					drifted = append(drifted, x)
					expected = append(expected, x)
				}
			}
			if k == e.p-3 && e.drift == 2 {
				line = line + " (changed)"
			}
			drifted = append(drifted, line)
			expected = append(expected, line)
			k++
		}
		conflict := e.drift == 3 && e.del > 0
		for j := 0; j < e.del; j++ {
			line := base[k+j]
			if conflict && j == 0 {
				line = base[k+j] + " (edited)"
			}
			drifted = append(drifted, line)
			if conflict {
				expected = append(expected, line)
			}
		}
		if !conflict {
			expected = append(expected, e.ins...)
		}
		k += e.del
	}
	for ; k < n; k++ {
		drifted = append(drifted, base[k])
		expected = append(expected, base[k])
	}
	return Case{fmt.Sprintf("%d.txt", id), base, drifted, expected, sb.String()}
}

type Result struct {
	hunks, exact, offset, fuzzed, rejected int
	same                                   bool
	lines                                  int
}

func equal(a, b []string) bool {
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

func run(c Case) (Result, *BadPatch) {
	fps, e := parse(c.patch)
	if e != nil {
		return Result{}, e
	}
	fp := fps[0]
	if fp.name != c.name {
		return Result{}, &BadPatch{2, "patch names " + fp.name}
	}
	out, outcomes := apply(c.drifted, fp)
	res := Result{hunks: len(outcomes), same: equal(out, c.expected), lines: len(out)}
	for _, o := range outcomes {
		switch {
		case !o.applied:
			res.rejected++
		case o.offset == 0 && o.fuzz == 0:
			res.exact++
		case o.fuzz == 0:
			res.offset++
		default:
			res.fuzzed++
		}
	}
	return res, nil
}

type got struct {
	r   *Result
	why string
}

func tryFile(id int) got {
	r, e := run(makeCase(id, 1000+id))
	if e != nil {
		return got{nil, fmt.Sprintf("file %d: line %d: %s", id, e.line, e.why)}
	}
	return got{&r, ""}
}

func main() {
	results := make([]got, 2400)
	var wg sync.WaitGroup
	for f := range results {
		wg.Add(1)
		go func(f int) {
			defer wg.Done()
			results[f] = tryFile(f)
		}(f)
	}
	wg.Wait()
	var total Result
	differ := 0
	for _, g := range results {
		if g.r == nil {
			fmt.Println(g.why)
			continue
		}
		r := g.r
		total.hunks += r.hunks
		total.exact += r.exact
		total.offset += r.offset
		total.fuzzed += r.fuzzed
		total.rejected += r.rejected
		total.lines += r.lines
		if !r.same {
			differ++
		}
	}
	fmt.Printf("%d files, %d hunks: %d exact, %d at an offset, %d with fuzz, %d rejected\n", len(results), total.hunks, total.exact, total.offset, total.fuzzed, total.rejected)
	fmt.Printf("%d lines out, %d files differ from the expected\n", total.lines, differ)
	c := makeCase(7, 7)
	broken := []string{strings.ReplaceAll(c.patch, "@@ -", "@@ ~"), strings.ReplaceAll(c.patch, "\n ", "\n?"), c.patch[:len(c.patch)/2], "+++ b/x\n"}
	for _, b := range broken {
		if _, e := parse(b); e != nil {
			fmt.Printf("refused: line %d: %s\n", e.line, e.why)
			continue
		}
		fmt.Println("accepted a damaged patch")
	}
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func max(a, b int) int {
	if a > b {
		return a
	}
	return b
}
