package main

import (
	"encoding/csv"
	"fmt"
	"os"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
)

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

type Setting struct{ value, layer string }

var words = []string{"alpha", "beta", "gamma", "delta", "omega", "kappa"}

func scalar(r *Rng, quoted bool) string {
	k := r.next(4)
	if k == 0 {
		return fmt.Sprint(r.next(100000))
	}
	if k == 1 {
		if r.next(2) == 0 {
			return "true"
		}
		return "false"
	}
	w := words[r.next(len(words))]
	w = fmt.Sprintf("%s-%d", w, r.next(1000))
	if quoted {
		return "\"" + w + "\""
	}
	return w
}

func iniText(r *Rng, sections, keys int) string {
	out := []string{"; defaults"}
	for s := 0; s < sections; s++ {
		out = append(out, "", fmt.Sprintf("[s%d]", s))
		for k := 0; k < keys; k++ {
			if r.next(10) == 0 {
				out = append(out, fmt.Sprintf("# about k%d", k))
			}
			out = append(out, fmt.Sprintf("k%d = %s", k, scalar(r, false)))
		}
	}
	return strings.Join(out, "\n")
}

func tomlText(r *Rng, sections, keys int) string {
	var out []string
	for s := 0; s < sections; s++ {
		out = append(out, fmt.Sprintf("[s%d]", s))
		for k := 0; k < keys; k++ {
			if r.next(3) == 0 {
				if r.next(5) == 0 {
					a := r.next(10)
					b := r.next(10)
					c := r.next(10)
					out = append(out, fmt.Sprintf("k%d = [%d, %d, %d]", k, a, b, c))
				} else {
					out = append(out, fmt.Sprintf("k%d = %s", k, scalar(r, true)))
				}
			}
		}
		out = append(out, "")
	}
	return strings.Join(out, "\n")
}

func yamlText(r *Rng, sections, keys int) string {
	var out []string
	for s := 0; s < sections; s++ {
		if r.next(2) == 0 {
			continue
		}
		out = append(out, fmt.Sprintf("s%d:", s))
		for k := 0; k < keys; k++ {
			if r.next(4) == 0 {
				if r.next(6) == 0 {
					out = append(out, fmt.Sprintf("  k%d:", k))
					out = append(out, "    - "+words[r.next(len(words))])
					out = append(out, "    - "+words[r.next(len(words))])
				} else {
					out = append(out, fmt.Sprintf("  k%d: %s", k, scalar(r, false)))
				}
			}
		}
	}
	return strings.Join(out, "\n")
}

func csvText(r *Rng, sections, keys int) string {
	out := []string{"section,key,value"}
	for i := 0; i < sections*keys/10; i++ {
		var v string
		if r.next(3) == 0 {
			a := words[r.next(len(words))]
			v = "\"" + a + ", " + words[r.next(len(words))] + "\""
		} else {
			v = scalar(r, false)
		}
		s := r.next(sections)
		out = append(out, fmt.Sprintf("s%d,k%d,%s", s, r.next(keys), v))
	}
	return strings.Join(out, "\n")
}

func typed(w string) string {
	if w == "true" || w == "false" {
		return w
	}
	if n, err := strconv.Atoi(w); err == nil {
		return fmt.Sprint(n)
	}
	return "\"" + w + "\""
}

type Merger struct {
	merged map[string]Setting
	counts map[string]int
}

func (m *Merger) put(key, value, layer string) {
	if old, ok := m.merged[key]; ok && old.value != value {
		m.counts[layer]++
	}
	m.merged[key] = Setting{value, layer}
}

func tomlValue(v string) string {
	if strings.HasPrefix(v, "[") {
		var parts []string
		for _, p := range strings.Split(strings.Trim(v, "[]"), ",") {
			parts = append(parts, strings.TrimSpace(p))
		}
		return "[" + strings.Join(parts, ", ") + "]"
	}
	if strings.HasPrefix(v, "\"") {
		return v
	}
	return typed(v)
}

