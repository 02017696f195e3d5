package main

import (
	"bytes"
	"fmt"
	"hash/crc32"
	"os"
	"strconv"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

func crcTable() []int {
	t := make([]int, 256)
	for n := 0; n < 256; n++ {
		c := n
		for k := 0; k < 8; k++ {
			if c&1 != 0 {
				c = 3988292384 ^ (c >> 1)
			} else {
				c >>= 1
			}
		}
		t[n] = c
	}
	return t
}

func crc(t []int, d []byte, from, to int) int {
	c := 4294967295
	for i := from; i < to; i++ {
		c = t[(c^int(d[i]))&255] ^ (c >> 8)
	}
	return c ^ 4294967295
}

func adler32(d []byte) int {
	a, b := 1, 0
	for _, x := range d {
		a = (a + int(x)) % 65521
		b = (b + a) % 65521
	}
	return b<<16 | a
}

func put32(out []byte, v int) []byte {
	return append(out, byte(v>>24), byte(v>>16), byte(v>>8), byte(v))
}

func get32(d []byte, i int) int {
	return int(d[i])<<24 | int(d[i+1])<<16 | int(d[i+2])<<8 | int(d[i+3])
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func paeth(a, b, c int) int {
	p := a + b - c
	pa, pb, pc := abs(p-a), abs(p-b), abs(p-c)
	if pa <= pb && pa <= pc {
		return a
	} else if pb <= pc {
		return b
	}
	return c
}

func filtered(f int, row, up []byte, x, bpp int) int {
	cur := int(row[x])
	a, c := 0, 0
	if x >= bpp {
		a = int(row[x-bpp])
		c = int(up[x-bpp])
	}
	b := int(up[x])
	var v int
	switch f {
	case 0:
		v = cur
	case 1:
		v = cur - a
	case 2:
		v = cur - b
	case 3:
		v = cur - (a+b)/2
	default:
		v = cur - paeth(a, b, c)
	}
	return v & 255
}

func chunk(out []byte, t []int, kind string, data []byte) []byte {
	out = put32(out, len(data))
	start := len(out)
	out = append(out, kind...)
	out = append(out, data...)
	return put32(out, crc(t, out, start, len(out)))
}

type Image struct {
	w, h int
	px   []byte
}

func encode(img Image, t []int) ([]byte, []int) {
	bpp := 3
	stride := img.w * bpp
	raw := []byte{}
	used := make([]int, 5)
	up := make([]byte, stride)
	for y := 0; y < img.h; y++ {
		row := img.px[y*stride : (y+1)*stride]
		best, bestCost := 0, -1
		for f := 0; f < 5; f++ {
			cost := 0
			for x := 0; x < stride; x++ {
				v := filtered(f, row, up, x, bpp)
				if v < 128 {
					cost += v
				} else {
					cost += 256 - v
				}
			}
			if bestCost < 0 || cost < bestCost {
				best, bestCost = f, cost
			}
		}
		used[best]++
		raw = append(raw, byte(best))
		for x := 0; x < stride; x++ {
			raw = append(raw, byte(filtered(best, row, up, x, bpp)))
		}
		up = row
	}
	z := []byte{120, 1}
	at := 0
	for {
		n := len(raw) - at
		if n > 65535 {
			n = 65535
		}
		last := at+n == len(raw)
		if last {
			z = append(z, 1)
		} else {
			z = append(z, 0)
		}
		z = append(z, byte(n&255), byte(n>>8), byte((n^65535)&255), byte((n^65535)>>8))
		z = append(z, raw[at:at+n]...)
		at += n
		if last {
			break
		}
	}
	z = put32(z, adler32(raw))
	out := []byte{137, 80, 78, 71, 13, 10, 26, 10}
	hdr := put32(nil, img.w)
	hdr = put32(hdr, img.h)
	hdr = append(hdr, 8, 2, 0, 0, 0)
	out = chunk(out, t, "IHDR", hdr)
	for k := 0; k < len(z); k += 8192 {
		e := k + 8192
		if e > len(z) {
			e = len(z)
		}
		out = chunk(out, t, "IDAT", z[k:e])
	}
	out = chunk(out, t, "IEND", nil)
	return out, used
}

func decode(d []byte, t []int) (Image, string) {
	sig := []byte{137, 80, 78, 71, 13, 10, 26, 10}
	if len(d) < 8 || !bytes.Equal(d[:8], sig) {
		return Image{}, "no PNG signature"
	}
	p := 8
	w, h := 0, 0
	z := []byte{}
	ended := false
	for !ended {
		if p+12 > len(d) {
			return Image{}, fmt.Sprintf("chunk header cut at %d", p)
		}
		n := get32(d, p)
		kind := string(d[p+4 : p+8])
		if p+12+n > len(d) {
			return Image{}, fmt.Sprintf("%s chunk of %d bytes cut short", kind, n)
		}
		if crc(t, d, p+4, p+8+n) != get32(d, p+8+n) {
			return Image{}, fmt.Sprintf("%s chunk at %d fails its CRC", kind, p)
		}
		switch kind {
		case "IHDR":
			w = get32(d, p+8)
			h = get32(d, p+12)
		case "IDAT":
			z = append(z, d[p+8:p+8+n]...)
		case "IEND":
			ended = true
		default:
			return Image{}, "unknown chunk " + kind
		}
		p += 12 + n
	}
	if len(z) < 6 || z[0] != 120 {
		return Image{}, "not a zlib stream"
	}
	raw := []byte{}
	q := 2
	for {
		if q+5 > len(z) {
			return Image{}, "stored block header cut"
		}
		final := int(z[q]) & 1
		if int(z[q])>>1 != 0 {
			return Image{}, "compressed block, only stored ones are read"
		}
		n := int(z[q+1]) | int(z[q+2])<<8
		nn := int(z[q+3]) | int(z[q+4])<<8
		if n^65535 != nn {
			return Image{}, fmt.Sprintf("stored length %d and its complement %d disagree", n, nn)
		}
		q += 5
		if q+n > len(z) {
			return Image{}, "stored block cut"
		}
		raw = append(raw, z[q:q+n]...)
		q += n
		if final == 1 {
			break
		}
	}
	if q+4 > len(z) || get32(z, q) != adler32(raw) {
		return Image{}, "Adler-32 mismatch"
	}
	stride := w * 3
	if len(raw) != h*(stride+1) {
		return Image{}, fmt.Sprintf("%d bytes of rows for %dx%d", len(raw), w, h)
	}
	px := []byte{}
	for y := 0; y < h; y++ {
		f := int(raw[y*(stride+1)])
		base := y*(stride+1) + 1
		for x := 0; x < stride; x++ {
			v := int(raw[base+x])
			a, b, c := 0, 0, 0
			if x >= 3 {
				a = int(px[y*stride+x-3])
			}
			if y > 0 {
				b = int(px[(y-1)*stride+x])
			}
			if x >= 3 && y > 0 {
				c = int(px[(y-1)*stride+x-3])
			}
			var r int
			switch f {
			case 0:
				r = v
			case 1:
				r = v + a
			case 2:
				r = v + b
			case 3:
				r = v + (a+b)/2
			case 4:
				r = v + paeth(a, b, c)
			default:
				return Image{}, fmt.Sprintf("filter %d on row %d", f, y)
			}
			px = append(px, byte(r&255))
		}
	}
	return Image{w, h, px}, ""
}

func makeImage(r *Rng, w, h, style int) Image {
	px := []byte{}
	for y := 0; y < h; y++ {
		for x := 0; x < w; x++ {
			switch style {
			case 0:
				px = append(px, byte(x*255/w), byte(y*255/h), byte((x+y)&255))
			case 1:
				v := byte(20)
				if (x/16+y/16)%2 == 0 {
					v = 230
				}
				px = append(px, v, v, v)
			case 2:
				for k := 0; k < 3; k++ {
					px = append(px, byte(r.next(256)))
				}
			default:
				d := (x-w/2)*(x-w/2) + (y-h/2)*(y-h/2)
				px = append(px, byte((d/64)&255), byte((d/32)&255), byte(r.next(8)))
			}
		}
	}
	return Image{w, h, px}
}

func verdict(d []byte, t []int) string {
	img, e := decode(d, t)
	if e != "" {
		return e
	}
	return fmt.Sprintf("read %dx%d", img.w, img.h)
}

func list(xs []int) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = strconv.Itoa(x)
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func main() {
	side := 900
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			side = v
		}
	}
	t := crcTable()
	r := &Rng{7}
	if crc(t, []byte("123456789"), 0, 9) != int(crc32.ChecksumIEEE([]byte("123456789"))) {
		panic("crc")
	}
	var last []byte
	for style, name := range []string{"gradient", "checker", "noise", "rings"} {
		img := makeImage(r, side+style*7, side-style*5, style)
		file, used := encode(img, t)
		back, e := decode(file, t)
		if e != "" {
			fmt.Printf("%s: refused: %s\n", name, e)
			continue
		}
		same := back.w == img.w && back.h == img.h && bytes.Equal(back.px, img.px)
		fmt.Printf("%s: %dx%d, %d bytes, crc %08x, filters %s, read back %v\n", name, img.w, img.h, len(file), crc(t, file, 0, len(file)), list(used), same)
		last = file
	}
	type dmg struct {
		what  string
		at, x int
	}
	for _, c := range []dmg{{"signature", 0, 1}, {"IHDR byte", 17, 255}, {"a pixel", len(last) / 2, 77}, {"IEND", len(last) - 5, 1}} {
		bad := append([]byte{}, last...)
		bad[c.at] ^= byte(c.x)
		fmt.Printf("damaged %s: %s\n", c.what, verdict(bad, t))
	}
	fmt.Printf("cut: %s\n", verdict(last[:len(last)-20], t))
}
