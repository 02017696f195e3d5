package main

import (
	"fmt"
	"sync"
)

type Abort struct {
	kind string
	key  string
	by   int
}

func (a *Abort) Error() string {
	switch a.kind {
	case "write":
		return fmt.Sprintf("write conflict on %s with commit %d", a.key, a.by)
	case "read":
		return fmt.Sprintf("%s was changed by commit %d after it was read", a.key, a.by)
	}
	return fmt.Sprintf("no key %s", a.key)
}

type Version struct {
	ts    int
	value *int
}

type OMap struct {
	keys []string
	vals map[string]*int
}

func newOMap() *OMap { return &OMap{vals: map[string]*int{}} }
func (m *OMap) set(k string, v *int) {
	if _, ok := m.vals[k]; !ok {
		m.keys = append(m.keys, k)
	}
	m.vals[k] = v
}

type OSet struct {
	keys []string
	has  map[string]bool
}

func (s *OSet) add(k string) {
	if !s.has[k] {
		s.has[k] = true
		s.keys = append(s.keys, k)
	}
}

type Txn struct {
	id, start    int
	serializable bool
	reads        *OSet
	writes       *OMap
}

type Store struct {
	versions              map[string][]Version
	clock, commits, dropped int
}

func (s *Store) readAt(key string, ts int) *int {
	vs := s.versions[key]
	for i := len(vs) - 1; i >= 0; i-- {
		if vs[i].ts <= ts {
			return vs[i].value
		}
	}
	return nil
}

func (s *Store) begin(id int, ser bool) *Txn {
	return &Txn{id: id, start: s.clock, serializable: ser, reads: &OSet{has: map[string]bool{}}, writes: newOMap()}
}

func (s *Store) latestTs(key string) int {
	vs := s.versions[key]
	if len(vs) == 0 {
		return 0
	}
	return vs[len(vs)-1].ts
}

func (s *Store) get(t *Txn, key string) (int, *Abort) {
	if w, ok := t.writes.vals[key]; ok {
		if w == nil {
			return 0, &Abort{kind: "missing", key: key}
		}
		return *w, nil
	}
	t.reads.add(key)
	v := s.readAt(key, t.start)
	if v == nil {
		return 0, &Abort{kind: "missing", key: key}
	}
	return *v, nil
}

func (s *Store) commit(t *Txn) (int, *Abort) {
	for _, key := range t.writes.keys {
		if ts := s.latestTs(key); ts > t.start {
			return 0, &Abort{kind: "write", key: key, by: ts}
		}
	}
	if t.serializable {
		for _, key := range t.reads.keys {
			if ts := s.latestTs(key); ts > t.start {
				return 0, &Abort{kind: "read", key: key, by: ts}
			}
		}
	}
	s.clock++
	for _, key := range t.writes.keys {
		s.versions[key] = append(s.versions[key], Version{s.clock, t.writes.vals[key]})
	}
	s.commits++
	return s.clock, nil
}

func (s *Store) vacuum(oldest int) {
	for key, vs := range s.versions {
		keep := 0
		for i, v := range vs {
			if v.ts <= oldest {
				keep = i
			}
		}
		if keep > 0 {
			s.dropped += keep
			s.versions[key] = append([]Version(nil), vs[keep:]...)
		}
	}
}

const (
	opTransfer = iota
	opAudit
	opOpen
	opClose
)

type Op struct{ kind, a, b, amount int }

func account(i int) string { return fmt.Sprintf("acct%d", i) }

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state >> 8) % n
}

type Running struct {
	txn  *Txn
	op   Op
	step int
}

func ip(v int) *int { return &v }

func totalAt(s *Store, accounts, ts int) int {
	sum := 0
	for i := 0; i < accounts; i++ {
		if v := s.readAt(account(i), ts); v != nil {
			sum += *v
		}
	}
	return sum
}

func advance(s *Store, r *Running, accounts int) (bool, *Abort) {
	switch r.op.kind {
	case opTransfer:
		if r.step == 0 {
			a, err := s.get(r.txn, account(r.op.a))
			if err != nil {
				return false, err
			}
			r.txn.writes.set(account(r.op.a), ip(a-r.op.amount))
		} else if r.step == 1 {
			b, err := s.get(r.txn, account(r.op.b))
			if err != nil {
				return false, err
			}
			r.txn.writes.set(account(r.op.b), ip(b+r.op.amount))
		}
		r.step++
		return r.step >= 2, nil
	case opAudit:
		sum := 0
		for i := 0; i < accounts; i++ {
			v, err := s.get(r.txn, account(i))
			if err == nil {
				sum += v
			}
		}
		r.txn.writes.set("audit", ip(sum))
		return true, nil
	case opOpen:
		r.txn.writes.set(account(r.op.a), ip(r.op.amount))
		return true, nil
	}
	v, err := s.get(r.txn, account(r.op.a))
	if err != nil {
		return false, err
	}
	r.txn.writes.set(account(r.op.a), nil)
	res, err := s.get(r.txn, "reserve")
	if err != nil {
		res = 0
	}
	r.txn.writes.set("reserve", ip(res+v))
	return true, nil
}

