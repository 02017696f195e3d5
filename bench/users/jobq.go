package main

import (
	"fmt"
	"sort"
	"strings"
)

type Work struct {
	kind   int
	n      int
	text   string
	host   string
	flaky  int
	seed   int
	rounds int
}

type Job struct {
	id, prio, seq, attempt int
	work                   Work
}

type JobError struct {
	kind    int // 0 transient, 1 bad, 2 timeout
	what    string
	attempt int
	limit   int
}

func before(a, b *Job) bool {
	if a.prio != b.prio {
		return a.prio < b.prio
	}
	return a.seq < b.seq
}

type Queue struct{ items []Job }

func (q *Queue) push(j Job) {
	q.items = append(q.items, j)
	i := len(q.items) - 1
	for i > 0 {
		up := (i - 1) / 2
		if !before(&q.items[i], &q.items[up]) {
			break
		}
		q.items[up], q.items[i] = q.items[i], q.items[up]
		i = up
	}
}

func (q *Queue) pop() (Job, bool) {
	if len(q.items) == 0 {
		return Job{}, false
	}
	top := q.items[0]
	last := q.items[len(q.items)-1]
	q.items = q.items[:len(q.items)-1]
	if len(q.items) == 0 {
		return top, true
	}
	q.items[0] = last
	n := len(q.items)
	i := 0
	for {
		l := 2*i + 1
		r := l + 1
		m := i
		if l < n && before(&q.items[l], &q.items[m]) {
			m = l
		}
		if r < n && before(&q.items[r], &q.items[m]) {
			m = r
		}
		if m == i {
			break
		}
		q.items[m], q.items[i] = q.items[i], q.items[m]
		i = m
	}
	return top, true
}

func parseNum(text string) (int, *JobError) {
	v := 0
	for _, c := range text {
		if c < '0' || c > '9' {
			return 0, &JobError{kind: 1, what: fmt.Sprintf("digit '%c' in %s", c, text)}
		}
		v = v*10 + int(c-'0')
	}
	return v, nil
}

func run(j *Job) (int, *JobError) {
	w := &j.work
	switch w.kind {
	case 0:
		if w.n > 900 {
			return 0, &JobError{kind: 2, limit: 900}
		}
		s := 0
		for i := 0; i < w.n; i++ {
			s += i * i % 7
		}
		return s, nil
	case 1:
		v, e := parseNum(w.text)
		if e != nil {
			return 0, e
		}
		return v * 3, nil
	case 2:
		if j.attempt < w.flaky {
			return 0, &JobError{kind: 0, what: w.host, attempt: j.attempt}
		}
		return len(w.host)*100 + j.attempt, nil
	default:
		h := w.seed
		for k := 0; k < w.rounds; k++ {
			h = (h*31 + 17) % 1000003
		}
		return h, nil
	}
}

var kinds = []string{"sum", "parse", "fetch", "hash"}

func sortedKeys(m map[string]int) []string {
	ks := make([]string, 0, len(m))
	for k := range m {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	return ks
}

func main() {
	hosts := []string{"alpha.example", "beta.example", "gamma.test", "delta.local", "eps"}
	q := &Queue{}
	seed := 12345
	n := 200000
	for id := 0; id < n; id++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 65536
		var w Work
		switch r % 4 {
		case 0:
			w = Work{kind: 0, n: r % 1000}
		case 1:
			var text string
			if r%13 == 0 {
				text = fmt.Sprintf("%dx%d", r%977, r%10)
			} else {
				text = fmt.Sprintf("%d", r%100000)
			}
			w = Work{kind: 1, text: text}
		case 2:
			w = Work{kind: 2, host: hosts[r%len(hosts)], flaky: r % 5}
		default:
			w = Work{kind: 3, seed: r % 5000, rounds: 20 + r%50}
		}
		q.push(Job{id: id, prio: r % 10, seq: id, work: w})
	}
	seq := n
	done := map[string]int{}
	failed := map[string]int{}
	retries, checksum, order := 0, 0, 0
	var firstBad []string
	for {
		j, ok := q.pop()
		if !ok {
			break
		}
		order++
		k := kinds[j.work.kind]
		v, e := run(&j)
		if e != nil {
			switch e.kind {
			case 0:
				if e.attempt < 3 {
					retries++
					q.push(Job{id: j.id, prio: j.prio + 2, seq: seq, attempt: e.attempt + 1, work: j.work})
					seq++
				} else {
					failed[k+": gave up on "+e.what]++
				}
			case 1:
				failed[k+": bad input"]++
				if len(firstBad) < 3 {
					firstBad = append(firstBad, fmt.Sprintf("job %d: %s", j.id, e.what))
				}
			case 2:
				failed[fmt.Sprintf("%s: over %d", k, e.limit)]++
			}
			continue
		}
		done[k]++
		checksum = (checksum*131 + v + order) % 1000000007
	}
	var b strings.Builder
	fmt.Fprintf(&b, "ran %d runs, %d retries\n", order, retries)
	for _, k := range sortedKeys(done) {
		fmt.Fprintf(&b, "done %-6s %7d\n", k, done[k])
	}
	for _, k := range sortedKeys(failed) {
		fmt.Fprintf(&b, "failed %-28s %6d\n", k, failed[k])
	}
	for _, s := range firstBad {
		b.WriteString(s + "\n")
	}
	fmt.Fprintf(&b, "checksum %d\n", checksum)
	fmt.Print(b.String())
}
