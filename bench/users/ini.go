package main

import (
	"fmt"
	"hash/crc32"
	"os"
	"sort"
	"strconv"
	"strings"
)

type IniError struct {
	file   string
	line   int
	reason string
}

type Layer struct {
	name     string
	order    []string
	sections map[string]map[string]string
	errors   []IniError
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func parseLine(file string, no int, line, section string) (string, string, *IniError) {
	eq := strings.Index(line, "=")
	if eq < 0 {
		return "", "", &IniError{file, no, fmt.Sprintf("no = in \"%s\"", line)}
	}
	key := strings.TrimSpace(line[:eq])
	if key == "" {
		return "", "", &IniError{file, no, "empty key"}
	}
	if section == "" {
		return "", "", &IniError{file, no, "key " + key + " before any section"}
	}
	return key, strings.TrimSpace(line[eq+1:]), nil
}

func parse(file, text string) Layer {
	l := Layer{name: file, sections: map[string]map[string]string{}}
	section := ""
	for i, raw := range strings.Split(text, "\n") {
		line := strings.TrimSpace(raw)
		if line == "" || strings.HasPrefix(line, ";") || strings.HasPrefix(line, "#") {
			continue
		}
		if strings.HasPrefix(line, "[") {
			if !strings.HasSuffix(line, "]") {
				l.errors = append(l.errors, IniError{file, i + 1, "unclosed section header"})
				continue
			}
			section = strings.TrimSpace(line[1 : len(line)-1])
			if _, ok := l.sections[section]; !ok {
				l.sections[section] = map[string]string{}
				l.order = append(l.order, section)
			}
			continue
		}
		k, v, err := parseLine(file, i+1, line, section)
		if err != nil {
			l.errors = append(l.errors, *err)
			continue
		}
		keys := l.sections[section]
		if _, ok := keys[k]; ok {
			l.errors = append(l.errors, IniError{file, i + 1, "key " + section + "." + k + " given twice"})
		}
		keys[k] = v
	}
	return l
}

func genValue(r *Rng, sec, nsec, nkey int) string {
	k := r.next(10)
	if k < 4 {
		return strconv.Itoa(r.next(100000))
	} else if k < 5 {
		if r.next(2) == 0 {
			return "true"
		}
		return "false"
	} else if k < 8 {
		a := r.next(nsec)
		b := r.next(nkey)
		return fmt.Sprintf("${s%d.k%d}/x%d", a, b, sec)
	}
	return fmt.Sprintf("text %d of %d", r.next(1000), sec)
}

func genLayer(r *Rng, nsec, nkey, density int) string {
	out := []string{"; generated"}
	for s := 0; s < nsec; s++ {
		if r.next(100) >= density {
			continue
		}
		if r.next(200) == 0 {
			out = append(out, fmt.Sprintf("[s%d", s))
		} else {
			out = append(out, fmt.Sprintf("[s%d]", s))
		}
		for k := 0; k < nkey; k++ {
			if r.next(100) >= density {
				continue
			}
			v := genValue(r, s, nsec, nkey)
			bad := r.next(400)
			if bad == 0 {
				out = append(out, fmt.Sprintf("k%d %s", k, v))
			} else if bad == 1 {
				out = append(out, " = "+v)
			} else {
				out = append(out, fmt.Sprintf("k%d = %s", k, v))
				if bad == 2 {
					out = append(out, fmt.Sprintf("k%d=%s", k, v))
				}
			}
		}
		out = append(out, "")
	}
	return strings.Join(out, "\n")
}

func merge(layers []Layer, env [][2]string) map[string]string {
	flat := map[string]string{}
	for _, l := range layers {
		for sec, keys := range l.sections {
			for k, v := range keys {
				flat[sec+"."+k] = v
			}
		}
	}
	for _, p := range env {
		if !strings.HasPrefix(p[0], "APP_") {
			continue
		}
		parts := strings.Split(strings.ToLower(p[0][4:]), "_")
		if len(parts) == 2 {
			flat[parts[0]+"."+parts[1]] = p[1]
		}
	}
	return flat
}

type Resolver struct {
	flat   map[string]string
	done   map[string]string
	errors []string
}

func contains(xs []string, x string) bool {
	for _, y := range xs {
		if y == x {
			return true
		}
	}
	return false
}

func (res *Resolver) resolve(key string, stack *[]string) string {
	if v, ok := res.done[key]; ok {
		return v
	}
	raw, ok := res.flat[key]
	if !ok {
		res.errors = append(res.errors, "unknown reference "+key+" from "+strings.Join(*stack, " -> "))
		return ""
	}
	if contains(*stack, key) {
		res.errors = append(res.errors, "cycle "+strings.Join(*stack, " -> ")+" -> "+key)
		return ""
	}
	*stack = append(*stack, key)
	var out []string
	rest := raw
	for {
		at := strings.Index(rest, "${")
		if at < 0 {
			break
		}
		cl := strings.Index(rest, "}")
		if cl < 0 {
			break
		}
		out = append(out, rest[:at])
		out = append(out, res.resolve(rest[at+2:cl], stack))
		rest = rest[cl+1:]
	}
	out = append(out, rest)
	*stack = (*stack)[:len(*stack)-1]
	v := strings.Join(out, "")
	res.done[key] = v
	return v
}

func main() {
	dir, err := os.MkdirTemp("", "ini")
	if err != nil {
		panic(err)
	}
	r := &Rng{42}
	var report []string
	digest, ints, intSum, bools := 0, 0, 0, 0
	for round := 0; round < 200; round++ {
		names := []string{"defaults", "site", "local"}
		densities := []int{90, 40, 15}
		var layers []Layer
		for i, name := range names {
			path := dir + "/" + name + ".ini"
			if err := os.WriteFile(path, []byte(genLayer(r, 60, 30, densities[i])), 0o644); err != nil {
				panic(err)
			}
			data, err := os.ReadFile(path)
			if err != nil {
				panic(err)
			}
			layers = append(layers, parse(name+".ini", string(data)))
		}
		var env [][2]string
		for j := 0; j < 20; j++ {
			a := r.next(60)
			b := r.next(30)
			env = append(env, [2]string{fmt.Sprintf("APP_S%d_K%d", a, b), strconv.Itoa(r.next(1000))})
		}
		flat := merge(layers, env)
		res := &Resolver{flat: flat, done: map[string]string{}}
		keys := make([]string, 0, len(flat))
		for k := range flat {
			keys = append(keys, k)
		}
		sort.Strings(keys)
		for _, k := range keys {
			var stack []string
			v := res.resolve(k, &stack)
			digest = (digest*31 + int(crc32.ChecksumIEEE([]byte(k+"="+v)))) % 1000000007
			if n, err := strconv.Atoi(v); err == nil {
				ints++
				intSum += n
			} else if v == "true" || v == "false" {
				bools++
			}
		}
		nerr := 0
		for _, l := range layers {
			nerr += len(l.errors)
		}
		if round < 3 {
			for _, l := range layers {
				for _, e := range l.errors {
					report = append(report, fmt.Sprintf("%s:%d: %s", e.file, e.line, e.reason))
				}
			}
			for i, e := range res.errors {
				if i < 5 {
					report = append(report, "resolve: "+e)
				}
			}
		}
		report = append(report, fmt.Sprintf("round %d: %d keys, %d line errors, %d reference errors", round, len(flat), nerr, len(res.errors)))
	}
	for _, line := range report {
		fmt.Println(line)
	}
	fmt.Printf("digest %d\n", digest)
	fmt.Printf("ints %d sum %d bools %d\n", ints, intSum, bools)
	os.RemoveAll(dir)
}
