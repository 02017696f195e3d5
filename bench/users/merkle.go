package main

import "fmt"

const (
	leaves  = 512
	keys    = 8192
	perLeaf = 16
)

type entry struct{ key, version, writer int }

func (e entry) beats(o entry) bool {
	return e.version > o.version || (e.version == o.version && e.writer > o.writer)
}

const (
	askHashes = iota
	askLeaves
	askApply
	askDump
	askStop
)

type ask struct {
	kind    int
	nodes   []int
	entries []entry
}

type answer struct {
	values  []int
	entries []entry
	won     int
}

func mix(x uint64) uint64 {
	z := x * 0x3f58476d1ce4e5b9
	z ^= z >> 31
	z *= 0x14d049bb133111eb
	return z ^ (z >> 29)
}

type replicaState struct {
	slots []entry
	tree  []uint64
}

func newReplica() *replicaState {
	r := &replicaState{slots: make([]entry, keys), tree: make([]uint64, 2*leaves)}
	for k := range r.slots {
		r.slots[k] = entry{k, 1, 0}
	}
	for leaf := 0; leaf < leaves; leaf++ {
		r.rehash(leaf)
	}
	return r
}

func (r *replicaState) rehash(leaf int) {
	h := uint64(leaf + 1)
	for k := leaf * perLeaf; k < (leaf+1)*perLeaf; k++ {
		e := r.slots[k]
		h = mix(h ^ mix(uint64(e.version*64+e.writer)))
	}
	n := leaves + leaf
	r.tree[n] = h
	for n > 1 {
		n /= 2
		r.tree[n] = mix(r.tree[2*n] ^ mix(r.tree[2*n+1]+uint64(n)))
	}
}

func (r *replicaState) apply(entries []entry) int {
	won := 0
	touched := map[int]bool{}
	var order []int
	for _, e := range entries {
		if e.beats(r.slots[e.key]) {
			r.slots[e.key] = e
			if !touched[e.key/perLeaf] {
				touched[e.key/perLeaf] = true
				order = append(order, e.key/perLeaf)
			}
			won++
		}
	}
	for _, leaf := range order {
		r.rehash(leaf)
	}
	return won
}

func replica(inbox chan ask, out chan answer, served *int) {
	r := newReplica()
	for a := range inbox {
		*served++
		switch a.kind {
		case askHashes:
			hs := make([]int, len(a.nodes))
			for i, n := range a.nodes {
				hs[i] = int(r.tree[n])
			}
			out <- answer{values: hs}
		case askLeaves:
			var es []entry
			for _, leaf := range a.nodes {
				es = append(es, r.slots[leaf*perLeaf:(leaf+1)*perLeaf]...)
			}
			out <- answer{entries: es}
		case askApply:
			out <- answer{won: r.apply(a.entries)}
		case askDump:
			out <- answer{entries: append([]entry(nil), r.slots...)}
		case askStop:
			return
		}
	}
}

type peer struct {
	inbox chan ask
	out   chan answer
}

func (p peer) hashes(nodes []int) []int {
	p.inbox <- ask{kind: askHashes, nodes: nodes}
	return (<-p.out).values
}

func (p peer) entries(kind int, nodes []int) []entry {
	p.inbox <- ask{kind: kind, nodes: nodes}
	return (<-p.out).entries
}

func (p peer) apply(entries []entry) int {
	if len(entries) == 0 {
		return 0
	}
	p.inbox <- ask{kind: askApply, entries: entries}
	return (<-p.out).won
}

type syncStats struct{ messages, hashes, leaves, shipped int }

func (s *syncStats) add(o syncStats) {
	s.messages += o.messages
	s.hashes += o.hashes
	s.leaves += o.leaves
	s.shipped += o.shipped
}

