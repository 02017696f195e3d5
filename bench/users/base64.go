package main

import "fmt"

var seed = 5

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

const alpha = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

func encode(data []byte) string {
	out := []byte{}
	i := 0
	for i+2 < len(data) {
		n := int(data[i])<<16 | int(data[i+1])<<8 | int(data[i+2])
		out = append(out, alpha[(n>>18)&63], alpha[(n>>12)&63], alpha[(n>>6)&63], alpha[n&63])
		i += 3
	}
	rest := len(data) - i
	if rest == 1 {
		n := int(data[i]) << 16
		out = append(out, alpha[(n>>18)&63], alpha[(n>>12)&63], '=', '=')
	} else if rest == 2 {
		n := int(data[i])<<16 | int(data[i+1])<<8
		out = append(out, alpha[(n>>18)&63], alpha[(n>>12)&63], alpha[(n>>6)&63], '=')
	}
	return string(out)
}

func decode(text string) []byte {
	table := make([]int, 256)
	for i := range table {
		table[i] = -1
	}
	for i := 0; i < len(alpha); i++ {
		table[alpha[i]] = i
	}
	b := []byte(text)
	out := []byte{}
	for i := 0; i+3 < len(b); i += 4 {
		a := table[b[i]]
		c := table[b[i+1]]
		n := a<<18 | c<<12
		out = append(out, byte((n>>16)&255))
		if b[i+2] != '=' {
			d := table[b[i+2]]
			m := n | d<<6
			out = append(out, byte((m>>8)&255))
			if b[i+3] != '=' {
				e := table[b[i+3]]
				out = append(out, byte((m|e)&255))
			}
		}
	}
	return out
}

func main() {
	data := []byte{}
	for i := 0; i < 12000001; i++ {
		data = append(data, byte(((rnd()>>3)^i)&255))
	}
	text := encode(data)
	back := decode(text)
	check := 0
	for _, c := range []byte(text) {
		check = (check*33 + int(c)) % 1000000007
	}
	fmt.Printf("%d bytes -> %d characters\n", len(data), len(text))
	fmt.Printf("head %s\n", text[0:40])
	fmt.Printf("tail %s\n", text[len(text)-40:])
	fmt.Printf("checksum %d\n", check)
	ok := len(back) == len(data)
	for i := 0; ok && i < len(data); i++ {
		ok = back[i] == data[i]
	}
	fmt.Printf("round trip ok: %v\n", ok)
}
