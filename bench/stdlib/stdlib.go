// The Go twin of stdlib.zyl: the same workloads, the same bytes out.
package main

import (
	"crypto/sha256"
	"encoding/csv"
	"encoding/json"
	"os/exec"
	"encoding/base64"
	"encoding/hex"
	"fmt"
	"hash/crc32"
	"math"
	"math/rand"
	"os"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
	"time"
	"unicode"
	"unicode/utf8"
	"container/heap"
	"bufio"
)

type Rec struct {
	name string
	age  int
	id   int
}

type Key struct {
	a int
	b string
}

type pair struct{ a, b int }

type Row struct {
	ID    int      `json:"id"`
	Name  string   `json:"name"`
	Score float64  `json:"score"`
	Tags  []string `json:"tags"`
}

// commas groups an int's digits by three, as `{n:,}` does.
func commas(v int) string {
	t := strconv.Itoa(v)
	sign := ""
	if t[0] == '-' {
		sign, t = "-", t[1:]
	}
	var b strings.Builder
	for i, c := range t {
		if i > 0 && (len(t)-i)%3 == 0 {
			b.WriteByte(',')
		}
		b.WriteRune(c)
	}
	return sign + b.String()
}

func lcg(s int) int { return (s*1103515245 + 12345) % 2147483648 }

func floatOf(s int) float64 {
	m := float64(s % 1000000007)
	k := s / 7 % 23
	p := 1.0
	for j := 0; j < k; j++ {
		p *= 10.0
	}
	var f float64
	if s%2 == 0 {
		f = m / p
	} else {
		f = m * p
	}
	if s%3 == 0 {
		f = -f
	}
	return f
}

// ftext lays out the shortest digits as zyl (and Python's repr) do: plain
// from 1e-4 up to below 1e16, with ".0" on whole numbers; else d.ddde+XX.
func ftext(f float64) string {
	if math.IsNaN(f) {
		return "nan"
	}
	if math.IsInf(f, 1) {
		return "inf"
	}
	if math.IsInf(f, -1) {
		return "-inf"
	}
	e := strconv.FormatFloat(f, 'e', -1, 64)
	sign := ""
	if e[0] == '-' {
		sign, e = "-", e[1:]
	}
	i := strings.IndexByte(e, 'e')
	digits := strings.Replace(e[:i], ".", "", 1)
	x, _ := strconv.Atoi(e[i+1:])
	n := len(digits)
	p := x + 1
	if p >= -3 && p <= 16 {
		if p <= 0 {
			return sign + "0." + strings.Repeat("0", -p) + digits
		}
		if p >= n {
			return sign + digits + strings.Repeat("0", p-n) + ".0"
		}
		return sign + digits[:p] + "." + digits[p:]
	}
	m := digits[:1]
	if n > 1 {
		m += "." + digits[1:]
	}
	es := "+"
	if x < 0 {
		es, x = "-", -x
	}
	return fmt.Sprintf("%s%se%s%02d", sign, m, es, x)
}

// pairHeap is the heap workload's priority queue of tuples, smallest first.
type pairHeap []pair

func (h pairHeap) Len() int { return len(h) }
func (h pairHeap) Less(i, j int) bool {
	return h[i].a < h[j].a || h[i].a == h[j].a && h[i].b < h[j].b
}
func (h pairHeap) Swap(i, j int)  { h[i], h[j] = h[j], h[i] }
func (h *pairHeap) Push(x any)   { *h = append(*h, x.(pair)) }
func (h *pairHeap) Pop() any {
	old := *h
	x := old[len(old)-1]
	*h = old[:len(old)-1]
	return x
}

// maxHeap is the heap workload's max-first heap of ints.
type maxHeap []int

func (h maxHeap) Len() int           { return len(h) }
func (h maxHeap) Less(i, j int) bool { return h[i] > h[j] }
func (h maxHeap) Swap(i, j int)      { h[i], h[j] = h[j], h[i] }
func (h *maxHeap) Push(x any)        { *h = append(*h, x.(int)) }
func (h *maxHeap) Pop() any {
	old := *h
	x := old[len(old)-1]
	*h = old[:len(old)-1]
	return x
}

// deque is a ring of ints that grows by doubling, as Go has no deque.
type deque struct {
	buf        []int
	head, size int
}

