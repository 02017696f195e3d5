package main

import (
	"crypto/sha256"
	"fmt"
	"hash/crc32"
	"strings"
)

var k = []uint32{0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
	0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
	0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
	0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
	0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
	0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
	0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
	0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2}

func rotr(x uint32, n uint) uint32 { return (x >> n) | (x << (32 - n)) }

func hash256(msg []byte) string {
	data := append([]byte{}, msg...)
	bits := uint64(len(msg)) * 8
	data = append(data, 0x80)
	for len(data)%64 != 56 {
		data = append(data, 0)
	}
	for i := 0; i < 8; i++ {
		data = append(data, byte(bits>>(56-8*uint(i))))
	}
	h := []uint32{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
	w := make([]uint32, 64)
	for off := 0; off < len(data); off += 64 {
		for t := 0; t < 16; t++ {
			p := off + 4*t
			w[t] = uint32(data[p])<<24 | uint32(data[p+1])<<16 | uint32(data[p+2])<<8 | uint32(data[p+3])
		}
		for t := 16; t < 64; t++ {
			x, y := w[t-15], w[t-2]
			s0 := rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3)
			s1 := rotr(y, 17) ^ rotr(y, 19) ^ (y >> 10)
			w[t] = w[t-16] + s0 + w[t-7] + s1
		}
		a, b, c, d, e, f, g, hh := h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]
		for t := 0; t < 64; t++ {
			s1 := rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)
			ch := (e & f) ^ (^e & g)
			t1 := hh + s1 + ch + k[t] + w[t]
			s0 := rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)
			maj := (a & b) ^ (a & c) ^ (b & c)
			t2 := s0 + maj
			hh, g, f, e, d, c, b, a = g, f, e, d+t1, c, b, a, t1+t2
		}
		h[0] += a
		h[1] += b
		h[2] += c
		h[3] += d
		h[4] += e
		h[5] += f
		h[6] += g
		h[7] += hh
	}
	var sb strings.Builder
	for _, v := range h {
		fmt.Fprintf(&sb, "%08x", v)
	}
	return sb.String()
}

func crcTable() []uint32 {
	t := make([]uint32, 256)
	for n := 0; n < 256; n++ {
		c := uint32(n)
		for j := 0; j < 8; j++ {
			if c&1 != 0 {
				c = 0xedb88320 ^ (c >> 1)
			} else {
				c >>= 1
			}
		}
		t[n] = c
	}
	return t
}

func crc(msg []byte, table []uint32) uint32 {
	c := uint32(0xffffffff)
	for _, b := range msg {
		c = table[(c^uint32(b))&255] ^ (c >> 8)
	}
	return c ^ 0xffffffff
}

func main() {
	table := crcTable()
	seed := 2024
	chain := ""
	agree := 0
	crcSum := 0
	for i := 0; i < 6000; i++ {
		n := (i * 7919) % 6144
		msg := make([]byte, 0, n)
		for j := 0; j < n; j++ {
			seed = (seed*1103515245 + 12345) % 2147483648
			msg = append(msg, byte((seed>>16)&255))
		}
		digest := hash256(msg)
		c := crc(msg, table)
		if digest == fmt.Sprintf("%x", sha256.Sum256(msg)) && c == crc32.ChecksumIEEE(msg) {
			agree++
		}
		crcSum = (crcSum + int(c)) % 1000000007
		if i%1000 == 0 {
			fmt.Printf("%4d %4d %s %08x\n", i, n, digest, c)
		}
		if i%200 == 0 {
			chain = hash256([]byte(chain + digest))
		}
	}
	fmt.Printf("agree %d of 6000\n", agree)
	fmt.Printf("crc sum %d\n", crcSum)
	fmt.Printf("chain %s\n", chain)
}
