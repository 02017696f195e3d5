package main

import (
	"errors"
	"fmt"
)

type Kind int

const (
	Free Kind = iota
	Pair
	Vector
	Blob
)

type Obj struct {
	kind     Kind
	next     int
	car, cdr int
	items    []int
	size     int
}

type Heap struct {
	slots       []Obj
	marks       []bool
	free, live  int
	frames      [][]int
	collections int
	freed       int
	mostLive    int
}

var errOOM = errors.New("out of memory")

func newHeap(n int) *Heap {
	h := &Heap{free: -1, frames: [][]int{{}}}
	h.grow(n)
	return h
}

func (h *Heap) grow(by int) {
	start := len(h.slots)
	for i := 0; i < by; i++ {
		next := h.free
		if i+1 < by {
			next = start + i + 1
		}
		h.slots = append(h.slots, Obj{kind: Free, next: next})
		h.marks = append(h.marks, false)
	}
	h.free = start
}

func children(o *Obj) []int {
	switch o.kind {
	case Pair:
		return []int{o.car, o.cdr}
	case Vector:
		return o.items
	}
	return nil
}

func (h *Heap) mark() int {
	gray := []int{}
	for _, f := range h.frames {
		for _, r := range f {
			if r >= 0 && !h.marks[r] {
				h.marks[r] = true
				gray = append(gray, r)
			}
		}
	}
	marked := len(gray)
	visit := func(c int) {
		if c >= 0 && !h.marks[c] {
			h.marks[c] = true
			marked++
			gray = append(gray, c)
		}
	}
	for len(gray) > 0 {
		o := gray[len(gray)-1]
		gray = gray[:len(gray)-1]
		s := &h.slots[o]
		switch s.kind {
		case Pair:
			visit(s.car)
			visit(s.cdr)
		case Vector:
			for _, c := range s.items {
				visit(c)
			}
		}
	}
	return marked
}

func (h *Heap) sweep() int {
	freed := 0
	for i := len(h.slots) - 1; i >= 0; i-- {
		if h.marks[i] {
			h.marks[i] = false
		} else {
			if h.slots[i].kind != Free {
				freed++
			}
			h.slots[i] = Obj{kind: Free, next: h.free}
			h.free = i
		}
	}
	return freed
}

func (h *Heap) reachable() map[int]bool {
	seen := map[int]bool{}
	pending := []int{}
	for _, f := range h.frames {
		for _, r := range f {
			if r >= 0 {
				pending = append(pending, r)
			}
		}
	}
	for len(pending) > 0 {
		o := pending[len(pending)-1]
		pending = pending[:len(pending)-1]
		if seen[o] {
			continue
		}
		seen[o] = true
		for _, c := range children(&h.slots[o]) {
			if c >= 0 {
				pending = append(pending, c)
			}
		}
	}
	return seen
}

func (h *Heap) collect() error {
	h.collections++
	check := -1
	if h.collections%10 == 0 {
		check = len(h.reachable())
	}
	marked := h.mark()
	if check >= 0 && check != marked {
		fmt.Printf("collection %d: marked %d, reachable %d\n", h.collections, marked, check)
	}
	h.freed += h.sweep()
	h.live = marked
	if marked > h.mostLive {
		h.mostLive = marked
	}
	if marked*10 > len(h.slots)*7 {
		if len(h.slots) >= 1<<20 {
			return errOOM
		}
		h.grow(len(h.slots))
	}
	return nil
}

func (h *Heap) alloc(o Obj) (int, error) {
	if h.free < 0 {
		if err := h.collect(); err != nil {
			return 0, err
		}
	}
	at := h.free
	h.free = h.slots[at].next
	h.slots[at] = o
	h.live++
	return at, nil
}

func (h *Heap) root(r int) {
	f := len(h.frames) - 1
	h.frames[f] = append(h.frames[f], r)
}

func (h *Heap) anyRoot(pick int) int {
	f := h.frames[len(h.frames)-1]
	if len(f) == 0 {
		return -1
	}
	return f[pick%len(f)]
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

func main() {
	h := newHeap(4096)
	rng := &Rng{1234}
	made := 0
	must := func(id int, err error) int {
		if err != nil {
			panic(err)
		}
		return id
	}
	for step := 0; step < 3000000; step++ {
		r := rng.next(100)
		if r < 40 {
			a := h.anyRoot(rng.next(1000))
			b := -1
			if rng.next(2) == 0 {
				b = h.anyRoot(rng.next(1000))
			}
			h.root(must(h.alloc(Obj{kind: Pair, car: a, cdr: b})))
			made++
		} else if r < 50 {
			k := rng.next(6)
			items := make([]int, 0, k)
			for i := 0; i < k; i++ {
				items = append(items, h.anyRoot(rng.next(1000)))
			}
			h.root(must(h.alloc(Obj{kind: Vector, items: items})))
			made++
		} else if r < 60 {
			o := must(h.alloc(Obj{kind: Blob, size: 16 + rng.next(240)}))
			made++
			if rng.next(3) == 0 {
				h.root(o)
			}
		} else if r < 70 {
			o := h.anyRoot(rng.next(1000))
			if o >= 0 && h.slots[o].kind == Pair {
				cdr := h.slots[o].cdr
				h.slots[o] = Obj{kind: Pair, car: h.anyRoot(rng.next(1000)), cdr: cdr}
			}
		} else if r < 80 {
			f := len(h.frames) - 1
			if len(h.frames[f]) > 0 {
				i := rng.next(len(h.frames[f]))
				h.frames[f] = append(h.frames[f][:i], h.frames[f][i+1:]...)
			}
		} else if r < 90 && len(h.frames) < 40 {
			h.frames = append(h.frames, []int{})
		} else if len(h.frames) > 1 {
			top := h.frames[len(h.frames)-1]
			h.frames = h.frames[:len(h.frames)-1]
			if len(top) > 0 {
				h.root(top[len(top)-1])
			}
		}
		if step%500000 == 499999 {
			fmt.Printf("step %d: heap %d, live %d, frames %d, collections %d\n", step+1, len(h.slots), h.live, len(h.frames), h.collections)
		}
	}
	blobs := 0
	for _, o := range h.slots {
		if o.kind == Blob {
			blobs++
		}
	}
	fmt.Printf("made %d, freed %d, most live %d, heap %d, blobs in the heap %d\n", made, h.freed, h.mostLive, len(h.slots), blobs)
}