type Outcome struct {
	committed int
	order     []string
	aborts    map[string]int
	first     map[string]string
	audits    [][2]int
}

func (o *Outcome) record(e *Abort) {
	if _, ok := o.aborts[e.kind]; !ok {
		o.order = append(o.order, e.kind)
		o.first[e.kind] = e.Error()
	}
	o.aborts[e.kind]++
}

func main() {
	accounts := 200
	store := &Store{versions: map[string][]Version{}}
	setup := store.begin(0, false)
	for i := 0; i < accounts; i++ {
		setup.writes.set(account(i), ip(1000))
	}
	setup.writes.set("reserve", ip(0))
	store.commit(setup)
	rng := &Rng{42}
	out := &Outcome{aborts: map[string]int{}, first: map[string]string{}}
	var running []*Running
	nextID := 1
	var history []int
	for tick := 0; tick < 100000; tick++ {
		if len(running) < 12 {
			ser := rng.next(4) == 0
			kind := rng.next(100)
			var op Op
			if kind < 85 {
				a := rng.next(accounts)
				b := rng.next(accounts)
				op = Op{opTransfer, a, b, rng.next(50) + 1}
			} else if kind < 93 {
				op = Op{kind: opAudit}
			} else if kind < 97 {
				op = Op{kind: opOpen, a: accounts + rng.next(40), amount: 500}
			} else {
				op = Op{kind: opClose, a: accounts + rng.next(40)}
			}
			running = append(running, &Running{txn: store.begin(nextID, ser), op: op})
			nextID++
		}
		pick := rng.next(len(running))
		r := running[pick]
		done, err := advance(store, r, accounts)
		if err != nil {
			out.record(err)
			running = append(running[:pick], running[pick+1:]...)
			continue
		}
		if !done {
			continue
		}
		running = append(running[:pick], running[pick+1:]...)
		ts, err := store.commit(r.txn)
		if err != nil {
			out.record(err)
			continue
		}
		out.committed++
		if a, ok := r.txn.writes.vals["audit"]; ok {
			v := 0
			if a != nil {
				v = *a
			}
			out.audits = append(out.audits, [2]int{r.txn.start, v})
		}
		if tick%500 == 0 {
			history = append(history, ts)
		}
		if tick%2000 == 0 {
			oldest := store.clock
			for _, x := range running {
				if x.txn.start < oldest {
					oldest = x.txn.start
				}
			}
			if len(history) > 0 && history[0] < oldest {
				oldest = history[0]
			}
			store.vacuum(oldest)
		}
	}
	fmt.Printf("commits %d, clock %d, versions dropped %d\n", store.commits, store.clock, store.dropped)
	for _, k := range out.order {
		fmt.Printf("aborted (%s): %d, first: %s\n", k, out.aborts[k], out.first[k])
	}
	first := 0
	if len(history) > 0 {
		first = history[0]
	}
	bad := 0
	for _, a := range out.audits {
		if totalAt(store, accounts, a[0]) != a[1] && a[0] >= first {
			bad++
		}
	}
	fmt.Printf("audits %d, differing from history %d\n", len(out.audits), bad)
	totals := make([]int, len(history))
	var wg sync.WaitGroup
	for i := range history {
		wg.Add(1)
		go func(i int) {
			defer wg.Done()
			res := 0
			if v := store.readAt("reserve", history[i]); v != nil {
				res = *v
			}
			totals[i] = totalAt(store, accounts+40, history[i]) + res
		}(i)
	}
	wg.Wait()
	mn, mx := 0, 0
	for i, t := range totals {
		if i == 0 || t < mn {
			mn = t
		}
		if i == 0 || t > mx {
			mx = t
		}
	}
	fmt.Printf("money at %d past times: min %d max %d\n", len(history), mn, mx)
	live, sum := 0, 0
	for i := 0; i < accounts+40; i++ {
		if v := store.readAt(account(i), store.clock); v != nil {
			live++
			sum += *v
		}
	}
	res := 0
	if v := store.readAt("reserve", store.clock); v != nil {
		res = *v
	}
	fmt.Printf("live accounts %d, balance %d, reserve %d\n", live, sum, res)
}
