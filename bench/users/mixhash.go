package main

import (
	"fmt"
	"hash/adler32"
	"hash/crc32"
	"hash/fnv"
)

func rotl32(x uint32, r uint) uint32 { return x<<r | x>>(32-r) }
func rotl64(x uint64, r uint) uint64 { return x<<r | x>>(64-r) }
func read32(d []byte, i int) uint32 {
	return uint32(d[i]) | uint32(d[i+1])<<8 | uint32(d[i+2])<<16 | uint32(d[i+3])<<24
}
func read64(d []byte, i int) uint64 { return uint64(read32(d, i)) | uint64(read32(d, i+4))<<32 }

func xxh32(d []byte, seed uint32) uint32 {
	const p1, p2, p3, p4, p5 = 0x9E3779B1, 0x85EBCA77, 0xC2B2AE3D, 0x27D4EB2F, 0x165667B1
	n := len(d)
	i := 0
	var h uint32
	if n >= 16 {
		v1 := seed + p1 + p2
		v2 := seed + p2
		v3 := seed
		v4 := seed - p1
		for i+16 <= n {
			v1 = rotl32(v1+read32(d, i)*p2, 13) * p1
			v2 = rotl32(v2+read32(d, i+4)*p2, 13) * p1
			v3 = rotl32(v3+read32(d, i+8)*p2, 13) * p1
			v4 = rotl32(v4+read32(d, i+12)*p2, 13) * p1
			i += 16
		}
		h = rotl32(v1, 1) + rotl32(v2, 7) + rotl32(v3, 12) + rotl32(v4, 18)
	} else {
		h = seed + p5
	}
	h += uint32(n)
	for i+4 <= n {
		h = rotl32(h+read32(d, i)*p3, 17) * p4
		i += 4
	}
	for i < n {
		h = rotl32(h+uint32(d[i])*p5, 11) * p1
		i++
	}
	h ^= h >> 15
	h *= p2
	h ^= h >> 13
	h *= p3
	return h ^ h>>16
}

const (
	q1 uint64 = 0x9E3779B185EBCA87
	q2 uint64 = 0xC2B2AE3D27D4EB4F
	q3 uint64 = 0x165667B19E3779F9
	q4 uint64 = 0x85EBCA77C2B2AE63
	q5 uint64 = 0x27D4EB2F165667C5
)

func xround(acc, input uint64) uint64 { return rotl64(acc+input*q2, 31) * q1 }
func xmerge(acc, v uint64) uint64     { return (acc^xround(0, v))*q1 + q4 }

func xxh64(d []byte, seed uint64) uint64 {
	n := len(d)
	i := 0
	var h uint64
	if n >= 32 {
		v1 := seed + q1 + q2
		v2 := seed + q2
		v3 := seed
		v4 := seed - q1
		for i+32 <= n {
			v1 = xround(v1, read64(d, i))
			v2 = xround(v2, read64(d, i+8))
			v3 = xround(v3, read64(d, i+16))
			v4 = xround(v4, read64(d, i+24))
			i += 32
		}
		h = rotl64(v1, 1) + rotl64(v2, 7) + rotl64(v3, 12) + rotl64(v4, 18)
		h = xmerge(h, v1)
		h = xmerge(h, v2)
		h = xmerge(h, v3)
		h = xmerge(h, v4)
	} else {
		h = seed + q5
	}
	h += uint64(n)
	for i+8 <= n {
		h ^= xround(0, read64(d, i))
		h = rotl64(h, 27)*q1 + q4
		i += 8
	}
	if i+4 <= n {
		h ^= uint64(read32(d, i)) * q1
		h = rotl64(h, 23)*q2 + q3
		i += 4
	}
	for i < n {
		h ^= uint64(d[i]) * q5
		h = rotl64(h, 11) * q1
		i++
	}
	h ^= h >> 33
	h *= q2
	h ^= h >> 29
	h *= q3
	return h ^ h>>32
}

func murmur3(d []byte, seed uint32) uint32 {
	const c1, c2 = 0xcc9e2d51, 0x1b873593
	n := len(d)
	h := seed
	i := 0
	for i+4 <= n {
		k := read32(d, i) * c1
		k = rotl32(k, 15) * c2
		h = rotl32(h^k, 13)
		h = h*5 + 0xe6546b64
		i += 4
	}
	var k uint32
	rest := n - i
	if rest == 3 {
		k ^= uint32(d[i+2]) << 16
	}
	if rest >= 2 {
		k ^= uint32(d[i+1]) << 8
	}
	if rest >= 1 {
		k ^= uint32(d[i])
		k = rotl32(k*c1, 15) * c2
		h ^= k
	}
	h ^= uint32(n)
	h ^= h >> 16
	h *= 0x85ebca6b
	h ^= h >> 13
	h *= 0xc2b2ae35
	return h ^ h>>16
}

func fnv1a32(d []byte) uint32 {
	h := uint32(0x811c9dc5)
	for _, b := range d {
		h = (h ^ uint32(b)) * 0x01000193
	}
	return h
}

func fnv1a64(d []byte) uint64 {
	h := uint64(0xcbf29ce484222325)
	for _, b := range d {
		h = (h ^ uint64(b)) * 0x100000001b3
	}
	return h
}

func adler(d []byte) uint32 {
	a, b := 1, 0
	i, n := 0, len(d)
	for i < n {
		end := n
		if n-i > 5552 {
			end = i + 5552
		}
		for i < end {
			a += int(d[i])
			b += a
			i++
		}
		a %= 65521
		b %= 65521
	}
	return uint32(b<<16 | a)
}

