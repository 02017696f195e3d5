package main

import (
	"fmt"
	"hash/crc32"
)

type Stats struct{ runs, index, diff, luma, rgb, rgba int }

func pack(r, g, b, a int) int { return r<<24 | g<<16 | b<<8 | a }

func slot(px int) int {
	r := (px >> 24) & 255
	g := (px >> 16) & 255
	b := (px >> 8) & 255
	a := px & 255
	return (r*3 + g*5 + b*7 + a*11) % 64
}

func put32(out []byte, v int) []byte {
	return append(out, byte(v>>24), byte(v>>16), byte(v>>8), byte(v))
}

func encode(img []int, w, h int, st *Stats) []byte {
	out := []byte{}
	out = append(out, "qoif"...)
	out = put32(out, w)
	out = put32(out, h)
	out = append(out, 4, 0)
	seen := make([]int, 64)
	prev := pack(0, 0, 0, 255)
	run := 0
	n := w * h
	for i := 0; i < n; i++ {
		px := img[i]
		if px == prev {
			run++
			if run == 62 || i == n-1 {
				out = append(out, byte(0xc0|(run-1)))
				st.runs++
				run = 0
			}
			continue
		}
		if run > 0 {
			out = append(out, byte(0xc0|(run-1)))
			st.runs++
			run = 0
		}
		s := slot(px)
		if seen[s] == px {
			out = append(out, byte(s))
			st.index++
		} else {
			seen[s] = px
			if px&255 == prev&255 {
				dr := (px>>24)&255 - (prev>>24)&255
				dg := (px>>16)&255 - (prev>>16)&255
				db := (px>>8)&255 - (prev>>8)&255
				vr := (dr+128)&255 - 128
				vg := (dg+128)&255 - 128
				vb := (db+128)&255 - 128
				vgr := vr - vg
				vgb := vb - vg
				if vr >= -2 && vr <= 1 && vg >= -2 && vg <= 1 && vb >= -2 && vb <= 1 {
					out = append(out, byte(0x40|(vr+2)<<4|(vg+2)<<2|(vb+2)))
					st.diff++
				} else if vg >= -32 && vg <= 31 && vgr >= -8 && vgr <= 7 && vgb >= -8 && vgb <= 7 {
					out = append(out, byte(0x80|(vg+32)), byte((vgr+8)<<4|(vgb+8)))
					st.luma++
				} else {
					out = append(out, 0xfe, byte(px>>24), byte(px>>16), byte(px>>8))
					st.rgb++
				}
			} else {
				out = append(out, 0xff)
				out = put32(out, px)
				st.rgba++
			}
		}
		prev = px
	}
	for k := 0; k < 7; k++ {
		out = append(out, 0)
	}
	return append(out, 1)
}

func get32(d []byte, at int) int {
	return int(d[at])<<24 | int(d[at+1])<<16 | int(d[at+2])<<8 | int(d[at+3])
}

func decode(d []byte) []int {
	w := get32(d, 4)
	h := get32(d, 8)
	n := w * h
	img := []int{}
	seen := make([]int, 64)
	px := pack(0, 0, 0, 255)
	at := 14
	for len(img) < n {
		b := int(d[at])
		at++
		if b == 0xfe {
			px = pack(int(d[at]), int(d[at+1]), int(d[at+2]), px&255)
			at += 3
		} else if b == 0xff {
			px = get32(d, at)
			at += 4
		} else if b&0xc0 == 0 {
			px = seen[b]
		} else if b&0xc0 == 0x40 {
			r := ((px>>24)&255 + (b>>4)&3 - 2) & 255
			g := ((px>>16)&255 + (b>>2)&3 - 2) & 255
			bl := ((px>>8)&255 + b&3 - 2) & 255
			px = pack(r, g, bl, px&255)
		} else if b&0xc0 == 0x80 {
			b2 := int(d[at])
			at++
			vg := b&63 - 32
			r := ((px>>24)&255 + vg - 8 + (b2>>4)&15) & 255
			g := ((px>>16)&255 + vg) & 255
			bl := ((px>>8)&255 + vg - 8 + b2&15) & 255
			px = pack(r, g, bl, px&255)
		} else {
			for k := 0; k < b&63; k++ {
				img = append(img, px)
			}
		}
		seen[slot(px)] = px
		img = append(img, px)
	}
	return img
}

