package main

import (
	"bufio"
	"encoding/hex"
	"fmt"
	"io"
	"net"
	"os"
	"sort"
	"strconv"
	"strings"
	"sync"
)

const (
	TYPE_A     = 1
	TYPE_CNAME = 5
	NXDOMAIN   = 3
	NEG_TTL    = 40
)

type Record struct {
	name        string
	kind, ttl   int
	ip          int
	target      string
}

type Message struct {
	id       int
	response bool
	rcode    int
	question string
	qtype    int
	answers  []Record
}

type Malformed struct {
	at  int
	why string
}

type Writer struct {
	out   []byte
	names map[string]int
}

func (w *Writer) u8(v int)  { w.out = append(w.out, byte(v&255)) }
func (w *Writer) u16(v int) { w.u8(v >> 8); w.u8(v) }
func (w *Writer) u32(v int) { w.u16(v >> 16); w.u16(v) }
func (w *Writer) name(name string) {
	labels := strings.Split(name, ".")
	for i := range labels {
		suffix := strings.Join(labels[i:], ".")
		if at, ok := w.names[suffix]; ok {
			w.u16(0xC000 | at)
			return
		}
		if len(w.out) < 0x3FFF {
			w.names[suffix] = len(w.out)
		}
		w.u8(len(labels[i]))
		w.out = append(w.out, labels[i]...)
	}
	w.u8(0)
}

func encode(m Message, compress bool) []byte {
	w := &Writer{names: map[string]int{}}
	w.u16(m.id)
	flags := m.rcode
	if m.response {
		flags |= 0x8000
	}
	w.u16(flags)
	w.u16(1)
	w.u16(len(m.answers))
	w.name(m.question)
	w.u16(m.qtype)
	w.u16(1)
	for _, r := range m.answers {
		if !compress {
			w.names = map[string]int{}
		}
		w.name(r.name)
		w.u16(r.kind)
		w.u16(1)
		w.u32(r.ttl)
		if r.kind == TYPE_A {
			w.u16(4)
			w.u32(r.ip)
		} else {
			at := len(w.out)
			w.u16(0)
			w.name(r.target)
			n := len(w.out) - at - 2
			w.out[at] = byte(n >> 8)
			w.out[at+1] = byte(n & 255)
		}
	}
	return w.out
}

type Reader struct {
	b  []byte
	at int
}

func (r *Reader) u8() (int, *Malformed) {
	if r.at >= len(r.b) {
		return 0, &Malformed{r.at, "cut short"}
	}
	v := int(r.b[r.at])
	r.at++
	return v, nil
}
func (r *Reader) u16() (int, *Malformed) {
	a, e := r.u8()
	if e != nil {
		return 0, e
	}
	b, e := r.u8()
	if e != nil {
		return 0, e
	}
	return a<<8 | b, nil
}
func (r *Reader) u32() (int, *Malformed) {
	a, e := r.u16()
	if e != nil {
		return 0, e
	}
	b, e := r.u16()
	if e != nil {
		return 0, e
	}
	return a<<16 | b, nil
}

func (r *Reader) name() (string, *Malformed) {
	labels := []string{}
	pos := r.at
	jumped := false
	limit := pos
	for {
		if pos >= len(r.b) {
			return "", &Malformed{pos, "cut short"}
		}
		n := int(r.b[pos])
		if n&0xC0 == 0xC0 {
			if pos+1 >= len(r.b) {
				return "", &Malformed{pos, "cut short"}
			}
			target := (n&0x3F)<<8 | int(r.b[pos+1])
			if target >= limit {
				return "", &Malformed{pos, fmt.Sprintf("a pointer to %d, not before %d", target, limit)}
			}
			if !jumped {
				r.at = pos + 2
			}
			jumped = true
			limit = target
			pos = target
			continue
		}
		if n == 0 {
			if !jumped {
				r.at = pos + 1
			}
			break
		}
		if n > 63 {
			return "", &Malformed{pos, fmt.Sprintf("a label of %d bytes", n)}
		}
		if pos+1+n > len(r.b) {
			return "", &Malformed{pos, "cut short"}
		}
		labels = append(labels, string(r.b[pos+1:pos+1+n]))
		pos += 1 + n
	}
	return strings.Join(labels, "."), nil
}

