// Go twin of rows.zyl: the same rows, the same printed bytes.
package main

import (
	"encoding/csv"
	"encoding/json"
	"fmt"
	"math/big"
	"os"
	"regexp"
	"sort"
	"strconv"
	"strings"
	"unicode/utf8"
)

func items(n int, f func(i int) string) []string {
	out := make([]string, n)
	for i := range out {
		out[i] = f(i)
	}
	return out
}

func logLines(n int) []string {
	levels := []string{"INFO", "WARN", "ERROR", "DEBUG"}
	return items(n, func(i int) string {
		return fmt.Sprintf("2024-01-%02d 12:%02d:%02d %s user%d=%d failed login from 10.0.%d.%d", i%28+1, i%60, i*7%60, levels[i%4], i%5003, i%977, i%256, i%7)
	})
}

func pretty(b *strings.Builder, v interface{}, depth int) {
	ind := strings.Repeat("  ", depth)
	switch x := v.(type) {
	case []interface{}:
		if len(x) == 0 {
			b.WriteString("[]")
			return
		}
		b.WriteString("[\n")
		for i, e := range x {
			b.WriteString(ind + "  ")
			pretty(b, e, depth+1)
			if i+1 < len(x) {
				b.WriteString(",")
			}
			b.WriteString("\n")
		}
		b.WriteString(ind + "]")
	case map[string]interface{}:
		keys := make([]string, 0, len(x))
		for k := range x {
			keys = append(keys, k)
		}
		sort.Strings(keys)
		b.WriteString("{\n")
		for i, k := range keys {
			kt, _ := json.Marshal(k)
			b.WriteString(ind + "  " + string(kt) + ": ")
			pretty(b, x[k], depth+1)
			if i+1 < len(keys) {
				b.WriteString(",")
			}
			b.WriteString("\n")
		}
		b.WriteString(ind + "}")
	default:
		t, _ := json.Marshal(x)
		b.Write(t)
	}
}

type rec struct {
	name  string
	age   int
	score int
}

func big3(n int64) *big.Int { return big.NewInt(n) }

