package main

import (
	"fmt"
	"unicode/utf8"
)

type Kind int

const (
	Mobile Kind = iota
	Home
	Work
)

type Phone struct {
	number string
	kind   Kind
}

type Person struct {
	id      int
	name    string
	email   *string
	phones  []Phone
	scores  []int
	balance int
	active  bool
}

type WireError struct{ msg string }

func (e *WireError) Error() string { return e.msg }

func truncated(at int) error { return &WireError{fmt.Sprintf("the stream ends inside a field at byte %d", at)} }

const (
	VARINT  = 0
	FIXED64 = 1
	LEN     = 2
)

func putVarint(out []byte, n int) []byte {
	v := uint64(n)
	for v >= 128 {
		out = append(out, byte(v&127|128))
		v >>= 7
	}
	return append(out, byte(v))
}

func zigzag(n int) int   { return (n << 1) ^ (n >> 63) }
func unzigzag(n int) int { return int(uint64(n)>>1) ^ -(n & 1) }

func putKey(out []byte, field, wire int) []byte { return putVarint(out, field<<3|wire) }

func putBytes(out []byte, field int, b []byte) []byte {
	out = putKey(out, field, LEN)
	out = putVarint(out, len(b))
	return append(out, b...)
}

func putText(out []byte, field int, s string) []byte { return putBytes(out, field, []byte(s)) }

func encodePhone(p Phone) []byte {
	out := putText(nil, 1, p.number)
	if p.kind != Mobile {
		out = putKey(out, 2, VARINT)
		out = putVarint(out, int(p.kind))
	}
	return out
}

func encodePerson(p Person) []byte {
	var out []byte
	out = putKey(out, 1, VARINT)
	out = putVarint(out, p.id)
	out = putText(out, 2, p.name)
	if p.email != nil {
		out = putText(out, 3, *p.email)
	}
	for _, ph := range p.phones {
		out = putBytes(out, 4, encodePhone(ph))
	}
	if len(p.scores) > 0 {
		var packed []byte
		for _, s := range p.scores {
			packed = putVarint(packed, zigzag(s))
		}
		out = putBytes(out, 5, packed)
	}
	out = putKey(out, 6, FIXED64)
	for k := 0; k < 8; k++ {
		out = append(out, byte(p.balance>>(8*k)))
	}
	if p.active {
		out = putKey(out, 7, VARINT)
		out = putVarint(out, 1)
	}
	return out
}

type Reader struct {
	data     []byte
	pos, end int
}

func (r *Reader) done() bool { return r.pos >= r.end }

func (r *Reader) byte() (int, error) {
	if r.pos >= r.end {
		return 0, truncated(r.pos)
	}
	r.pos++
	return int(r.data[r.pos-1]), nil
}

func (r *Reader) varint() (int, error) {
	at := r.pos
	n, shift := 0, 0
	for {
		if shift >= 70 {
			return 0, &WireError{fmt.Sprintf("the varint at byte %d runs past ten bytes", at)}
		}
		b, err := r.byte()
		if err != nil {
			return 0, err
		}
		n |= (b & 127) << shift
		if b < 128 {
			break
		}
		shift += 7
	}
	return n, nil
}

func (r *Reader) fixed64() (int, error) {
	n := 0
	for k := 0; k < 8; k++ {
		b, err := r.byte()
		if err != nil {
			return 0, err
		}
		n |= b << (8 * k)
	}
	return n, nil
}

func (r *Reader) sub() (*Reader, error) {
	n, err := r.varint()
	if err != nil {
		return nil, err
	}
	if n < 0 || r.pos+n > r.end {
		return nil, truncated(r.end)
	}
	s := &Reader{r.data, r.pos, r.pos + n}
	r.pos += n
	return s, nil
}

func (r *Reader) text() (string, error) {
	s, err := r.sub()
	if err != nil {
		return "", err
	}
	b := r.data[s.pos:s.end]
	if !utf8.Valid(b) {
		return "", &WireError{fmt.Sprintf("the text at byte %d is not UTF-8", s.pos)}
	}
	return string(b), nil
}

func (r *Reader) skip(wire, at int) error {
	var err error
	switch wire {
	case 0:
		_, err = r.varint()
	case 1:
		_, err = r.fixed64()
	case 2:
		_, err = r.sub()
	default:
		err = &WireError{fmt.Sprintf("byte %d has wire type %d, which no field uses", at, wire)}
	}
	return err
}

func decodePhone(r *Reader) (Phone, error) {
	p := Phone{}
	for !r.done() {
		at := r.pos
		key, err := r.varint()
		if err != nil {
			return p, err
		}
		switch key >> 3 {
		case 1:
			if p.number, err = r.text(); err != nil {
				return p, err
			}
		case 2:
			n, err := r.varint()
			if err != nil {
				return p, err
			}
			if n < 0 || n > 2 {
				return p, &WireError{fmt.Sprintf("the phone kind at byte %d is %d", at, n)}
			}
			p.kind = Kind(n)
		default:
			if err := r.skip(key&7, at); err != nil {
				return p, err
			}
		}
	}
	return p, nil
}