func decode(b []byte) (Message, *Malformed) {
	r := &Reader{b, 0}
	var e *Malformed
	var id, flags, qd, an, qtype int
	if id, e = r.u16(); e != nil {
		return Message{}, e
	}
	if flags, e = r.u16(); e != nil {
		return Message{}, e
	}
	if qd, e = r.u16(); e != nil {
		return Message{}, e
	}
	if an, e = r.u16(); e != nil {
		return Message{}, e
	}
	if qd != 1 {
		return Message{}, &Malformed{4, fmt.Sprintf("%d questions", qd)}
	}
	q, e := r.name()
	if e != nil {
		return Message{}, e
	}
	if qtype, e = r.u16(); e != nil {
		return Message{}, e
	}
	if _, e = r.u16(); e != nil {
		return Message{}, e
	}
	answers := []Record{}
	for k := 0; k < an; k++ {
		name, e := r.name()
		if e != nil {
			return Message{}, e
		}
		kind, e := r.u16()
		if e != nil {
			return Message{}, e
		}
		if _, e = r.u16(); e != nil {
			return Message{}, e
		}
		ttl, e := r.u32()
		if e != nil {
			return Message{}, e
		}
		ln, e := r.u16()
		if e != nil {
			return Message{}, e
		}
		end := r.at + ln
		if kind == TYPE_A {
			ip, e := r.u32()
			if e != nil {
				return Message{}, e
			}
			answers = append(answers, Record{name, kind, ttl, ip, ""})
		} else if kind == TYPE_CNAME {
			t, e := r.name()
			if e != nil {
				return Message{}, e
			}
			answers = append(answers, Record{name, kind, ttl, 0, t})
		} else {
			return Message{}, &Malformed{r.at, fmt.Sprintf("type %d", kind)}
		}
		if r.at != end {
			return Message{}, &Malformed{r.at, fmt.Sprintf("data of %d bytes ends at %d", ln, r.at-end+ln)}
		}
	}
	if r.at != len(b) {
		return Message{}, &Malformed{r.at, fmt.Sprintf("%d bytes left over", len(b)-r.at)}
	}
	return Message{id, flags&0x8000 != 0, flags & 15, q, qtype, answers}, nil
}

func frame(b []byte) []byte {
	n := len(b)
	return append([]byte{byte(n >> 8), byte(n & 255)}, b...)
}

func readFrame(r *bufio.Reader) ([]byte, error) {
	var h [2]byte
	if _, err := io.ReadFull(r, h[:]); err != nil {
		return nil, err
	}
	b := make([]byte, int(h[0])<<8|int(h[1]))
	if _, err := io.ReadFull(r, b); err != nil {
		return nil, err
	}
	return b, nil
}

type Zone struct{ records map[string]Record }

func (z *Zone) answer(q Message) Message {
	answers := []Record{}
	name := q.question
	rcode := NXDOMAIN
	hops := 0
	for {
		r, ok := z.records[name]
		if !ok {
			break
		}
		answers = append(answers, r)
		hops++
		if r.kind == TYPE_A || hops > 8 {
			rcode = 0
			break
		}
		name = r.target
	}
	return Message{q.id, true, rcode, q.question, q.qtype, answers}
}

var domains = []string{"example.test", "shop.example.test", "mail.example.test", "cdn.net.test"}

func zone(n int) *Zone {
	rs := map[string]Record{}
	for i := 0; i < n; i++ {
		d := domains[i%len(domains)]
		name := fmt.Sprintf("host%d.%s", i, d)
		ttl := 20 + (i*37)%200
		if i%5 == 3 {
			t := (i*7 + 1) % n
			rs[name] = Record{name, TYPE_CNAME, ttl, 0, fmt.Sprintf("host%d.%s", t, domains[t%len(domains)])}
		} else {
			rs[name] = Record{name, TYPE_A, ttl, (10 << 24) | ((i * 2654435761) % 16777216), ""}
		}
	}
	return &Zone{rs}
}

func serve(c net.Conn, z *Zone) int {
	r := bufio.NewReader(c)
	handled := 0
	for {
		b, err := readFrame(r)
		if err != nil {
			break
		}
		q, e := decode(b)
		if e != nil {
			fmt.Printf("server: refused a query: %s at %d\n", e.why, e.at)
			continue
		}
		c.Write(frame(encode(z.answer(q), true)))
		handled++
	}
	c.Close()
	return handled
}

type Entry struct {
	answers []Record
	rcode   int
	expires int
}

type Stats struct {
	client, asked, hits, negativeHits, misses, expired, nx, sum int
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s >> 8) % n
}

func pick(rng *Rng, n int) string {
	r := rng.next(1000)
	var i int
	if r < 600 {
		i = rng.next(22)
	} else if r < 900 {
		i = rng.next(200)
	} else {
		i = rng.next(n + n/10)
	}
	if r < 600 && i >= 20 {
		i = n + i
	}
	return fmt.Sprintf("host%d.%s", i, domains[i%len(domains)])
}