func fletcher32(d []byte) uint32 {
	s1, s2 := 0xffff, 0xffff
	i := 0
	for i+1 < len(d) {
		s1 = (s1 + (int(d[i]) | int(d[i+1])<<8)) % 65535
		s2 = (s2 + s1) % 65535
		i += 2
	}
	if i < len(d) {
		s1 = (s1 + int(d[i])) % 65535
		s2 = (s2 + s1) % 65535
	}
	return uint32(s2<<16 | s1)
}

func crcTable(poly uint32) []uint32 {
	t := make([]uint32, 0, 256)
	for n := 0; n < 256; n++ {
		c := uint32(n)
		for k := 0; k < 8; k++ {
			if c&1 != 0 {
				c = poly ^ c>>1
			} else {
				c >>= 1
			}
		}
		t = append(t, c)
	}
	return t
}

func crc(d []byte, t []uint32) uint32 {
	c := uint32(0xffffffff)
	for _, b := range d {
		c = t[(c^uint32(b))&255] ^ c>>8
	}
	return c ^ 0xffffffff
}

// Go's own checksums confirm the hand-written ones on every hundredth buffer.
func crossCheck(d []byte, hs []uint64, ctab *crc32.Table) {
	f32 := fnv.New32a()
	f32.Write(d)
	f64 := fnv.New64a()
	f64.Write(d)
	if uint32(hs[7]) != crc32.Checksum(d, ctab) || uint32(hs[5]) != adler32.Checksum(d) ||
		uint32(hs[3]) != f32.Sum32() || hs[4] != f64.Sum64() {
		panic("a hand-written checksum disagrees with Go's")
	}
}

func fold(acc, h uint64) uint64 { return rotl64(acc, 5) ^ h }

func hex64(x uint64) string { return fmt.Sprintf("%016x", x) }

func makeBuffer(seed *int64, n int) []byte {
	out := make([]byte, 0)
	var word int64
	for i := 0; i < n; i++ {
		if i%7 == 0 {
			s := *seed
			s = (s ^ s<<13) & 0xffffffffffff
			s ^= s >> 7
			s = (s ^ s<<17) & 0xffffffffffff
			*seed = s
			word = s
		}
		var b int64
		if word&3 == 0 {
			b = 32 + (word>>8)%95
		} else {
			b = (word >> 3) & 255
		}
		out = append(out, byte(b))
		word >>= 6
	}
	return out
}

func main() {
	castagnoli := crcTable(0x82F63B78)
	ieee := crcTable(0xEDB88320)
	ctab := crc32.MakeTable(crc32.Castagnoli)
	empty := []byte{}
	abc := []byte("abc")
	fmt.Printf("xxh32 empty %08x abc %08x\n", xxh32(empty, 0), xxh32(abc, 0))
	fmt.Printf("xxh64 empty %s abc %s\n", hex64(xxh64(empty, 0)), hex64(xxh64(abc, 0)))
	fmt.Printf("murmur3 empty %08x hello %08x\n", murmur3(empty, 0), murmur3([]byte("hello"), 0))
	fmt.Printf("crc32c 123456789 %08x\n", crc([]byte("123456789"), castagnoli))
	fmt.Printf("adler32 Wikipedia %08x\n", adler([]byte("Wikipedia")))
	names := []string{"xxh32", "xxh64", "murmur3", "fnv1a32", "fnv1a64", "adler32", "fletcher32", "crc32c", "crc32"}
	acc := make([]uint64, len(names))
	seed := int64(88172645463325252 & 0xffffffffffff)
	total := 0
	crcOK := 0
	lengths := []int{0, 1, 3, 4, 7, 15, 16, 17, 31, 32, 33, 63, 64, 100, 1000, 4095}
	for i := 0; i < 3000; i++ {
		if i%10 == 0 {
			lengths = append(lengths, 60000+i*7)
		} else {
			lengths = append(lengths, (i*131)%9000)
		}
	}
	for j, n := range lengths {
		d := makeBuffer(&seed, n)
		total += n
		hs := []uint64{uint64(xxh32(d, uint32(n&0xffff))), xxh64(d, uint64(n)), uint64(murmur3(d, 0x9747b28c)),
			uint64(fnv1a32(d)), fnv1a64(d), uint64(adler(d)), uint64(fletcher32(d)),
			uint64(crc(d, castagnoli)), uint64(crc(d, ieee))}
		if uint32(hs[8]) == crc32.ChecksumIEEE(d) {
			crcOK++
		}
		if j%100 == 0 {
			crossCheck(d, hs, ctab)
		}
		for k, h := range hs {
			acc[k] = fold(acc[k], h)
		}
	}
	fmt.Printf("buffers %d bytes %d crc32 agrees %d\n", len(lengths), total, crcOK)
	for k, name := range names {
		fmt.Printf("%-10s %s\n", name, hex64(acc[k]))
	}
	buckets := 4096
	for _, k := range []int{0, 2, 3, 7} {
		counts := make([]int, buckets)
		for i := 0; i < 200000; i++ {
			key := []byte(fmt.Sprintf("user:%d:%d", i, i*7919%1000))
			var h uint32
			switch k {
			case 0:
				h = xxh32(key, 0)
			case 2:
				h = murmur3(key, 0)
			case 3:
				h = fnv1a32(key)
			default:
				h = crc(key, castagnoli)
			}
			counts[int(h)&(buckets-1)]++
		}
		sq, most := 0, 0
		for _, c := range counts {
			sq += c * c
			if c > most {
				most = c
			}
		}
		fmt.Printf("%-10s spread sumsq %d fullest %d\n", names[k], sq, most)
	}
}