func sync(a, b peer) syncStats {
	var st syncStats
	nodes := []int{1}
	for {
		ha, hb := a.hashes(nodes), b.hashes(nodes)
		st.messages += 2
		st.hashes += len(nodes)
		var differ []int
		for i, n := range nodes {
			if ha[i] != hb[i] {
				differ = append(differ, n)
			}
		}
		if len(differ) == 0 {
			return st
		}
		if differ[0] >= leaves {
			nodes = differ
			break
		}
		nodes = nil
		for _, n := range differ {
			nodes = append(nodes, 2*n, 2*n+1)
		}
	}
	ls := make([]int, len(nodes))
	for i, n := range nodes {
		ls[i] = n - leaves
	}
	ea, eb := a.entries(askLeaves, ls), b.entries(askLeaves, ls)
	st.messages += 2
	st.leaves += len(ls)
	var toA, toB []entry
	for i := range ea {
		if ea[i].beats(eb[i]) {
			toB = append(toB, ea[i])
		} else if eb[i].beats(ea[i]) {
			toA = append(toA, eb[i])
		}
	}
	st.shipped += len(toA) + len(toB)
	a.apply(toA)
	b.apply(toB)
	if len(toA) > 0 {
		st.messages++
	}
	if len(toB) > 0 {
		st.messages++
	}
	return st
}

type rng struct{ state uint64 }

func (r *rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

func distinctRoots(peers []peer) int {
	seen := map[int]bool{}
	for _, p := range peers {
		seen[p.hashes([]int{1})[0]] = true
	}
	return len(seen)
}

func main() {
	n := 6
	peers := make([]peer, n)
	served := make([]int, n)
	done := make(chan bool)
	for i := range peers {
		peers[i] = peer{make(chan ask, 4), make(chan answer, 4)}
		go func(i int) {
			replica(peers[i].inbox, peers[i].out, &served[i])
			done <- true
		}(i)
	}
	r := &rng{99}
	truth := make([]entry, keys)
	for k := range truth {
		truth[k] = entry{k, 1, 0}
	}
	var total syncStats
	for epoch := 0; epoch < 30; epoch++ {
		written := 0
		for id := 0; id < n; id++ {
			var batch []entry
			for c, m := 0, 40+r.below(200); c < m; c++ {
				hot := r.below(6) * 1300
				e := entry{(hot + r.below(300)) % keys, 2 + epoch*100 + r.below(100), id + 1}
				batch = append(batch, e)
				if e.beats(truth[e.key]) {
					truth[e.key] = e
				}
			}
			written += len(batch)
			peers[id].apply(batch)
		}
		phases := 0
		var es syncStats
		distinct := distinctRoots(peers)
		before := distinct
		for distinct > 1 {
			shift := phases % 2
			results := make(chan syncStats, n/2)
			for k := 0; k < n/2; k++ {
				i := (2*k + shift) % n
				go func(i int) { results <- sync(peers[i], peers[(i+1)%n]) }(i)
			}
			for k := 0; k < n/2; k++ {
				es.add(<-results)
			}
			phases++
			distinct = distinctRoots(peers)
		}
		fmt.Printf("epoch %d: %d writes, %d distinct roots, converged in %d phases: %d messages, %d hashes compared, %d leaves fetched, %d entries shipped\n", epoch, written, before, phases, es.messages, es.hashes, es.leaves, es.shipped)
		total.add(es)
	}
	agree := 0
	for _, p := range peers {
		got := p.entries(askDump, nil)
		same := len(got) == len(truth)
		for i := range got {
			if got[i] != truth[i] {
				same = false
			}
		}
		if same {
			agree++
		}
	}
	fmt.Printf("replicas equal to the merge of all writes: %d of %d\n", agree, n)
	fmt.Printf("total: %d messages, %d hashes, %d leaves, %d entries; a full copy is %d entries\n", total.messages, total.hashes, total.leaves, total.shipped, keys*(n-1))
	for _, p := range peers {
		p.inbox <- ask{kind: askStop}
	}
	sum := 0
	for range peers {
		<-done
	}
	for _, s := range served {
		sum += s
	}
	fmt.Printf("asks served: %d\n", sum)
}
