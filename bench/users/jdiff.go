package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"sort"
	"strings"
)

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

var names = []string{"Ada", "José", "Grace", "Linus", "Zoë", "Ken"}
var cities = []string{"Oslo", "Lima", "Kyiv", "Perth", "Quito"}

func account(r, m *Rng, i int, mutate bool) string {
	name := names[r.next(len(names))]
	balance := r.next(100000)
	city := cities[r.next(len(cities))]
	var tags []string
	for n := r.next(4); n > 0; n-- {
		tags = append(tags, fmt.Sprintf("\"t%d\"", r.next(20)))
	}
	active := r.next(3) != 0
	var fields []string
	k := 99
	if mutate {
		k = m.next(40)
	}
	bal := fmt.Sprint(balance)
	if k == 0 {
		bal = fmt.Sprintf("%d.5", balance)
	} else if k == 1 {
		bal = fmt.Sprintf("\"%d\"", balance)
	}
	if k == 2 {
		active = !active
	}
	fields = append(fields, fmt.Sprintf("\"active\": %v", active))
	if k != 3 {
		c := city
		if k == 4 {
			c = "Bergen"
		}
		fields = append(fields, fmt.Sprintf("\"address\": {\"city\": \"%s\", \"zip\": \"%d\"}", c, i%9000+1000))
	}
	fields = append(fields, "\"balance\": "+bal)
	fields = append(fields, fmt.Sprintf("\"id\": %d", i))
	if k == 5 {
		fields = append(fields, "\"limit\": null")
	}
	fields = append(fields, fmt.Sprintf("\"name\": \"%s %d\"", name, i%13))
	if k == 6 {
		tags = append(tags, "\"new\"")
	} else if k == 7 && len(tags) > 0 {
		tags = tags[:len(tags)-1]
	}
	fields = append(fields, "\"tags\": ["+strings.Join(tags, ", ")+"]")
	return "{" + strings.Join(fields, ", ") + "}"
}

func document(seed int, mutate bool, n int) string {
	r := &Rng{seed}
	m := &Rng{seed + 1}
	var accounts []string
	for i := 0; i < n; i++ {
		accounts = append(accounts, account(r, m, i, mutate))
	}
	v := 1
	if mutate {
		v = 2
	}
	return fmt.Sprintf("{\"accounts\": [\n%s\n], \"meta\": {\"count\": %d, \"version\": %d}}", strings.Join(accounts, ",\n"), n, v)
}

func text(v interface{}) string {
	var b bytes.Buffer
	enc := json.NewEncoder(&b)
	enc.SetEscapeHTML(false)
	enc.Encode(v)
	return strings.TrimSuffix(b.String(), "\n")
}

func diff(a, b interface{}, path string, out *[]string) {
	if am, ok := a.(map[string]interface{}); ok {
		if bm, ok := b.(map[string]interface{}); ok {
			keys := make([]string, 0, len(am)+len(bm))
			for k := range am {
				keys = append(keys, k)
			}
			for k := range bm {
				if _, in := am[k]; !in {
					keys = append(keys, k)
				}
			}
			sort.Strings(keys)
			for _, k := range keys {
				p := path + "/" + k
				av, ina := am[k]
				bv, inb := bm[k]
				if ina && inb {
					diff(av, bv, p, out)
				} else if ina {
					*out = append(*out, "- "+p+": "+text(av))
				} else {
					*out = append(*out, "+ "+p+": "+text(bv))
				}
			}
			return
		}
	}
	if ai, ok := a.([]interface{}); ok {
		if bi, ok := b.([]interface{}); ok {
			for i := range ai {
				if i < len(bi) {
					diff(ai[i], bi[i], fmt.Sprintf("%s/%d", path, i), out)
				} else {
					*out = append(*out, fmt.Sprintf("- %s/%d: %s", path, i, text(ai[i])))
				}
			}
			for i := len(ai); i < len(bi); i++ {
				*out = append(*out, fmt.Sprintf("+ %s/%d: %s", path, i, text(bi[i])))
			}
			return
		}
	}
	ta, tb := text(a), text(b)
	if ta != tb {
		*out = append(*out, "~ "+path+": "+ta+" -> "+tb)
	}
}

func main() {
	var a, b interface{}
	if err := json.Unmarshal([]byte(document(7, false, 50000)), &a); err != nil {
		panic(err)
	}
	if err := json.Unmarshal([]byte(document(7, true, 50000)), &b); err != nil {
		panic(err)
	}
	var out []string
	diff(a, b, "", &out)
	kinds := map[string]int{}
	chars := 0
	for _, line := range out {
		kinds[line[:1]]++
		chars += len([]rune(line))
	}
	for _, line := range out[:25] {
		fmt.Println(line)
	}
	fmt.Println("...")
	for _, line := range out[len(out)-5:] {
		fmt.Println(line)
	}
	ks := make([]string, 0)
	for k := range kinds {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	for _, k := range ks {
		fmt.Printf("%s %d\n", k, kinds[k])
	}
	fmt.Printf("%d differences, %d characters\n", len(out), chars)
}
