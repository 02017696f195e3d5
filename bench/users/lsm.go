package main

import (
	"fmt"
	"sort"
)

// a cell: put (gone false) or delete (gone true)
type cell struct {
	value int
	gone  bool
}

type run struct {
	keys  []string
	cells []cell
}

func (r *run) first() string { return r.keys[0] }
func (r *run) last() string  { return r.keys[len(r.keys)-1] }

func (r *run) lower(key string) int {
	lo, hi := 0, len(r.keys)
	for lo < hi {
		mid := (lo + hi) / 2
		if r.keys[mid] < key {
			lo = mid + 1
		} else {
			hi = mid
		}
	}
	return lo
}

func (r *run) find(key string) (cell, bool) {
	if key < r.first() || key > r.last() {
		return cell{}, false
	}
	i := r.lower(key)
	if i < len(r.keys) && r.keys[i] == key {
		return r.cells[i], true
	}
	return cell{}, false
}

type stats struct{ flushes, merges, probes, skipped int }

type lsm struct {
	mem    map[string]cell
	limit  int
	levels [][]run
	stats  stats
}

func merge(runs []run, last bool) run {
	pos := make([]int, len(runs))
	out := run{}
	for {
		best := -1
		for i := range runs {
			if pos[i] < len(runs[i].keys) && (best < 0 || runs[i].keys[pos[i]] < runs[best].keys[pos[best]]) {
				best = i
			}
		}
		if best < 0 {
			break
		}
		key := runs[best].keys[pos[best]]
		c := runs[best].cells[pos[best]]
		for i := range runs {
			if pos[i] < len(runs[i].keys) && runs[i].keys[pos[i]] == key {
				pos[i]++
			}
		}
		if c.gone && last {
			continue
		}
		out.keys = append(out.keys, key)
		out.cells = append(out.cells, c)
	}
	return out
}

func (db *lsm) addRun(level int, r run) {
	if level == len(db.levels) {
		db.levels = append(db.levels, nil)
	}
	db.levels[level] = append(db.levels[level], r)
	if len(db.levels[level]) >= 4 {
		lv := db.levels[level]
		runs := make([]run, len(lv))
		for i := range lv {
			runs[i] = lv[len(lv)-1-i]
		}
		db.levels[level] = nil
		db.stats.merges++
		merged := merge(runs, level+1 >= len(db.levels))
		if len(merged.keys) > 0 {
			db.addRun(level+1, merged)
		}
	}
}

func (db *lsm) flush() {
	if len(db.mem) == 0 {
		return
	}
	keys := make([]string, 0, len(db.mem))
	for k := range db.mem {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	cells := make([]cell, len(keys))
	for i, k := range keys {
		cells[i] = db.mem[k]
	}
	db.mem = map[string]cell{}
	db.stats.flushes++
	db.addRun(0, run{keys, cells})
}

func (db *lsm) cell(key string) (cell, bool) {
	if c, ok := db.mem[key]; ok {
		return c, true
	}
	for _, level := range db.levels {
		for j := range level {
			r := &level[len(level)-1-j]
			if key < r.first() || key > r.last() {
				db.stats.skipped++
				continue
			}
			db.stats.probes++
			if c, ok := r.find(key); ok {
				return c, true
			}
		}
	}
	return cell{}, false
}

func (db *lsm) lookup(key string) (int, bool) {
	c, ok := db.cell(key)
	if !ok || c.gone {
		return 0, false
	}
	return c.value, true
}

func (db *lsm) put(key string, v int) {
	db.mem[key] = cell{value: v}
	if len(db.mem) >= db.limit {
		db.flush()
	}
}

func (db *lsm) del(key string) {
	db.mem[key] = cell{gone: true}
	if len(db.mem) >= db.limit {
		db.flush()
	}
}

type row struct {
	key string
	v   int
}

func (db *lsm) rangeOf(lo, hi string) []row {
	var sources []run
	mkeys := []string{}
	for k := range db.mem {
		if k >= lo && k < hi {
			mkeys = append(mkeys, k)
		}
	}
	sort.Strings(mkeys)
	mr := run{keys: mkeys}
	for _, k := range mkeys {
		mr.cells = append(mr.cells, db.mem[k])
	}
	sources = append(sources, mr)
	for _, level := range db.levels {
		for j := range level {
			r := &level[len(level)-1-j]
			if hi <= r.first() || lo > r.last() {
				continue
			}
			a, b := r.lower(lo), r.lower(hi)
			sources = append(sources, run{r.keys[a:b], r.cells[a:b]})
		}
	}
	merged := merge(sources, true)
	out := []row{}
	for i, k := range merged.keys {
		if !merged.cells[i].gone {
			out = append(out, row{k, merged.cells[i].value})
		}
	}
	return out
}

func main() {
	db := &lsm{mem: map[string]cell{}, limit: 2000}
	truth := map[string]int{}
	x := 12345
	reads, hits, wrong, scanned, scansum := 0, 0, 0, 0, 0
	for op := 0; op < 300000; op++ {
		x = (x*1103515245 + 12345) % 2147483648
		r := x / 65536
		key := fmt.Sprintf("user%05d", (r*7)%40000)
		kind := x % 10
		if kind < 5 {
			db.put(key, op)
			truth[key] = op
		} else if kind < 6 {
			db.del(key)
			delete(truth, key)
		} else {
			reads++
			got, ok := db.lookup(key)
			want, wok := truth[key]
			if ok != wok || got != want {
				wrong++
			}
			if ok {
				hits++
			}
		}
		if op%1000 == 999 {
			lo := fmt.Sprintf("user%05d", (r*13)%40000)
			hi := fmt.Sprintf("user%05d", (r*13)%40000+200)
			rows := db.rangeOf(lo, hi)
			scanned += len(rows)
			for _, rw := range rows {
				scansum = (scansum + rw.v) % 1000000007
				if w, ok := truth[rw.key]; !ok || w != rw.v {
					wrong++
				}
			}
		}
	}
	fmt.Printf("reads %d, hits %d, wrong %d\n", reads, hits, wrong)
	fmt.Printf("scans found %d rows, sum %d\n", scanned, scansum)
	s := db.stats
	fmt.Printf("flushes %d, merges %d, run probes %d, runs skipped by range %d\n", s.flushes, s.merges, s.probes, s.skipped)
	for i, level := range db.levels {
		n := 0
		for _, r := range level {
			n += len(r.keys)
		}
		fmt.Printf("level %d: %d runs, %d cells\n", i, len(level), n)
	}
	d, ok := db.lookup("nobody")
	if !ok {
		d = -1
	}
	fmt.Printf("live keys %d, default read %d\n", len(truth), d)
}
