package main

import (
	"fmt"
	"sort"
	"strings"
)

type TxError struct {
	kind              int // 0 conflict, 1 insufficient, 2 missing
	key               string
	ts, balance, need int
}

func (e *TxError) Error() string {
	switch e.kind {
	case 0:
		return fmt.Sprintf("write-write conflict on %s, committed at %d", e.key, e.ts)
	case 1:
		return fmt.Sprintf("%s holds %d, needs %d", e.key, e.balance, e.need)
	}
	return "no account " + e.key
}

type Version struct{ ts, value int }

type Tx struct {
	id, start int
	writes    map[string]int
	order     []string
	left      int
}

func (t *Tx) set(k string, v int) {
	if _, ok := t.writes[k]; !ok {
		t.order = append(t.order, k)
	}
	t.writes[k] = v
}

type Store struct {
	versions map[string][]Version
	keys     []string
	clock    int
	active   map[int]int
	dropped  int
}

func (s *Store) begin(id, ops int) *Tx {
	s.active[id] = s.clock
	return &Tx{id: id, start: s.clock, writes: map[string]int{}, left: ops}
}

func (s *Store) read(tx *Tx, key string) (int, *TxError) {
	if w, ok := tx.writes[key]; ok {
		return w, nil
	}
	vs, ok := s.versions[key]
	if !ok {
		return 0, &TxError{kind: 2, key: key}
	}
	i := len(vs) - 1
	for vs[i].ts > tx.start {
		i--
	}
	return vs[i].value, nil
}

func (s *Store) commit(tx *Tx) (int, *TxError) {
	delete(s.active, tx.id)
	for _, k := range tx.order {
		vs := s.versions[k]
		if newest := vs[len(vs)-1].ts; newest > tx.start {
			return 0, &TxError{kind: 0, key: k, ts: newest}
		}
	}
	s.clock++
	for _, k := range tx.order {
		s.versions[k] = append(s.versions[k], Version{s.clock, tx.writes[k]})
	}
	return s.clock, nil
}

func (s *Store) vacuum() {
	oldest := s.clock
	for _, st := range s.active {
		if st < oldest {
			oldest = st
		}
	}
	for _, k := range s.keys {
		vs := s.versions[k]
		keep := len(vs) - 1
		for keep > 0 && vs[keep].ts > oldest {
			keep--
		}
		if keep > 0 {
			s.dropped += keep
			s.versions[k] = append([]Version(nil), vs[keep:]...)
		}
	}
}

func (t *Tx) transfer(s *Store, a, b string, amount int) *TxError {
	from, err := s.read(t, a)
	if err != nil {
		return err
	}
	to, err := s.read(t, b)
	if err != nil {
		return err
	}
	if from < amount {
		return &TxError{kind: 1, key: a, balance: from, need: amount}
	}
	t.set(a, from-amount)
	t.set(b, to+amount)
	return nil
}

func reason(e *TxError, tx *Tx) string {
	switch {
	case e.kind == 0 && e.ts == tx.start+1:
		return "conflict, next commit"
	case e.kind == 0:
		return "conflict, later commit"
	case e.kind == 1:
		return "insufficient"
	}
	return "missing"
}

func account(i int) string { return fmt.Sprintf("acct%03d", i) }

func audit(s *Store, accounts int) int {
	tx := &Tx{id: -1, start: s.clock, writes: map[string]int{}}
	total := 0
	for i := 0; i < accounts; i++ {
		v, _ := s.read(tx, account(i))
		total += v
	}
	return total
}

func main() {
	accounts := 300
	store := &Store{versions: map[string][]Version{}, clock: 1, active: map[int]int{}}
	for i := 0; i < accounts; i++ {
		store.versions[account(i)] = []Version{{1, 1000 + i%7*100}}
		store.keys = append(store.keys, account(i))
	}
	total := audit(store, accounts)
	seed := 4242
	slots := make([]*Tx, 8)
	nextID, commits, auditsOK, audits := 0, 0, 0, 0
	aborts := map[string]int{}
	first := map[string]string{}
	fail := func(e *TxError, tx *Tx) {
		k := reason(e, tx)
		aborts[k]++
		if _, ok := first[k]; !ok {
			first[k] = e.Error()
		}
	}
	for step := 0; step < 600000; step++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 16
		s := r % 8
		tx := slots[s]
		if tx == nil {
			tx = store.begin(nextID, 2+r/8%4)
			nextID++
		}
		a := account(r / 64 % accounts)
		b := account((r/64%accounts + 1 + r/20000%17) % accounts)
		amount := 50 + r/300%400
		tx.left--
		if e := tx.transfer(store, a, b, amount); e != nil {
			fail(e, tx)
			delete(store.active, tx.id)
			slots[s] = nil
			continue
		}
		if tx.left > 0 {
			slots[s] = tx
			continue
		}
		slots[s] = nil
		if _, e := store.commit(tx); e != nil {
			fail(e, tx)
			continue
		}
		commits++
		if commits%250 == 0 {
			audits++
			if audit(store, accounts) == total {
				auditsOK++
			}
			store.vacuum()
		}
	}
	versions := 0
	for _, vs := range store.versions {
		versions += len(vs)
	}
	fmt.Printf("%d commits, %d transactions begun, clock %d\n", commits, nextID, store.clock)
	var ks []string
	for k := range aborts {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	for _, k := range ks {
		fmt.Printf("  %-22s %6d  e.g. %s\n", k, aborts[k], first[k])
	}
	fmt.Printf("audits: %d of %d saw the total %d\n", auditsOK, audits, total)
	fmt.Printf("versions kept %d, dropped by vacuum %d\n", versions, store.dropped)
	final := &Tx{id: -2, start: store.clock, writes: map[string]int{}}
	type P struct {
		k string
		v int
	}
	var rich []P
	for i := 0; i < accounts; i++ {
		v, _ := store.read(final, account(i))
		rich = append(rich, P{account(i), v})
	}
	sort.SliceStable(rich, func(i, j int) bool {
		if rich[i].v != rich[j].v {
			return rich[i].v > rich[j].v
		}
		return rich[i].k < rich[j].k
	})
	show := func(ps []P) string {
		var parts []string
		for _, p := range ps {
			parts = append(parts, fmt.Sprintf("(%q, %d)", p.k, p.v))
		}
		return "[" + strings.Join(parts, ", ") + "]"
	}
	fmt.Printf("richest: %s\n", show(rich[:5]))
	fmt.Printf("poorest: %s\n", show(rich[len(rich)-3:]))
}