func main() {
	row := os.Args[1]
	switch row {
	case "trim":
		xs := items(300000, func(i int) string {
			return strings.Repeat(" ", i%4) + "\titem " + strconv.Itoa(i) + strings.Repeat(" ", i%3) + "\t"
		})
		total := 0
		for r := 0; r < 10; r++ {
			for _, x := range xs {
				total += len(strings.TrimSpace(x))
			}
		}
		fmt.Printf("trim: %d\n", total)
	case "lower_ascii", "upper_utf8", "lower_utf8":
		total := 0
		last := ""
		var xs []string
		switch row {
		case "lower_ascii":
			xs = items(200000, func(i int) string { return "Hello World Item " + strconv.Itoa(i) + " ABC Def" })
		case "upper_utf8":
			xs = items(200000, func(i int) string { return "café élan привет ωμέγα " + strconv.Itoa(i) })
		default:
			xs = items(200000, func(i int) string { return "CAFÉ ÉLAN ПРИВЕТ ΩΜΈΓΑ " + strconv.Itoa(i) })
		}
		for r := 0; r < 5; r++ {
			for _, x := range xs {
				if row == "upper_utf8" {
					last = strings.ToUpper(x)
				} else {
					last = strings.ToLower(x)
				}
				total += len(last)
			}
		}
		fmt.Printf("%s: %d %s\n", row, total, last)
	case "lines":
		text := strings.Join(items(2000000, func(i int) string { return "line " + strconv.Itoa(i) + " of text" }), "\n")
		n, total := 0, 0
		for _, l := range strings.Split(text, "\n") {
			n++
			total += len(l)
		}
		fmt.Printf("lines: %d %d\n", n, total)
	case "starts_with":
		xs := items(1000000, func(i int) string { return "w" + strconv.Itoa(i*7919%1000003) })
		prefixes := []string{"w1", "w23", "item", "w999", "w4"}
		count := 0
		for r := 0; r < 5; r++ {
			for _, x := range xs {
				for _, p := range prefixes {
					if strings.HasPrefix(x, p) {
						count++
					}
				}
			}
		}
		fmt.Printf("starts_with: %d\n", count)
	case "replace_many":
		base := strings.Repeat("ab,cd;", 200000)
		texts := []string{base, base + "ab,"}
		total := 0
		for r := 0; r < 20; r++ {
			t := strings.ReplaceAll(texts[r%2], ",", ", ")
			t = strings.ReplaceAll(t, "ab", "xyz")
			total += len(t)
		}
		fmt.Printf("replace_many: %d\n", total)
	case "find_long":
		needle := strings.Repeat("ab", 150) + "c"
		hay := strings.Repeat(strings.Repeat("ab", 149)+"d", 4000) + needle
		hays := []string{hay, "x" + hay}
		total := 0
		for r := 0; r < 40; r++ {
			total += strings.Index(hays[r%2], needle)
		}
		fmt.Printf("find_long: %d\n", total)
	case "repeat":
		total := 0
		for i := 0; i < 1000000; i++ {
			total += len(strings.Repeat("ab-", i%40))
		}
		fmt.Printf("repeat: %d\n", total)
	case "pad":
		total := 0
		last := ""
		for i := 0; i < 1000000; i++ {
			s := strconv.Itoa(i)
			a := strings.Repeat("0", 12-utf8.RuneCountInString(s)) + s
			w := "é" + s
			b := w + strings.Repeat(".", 10-utf8.RuneCountInString(w))
			total += len(a) + len(b)
			last = a + b
		}
		fmt.Printf("pad: %d %s\n", total, last)
	case "iter_chars", "iter_bytes":
		base := strings.Repeat("héllo wörld привет ωμέγα plain ascii words ", 25000)
		texts := []string{base, base + "x"}
		sum, n := 0, 0
		reps := 100
		if row == "iter_chars" {
			reps = 200
		}
		for r := 0; r < reps; r++ {
			if row == "iter_chars" {
				for _, c := range texts[r%2] {
					sum += int(c)
					n++
				}
			} else {
				bs := []byte(texts[r%2])
				for _, b := range bs {
					sum += int(b)
					n++
				}
			}
		}
		fmt.Printf("%s: %d %d\n", row, n, sum)
	case "slice_ascii":
		text := strings.Join(items(100000, func(i int) string { return "w" + strconv.Itoa(i) }), " ")
		n := len(text)
		count := 0
		for i := 0; i < 30000000; i++ {
			p := i * 7919 % (n - 10)
			if strings.HasPrefix(text[p:p+10], "w") {
				count++
			}
		}
		fmt.Printf("slice_ascii: %d\n", count)
	case "slice_utf8":
		runes := []rune(strings.Join(items(20000, func(i int) string { return "é" + strconv.Itoa(i) }), " "))
		n := len(runes)
		count := 0
		for i := 0; i < 1000000; i++ {
			p := i * 7919 % (n - 10)
			if strings.HasPrefix(string(runes[p:p+10]), "é") {
				count++
			}
		}
		fmt.Printf("slice_utf8: %d\n", count)
	case "compare":
		xs := items(200000, func(i int) string { return "prefix/common/" + strconv.Itoa(i%1000) + "/" + strconv.Itoa(i) })
		ys := items(200000, func(i int) string { return "prefix/common/" + strconv.Itoa(i%1000) + "/" + strconv.Itoa(i) })
		lt, eq := 0, 0
		for r := 0; r < 10; r++ {
			for i := 1; i < len(xs); i++ {
				if xs[i-1] < xs[i] {
					lt++
				}
				if xs[i] == ys[i] {
					eq++
				}
			}
		}
		fmt.Printf("compare: %d %d\n", lt, eq)
	case "parse_int":
		xs := items(1000000, func(i int) string { return strconv.Itoa(i*37 - 500000) })
		sum := 0
		for r := 0; r < 5; r++ {
			for _, x := range xs {
				v, _ := strconv.Atoi(x)
				sum += v
			}
		}
		fmt.Printf("parse_int: %d\n", sum)
	case "parse_float":
		xs := items(1000000, func(i int) string { return strconv.Itoa(i/1000) + "." + strconv.Itoa(i%1000+1000) })
		sum := 0.0
		for r := 0; r < 3; r++ {
			for _, x := range xs {
				v, _ := strconv.ParseFloat(x, 64)
				sum += v
			}
		}
		fmt.Printf("parse_float: %.3f\n", sum)
	case "int_text":
		total := 0
		for i := 0; i < 3000000; i++ {
			total += len(strconv.Itoa(i*13 - 1000000))
		}
		fmt.Printf("int_text: %d\n", total)
	case "float_text":
		total := 0
		last := ""
		for i := 0; i < 1000000; i++ {
			last = strconv.FormatFloat(float64(i)/7.0+0.5, 'f', -1, 64)
			total += len(last)
		}
		fmt.Printf("float_text: %d %s\n", total, last)
	case "builder_join":
		total := 0
		for r := 0; r < 3; r++ {
			parts := make([]string, 0)
			for i := 0; i < 1000000; i++ {
				parts = append(parts, strconv.Itoa(i)+",")
			}
			total += len(strings.Join(parts, ""))
		}
		fmt.Printf("builder_join: %d\n", total)
	case "builder_grow":
		total := 0
		for r := 0; r < 5; r++ {
			var b strings.Builder
			for i := 0; i < 2000000; i++ {
				b.WriteString(strconv.Itoa(i % 10))
				b.WriteString(";")
			}
			total += len(b.String())
		}
		fmt.Printf("builder_grow: %d\n", total)
	case "json_deep":
		docs := []string{}
		for k := 0; k < 4; k++ {
			d := strconv.Itoa(k)
			for i := 0; i < 400; i++ {
				d = `{"a":[` + d + `,"x"]}`
			}
			docs = append(docs, d)
		}
		total := 0
		for r := 0; r < 1000; r++ {
			var v interface{}
			json.Unmarshal([]byte(docs[r%4]), &v)
			t, _ := json.Marshal(v)
			total += len(t)
		}
		fmt.Printf("json_deep: %d\n", total)
	case "json_objects":
		text := "[" + strings.Join(items(200000, func(i int) string {
			return `{"id":` + strconv.Itoa(i) + `,"name":"n` + strconv.Itoa(i) + `","ok":true,"tags":["a","b"]}`
		}), ",") + "]"
		texts := []string{text, text[:len(text)-1] + `,{"id":1,"name":"z"}]`}
		sum := 0
		for r := 0; r < 2; r++ {
			var v interface{}
			json.Unmarshal([]byte(texts[r]), &v)
			for _, o := range v.([]interface{}) {
				m := o.(map[string]interface{})
				sum += int(m["id"].(float64)) + len(m["name"].(string))
			}
		}
		fmt.Printf("json_objects: %d\n", sum)
	case "json_strings":
		text := "[" + strings.Join(items(20000, func(i int) string {
			return `"` + strings.Repeat(`q\"uote\\ back\nline é ü привет \u00e9\t`, 5) + strconv.Itoa(i) + `"`
		}), ",") + "]"
		chars, total := 0, 0
		texts := []string{text, text[:len(text)-1] + `,"é"]`}
		for r := 0; r < 5; r++ {
			var v []interface{}
			json.Unmarshal([]byte(texts[r%2]), &v)
			for _, s := range v {
				chars += utf8.RuneCountInString(s.(string))
			}
			t, _ := json.Marshal(v)
			total += len(t)
		}
		fmt.Printf("json_strings: %d %d\n", chars, total)
	case "json_numbers":
		text := "[" + strings.Join(items(500000, func(i int) string {
			switch i % 3 {
			case 0:
				return strconv.Itoa(i*31 - 7000000)
			case 1:
				return strconv.Itoa(i%1000) + "." + strconv.Itoa(i%97+100)
			default:
				return strconv.Itoa(i%50) + "e" + strconv.Itoa(i%5)
			}
		}), ",") + "]"
		texts := []string{text, text[:len(text)-1] + `,0.5]`}
		sum := 0.0
		for r := 0; r < 3; r++ {
			var v []interface{}
			json.Unmarshal([]byte(texts[r%2]), &v)
			for _, x := range v {
				sum += x.(float64)
			}
		}
		fmt.Printf("json_numbers: %.3f\n", sum)
	case "json_indent":
		text := "[" + strings.Join(items(30000, func(i int) string {
			return `{"id":` + strconv.Itoa(i) + `,"name":"n` + strconv.Itoa(i) + `","pos":{"x":` + strconv.Itoa(i%100) + `,"y":[1,2,3]},"tags":["a","b"]}`
		}), ",") + "]"
		var v interface{}
		json.Unmarshal([]byte(text), &v)
		total := 0
		for r := 0; r < 5; r++ {
			var b strings.Builder
			pretty(&b, v, 0)
			total += len(b.String())
		}
		fmt.Printf("json_indent: %d\n", total)
	case "rx_alt", "rx_icase", "rx_class":
		text := strings.Join(logLines(100000), "\n")
		pat := map[string]string{
			"rx_alt":   `error|warning|failed|panic|timeout`,
			"rx_icase": `(?i)error|warn`,
			"rx_class": `[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+`,
		}[row]
		re := regexp.MustCompile(pat)
		texts := []string{text, text + "\nerror panic 1.2.3.4"}
		n, total := 0, 0
		for r := 0; r < 2; r++ {
			for _, m := range re.FindAllString(texts[r], -1) {
				n++
				total += len(m)
			}
		}
		fmt.Printf("%s: %d %d\n", row, n, total)
	case "rx_anchor":
		ls := logLines(200000)
		re := regexp.MustCompile(`^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (ERROR|WARN) `)
		re2 := regexp.MustCompile(`\.[0-3]$`)
		n := 0
		for r := 0; r < 3; r++ {
			for _, l := range ls {
				if re.MatchString(l) {
					n++
				}
				if re2.MatchString(l) {
					n++
				}
			}
		}
		fmt.Printf("rx_anchor: %d\n", n)
	case "rx_split":
		text := strings.Join(items(200000, func(i int) string { return "a" + strconv.Itoa(i) + " ,b;  c" }), " ; ")
		re := regexp.MustCompile(`\s*[,;]\s*`)
		n, total := 0, 0
		texts := []string{text, text + ";d"}
		for r := 0; r < 3; r++ {
			for _, p := range re.Split(texts[r%2], -1) {
				n++
				total += len(p)
			}
		}
		fmt.Printf("rx_split: %d %d\n", n, total)
	case "rx_replace":
		ls := logLines(100000)
		re := regexp.MustCompile(`(\w+)=(\d+)`)
		total := 0
		last := ""
		for r := 0; r < 3; r++ {
			for _, l := range ls {
				last = re.ReplaceAllString(l, "$2:$1")
				total += len(last)
			}
		}
		fmt.Printf("rx_replace: %d %s\n", total, last)
	case "rx_lines":
		ls := logLines(100000)
		re := regexp.MustCompile(`user(\d+)=\d+ .* from (\S+)$`)
		hits, total := 0, 0
		for r := 0; r < 3; r++ {
			for _, l := range ls {
				if m := re.FindStringSubmatch(l); m != nil {
					hits++
					total += len(m[1]) + len(m[2])
				}
			}
		}
		fmt.Printf("rx_lines: %d %d\n", hits, total)
	case "big_pow":
		m := big3(1000000007)
		sum := int64(0)
		for k := 0; k < 30; k++ {
			p := new(big.Int).Exp(big3(int64(3+k)), big3(150000), nil)
			sum += new(big.Int).Rem(p, m).Int64()
		}
		fmt.Printf("big_pow: %d\n", sum)
	case "big_gcd":
		m := big3(1000000007)
		sum := int64(0)
		for k := 0; k < 200; k++ {
			a := new(big.Int).Mul(new(big.Int).Exp(big3(6), big3(int64(800+k)), nil), big3(int64(k+11)))
			b := new(big.Int).Mul(new(big.Int).Exp(big3(10), big3(int64(700+k)), nil), big3(int64(k+13)))
			for b.Sign() != 0 {
				a, b = b, new(big.Int).Rem(a, b)
			}
			sum += new(big.Int).Rem(a, m).Int64()
		}
		fmt.Printf("big_gcd: %d\n", sum)
	case "big_sqrt":
		m := big3(1000000007)
		sum := int64(0)
		for k := 0; k < 3; k++ {
			e := 60000 + k
			n := new(big.Int).Add(new(big.Int).Exp(big3(7), big3(int64(e)), nil), big3(int64(k)))
			x := new(big.Int).Exp(big3(2), big3(int64(e*1404/1000+1)), nil)
			for {
				y := new(big.Int).Rsh(new(big.Int).Add(x, new(big.Int).Quo(n, x)), 1)
				if y.Cmp(x) >= 0 {
					break
				}
				x = y
			}
			sum += new(big.Int).Rem(x, m).Int64()
		}
		fmt.Printf("big_sqrt: %d\n", sum)
	case "big_modpow":
		md := new(big.Int).Sub(new(big.Int).Exp(big3(2), big3(1024), nil), big3(105))
		sum := int64(0)
		for k := 0; k < 30; k++ {
			e := new(big.Int).Sub(new(big.Int).Exp(big3(3), big3(640), nil), big3(int64(k)))
			base := big3(int64(k + 2))
			acc := big3(1)
			for e.Sign() > 0 {
				if e.Bit(0) == 1 {
					acc = new(big.Int).Rem(new(big.Int).Mul(acc, base), md)
				}
				base = new(big.Int).Rem(new(big.Int).Mul(base, base), md)
				e = new(big.Int).Rsh(e, 1)
			}
			sum += new(big.Int).Rem(acc, big3(1000000007)).Int64()
		}
		fmt.Printf("big_modpow: %d\n", sum)
	case "big_cmp":
		xs := make([]*big.Int, 0)
		for i := 0; i < 200000; i++ {
			x := new(big.Int).Exp(big3(int64(i%7+2)), big3(int64(i%300+30)), nil)
			xs = append(xs, x.Add(x, big3(int64(i))))
		}
		lt := 0
		for r := 0; r < 10; r++ {
			for i := 1; i < len(xs); i++ {
				if xs[i-1].Cmp(xs[i]) < 0 {
					lt++
				}
			}
		}
		fmt.Printf("big_cmp: %d\n", lt)
	case "big_parse":
		text := strings.Repeat("1234567890", 10000)
		sum := int64(0)
		for r := 0; r < 10; r++ {
			x, _ := new(big.Int).SetString(text[:len(text)-r], 10)
			sum += new(big.Int).Rem(x, big3(1000000007)).Int64()
		}
		fmt.Printf("big_parse: %d\n", sum)
	case "sort_key":
		xs := make([]int, 1000000)
		for i := range xs {
			xs[i] = i * 7919 % 1000003
		}
		ys := append([]int(nil), xs...)
		key := func(x int) int { return x%1000*10000000 + x }
		sort.Slice(ys, func(a, b int) bool { return key(ys[a]) < key(ys[b]) })
		fmt.Printf("sort_key: %d %d %d\n", ys[0], ys[500000], ys[999999])
	case "sort_records":
		rs := make([]rec, 0)
		for i := 0; i < 500000; i++ {
			rs = append(rs, rec{name: "n" + strconv.Itoa(i), age: i % 90, score: i * 7919 % 1000003})
		}
		sort.Slice(rs, func(a, b int) bool { return rs[a].score < rs[b].score })
		fmt.Printf("sort_records: %s %s %d\n", rs[0].name, rs[250000].name, rs[499999].age)
	case "list_front":
		xs := make([]int, 0)
		for i := 0; i < 60000; i++ {
			xs = append(xs, 0)
			copy(xs[1:], xs)
			xs[0] = i
		}
		sum := 0
		for len(xs) > 0 {
			sum = sum*31%1000003 + xs[0]
			copy(xs, xs[1:])
			xs = xs[:len(xs)-1]
		}
		fmt.Printf("list_front: %d\n", sum)
	case "set_ops":
		a := map[int]bool{}
		b := map[int]bool{}
		for i := 0; i < 600000; i++ {
			a[i*2] = true
			b[i*3] = true
		}
		u, in, d := 0, 0, 0
		for r := 0; r < 1; r++ {
			un := map[int]bool{}
			for k := range a {
				un[k] = true
			}
			for k := range b {
				un[k] = true
			}
			is := map[int]bool{}
			for k := range a {
				if b[k] {
					is[k] = true
				}
			}
			df := map[int]bool{}
			for k := range a {
				if !b[k] {
					df[k] = true
				}
			}
			u += len(un)
			in += len(is)
			d += len(df)
		}
		fmt.Printf("set_ops: %d %d %d\n", u, in, d)
	case "map_iter":
		m := map[string]int{}
		for i := 0; i < 300000; i++ {
			m["k"+strconv.Itoa(i)] = i
		}
		sum := 0
		for r := 0; r < 20; r++ {
			for k, v := range m {
				sum += v + len(k)
			}
		}
		fmt.Printf("map_iter: %d\n", sum)
	case "map_int":
		m := map[int]int{}
		for i := 0; i < 1000000; i++ {
			m[i*7919%2000003] += i
		}
		sum := 0
		for r := 0; r < 3; r++ {
			for i := 0; i < 1000000; i++ {
				sum += m[i*31%2000003] % 1000
			}
		}
		fmt.Printf("map_int: %d %d\n", len(m), sum)
	case "dedup":
		xs := make([]int, 3000000)
		for i := range xs {
			xs[i] = i * 7919 % 500009
		}
		seen := map[int]bool{}
		out := make([]int, 0)
		for _, x := range xs {
			if !seen[x] {
				seen[x] = true
				out = append(out, x)
			}
		}
		fmt.Printf("dedup: %d %d %d\n", len(out), out[0], out[len(out)-1])
	case "csv_small":
		docs := items(10, func(k int) string {
			return "name,qty,note\nwidget," + strconv.Itoa(k) + ",\"a, b\"\ngadget,10,\"say \"\"hi\"\"\"\nthing,7,plain" + strconv.Itoa(k) + "\n"
		})
		n := 0
		for r := 0; r < 100000; r++ {
			rows, _ := csv.NewReader(strings.NewReader(docs[r%10])).ReadAll()
			for _, row := range rows {
				n += len(row) + len(row[2])
			}
		}
		fmt.Printf("csv_small: %d\n", n)
	}
}
