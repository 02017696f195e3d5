package main

import (
	"bufio"
	"fmt"
	"os"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
)

type Row struct {
	id     int
	name   string
	dept   string
	salary int
}

type Op struct {
	kind int // 0 put, 1 del, 2 raise
	row  Row
	id   int
	dept string
	pct  int
}

type Store struct {
	rows   map[int]Row
	byDept map[string]map[int]bool
}

type Rng struct{ state int64 }

func (r *Rng) next() int {
	x := r.state
	x ^= x << 13
	x ^= x >> 7
	x ^= x << 17
	r.state = x
	return int(x & 0x7fffffffffff)
}

func (r *Rng) below(n int) int { return r.next() % n }

func fnv(text string) int {
	h := 2166136261
	for i := 0; i < len(text); i++ {
		h = ((h ^ int(text[i])) * 16777619) & 0xffffffff
	}
	return h
}

func newStore() *Store {
	return &Store{rows: map[int]Row{}, byDept: map[string]map[int]bool{}}
}

func (s *Store) clone() *Store {
	c := newStore()
	for k, v := range s.rows {
		c.rows[k] = v
	}
	for d, set := range s.byDept {
		m := map[int]bool{}
		for k := range set {
			m[k] = true
		}
		c.byDept[d] = m
	}
	return c
}

func (s *Store) unindex(id int) {
	if old, ok := s.rows[id]; ok {
		if set, ok := s.byDept[old.dept]; ok {
			delete(set, id)
		}
	}
}

func (s *Store) apply(op Op) {
	switch op.kind {
	case 0:
		s.unindex(op.row.id)
		s.rows[op.row.id] = op.row
		set, ok := s.byDept[op.row.dept]
		if !ok {
			set = map[int]bool{}
			s.byDept[op.row.dept] = set
		}
		set[op.row.id] = true
	case 1:
		s.unindex(op.id)
		delete(s.rows, op.id)
	case 2:
		for id := range s.byDept[op.dept] {
			r := s.rows[id]
			r.salary = r.salary + r.salary*op.pct/100
			s.rows[id] = r
		}
	}
}

func textOf(lines []string) string { return strings.Join(lines, "\n") + "\n" }

func encode(op Op) string {
	switch op.kind {
	case 0:
		r := op.row
		return fmt.Sprintf("PUT %d %s %s %d", r.id, r.name, r.dept, r.salary)
	case 1:
		return fmt.Sprintf("DEL %d", op.id)
	}
	return fmt.Sprintf("RAISE %s %d", op.dept, op.pct)
}

func seal(body string) string { return fmt.Sprintf("%s|%x", body, fnv(body)) }

type WalError struct {
	line   int
	reason string
}

func decode(line string, no int) (Op, *WalError) {
	parts := strings.Split(line, " ")
	bad := &WalError{no, "malformed"}
	switch parts[0] {
	case "PUT":
		if len(parts) != 5 {
			return Op{}, bad
		}
		id, e1 := strconv.Atoi(parts[1])
		sal, e2 := strconv.Atoi(parts[4])
		if e1 != nil || e2 != nil {
			return Op{}, bad
		}
		return Op{kind: 0, row: Row{id, parts[2], parts[3], sal}}, nil
	case "DEL":
		id, e := strconv.Atoi(parts[1])
		if e != nil {
			return Op{}, bad
		}
		return Op{kind: 1, id: id}, nil
	case "RAISE":
		p, e := strconv.Atoi(parts[2])
		if e != nil {
			return Op{}, bad
		}
		return Op{kind: 2, dept: parts[1], pct: p}, nil
	}
	return Op{}, bad
}

func checkLine(line string, no int) (Op, *WalError) {
	bar := strings.LastIndex(line, "|")
	if bar < 0 {
		return Op{}, &WalError{no, "no checksum"}
	}
	body := line[:bar]
	if fmt.Sprintf("%x", fnv(body)) != line[bar+1:] {
		return Op{}, &WalError{no, "checksum"}
	}
	return decode(body, no)
}

