package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

type Loc struct{ seg, off, size int }

type Op struct {
	del        bool
	key, value string
}

type Rec struct {
	op   Op
	size int
}

func crcTable() []uint32 {
	t := make([]uint32, 256)
	for n := 0; n < 256; n++ {
		c := uint32(n)
		for k := 0; k < 8; k++ {
			if c&1 == 1 {
				c = 0xedb88320 ^ (c >> 1)
			} else {
				c >>= 1
			}
		}
		t[n] = c
	}
	return t
}

func crc32(t []uint32, b []byte) uint32 {
	c := uint32(0xffffffff)
	for _, x := range b {
		c = t[(c^uint32(x))&255] ^ (c >> 8)
	}
	return c ^ 0xffffffff
}

func putU32(out []byte, v uint32) []byte {
	return append(out, byte(v>>24), byte(v>>16), byte(v>>8), byte(v))
}

func getU32(b []byte, at int) uint32 {
	return uint32(b[at])<<24 | uint32(b[at+1])<<16 | uint32(b[at+2])<<8 | uint32(b[at+3])
}

const header = 13

func encode(t []uint32, op Op) []byte {
	kind := byte(1)
	value := op.value
	if op.del {
		kind, value = 2, ""
	}
	body := []byte{kind}
	body = putU32(body, uint32(len(op.key)))
	body = putU32(body, uint32(len(value)))
	body = append(body, op.key...)
	body = append(body, value...)
	rec := putU32(nil, crc32(t, body))
	return append(rec, body...)
}

func decode(t []uint32, buf []byte, seg, off int) (Rec, string) {
	if off+header > len(buf) {
		return Rec{}, fmt.Sprintf("segment %d: torn record at %d", seg, off)
	}
	kind := buf[off+4]
	klen := int(getU32(buf, off+5))
	vlen := int(getU32(buf, off+9))
	size := header + klen + vlen
	if off+size > len(buf) {
		return Rec{}, fmt.Sprintf("segment %d: torn record at %d", seg, off)
	}
	want := getU32(buf, off)
	got := crc32(t, buf[off+4:off+size])
	if want != got {
		return Rec{}, fmt.Sprintf("segment %d: bad checksum at %d (%x != %x)", seg, off, want, got)
	}
	key := string(buf[off+header : off+header+klen])
	switch kind {
	case 1:
		return Rec{Op{key: key, value: string(buf[off+header+klen : off+size])}, size}, ""
	case 2:
		return Rec{Op{del: true, key: key}, size}, ""
	}
	return Rec{}, fmt.Sprintf("segment %d: unknown kind %d at %d", seg, kind, off)
}

type Store struct {
	dir      string
	table    []uint32
	segs     map[int][]byte
	active   int
	pending  []byte
	index    map[string]Loc
	segLimit int
	dead     int
}

func must(err error) {
	if err != nil {
		panic(err)
	}
}

func (s *Store) path(seg int) string { return fmt.Sprintf("%s/%06d.log", s.dir, seg) }

func appendFile(p string, b []byte) {
	f, err := os.OpenFile(p, os.O_APPEND|os.O_CREATE|os.O_WRONLY, 0o644)
	must(err)
	_, err = f.Write(b)
	must(err)
	must(f.Close())
}

func (s *Store) flush() {
	if len(s.pending) > 0 {
		appendFile(s.path(s.active), s.pending)
		s.pending = nil
	}
}

func (s *Store) write(op Op) {
	rec := encode(s.table, op)
	off := len(s.segs[s.active])
	s.segs[s.active] = append(s.segs[s.active], rec...)
	s.pending = append(s.pending, rec...)
	if old, ok := s.index[op.key]; ok {
		s.dead += old.size
	}
	if op.del {
		delete(s.index, op.key)
		s.dead += len(rec)
	} else {
		s.index[op.key] = Loc{s.active, off, len(rec)}
	}
	if len(s.pending) >= 4096 {
		s.flush()
	}
	if off+len(rec) >= s.segLimit {
		s.flush()
		s.active++
		s.segs[s.active] = []byte{}
	}
}

func (s *Store) read(key string) (string, bool) {
	loc, ok := s.index[key]
	if !ok {
		return "", false
	}
	rec, bad := decode(s.table, s.segs[loc.seg], loc.seg, loc.off)
	if bad != "" || rec.op.del {
		return "", false
	}
	return rec.op.value, true
}