func main() {
	sections, keys := 4000, 60
	r := &Rng{17}
	dir, err := os.MkdirTemp("", "cfgmerge")
	if err != nil {
		panic(err)
	}
	os.WriteFile(filepath.Join(dir, "base.ini"), []byte(iniText(r, sections, keys)), 0o644)
	os.WriteFile(filepath.Join(dir, "app.toml"), []byte(tomlText(r, sections, keys)), 0o644)
	os.WriteFile(filepath.Join(dir, "env.yaml"), []byte(yamlText(r, sections, keys)), 0o644)
	os.WriteFile(filepath.Join(dir, "over.csv"), []byte(csvText(r, sections, keys)), 0o644)

	m := &Merger{map[string]Setting{}, map[string]int{}}
	read := func(name string) string {
		b, err := os.ReadFile(filepath.Join(dir, name))
		if err != nil {
			panic(err)
		}
		return string(b)
	}
	section := ""
	for _, raw := range strings.Split(read("base.ini"), "\n") {
		line := strings.TrimSpace(raw)
		if line == "" || strings.HasPrefix(line, ";") || strings.HasPrefix(line, "#") {
			continue
		}
		if strings.HasPrefix(line, "[") && strings.HasSuffix(line, "]") {
			section = strings.TrimSpace(line[1 : len(line)-1])
			continue
		}
		eq := strings.Index(line, "=")
		if eq < 0 {
			continue
		}
		m.put(section+"."+strings.TrimSpace(line[:eq]), typed(strings.TrimSpace(line[eq+1:])), "ini")
	}
	section = ""
	for _, raw := range strings.Split(read("app.toml"), "\n") {
		line := strings.TrimSpace(raw)
		if line == "" {
			continue
		}
		if strings.HasPrefix(line, "[") && strings.HasSuffix(line, "]") && !strings.Contains(line, "=") {
			section = line[1 : len(line)-1]
			continue
		}
		eq := strings.Index(line, "=")
		m.put(section+"."+strings.TrimSpace(line[:eq]), tomlValue(strings.TrimSpace(line[eq+1:])), "toml")
	}
	lines := strings.Split(read("env.yaml"), "\n")
	for i := 0; i < len(lines); i++ {
		line := lines[i]
		if !strings.HasPrefix(line, " ") {
			section = strings.TrimSuffix(line, ":")
			continue
		}
		kv := strings.TrimSpace(line)
		colon := strings.Index(kv, ":")
		key, v := kv[:colon], strings.TrimSpace(kv[colon+1:])
		if v == "" {
			var items []string
			for i+1 < len(lines) && strings.HasPrefix(lines[i+1], "    - ") {
				items = append(items, "\""+strings.TrimPrefix(lines[i+1], "    - ")+"\"")
				i++
			}
			v = "[" + strings.Join(items, ", ") + "]"
		} else {
			v = typed(v)
		}
		m.put(section+"."+key, v, "yaml")
	}
	rows, err := csv.NewReader(strings.NewReader(read("over.csv"))).ReadAll()
	if err != nil {
		panic(err)
	}
	for _, row := range rows[1:] {
		m.put(row[0]+"."+row[1], typed(row[2]), "csv")
	}
	os.RemoveAll(dir)

	keysSorted := make([]string, 0, len(m.merged))
	for k := range m.merged {
		keysSorted = append(keysSorted, k)
	}
	sort.Strings(keysSorted)
	byLayer := map[string]int{}
	chars := 0
	for i, key := range keysSorted {
		s := m.merged[key]
		byLayer[s.layer]++
		line := key + " = " + s.value + "  # " + s.layer
		chars += len(line)
		if i%15000 == 0 {
			fmt.Println(line)
		}
	}
	for _, layer := range []string{"ini", "toml", "yaml", "csv"} {
		fmt.Printf("%-5s won %6d, overrode %6d\n", layer, byLayer[layer], m.counts[layer])
	}
	fmt.Printf("%d settings, %d characters\n", len(m.merged), chars)
}