func (s *Store) snapshot() string {
	var out []string
	for _, r := range s.rows {
		out = append(out, seal(encode(Op{kind: 0, row: r})))
	}
	out = append(out, "")
	return strings.Join(out, "\n")
}

func (s *Store) digest() string {
	ids := make([]int, 0, len(s.rows))
	for id := range s.rows {
		ids = append(ids, id)
	}
	sort.Ints(ids)
	total, h := 0, 0
	for _, id := range ids {
		r := s.rows[id]
		total += r.salary
		h = (h*31 + fnv(fmt.Sprintf("%d%s%s%d", r.id, r.name, r.dept, r.salary))) & 0xffffffffff
	}
	return fmt.Sprintf("%d rows, payroll %d, digest %x", len(s.rows), total, h)
}

func lines(text string) []string {
	ls := strings.Split(text, "\n")
	if len(ls) > 0 && ls[len(ls)-1] == "" {
		ls = ls[:len(ls)-1]
	}
	return ls
}

func readText(p string) string {
	b, err := os.ReadFile(p)
	if err != nil {
		panic(err)
	}
	return string(b)
}

func exists(p string) bool { _, err := os.Stat(p); return err == nil }

func appendText(p, t string) {
	f, err := os.OpenFile(p, os.O_APPEND|os.O_CREATE|os.O_WRONLY, 0644)
	if err != nil {
		panic(err)
	}
	f.WriteString(t)
	f.Close()
}

func writeText(p, t string) {
	if err := os.WriteFile(p, []byte(t), 0644); err != nil {
		panic(err)
	}
}

type Replay struct {
	store                *Store
	txns, torn, corrupt int
}

func replay(dir string) Replay {
	st := newStore()
	corrupt := 0
	snap := dir + "/snapshot"
	if exists(snap) {
		for _, line := range lines(readText(snap)) {
			op, err := checkLine(line, 0)
			if err != nil {
				corrupt++
				continue
			}
			st.apply(op)
		}
	}
	txns, torn := 0, 0
	var pending []Op
	open := false
	no := 0
	for _, line := range lines(readText(dir + "/wal")) {
		no++
		if strings.HasPrefix(line, "BEGIN") {
			pending = nil
			open = true
		} else if strings.HasPrefix(line, "COMMIT") {
			if open {
				for _, op := range pending {
					st.apply(op)
				}
				txns++
			}
			open = false
		} else {
			op, err := checkLine(line, no)
			if err != nil {
				corrupt++
				open = false
				continue
			}
			pending = append(pending, op)
		}
	}
	if open {
		torn++
	}
	return Replay{st, txns, torn, corrupt}
}

var DEPTS = []string{"eng", "ops", "sales", "legal", "hr", "research", "support"}
var NAMES = []string{"ada", "bo", "cy", "dee", "eve", "fox", "gus", "hal", "ivy", "jo"}

func randomTxn(rng *Rng, nextID int) []Op {
	n := 1 + rng.below(6)
	var ops []Op
	for i := 0; i < n; i++ {
		k := rng.below(10)
		if k < 6 {
			id := rng.below(nextID + 1)
			name := fmt.Sprintf("%s%d", NAMES[rng.below(len(NAMES))], id)
			dept := DEPTS[rng.below(len(DEPTS))]
			ops = append(ops, Op{kind: 0, row: Row{id, name, dept, 30000 + rng.below(90000)}})
		} else if k < 9 {
			ops = append(ops, Op{kind: 1, id: rng.below(nextID + 1)})
		} else {
			d := DEPTS[rng.below(len(DEPTS))]
			ops = append(ops, Op{kind: 2, dept: d, pct: 1 + rng.below(3)})
		}
	}
	return ops
}

