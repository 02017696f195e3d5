// rsync's delta transfer between two versions of a generated file of
// bytes: the old version is cut into blocks, each signed by a rolling
// checksum (two sums modulo 2^16) and a strong hash (two 32-bit FNV-1a);
// the new version is scanned with the rolling sum, a block is copied where
// both agree, and the bytes between become literal runs. The new file is
// rebuilt from the old one and the delta and checked byte for byte. Prints,
// for three block sizes, the copies, literal bytes, false weak matches and
// the delta's size beside the file's.
package main

import (
	"bytes"
	"fmt"
	"os"
	"strconv"
)

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

var words = []string{"delta", "block", "rolling", "sum", "strong", "hash", "copy", "literal", "the", "a", "of",
	"file", "version", "match", "window", "byte", "sender", "receiver", "and", "to"}

func textOf(r *rng, size int) []byte {
	out := []byte{}
	for len(out) < size {
		out = append(out, words[r.next(len(words))]...)
		if r.next(12) == 0 {
			out = append(out, 10)
		} else {
			out = append(out, 32)
		}
	}
	return out
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func edited(r *rng, old []byte) []byte {
	out := []byte{}
	at := 0
	for at < len(old) {
		keep := min(at+2000+r.next(30000), len(old))
		out = append(out, old[at:keep]...)
		at = keep
		switch r.next(3) {
		case 0:
			n := 1 + r.next(40)
			for i := 0; i < n; i++ {
				out = append(out, byte(97+r.next(26)))
			}
		case 1:
			at = min(at+1+r.next(100), len(old))
		default:
			n := min(1+r.next(10), len(old)-at)
			for i := 0; i < n; i++ {
				out = append(out, byte(65+r.next(26)))
				at++
			}
		}
	}
	return out
}

const M = 65536

func weakOf(data []byte, from, size int) (int, int) {
	a, b := 0, 0
	for k := 0; k < size; k++ {
		x := int(data[from+k])
		a += x
		b += (size - k) * x
	}
	return a % M, b % M
}

func strongOf(data []byte, from, size int) int {
	h1, h2 := 2166136261, 84696351
	for k := from; k < from+size; k++ {
		x := int(data[k])
		h1 = ((h1 ^ x) * 16777619) % 4294967296
		h2 = ((h2 ^ (x + 1)) * 16777619) % 4294967296
	}
	return (h1 << 31) ^ h2
}

type op struct {
	copy        bool
	block       int
	from, count int
}

type delta struct {
	ops                        []op
	copies, literal, falseWeak int
}

type sig struct{ strong, block int }

func makeDelta(old, new []byte, size int) delta {
	sigs := map[int][]sig{}
	for blk := 0; blk < len(old)/size; blk++ {
		a, b := weakOf(old, blk*size, size)
		key := a | (b << 16)
		sigs[key] = append(sigs[key], sig{strongOf(old, blk*size, size), blk})
	}
	d := delta{}
	p, run, a, b := 0, 0, 0, 0
	fresh := true
	for p+size <= len(new) {
		if fresh {
			a, b = weakOf(new, p, size)
			fresh = false
		}
		hit := -1
		if cands, ok := sigs[a|(b<<16)]; ok {
			strong := strongOf(new, p, size)
			for _, s := range cands {
				if s.strong == strong {
					hit = s.block
					break
				}
			}
			if hit < 0 {
				d.falseWeak++
			}
		}
		if hit >= 0 {
			if run > 0 {
				d.ops = append(d.ops, op{from: p - run, count: run})
				d.literal += run
				run = 0
			}
			d.ops = append(d.ops, op{copy: true, block: hit})
			d.copies++
			p += size
			fresh = true
			continue
		}
		run++
		if p+size < len(new) {
			out := int(new[p])
			in := int(new[p+size])
			a = (a - out + in + M) % M
			b = (b - (size*out)%M + a + M) % M
		}
		p++
	}
	run += len(new) - p
	if run > 0 {
		d.ops = append(d.ops, op{from: len(new) - run, count: run})
		d.literal += run
	}
	return d
}

func apply(old, new []byte, ops []op, size int) []byte {
	out := []byte{}
	for _, o := range ops {
		if o.copy {
			out = append(out, old[o.block*size:(o.block+1)*size]...)
		} else {
			out = append(out, new[o.from:o.from+o.count]...)
		}
	}
	return out
}

func main() {
	size := sizeArg(10000000)
	r := &rng{s: 77}
	old := textOf(r, size)
	new := edited(r, old)
	fmt.Printf("old %d bytes, new %d bytes\n", len(old), len(new))
	for _, block := range []int{256, 1024, 4096} {
		d := makeDelta(old, new, block)
		back := apply(old, new, d.ops, block)
		if !bytes.Equal(back, new) {
			panic("rebuilt file differs")
		}
		wire := d.copies*5 + d.literal + 3*(len(d.ops)-d.copies)
		fmt.Printf("block %d: %d copies, %d literal bytes in %d runs, %d false weak matches, delta %d bytes (%d per mille)\n",
			block, d.copies, d.literal, len(d.ops)-d.copies, d.falseWeak, wire, wire*1000/len(new))
	}
}