func decodePerson(r *Reader, fields int, skipped *int) (Person, error) {
	p := Person{}
	for !r.done() {
		at := r.pos
		key, err := r.varint()
		if err != nil {
			return p, err
		}
		field, wire := key>>3, key&7
		if field > fields {
			if err := r.skip(wire, at); err != nil {
				return p, err
			}
			*skipped++
			continue
		}
		switch field {
		case 1:
			p.id, err = r.varint()
		case 2:
			p.name, err = r.text()
		case 3:
			var e string
			if e, err = r.text(); err == nil {
				p.email = &e
			}
		case 4:
			var s *Reader
			if s, err = r.sub(); err == nil {
				var ph Phone
				if ph, err = decodePhone(s); err == nil {
					p.phones = append(p.phones, ph)
				}
			}
		case 5:
			var s *Reader
			if s, err = r.sub(); err == nil {
				for !s.done() {
					var v int
					if v, err = s.varint(); err != nil {
						break
					}
					p.scores = append(p.scores, unzigzag(v))
				}
			}
		case 6:
			p.balance, err = r.fixed64()
		case 7:
			var v int
			v, err = r.varint()
			p.active = v != 0
		default:
			err = r.skip(wire, at)
		}
		if err != nil {
			return p, err
		}
	}
	return p, nil
}

func decodeBook(data []byte, fields int) ([]Person, int, error) {
	r := &Reader{data, 0, len(data)}
	var out []Person
	skipped := 0
	for !r.done() {
		at := r.pos
		key, err := r.varint()
		if err != nil {
			return nil, 0, err
		}
		if key != (1<<3)|LEN {
			if err := r.skip(key&7, at); err != nil {
				return nil, 0, err
			}
			continue
		}
		s, err := r.sub()
		if err != nil {
			return nil, 0, err
		}
		p, err := decodePerson(s, fields, &skipped)
		if err != nil {
			return nil, 0, err
		}
		out = append(out, p)
	}
	return out, skipped, nil
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

var NAMES = []string{"Ada", "Grace", "Linus", "Zoë", "Søren", "Иван", "李雷", "Amélie", "Ken", "Barbara"}

func person(rng *Rng, id int) Person {
	name := NAMES[rng.next(len(NAMES))] + " " + NAMES[rng.next(len(NAMES))]
	var email *string
	if rng.next(3) != 0 {
		e := fmt.Sprintf("user%d@example.org", id)
		email = &e
	}
	var phones []Phone
	np := rng.next(4)
	for i := 0; i < np; i++ {
		num := fmt.Sprintf("+1-555-%04d", rng.next(10000))
		phones = append(phones, Phone{num, Kind(rng.next(3))})
	}
	var scores []int
	ns := rng.next(12)
	for i := 0; i < ns; i++ {
		scores = append(scores, rng.next(2001)-1000)
	}
	big := 1
	if rng.next(10) == 0 {
		big = -1
	}
	a := rng.next(1000000)
	balance := big * (a * rng.next(1000000))
	return Person{id * 7919, name, email, phones, scores, balance, rng.next(2) == 1}
}

func same(a, b Person) bool {
	if a.id != b.id || a.name != b.name || a.balance != b.balance || a.active != b.active {
		return false
	}
	if (a.email == nil) != (b.email == nil) || (a.email != nil && *a.email != *b.email) {
		return false
	}
	if len(a.phones) != len(b.phones) || len(a.scores) != len(b.scores) {
		return false
	}
	for i := range a.phones {
		if a.phones[i] != b.phones[i] {
			return false
		}
	}
	for i := range a.scores {
		if a.scores[i] != b.scores[i] {
			return false
		}
	}
	return true
}

func fnv(data []byte) int {
	h := 2166136261
	for _, b := range data {
		h = ((h ^ int(b)) * 16777619) % 4294967296
	}
	return h
}

func main() {
	rng := &Rng{31337}
	people := make([]Person, 0, 100000)
	for i := 0; i < 100000; i++ {
		people = append(people, person(rng, i))
	}
	var out []byte
	for _, p := range people {
		out = putBytes(out, 1, encodePerson(p))
	}
	data := out
	fmt.Printf("%d people: %d bytes, fnv %d\n", len(people), len(data), fnv(data))
	back, skipped, err := decodeBook(data, 7)
	if err != nil {
		panic(err)
	}
	differ := 0
	for i, p := range back {
		if !same(p, people[i]) {
			differ++
		}
	}
	fmt.Printf("decoded %d, %d differ, %d fields skipped\n", len(back), differ, skipped)
	old, oldSkipped, _ := decodeBook(data, 3)
	phones, active := 0, 0
	for _, p := range people {
		phones += len(p.phones)
		if p.active {
			active++
		}
	}
	fmt.Printf("an older reader: %d people, %d fields skipped, %d phones and %d active among them\n", len(old), oldSkipped, phones, active)
	total, rich, noEmail := 0, 0, 0
	for _, p := range back {
		for _, s := range p.scores {
			total += s
		}
		if p.balance > 500000000 {
			rich++
		}
		if p.email == nil {
			noEmail++
		}
	}
	fmt.Printf("scores sum %d, %d balances over 5e8, %d without email\n", total, rich, noEmail)
	small := putBytes(nil, 1, encodePerson(people[0]))
	damaged := []struct {
		name string
		d    []byte
	}{
		{"cut short", data[0 : len(small)-3]},
		{"bad wire type", []byte{0x0b, 1}},
		{"overlong", []byte{0x08, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
		{"bad text", []byte{0x0a, 4, 0x12, 2, 0xc3, 0x28}},
		{"bad kind", []byte{0x0a, 6, 0x22, 4, 0x0a, 0, 0x10, 9}},
	}
	for _, x := range damaged {
		if _, _, err := decodeBook(x.d, 7); err != nil {
			fmt.Printf("%s: %s\n", x.name, err)
			continue
		}
		fmt.Printf("%s: decoded\n", x.name)
	}
}