func packbits(row []int, out []byte) []byte {
	n := len(row)
	i := 0
	for i < n {
		j := i + 1
		for j < n && j-i < 128 && row[j] == row[i] {
			j++
		}
		if j-i >= 3 {
			out = append(out, byte(257-(j-i)), byte(row[i]))
			i = j
		} else {
			k := i
			for k < n && k-i < 128 {
				if k+2 < n && row[k] == row[k+1] && row[k] == row[k+2] {
					break
				}
				k++
			}
			out = append(out, byte(k-i-1))
			for m := i; m < k; m++ {
				out = append(out, byte(row[m]))
			}
			i = k
		}
	}
	return out
}

func unpackbits(d []byte, n int, at *int) []int {
	row := []int{}
	for len(row) < n {
		c := int(d[*at])
		*at++
		if c < 128 {
			for k := 0; k < c+1; k++ {
				row = append(row, int(d[*at]))
				*at++
			}
		} else {
			v := int(d[*at])
			*at++
			for k := 0; k < 257-c; k++ {
				row = append(row, v)
			}
		}
	}
	return row
}

func frame(w, h, t int, seed *int) []int {
	img := []int{}
	for y := 0; y < h; y++ {
		for x := 0; x < w; x++ {
			r := 40 + y*120/h
			g := 90 + y*100/h
			b := 200 - y*60/h
			a := 255
			bx := (x + t*26) % w
			if bx > 200 && bx < 520 && y > 120 && y < 400 {
				r, g, b = 200, 40, 40
			}
			dx := x - (640+t*18)%w
			dy := y - 600
			if dx*dx+dy*dy < 180*180 {
				r = 250 - (dx*dx+dy*dy)/320
				g = 220
				b = 30
			}
			if y > 800 && y < 880 {
				*seed = (*seed*1103515245 + 12345) % 2147483648
				v := (*seed >> 16) & 31
				r = (r + v) & 255
				g = (g + v/2) & 255
			}
			if x > 1000 && y < 240 {
				img = append(img, pack(r, g, b, 128+(x+y+t)%64))
			} else {
				img = append(img, pack(r, g, b, a))
			}
		}
	}
	return img
}

func equal(a, b []int) bool {
	if len(a) != len(b) {
		return false
	}
	for i := range a {
		if a[i] != b[i] {
			return false
		}
	}
	return true
}

func main() {
	w, h := 1280, 960
	seed := 7
	st := Stats{}
	raw, packed, greyRaw, greyPacked, sum := 0, 0, 0, 0, 0
	for t := 0; t < 10; t++ {
		img := frame(w, h, t, &seed)
		enc := encode(img, w, h, &st)
		back := decode(enc)
		same := equal(back, img)
		crc := crc32.ChecksumIEEE(enc)
		fmt.Printf("frame %d: %d bytes, crc %08x, round trip %v\n", t, len(enc), crc, same)
		raw += w * h * 4
		packed += len(enc)
		pb := []byte{}
		rows := [][]int{}
		for y := 0; y < h; y++ {
			row := []int{}
			for x := 0; x < w; x++ {
				px := img[y*w+x]
				row = append(row, (((px>>24)&255)*30+((px>>16)&255)*59+((px>>8)&255)*11)/100)
			}
			pb = packbits(row, pb)
			rows = append(rows, row)
		}
		at := 0
		ok := true
		for y := 0; y < h; y++ {
			row := unpackbits(pb, w, &at)
			if !equal(row, rows[y]) {
				ok = false
			}
		}
		greyRaw += w * h
		greyPacked += len(pb)
		sum = (sum*31 + int(crc32.ChecksumIEEE(pb))) % 1000000007
		fmt.Printf("  grey %d bytes, unpacked %v\n", len(pb), ok)
	}
	fmt.Printf("ops: runs %d index %d diff %d luma %d rgb %d rgba %d\n", st.runs, st.index, st.diff, st.luma, st.rgb, st.rgba)
	fmt.Printf("rgba %d -> %d (%d per mille)\n", raw, packed, packed*1000/raw)
	fmt.Printf("grey %d -> %d (%d per mille), sum %d\n", greyRaw, greyPacked, greyPacked*1000/greyRaw, sum)
}
