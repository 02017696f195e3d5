package main

import (
	"fmt"
	"hash/crc32"
)

var seed = 3

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func put16(out []byte, v int) []byte { return append(out, byte(v>>8&255), byte(v&255)) }
func put32(out []byte, v int) []byte { return put16(put16(out, v>>16&65535), v&65535) }
func get16(b []byte, at int) int     { return int(b[at])<<8 | int(b[at+1]) }
func get32(b []byte, at int) int     { return get16(b, at)<<16 | get16(b, at+2) }

type Totals struct{ packets, payload, seqSum, valueSum int }

func main() {
	out := []byte{}
	count := 600000
	for i := 0; i < count; i++ {
		kind := next() % 4
		ln := next() % 64
		out = put16(out, 0x5a4c)
		out = append(out, byte(kind), byte(i%256))
		out = put32(out, i*2654435761%4294967296)
		out = put16(out, ln)
		payload := []byte{}
		sum := 0
		for k := 0; k < ln; k++ {
			v := next() % 256
			payload = append(payload, byte(v))
			sum += v
		}
		if i%97 == 13 && ln > 0 {
			payload[0] = byte((int(payload[0]) + 1) % 256)
		}
		out = append(out, payload...)
		out = put16(out, sum%65536)
		if kind == 3 {
			out = put32(out, int(crc32.ChecksumIEEE(payload)))
		}
	}
	stream := out
	fmt.Printf("stream bytes: %d\n", len(stream))
	totals := make([]Totals, 4)
	badSum, badMagic := 0, 0
	at := 0
	for at+10 <= len(stream) {
		if get16(stream, at) != 0x5a4c {
			badMagic++
			at++
			continue
		}
		kind := int(stream[at+2])
		seq := get32(stream, at+4)
		ln := get16(stream, at+8)
		body := at + 10
		sum, value := 0, 0
		for k := body; k < body+ln; k++ {
			v := int(stream[k])
			sum += v
			value = (value*131 + v) % 1000003
		}
		at = body + ln + 2
		okSum := sum%65536 == get16(stream, body+ln)
		okCrc := true
		if kind == 3 {
			okCrc = int(crc32.ChecksumIEEE(stream[body:body+ln])) == get32(stream, at)
			at += 4
		}
		if !okSum || !okCrc {
			badSum++
			continue
		}
		t := totals[kind]
		t.packets++
		t.payload += ln
		t.seqSum += seq
		t.valueSum += value
		totals[kind] = t
	}
	for kind, t := range totals {
		fmt.Printf("kind %d: %d packets, %d payload bytes, seq sum %d, value sum %d\n", kind, t.packets, t.payload, t.seqSum, t.valueSum)
	}
	fmt.Printf("bad checksums: %d, bad magic: %d\n", badSum, badMagic)
}