func (d *deque) grow() {
	nb := make([]int, 2*len(d.buf)+8)
	for i := 0; i < d.size; i++ {
		nb[i] = d.buf[(d.head+i)%len(d.buf)]
	}
	d.buf, d.head = nb, 0
}
func (d *deque) pushBack(x int) {
	if d.size == len(d.buf) {
		d.grow()
	}
	d.buf[(d.head+d.size)%len(d.buf)] = x
	d.size++
}
func (d *deque) pushFront(x int) {
	if d.size == len(d.buf) {
		d.grow()
	}
	d.head = (d.head - 1 + len(d.buf)) % len(d.buf)
	d.buf[d.head] = x
	d.size++
}
func (d *deque) at(i int) int { return d.buf[(d.head+i)%len(d.buf)] }
func (d *deque) popFront() int {
	x := d.buf[d.head]
	d.head = (d.head + 1) % len(d.buf)
	d.size--
	return x
}
func (d *deque) popBack() int {
	d.size--
	return d.buf[(d.head+d.size)%len(d.buf)]
}

// upto and the stages after it are the seq workload's lazy sequences:
// each is a function giving the next element and whether there was one.
type seqf func() (int, bool)

func upto(n int) seqf {
	i := 0
	return func() (int, bool) {
		if i >= n {
			return 0, false
		}
		i++
		return i - 1, true
	}
}
func smap(s seqf, f func(int) int) seqf {
	return func() (int, bool) {
		x, ok := s()
		if !ok {
			return 0, false
		}
		return f(x), true
	}
}
func sfilter(s seqf, f func(int) bool) seqf {
	return func() (int, bool) {
		for {
			x, ok := s()
			if !ok || f(x) {
				return x, ok
			}
		}
	}
}
func stakeWhile(s seqf, f func(int) bool) seqf {
	done := false
	return func() (int, bool) {
		if done {
			return 0, false
		}
		x, ok := s()
		if !ok || !f(x) {
			done = true
			return 0, false
		}
		return x, true
	}
}
func stake(s seqf, n int) seqf {
	return func() (int, bool) {
		if n <= 0 {
			return 0, false
		}
		n--
		return s()
	}
}
func sskip(s seqf, n int) seqf {
	return func() (int, bool) {
		for ; n > 0; n-- {
			if _, ok := s(); !ok {
				return 0, false
			}
		}
		return s()
	}
}

// eshort is `{f:e}`: the shortest digits in exponent form, as Go's 'e' with
// precision -1 writes them, and nan and inf as zyl writes them.
func eshort(f float64, prec int) string {
	if math.IsNaN(f) || math.IsInf(f, 0) {
		return ftext(f)
	}
	return strconv.FormatFloat(f, 'e', prec, 64)
}

// center is `pad` with the odd fill after the text, as zyl's center and `^` do.
func center(t string, w int, fill string) string {
	p := w - utf8.RuneCountInString(t)
	if p <= 0 {
		return t
	}
	return strings.Repeat(fill, p/2) + t + strings.Repeat(fill, p-p/2)
}

func padLeft(t string, w int, fill string) string {
	p := w - utf8.RuneCountInString(t)
	if p <= 0 {
		return t
	}
	return strings.Repeat(fill, p) + t
}

func padRight(t string, w int, fill string) string {
	p := w - utf8.RuneCountInString(t)
	if p <= 0 {
		return t
	}
	return t + strings.Repeat(fill, p)
}

// charIndex is a byte offset of Index or LastIndex as a count of characters.
func charIndex(s string, at int) int {
	if at < 0 {
		return -1
	}
	return utf8.RuneCountInString(s[:at])
}

// firstRunes is zyl's slice(0, k) of a text: its first k characters.
func firstRunes(s string, k int) string {
	r := []rune(s)
	if len(r) < k {
		k = len(r)
	}
	return string(r[:k])
}

func readLines(p string) []string {
	b, _ := os.ReadFile(p)
	s := string(b)
	s = strings.TrimSuffix(s, "\n")
	if s == "" {
		return nil
	}
	return strings.Split(s, "\n")
}