func client(port int, id, queries, n int) Stats {
	c, err := net.Dial("tcp", fmt.Sprintf("127.0.0.1:%d", port))
	if err != nil {
		panic(err)
	}
	rd := bufio.NewReader(c)
	cache := map[string]Entry{}
	rng := &Rng{31 + id}
	s := Stats{client: id}
	for tick := 0; tick < queries; tick++ {
		name := pick(rng, n)
		s.asked++
		entry := Entry{}
		if e, ok := cache[name]; ok {
			if e.expires > tick {
				entry = e
				if e.rcode == NXDOMAIN {
					s.negativeHits++
				} else {
					s.hits++
				}
			} else {
				s.expired++
			}
		}
		if entry.expires == 0 {
			s.misses++
			q := Message{(id*10000 + tick) % 65536, false, 0, name, TYPE_A, nil}
			c.Write(frame(encode(q, true)))
			b, err := readFrame(rd)
			if err != nil {
				panic(err)
			}
			a, e := decode(b)
			if e != nil {
				panic(e.why)
			}
			ttl := NEG_TTL
			if a.rcode != NXDOMAIN {
				ttl = 1000000
				for _, r := range a.answers {
					if r.ttl < ttl {
						ttl = r.ttl
					}
				}
			}
			entry = Entry{a.answers, a.rcode, tick + ttl}
			cache[name] = entry
		}
		if entry.rcode == NXDOMAIN {
			s.nx++
		} else if len(entry.answers) > 0 {
			r := entry.answers[len(entry.answers)-1]
			s.sum = (s.sum + r.ip%100003 + len(entry.answers)) % 1000000007
		}
	}
	c.Close()
	return s
}

func same(a, b Message) bool {
	if a.id != b.id || a.response != b.response || a.rcode != b.rcode || a.question != b.question || a.qtype != b.qtype || len(a.answers) != len(b.answers) {
		return false
	}
	for i := range a.answers {
		if a.answers[i] != b.answers[i] {
			return false
		}
	}
	return true
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	n := 3000
	z := zone(n)
	plain, packed, equal := 0, 0, 0
	for i := 0; i < n+300; i++ {
		q := Message{i, false, 0, fmt.Sprintf("host%d.%s", i, domains[i%4]), TYPE_A, nil}
		a := z.answer(q)
		p := encode(a, true)
		u := encode(a, false)
		plain += len(u)
		packed += len(p)
		d1, e1 := decode(p)
		d2, e2 := decode(u)
		if e1 == nil && e2 == nil && same(d1, a) && same(d2, a) {
			equal++
		}
	}
	fmt.Fprintf(w, "%d answers: %d decode to what was encoded, %d bytes plain, %d compressed\n", n+300, equal, plain, packed)
	sample := z.answer(Message{7, false, 0, "host3.cdn.net.test", TYPE_A, nil})
	good := encode(sample, true)
	parts := []string{}
	for _, r := range sample.answers {
		if r.kind == TYPE_A {
			parts = append(parts, fmt.Sprintf("%s A %d.%d.%d.%d ttl %d", r.name, r.ip>>24, (r.ip>>16)&255, (r.ip>>8)&255, r.ip&255, r.ttl))
		} else {
			parts = append(parts, fmt.Sprintf("%s CNAME %s ttl %d", r.name, r.target, r.ttl))
		}
	}
	fmt.Fprintf(w, "host3.cdn.net.test: %s\n", strings.Join(parts, "; "))
	fmt.Fprintf(w, "  %d bytes: %s\n", len(good), hex.EncodeToString(good))
	bad := append([]byte{}, good...)
	bad[8] = 0xC0
	bad[9] = 0x20
	type C struct {
		name string
		b    []byte
	}
	for _, c := range []C{{"cut", good[:len(good)-3]}, {"forward pointer", bad}, {"self pointer", []byte{0, 1, 0, 0, 0, 1, 0, 0, 0xC0, 8, 0, 1, 0, 1}}, {"long label", []byte{0, 1, 0, 0, 0, 1, 0, 0, 70, 97}}} {
		if _, e := decode(c.b); e != nil {
			fmt.Fprintf(w, "  %s: refused, %s at %d\n", c.name, e.why, e.at)
		} else {
			fmt.Fprintf(w, "  %s: decoded\n", c.name)
		}
	}
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	addr := l.Addr().String()
	port, _ := strconv.Atoi(addr[strings.LastIndex(addr, ":")+1:])
	clients := 8
	handledCh := make(chan int)
	go func() {
		var wg sync.WaitGroup
		var mu sync.Mutex
		total := 0
		for i := 0; i < clients; i++ {
			c, err := l.Accept()
			if err != nil {
				panic(err)
			}
			wg.Add(1)
			go func() {
				defer wg.Done()
				h := serve(c, z)
				mu.Lock()
				total += h
				mu.Unlock()
			}()
		}
		wg.Wait()
		handledCh <- total
	}()
	stats := make([]Stats, clients)
	var wg sync.WaitGroup
	for id := 0; id < clients; id++ {
		wg.Add(1)
		go func(id int) { defer wg.Done(); stats[id] = client(port, id, 4000, n) }(id)
	}
	wg.Wait()
	sort.Slice(stats, func(a, b int) bool { return stats[a].client < stats[b].client })
	missed := 0
	for _, s := range stats {
		fmt.Fprintf(w, "client %d: %d asked, %d hits, %d negative hits, %d misses (%d expired), %d nxdomain, sum %d\n", s.client, s.asked, s.hits, s.negativeHits, s.misses, s.expired, s.nx, s.sum)
		missed += s.misses
	}
	handled := <-handledCh
	fmt.Fprintf(w, "server answered %d, the clients missed %d\n", handled, missed)
}