func (s *Store) compact() (int, int) {
	s.flush()
	var sealed []int
	for k := range s.segs {
		if k != s.active {
			sealed = append(sealed, k)
		}
	}
	sort.Ints(sealed)
	before := 0
	for _, k := range sealed {
		before += len(s.segs[k])
	}
	keys := make([]string, 0, len(s.index))
	for k := range s.index {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	var out []byte
	type mv struct {
		key       string
		off, size int
	}
	var moved []mv
	for _, k := range keys {
		loc := s.index[k]
		if loc.seg != s.active {
			moved = append(moved, mv{k, len(out), loc.size})
			out = append(out, s.segs[loc.seg][loc.off:loc.off+loc.size]...)
		}
	}
	merged := s.active + 1
	must(os.WriteFile(s.path(merged)+".tmp", out, 0o644))
	for _, k := range sealed {
		must(os.Remove(s.path(k)))
		delete(s.segs, k)
	}
	must(os.Rename(s.path(s.active), s.path(merged+1)))
	must(os.Rename(s.path(merged)+".tmp", s.path(merged)))
	act := s.segs[s.active]
	delete(s.segs, s.active)
	s.segs[merged] = out
	s.segs[merged+1] = act
	for _, m := range moved {
		s.index[m.key] = Loc{merged, m.off, m.size}
	}
	for k, loc := range s.index {
		if loc.seg == s.active {
			s.index[k] = Loc{merged + 1, loc.off, loc.size}
		}
	}
	s.active = merged + 1
	s.dead = 0
	return before, len(out)
}

func reopen(dir string, t []uint32, limit int) (*Store, int, []string) {
	st := &Store{dir: dir, table: t, segs: map[int][]byte{}, index: map[string]Loc{}, segLimit: limit}
	records := 0
	var damage []string
	ents, err := os.ReadDir(dir)
	must(err)
	for _, e := range ents {
		name := e.Name()
		if !strings.HasSuffix(name, ".log") {
			continue
		}
		seg, err := strconv.Atoi(strings.TrimSuffix(name, ".log"))
		if err != nil {
			continue
		}
		buf, err := os.ReadFile(dir + "/" + name)
		must(err)
		off := 0
		for off < len(buf) {
			rec, bad := decode(t, buf, seg, off)
			if bad != "" {
				damage = append(damage, bad)
				break
			}
			if rec.op.del {
				delete(st.index, rec.op.key)
			} else {
				st.index[rec.op.key] = Loc{seg, off, rec.size}
			}
			off += rec.size
			records++
		}
		if off < len(buf) {
			buf = buf[:off]
			must(os.WriteFile(dir+"/"+name, buf, 0o644))
		}
		st.segs[seg] = buf
		if seg > st.active {
			st.active = seg
		}
	}
	if _, ok := st.segs[st.active]; !ok {
		st.segs[st.active] = []byte{}
	}
	return st, records, damage
}

func digest(m map[string]string) int {
	keys := make([]string, 0, len(m))
	for k := range m {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	h := 0
	for _, k := range keys {
		for _, c := range []byte(k + "=" + m[k] + ";") {
			h = (h*131 + int(c)) % 1000000007
		}
	}
	return h
}

func showList(xs []string) string {
	q := make([]string, len(xs))
	for i, x := range xs {
		q[i] = strconv.Quote(x)
	}
	return "[" + strings.Join(q, ", ") + "]"
}

func sameMap(a, b map[string]string) bool {
	if len(a) != len(b) {
		return false
	}
	for k, v := range a {
		if w, ok := b[k]; !ok || w != v {
			return false
		}
	}
	return true
}

func main() {
	dir, err := os.MkdirTemp("", "bitcask")
	must(err)
	table := crcTable()
	fmt.Printf("crc32 of \"123456789\": %x\n", crc32(table, []byte("123456789")))
	st := &Store{dir: dir, table: table, segs: map[int][]byte{0: {}}, index: map[string]Loc{}, segLimit: 65536}
	model := map[string]string{}
	durable := map[string]string{}
	seed := 7
	misses, reads := 0, 0
	for i := 0; i < 120000; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		key := fmt.Sprintf("user:%d", seed/64%3000)
		if seed%10 == 0 {
			st.write(Op{del: true, key: key})
			delete(model, key)
		} else {
			value := fmt.Sprintf("v%d-%s", i, strings.Repeat("x", seed/8%24))
			st.write(Op{key: key, value: value})
			model[key] = value
		}
		if i%7 == 0 {
			reads++
			got, ok := st.read(key)
			want, wok := model[key]
			if ok != wok || got != want {
				misses++
			}
		}
		if i%40000 == 39999 {
			segs := len(st.segs)
			before, after := st.compact()
			fmt.Printf("compaction at %d: %d segments, sealed %d bytes -> %d, %d keys\n", i+1, segs, before, after, len(st.index))
		}
	}
	st.flush()
	for k, v := range model {
		durable[k] = v
	}
	for j := 0; j < 50; j++ {
		st.write(Op{key: fmt.Sprintf("user:%d", j), value: "lost"})
	}
	rec := encode(table, Op{key: "user:torn", value: "half written"})
	appendFile(st.path(st.active), rec[:len(rec)/2])
	fmt.Printf("before the crash: %d segments, %d keys, %d reads, %d wrong\n", len(st.segs), len(st.index), reads, misses)
	st1, records, damage := reopen(dir, table, 65536)
	back := map[string]string{}
	for k := range st1.index {
		v, ok := st1.read(k)
		if !ok {
			v = "?"
		}
		back[k] = v
	}
	fmt.Printf("reopened: %d records, %d keys, damage %s\n", records, len(st1.index), showList(damage))
	fmt.Printf("matches what was durable: %v, digest %d vs %d\n", sameMap(back, durable), digest(back), digest(durable))
	st1.write(Op{key: "after", value: "crash"})
	st1.write(Op{del: true, key: "user:1"})
	st1.flush()
	st3, records2, damage2 := reopen(dir, table, 65536)
	after, ok := st3.read("after")
	if !ok {
		after = "-"
	}
	u1, ok := st3.read("user:1")
	if !ok {
		u1 = "-"
	}
	fmt.Printf("again: %d records, damage %d, after = %s, user:1 = %s\n", records2, len(damage2), after, u1)
	raw, err := os.ReadFile(st1.path(st1.active))
	must(err)
	raw[20] ^= 1
	must(os.WriteFile(st1.path(st1.active), raw, 0o644))
	_, records3, damage3 := reopen(dir, table, 65536)
	fmt.Printf("flipped: %d records, damage %s\n", records3, showList(damage3))
	must(os.RemoveAll(dir))
}