func workload(name, dir string, n int) {
	switch name {
	case "parse":
		ti, tf, big, bad := 0, 0.0, 0, 0
		for _, line := range readLines(dir + "/nums.txt") {
			if strings.Contains(line, ".") || strings.Contains(line, "e") {
				f, _ := strconv.ParseFloat(line, 64)
				if math.Abs(f) < 1e9 {
					tf += f
				} else {
					big++
				}
			} else if v, err := strconv.Atoi(line); err == nil {
				ti += v
			} else {
				bad++
			}
		}
		fmt.Printf("parse ints %d floats %s big %d bad %d\n", ti, ftext(tf), big, bad)
	case "ftoa":
		s, bytes, same := 1, 0, 0
		for i := 0; i < n; i++ {
			s = lcg(s)
			f := floatOf(s)
			t := ftext(f)
			bytes += len(t)
			if g, _ := strconv.ParseFloat(t, 64); g == f {
				same++
			}
			if i%(n/8) == 0 {
				fmt.Println(t)
			}
		}
		fmt.Printf("ftoa bytes %d round-trip %d of %d\n", bytes, same, n)
	case "fmt":
		s, bytes := 5, 0
		for i := 0; i < n; i++ {
			s = lcg(s)
			f := float64(s-1073741824) / 65536.0
			v := s%100000 - 50000
			t := fmt.Sprintf("%.3f|%8d|%12.1f|%-7d|", f, v, f, v)
			bytes += len(t)
			if i%(n/4) == 0 {
				fmt.Println(t)
			}
		}
		fmt.Printf("fmt bytes %d\n", bytes)
	case "itoa":
		s, bytes, back := 9, 0, 0
		for i := 0; i < n; i++ {
			s = lcg(s)
			v := (s - 1073741824) * (s%4096 + 1) * (i%3 + 1)
			t := strconv.Itoa(v)
			bytes += len(t) + len(strconv.Itoa(i))
			b, _ := strconv.Atoi(t)
			back += b % 1000
		}
		fmt.Printf("itoa bytes %d back %d\n", bytes, back)
	case "sortstr":
		s := 11
		xs := make([]string, 0)
		for i := 0; i < n; i++ {
			s = lcg(s)
			xs = append(xs, fmt.Sprintf("w%d-%dx", s%1000003, s%97))
		}
		sort.Strings(xs)
		fmt.Printf("sortstr %s %s %s\n", xs[0], xs[n/2], xs[n-1])
	case "sortrec":
		s := 13
		rs := make([]Rec, 0)
		for i := 0; i < n; i++ {
			s = lcg(s)
			rs = append(rs, Rec{fmt.Sprintf("n%d", s%5000), s % 90, i})
		}
		byAge := append([]Rec(nil), rs...)
		sort.SliceStable(byAge, func(i, j int) bool { return byAge[i].age < byAge[j].age })
		stable := true
		for i := 1; i < n; i++ {
			a, b := byAge[i-1], byAge[i]
			if a.age > b.age || (a.age == b.age && a.id > b.id) {
				stable = false
			}
		}
		byTwo := append([]Rec(nil), rs...)
		sort.SliceStable(byTwo, func(i, j int) bool {
			if byTwo[i].age != byTwo[j].age {
				return byTwo[i].age < byTwo[j].age
			}
			return byTwo[i].name < byTwo[j].name
		})
		ordered := true
		for i := 1; i < n; i++ {
			a, b := byTwo[i-1], byTwo[i]
			if a.age > b.age || (a.age == b.age && (a.name > b.name || (a.name == b.name && a.id > b.id))) {
				ordered = false
			}
		}
		sort.SliceStable(rs, func(i, j int) bool { return rs[i].name < rs[j].name })
		fmt.Printf("sortrec %d %d %d stable %v %v\n", byAge[n/3].id, byTwo[n/3].id, rs[n/3].id, stable, ordered)
	case "maps":
		// Go's maps have no order: the insertion order is kept beside them.
		m := map[int]int{}
		order := []int{}
		t := map[pair]int{}
		k := map[Key]int{}
		s := 17
		for i := 0; i < n; i++ {
			s = lcg(s)
			if _, ok := m[s%100003]; !ok {
				order = append(order, s%100003)
			}
			m[s%100003] = i
			t[pair{s % 1009, i % 13}] = i
			k[Key{s % 997, fmt.Sprintf("k%d", i%11)}] = i
		}
		total := 0
		for r := 0; r < 5; r++ {
			for key, v := range m {
				total += key + v%7
			}
			keys := make([]int, 0, len(m))
			vals := make([]int, 0, len(m))
			for _, key := range order {
				keys = append(keys, key)
				vals = append(vals, m[key])
			}
			total += len(keys) + vals[len(m)/2]
		}
		for i := 0; i < n; i++ {
			total += t[pair{i % 1009, i % 13}]
			if v, ok := k[Key{i % 997, fmt.Sprintf("k%d", i%11)}]; ok {
				total += v
			} else {
				total += 1
			}
		}
		fmt.Printf("maps %d %d %d %d\n", len(m), len(t), len(k), total)
	case "sets":
		a := map[int]struct{}{}
		b := map[int]struct{}{}
		s := 19
		for i := 0; i < n; i++ {
			s = lcg(s)
			a[s%(n*2)] = struct{}{}
			b[i*3%(n*2)] = struct{}{}
		}
		total := 0
		for r := 0; r < 5; r++ {
			u := make(map[int]struct{}, len(a))
			for x := range a {
				u[x] = struct{}{}
			}
			for x := range b {
				u[x] = struct{}{}
			}
			x := map[int]struct{}{}
			d := map[int]struct{}{}
			for v := range a {
				if _, ok := b[v]; ok {
					x[v] = struct{}{}
				} else {
					d[v] = struct{}{}
				}
			}
			total += len(u) + len(x) + len(d)
		}
		fmt.Printf("sets %d %d %d\n", len(a), len(b), total)
	case "text":
		total, up, cs := 0, 0, 0
		for _, line := range readLines(dir + "/text.txt") {
			l := strings.ToLower(line)
			u := strings.ToUpper(line)
			tr := strings.TrimSpace(line)
			total += len(l) + len(u) + len([]rune(tr))
			if strings.HasPrefix(l, "  the") || strings.HasPrefix(tr, "Ωmega") {
				up++
			}
			for _, c := range line {
				if unicode.IsLetter(c) {
					cs++
				}
			}
			for i := 0; i < len(line); i++ {
				if line[i] > 127 {
					total++
				}
			}
		}
		fmt.Printf("text %d %d %d\n", total, up, cs)
	case "lines":
		f, err := os.Open(dir + "/big.txt")
		if err != nil {
			return
		}
		defer f.Close()
		sc := bufio.NewScanner(f)
		sc.Buffer(make([]byte, 1<<20), 1<<30)
		count, bytes, hits := 0, 0, 0
		for sc.Scan() {
			line := sc.Text()
			count++
			bytes += len(line)
			if strings.HasPrefix(line, "GET /a") {
				hits++
			}
		}
		fmt.Printf("lines %d %d %d\n", count, bytes, hits)
	case "stdin":
		sc := bufio.NewScanner(os.Stdin)
		sc.Buffer(make([]byte, 1<<20), 1<<30)
		count, bytes, hits := 0, 0, 0
		for sc.Scan() {
			line := sc.Text()
			count++
			bytes += len(line)
			if strings.HasPrefix(line, "GET /a") {
				hits++
			}
		}
		fmt.Printf("stdin %d %d %d\n", count, bytes, hits)
	case "write":
		var out strings.Builder
		for i := 0; i < n; i++ {
			fmt.Fprintf(&out, "line %d: value %d and more\n", i, i*7%1000)
		}
		os.WriteFile(dir+"/out.txt", []byte(out.String()), 0o644)
		back, _ := os.ReadFile(dir + "/out.txt")
		fmt.Printf("write %d\n", len(back))
	case "walk":
		total, count := 0, 0
		for r := 0; r < 5; r++ {
			filepath.WalkDir(dir+"/tree", func(p string, d os.DirEntry, err error) error {
				if err == nil && !d.IsDir() {
					count++
					total += len(p)
					if strings.HasSuffix(p, ".txt") {
						total++
					}
				}
				return nil
			})
		}
		fmt.Printf("walk %d %d\n", count, total)
	case "codec":
		var sb strings.Builder
		for i := 0; i < n; i++ {
			fmt.Fprintf(&sb, "block %d of the data, ünïcödé %d\n", i, i*31%977)
		}
		b := []byte(sb.String())
		h := hex.EncodeToString(b)
		e := base64.StdEncoding.EncodeToString(b)
		d, _ := base64.StdEncoding.DecodeString(e)
		x, _ := hex.DecodeString(h)
		fmt.Printf("codec %d %d %d %d %d %x %d\n", len(b), len(h), len(e), len(d), len(x), sha256.Sum256(b), crc32.ChecksumIEEE(b))
	case "date":
		total, last := 0, ""
		base := time.Date(1970, 1, 1, 0, 0, 0, 0, time.UTC)
		for i := 0; i < n; i++ {
			d := base.AddDate(0, 0, i%60000)
			wd := (int(d.Weekday())+6)%7 + 1
			t := fmt.Sprintf("%d/%2d/%2d %d", d.Year(), int(d.Month()), d.Day(), wd)
			total += len(t) + len(d.Format("2006-01-02"))
			last = t
		}
		fmt.Printf("date %d %s\n", total, last)
	case "randx":
		r := rand.New(rand.NewSource(7))
		dice := make([]int, 6)
		wide := make([]int, 10)
		fl := make([]int, 4)
		for i := 0; i < n; i++ {
			dice[r.Intn(6)]++
			wide[r.Intn(1000000)/100000]++
			fl[int(r.Float64()*4.0)]++
		}
		even := true
		for _, c := range dice {
			if c < n/6-n/100 || c > n/6+n/100 {
				even = false
			}
		}
		for _, c := range wide {
			if c < n/10-n/100 || c > n/10+n/100 {
				even = false
			}
		}
		for _, c := range fl {
			if c < n/4-n/100 || c > n/4+n/100 {
				even = false
			}
		}
		m := n / 5
		xs := make([]int, m)
		for i := range xs {
			xs[i] = i
		}
		r.Shuffle(m, func(i, j int) { xs[i], xs[j] = xs[j], xs[i] })
		moved := 0
		for i := 0; i < m; i++ {
			if xs[i] != i {
				moved++
			}
		}
		picks := 0
		for i := 0; i < m; i++ {
			picks += xs[r.Intn(len(xs))] % 2
		}
		sort.Ints(xs)
		perm := true
		for i := 0; i < m; i++ {
			if xs[i] != i {
				perm = false
			}
		}
		fmt.Printf("randx even %v perm %v moved %v picks %v\n", even, perm, moved > m/2, picks > m/3 && picks < m*2/3)
	case "textb":
		var acc strings.Builder
		for i := 0; i < n; i++ {
			acc.WriteString(strconv.Itoa(i) + ",")
		}
		parts := make([]string, 0)
		for i := 0; i < n; i++ {
			parts = append(parts, "p"+strconv.Itoa(i%977))
		}
		joined := strings.Join(parts, ",")
		nb, s := 0, 3
		for i := 0; i < n; i++ {
			s = lcg(s)
			f := float64(s-1073741824) / 4096.0
			t := fmt.Sprintf("%.3f|%12d|%08x|%-9d|%s", f, s, s, i, commas(i))
			nb += len(t)
			if i%(n/3) == 0 {
				fmt.Println(t)
			}
		}
		rep := strings.Repeat("ab-", n)
		r1 := strings.ReplaceAll(joined, ",", ";;")
		r2 := strings.ReplaceAll(rep, "b-a", "X")
		back := strings.Join(strings.Split(joined, ","), "|")
		a := acc.String()
		words := strings.Split(a, ",")
		fmt.Printf("textb %d %d %d %d %d %d %d %d\n", len(a), len(joined), nb, len(rep), len(r1), len(r2), len(back), len(words))
	case "sortn":
		s := 23
		ints := make([]int, 0)
		fls := make([]float64, 0)
		for i := 0; i < n; i++ {
			s = lcg(s)
			ints = append(ints, s%1000000-500000)
			fls = append(fls, float64(s-1073741824)/7.0)
		}
		sort.Ints(ints)
		sort.Float64s(fls)
		tups := make([]pair, 0)
		for i := 0; i < n/5; i++ {
			s = lcg(s)
			tups = append(tups, pair{s % 1000, i})
		}
		sort.Slice(tups, func(i, j int) bool {
			if tups[i].a != tups[j].a {
				return tups[i].a < tups[j].a
			}
			return tups[i].b < tups[j].b
		})
		byKey := append([]int(nil), ints...)
		sort.SliceStable(byKey, func(i, j int) bool { return byKey[i]%1000 < byKey[j]%1000 })
		rev := make([]int, len(byKey))
		for i, v := range byKey {
			rev[len(byKey)-1-i] = v
		}
		distinct := map[int]bool{}
		for _, v := range ints {
			distinct[v] = true
		}
		found := 0
		for k := 0; k < n/5; k++ {
			probe := k*5 - 500000
			lo, hi := 0, len(ints)
			for lo < hi {
				mid := (lo + hi) / 2
				if ints[mid] < probe {
					lo = mid + 1
				} else {
					hi = mid
				}
			}
			if lo < len(ints) && ints[lo] == probe {
				found++
			}
		}
		stable := true
		for i := 1; i < len(byKey); i++ {
			if byKey[i-1]%1000 == byKey[i]%1000 && byKey[i-1] > byKey[i] {
				stable = false
			}
		}
		fmt.Printf("sortn %d %d %d %s %s %s (%d, %d) (%d, %d) %d %d %d %d %v\n", ints[0], ints[n/2], ints[n-1],
			ftext(fls[0]), ftext(fls[n/2]), ftext(fls[n-1]), tups[0].a, tups[0].b, tups[n/10].a, tups[n/10].b,
			byKey[n/3], rev[0], len(distinct), found, stable)
	case "jsonw":
		rows := make([]Row, 0)
		for i := 0; i < n; i++ {
			rows = append(rows, Row{i, fmt.Sprintf("name \"%d\" ü", i%97), float64(i%1000) * 0.25, []string{"t" + strconv.Itoa(i%7), "x"}})
		}
		doc, _ := json.Marshal(rows)
		var back []map[string]any
		json.Unmarshal(doc, &back)
		sum := 0
		for i := 0; i < n/10; i++ {
			sum += int(back[i*10]["id"].(float64))
		}
		var sb strings.Builder
		w := csv.NewWriter(&sb)
		w.UseCRLF = true
		for _, r := range rows {
			w.Write([]string{strconv.Itoa(r.ID), r.Name, ftext(r.Score), strings.Join(r.Tags, ";")})
		}
		w.Flush()
		text := sb.String()
		fmt.Printf("jsonw %d %d %d %d\n", len(doc), sum, len(text), strings.Count(text, "\n"))
	case "heap":
		s, sum := 17, 0
		h := &pairHeap{}
		for i := 0; i < n; i++ {
			s = lcg(s)
			heap.Push(h, pair{s % 100000, i})
			if i%3 == 2 {
				t := heap.Pop(h).(pair)
				sum = (sum*31 + t.a + t.b) % 1000000007
			}
		}
		prev, bad, left := pair{-1, -1}, 0, h.Len()
		for h.Len() > 0 {
			t := heap.Pop(h).(pair)
			if t.a < prev.a || t.a == prev.a && t.b < prev.b {
				bad++
			}
			prev = t
			sum = (sum*31 + t.a*7 + t.b) % 1000000007
		}
		xs := make(maxHeap, 0)
		for i := 0; i < n; i++ {
			s = lcg(s)
			xs = append(xs, s%1000003)
		}
		mx := &xs
		heap.Init(mx)
		top := 0
		for i := 0; i < 1000; i++ {
			top = (top*31 + heap.Pop(mx).(int)) % 1000000007
		}
		fmt.Printf("heap %d %d %d %d %d %d\n", left, sum, bad, top, (*mx)[0], mx.Len())
	case "deque":
		s := 19
		vals := make([]int, 0)
		for i := 0; i < n; i++ {
			s = lcg(s)
			vals = append(vals, s%1000000)
		}
		w, sum := 1000, 0
		d := &deque{}
		for i := 0; i < n; i++ {
			v := vals[i]
			for d.size > 0 && vals[d.at(d.size-1)] <= v {
				d.popBack()
			}
			d.pushBack(i)
			if d.at(0) <= i-w {
				d.popFront()
			}
			if i >= w-1 {
				sum = (sum + vals[d.at(0)]) % 1000000007
			}
		}
		q, got := &deque{}, 0
		for i := 0; i < n; i++ {
			q.pushBack(vals[i])
			if i%3 == 0 {
				x := q.popFront()
				got = (got*7 + x) % 1000000007
				if x%5 == 0 {
					q.pushFront(x / 5)
				}
			}
		}
		first, last := -1, -1
		if q.size > 0 {
			first, last = q.at(0), q.at(q.size-1)
		}
		fmt.Printf("deque %d %d %d %d %d %d\n", sum, got, q.size, first, last, q.at(q.size/2))
	case "seq":
		total := 0
		for it := stakeWhile(sfilter(smap(upto(n), func(x int) int { return x*3 + 1 }), func(x int) bool { return x%7 != 0 }), func(x int) bool { return x < 3*n-5 }); ; {
			x, ok := it()
			if !ok {
				break
			}
			total = (total + x) % 1000000007
		}
		cnt := 0
		for it := sfilter(stake(sskip(upto(n), 10), n/2), func(x int) bool { return x%3 == 0 }); ; {
			if _, ok := it(); !ok {
				break
			}
			cnt++
		}
		zs := 0
		a, b := upto(n), smap(upto(n), func(x int) int { return x * x % 1000 })
		for {
			x, ok := a()
			if !ok {
				break
			}
			y, ok := b()
			if !ok {
				break
			}
			zs = (zs + x*y) % 1000000007
		}
		en, i := 0, 0
		for it := upto(n / 2); ; i++ {
			x, ok := it()
			if !ok {
				break
			}
			en += x - i
		}
		firsts := []string{}
		for it := stake(sfilter(upto(n), func(x int) bool { return x%1000 == 999 }), 5); ; {
			x, ok := it()
			if !ok {
				break
			}
			firsts = append(firsts, strconv.Itoa(x))
		}
		fmt.Printf("seq %d %d %d %d [%s]\n", total, cnt, zs, en, strings.Join(firsts, ", "))
	case "jsonb":
		recs := make([]map[string]any, 0)
		for i := 0; i < n; i++ {
			o := map[string]any{}
			o["a_id"] = float64(i)
			o["b_name"] = fmt.Sprintf("ünï \"%d\" ☃\t%d\u0001", i%89, i%3)
			o["c_score"] = float64(i%1000)*0.37 - 100.0
			o["d_ok"] = i%2 == 0
			o["a_id"] = float64(i * 3)
			recs = append(recs, o)
		}
		wide := map[string]any{}
		for i := 0; i < n/40; i++ {
			wide[fmt.Sprintf("k%06d", i)] = float64(i%977) / 8.0
		}
		text := func(v any) string {
			var b strings.Builder
			e := json.NewEncoder(&b)
			e.SetEscapeHTML(false)
			e.Encode(v)
			return strings.TrimSuffix(b.String(), "\n")
		}
		doc, wt := text(recs), text(wide)
		wr := []rune(wt)
		fmt.Printf("jsonb %d %d %s %s\n", len(doc), len(wt), firstRunes(doc, 160), string(wr[len(wr)-60:]))
	case "fmtx":
		s, nb := 23, 0
		for i := 0; i < n; i++ {
			s = lcg(s)
			f := float64(s-1073741824) / 4096.0
			v := s%2000000 - 1000000
			t := fmt.Sprintf("%s|%s|%x|%b|%s|%+.2f|%09d|%s|%14.4f", eshort(f, -1), eshort(f, 3), v, s%65536, commas(v), f, v, center(strconv.Itoa(v), 12, "*"), f)
			u := padLeft(strconv.Itoa(i%1000), 6, "·") + padRight(fmt.Sprintf("ß%d", i%7), 5, "-") + center("é", i%9, "=")
			nb += len(t) + utf8.RuneCountInString(u)
			if i%(n/4) == 0 {
				fmt.Println(t)
				fmt.Println(u)
			}
		}
		fmt.Printf("fmtx bytes %d\n", nb)
	case "textops":
		parts := make([]string, 0)
		s := 29
		for i := 0; i < n/10; i++ {
			s = lcg(s)
			parts = append(parts, fmt.Sprintf("Ünïcödé wörds %d ΑΒΓ straße", s%1000))
		}
		body := strings.Join(parts, " ")
		needle := "wörds 999 ΑΒΓ straße Ünïcödé wörds"
		hits, pos := 0, 0
		for k := 0; k < 200; k++ {
			nk := fmt.Sprintf("%s %d", needle, k)
			at := charIndex(body, strings.Index(body, nk))
			last := charIndex(body, strings.LastIndex(body, nk))
			hits += strings.Count(body, fmt.Sprintf("ΑΒΓ straße Ünïcödé wörds %d", k))
			pos = (pos + at + last) % 1000000007
		}
		// zyl's to_upper maps ß to SS, as Unicode's full case map does.
		lo, up := strings.ToLower(body), strings.ReplaceAll(strings.ToUpper(body), "ß", "SS")
		trimmed, stripped := 0, 0
		for i := 0; i < n; i++ {
			t := "  \t " + parts[i%len(parts)] + "\n "
			trimmed += utf8.RuneCountInString(strings.TrimSpace(t)) + utf8.RuneCountInString(strings.TrimLeftFunc(t, unicode.IsSpace))*2 + utf8.RuneCountInString(strings.TrimRightFunc(t, unicode.IsSpace))*3
			if p := parts[i%len(parts)]; strings.HasPrefix(p, "Ünïcödé ") {
				if r := p[len("Ünïcödé "):]; strings.HasSuffix(r, " straße") {
					stripped += utf8.RuneCountInString(r[:len(r)-len(" straße")])
				}
			}
		}
		fmt.Printf("textops %d %d %d %d %d %s %s %d %d\n", utf8.RuneCountInString(body), hits, pos, strings.Count(lo, "ünïcödé"), strings.Count(up, "STRASSE"), firstRunes(lo, 40), firstRunes(up, 40), trimmed, stripped)
	case "files":
		os.MkdirAll(dir+"/small", 0o755)
		for i := 0; i < n; i++ {
			os.WriteFile(fmt.Sprintf("%s/small/f%d-%d.txt", dir, i%100, i), []byte(fmt.Sprintf("file %d\nline two %d\n", i, i*3)), 0o644)
		}
		nb, lines, exts := 0, 0, 0
		filepath.WalkDir(dir+"/small", func(p string, d os.DirEntry, err error) error {
			if err != nil || d.IsDir() {
				return nil
			}
			b, err := os.ReadFile(p)
			if err != nil {
				return nil
			}
			t := string(b)
			nb += len(t)
			lines += len(strings.Split(strings.TrimSuffix(t, "\n"), "\n"))
			base := filepath.Base(p)
			if filepath.Ext(p) == ".txt" && strings.HasPrefix(strings.TrimSuffix(base, filepath.Ext(base)), "f") {
				exts += len(filepath.Join(filepath.Dir(p), "x"))
			}
			return nil
		})
		outs := 0
		for i := 0; i < n/100; i++ {
			o, err := exec.Command("echo", "run", strconv.Itoa(i)).Output()
			if err == nil {
				outs += len(o)
			}
		}
		fmt.Printf("files %d %d %d %d\n", nb, lines, exts, outs)
	case "dparse":
		total, bad := 0, 0
		epoch := time.Date(1970, 1, 1, 0, 0, 0, 0, time.UTC)
		for i := 0; i < n; i++ {
			d := epoch.AddDate(0, 0, i*7919%2900000-700000)
			t := d.Format("2006-01-02")
			if i%16 == 0 {
				if e, err := time.Parse("2006-01-02", t[:8]+"31"); err == nil {
					total += e.Day()
				} else {
					bad++
				}
			}
			back, err := time.Parse("2006-01-02", t)
			if err != nil {
				continue
			}
			total += int(back.Unix()/86400)%1000 + back.YearDay()
		}
		fmt.Printf("dparse %d %d\n", total, bad)
	case "random":
		r := rand.New(rand.NewSource(42))
		counts := make([]int, 10)
		fsIn := 0
		for i := 0; i < n; i++ {
			counts[r.Intn(10)]++
			f := r.Float64()
			if f >= 0 && f < 1 {
				fsIn++
			}
		}
		even := true
		for _, c := range counts {
			if c < n/10-n/100 || c > n/10+n/100 {
				even = false
			}
		}
		fmt.Printf("random even %v floats %v\n", even, fsIn == n)
	}
}

func main() {
	name, dir, n := "parse", ".", 1000000
	if len(os.Args) > 1 {
		name = os.Args[1]
	}
	if len(os.Args) > 2 {
		dir = os.Args[2]
	}
	if len(os.Args) > 3 {
		n, _ = strconv.Atoi(os.Args[3])
	}
	workload(name, dir, n)
}