func report(w *bufio.Writer, st *Store) {
	for _, d := range DEPTS {
		var rows []Row
		for id := range st.byDept[d] {
			rows = append(rows, st.rows[id])
		}
		sort.Slice(rows, func(i, j int) bool {
			if rows[i].salary != rows[j].salary {
				return rows[i].salary > rows[j].salary
			}
			return rows[i].id < rows[j].id
		})
		sum := 0
		for _, r := range rows {
			sum += r.salary
		}
		k := len(rows)
		if k > 3 {
			k = 3
		}
		var top []string
		for _, r := range rows[:k] {
			top = append(top, fmt.Sprintf("%s:%d", r.name, r.salary))
		}
		avg := 0
		if len(rows) > 0 {
			avg = sum / len(rows)
		}
		fmt.Fprintf(w, "  %-9s%5d avg %6d  top %s\n", d, len(rows), avg, strings.Join(top, " "))
	}
}

func runRound(w *bufio.Writer, dir string, round int, rng *Rng) {
	live := newStore()
	committed := newStore()
	writeText(dir+"/wal", "")
	if exists(dir + "/snapshot") {
		os.Remove(dir + "/snapshot")
	}
	nextID := 0
	var batch []string
	txns := 3000 + rng.below(2000)
	crashAt := txns - 1 - rng.below(50)
	written := 0
	for t := 0; t < txns; t++ {
		ops := randomTxn(rng, nextID)
		nextID += 2
		if t == crashAt {
			// what the last commit left, before the torn transaction's ops
			committed = live.clone()
		}
		batch = append(batch, fmt.Sprintf("BEGIN %d", t))
		for _, op := range ops {
			batch = append(batch, seal(encode(op)))
			live.apply(op)
		}
		if t == crashAt {
			keep := len(batch) - (len(ops)+1)/2
			appendText(dir+"/wal", textOf(batch[:keep]))
			break
		}
		batch = append(batch, fmt.Sprintf("COMMIT %d", t))
		written++
		if len(batch) > 400 {
			appendText(dir+"/wal", textOf(batch))
			batch = nil
		}
		if t%1000 == 999 {
			appendText(dir+"/wal", textOf(batch))
			batch = nil
			writeText(dir+"/snapshot.tmp", live.snapshot())
			os.Rename(dir+"/snapshot.tmp", dir+"/snapshot")
			writeText(dir+"/wal", "")
		}
	}
	if round%2 == 1 {
		ls := lines(readText(dir + "/wal"))
		i := len(ls) - 1
		for i >= 0 && !strings.HasPrefix(ls[i], "PUT") {
			i--
		}
		if i >= 0 {
			ls[i] = strings.ReplaceAll(ls[i], "PUT ", "PUT 9")
			writeText(dir+"/wal", textOf(ls))
		}
	}
	rep := replay(dir)
	fmt.Fprintf(w, "round %d: %d committed, crash in txn %d, replayed %d log txns, torn %d, corrupt %d\n", round, written, crashAt, rep.txns, rep.torn, rep.corrupt)
	fmt.Fprintf(w, "  live     %s\n", live.digest())
	fmt.Fprintf(w, "  replayed %s\n", rep.store.digest())
	if round%2 == 0 {
		fmt.Fprintf(w, "  match: %v\n", rep.store.digest() == committed.digest())
	}
	report(w, rep.store)
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	dir, err := os.MkdirTemp("", "walstore")
	if err != nil {
		panic(err)
	}
	rng := &Rng{88172645463325252}
	for round := 0; round < 6; round++ {
		runRound(w, dir, round, rng)
	}
	ents, _ := os.ReadDir(dir)
	for _, e := range ents {
		os.Remove(filepath.Join(dir, e.Name()))
	}
	os.Remove(dir)
	if _, e := checkLine("PUT 1 x y|0", 7); e != nil {
		fmt.Fprintf(w, "line %d: %s\n", e.line, e.reason)
	}
}
