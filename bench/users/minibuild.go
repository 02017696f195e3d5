package main

import (
	"bytes"
	"crypto/sha256"
	"encoding/hex"
	"encoding/json"
	"errors"
	"fmt"
	"os"
	"os/exec"
	"sort"
	"strings"
	"sync"
)

type Target struct {
	name, cmd    string
	deps, inputs []string
}

type Outcome struct {
	name   string
	status int
	key    string
	out    string
}

func unquote(s string) string {
	s = strings.TrimSpace(s)
	return strings.TrimSuffix(strings.TrimPrefix(s, "\""), "\"")
}

func strList(s string) []string {
	s = strings.TrimSpace(s)
	s = strings.TrimSuffix(strings.TrimPrefix(s, "["), "]")
	var out []string
	for _, p := range strings.Split(s, ",") {
		if strings.TrimSpace(p) != "" {
			out = append(out, unquote(p))
		}
	}
	return out
}

// the subset of TOML the manifest uses: tables, strings and lists of strings
func load(text string) []Target {
	var out []Target
	var cur *Target
	for _, line := range strings.Split(text, "\n") {
		line = strings.TrimSpace(line)
		if line == "" {
			continue
		}
		if strings.HasPrefix(line, "[") {
			name := strings.Trim(line, "[]")
			if strings.HasPrefix(name, "target.") {
				out = append(out, Target{name: strings.TrimPrefix(name, "target.")})
				cur = &out[len(out)-1]
			} else {
				cur = nil
			}
			continue
		}
		if cur == nil {
			continue
		}
		eq := strings.Index(line, "=")
		key, val := strings.TrimSpace(line[:eq]), line[eq+1:]
		switch key {
		case "cmd":
			cur.cmd = unquote(val)
		case "deps":
			cur.deps = strList(val)
		case "inputs":
			cur.inputs = strList(val)
		}
	}
	return out
}

func levels(targets []Target) ([][]Target, []string) {
	level := map[string]int{}
	changed, rounds := true, 0
	for changed && rounds <= len(targets) {
		changed = false
		rounds++
		for _, t := range targets {
			l, ready := 0, true
			for _, d := range t.deps {
				if dl, ok := level[d]; ok {
					if dl+1 > l {
						l = dl + 1
					}
				} else {
					ready = false
				}
			}
			old, ok := level[t.name]
			if !ok {
				old = -1
			}
			if ready && old != l {
				level[t.name] = l
				changed = true
			}
		}
	}
	var out [][]Target
	var stuck []string
	for _, t := range targets {
		l, ok := level[t.name]
		if !ok || rounds > len(targets) {
			stuck = append(stuck, t.name)
			continue
		}
		for len(out) <= l {
			out = append(out, nil)
		}
		out[l] = append(out[l], t)
	}
	return out, stuck
}

func runOne(dir string, t Target, key string) Outcome {
	cmd := exec.Command("sh", "-c", "cd "+dir+" && "+t.cmd)
	var stderr bytes.Buffer
	cmd.Stderr = &stderr
	cmd.Stdout = &bytes.Buffer{}
	err := cmd.Run()
	status := 0
	if err != nil {
		var ee *exec.ExitError
		if errors.As(err, &ee) {
			status = ee.ExitCode()
		} else {
			return Outcome{t.name, -1, key, ""}
		}
	}
	return Outcome{t.name, status, key, strings.TrimSpace(stderr.String())}
}

func readOr(path, d string) string {
	b, err := os.ReadFile(path)
	if err != nil {
		return d
	}
	return string(b)
}

func exists(path string) bool {
	_, err := os.Stat(path)
	return err == nil
}

func sha(s string) string {
	h := sha256.Sum256([]byte(s))
	return hex.EncodeToString(h[:])
}

func build(dir string, targets []Target, state map[string]string) []string {
	order, stuck := levels(targets)
	var report []string
	for _, s := range stuck {
		report = append(report, "cycle: "+s)
	}
	failed := map[string]bool{}
	ran, skipped := 0, 0
	for _, lv := range order {
		var todo []Target
		var keys []string
		for _, t := range lv {
			bad := false
			for _, d := range t.deps {
				if failed[d] {
					bad = true
				}
			}
			if bad {
				failed[t.name] = true
				report = append(report, "skip "+t.name+": a dependency failed")
				continue
			}
			parts := []string{t.cmd}
			for _, i := range t.inputs {
				b, err := os.ReadFile(dir + "/" + i)
				if err != nil {
					panic(err)
				}
				parts = append(parts, string(b))
			}
			for _, d := range t.deps {
				parts = append(parts, readOr(dir+"/out/"+d, ""))
			}
			key := sha(strings.Join(parts, "\x00"))
			if state[t.name] == key && exists(dir+"/out/"+t.name) {
				skipped++
				continue
			}
			todo = append(todo, t)
			keys = append(keys, key)
		}
		results := make([]Outcome, len(todo))
		var wg sync.WaitGroup
		for i := range todo {
			wg.Add(1)
			go func(i int) {
				defer wg.Done()
				results[i] = runOne(dir, todo[i], keys[i])
			}(i)
		}
		wg.Wait()
		for _, o := range results {
			if o.status == 0 {
				state[o.name] = o.key
				ran++
			} else {
				failed[o.name] = true
				delete(state, o.name)
				report = append(report, fmt.Sprintf("fail %s: status %d: %s", o.name, o.status, o.out))
			}
		}
	}
	report = append(report, fmt.Sprintf("ran %d, up to date %d, failed %d", ran, skipped, len(failed)))
	return report
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func contains(xs []string, x string) bool {
	for _, y := range xs {
		if y == x {
			return true
		}
	}
	return false
}

func quoted(xs []string) string {
	q := make([]string, len(xs))
	for i, x := range xs {
		q[i] = "\"" + x + "\""
	}
	return strings.Join(q, ", ")
}

func manifest(r *Rng, n int) string {
	lines := []string{"[project]", "name = \"demo\"", ""}
	for i := 0; i < n; i++ {
		var deps []string
		if i > 0 {
			k := r.next(3)
			for j := 0; j < k; j++ {
				d := fmt.Sprintf("t%d", r.next(i))
				if !contains(deps, d) {
					deps = append(deps, d)
				}
			}
		}
		a := r.next(20)
		b := r.next(20)
		inputs := []string{fmt.Sprintf("src/s%d.txt", a), fmt.Sprintf("src/s%d.txt", b)}
		k := r.next(5)
		df := make([]string, len(deps))
		for j, d := range deps {
			df[j] = "out/" + d
		}
		files := strings.Join(inputs, " ") + " " + strings.Join(df, " ")
		var cmd string
		switch {
		case i == 37:
			cmd = "echo broken >&2; exit 3"
		case k == 0:
			cmd = fmt.Sprintf("cat %s | sort > out/t%d", files, i)
		case k == 1:
			cmd = fmt.Sprintf("cat %s | tr a-z A-Z > out/t%d", files, i)
		case k == 2:
			cmd = fmt.Sprintf("cat %s | wc -l > out/t%d", files, i)
		default:
			cmd = fmt.Sprintf("cat %s | head -n 50 > out/t%d", files, i)
		}
		lines = append(lines, fmt.Sprintf("[target.t%d]", i), "cmd = \""+cmd+"\"", "deps = ["+quoted(deps)+"]", "inputs = ["+quoted(inputs)+"]", "")
	}
	lines = append(lines, "[target.loop1]\ncmd = \"true\"\ndeps = [\"loop2\"]\ninputs = []\n")
	lines = append(lines, "[target.loop2]\ncmd = \"true\"\ndeps = [\"loop1\"]\ninputs = []\n")
	return strings.Join(lines, "\n")
}

func must(err error) {
	if err != nil {
		panic(err)
	}
}

func main() {
	dir, err := os.MkdirTemp("", "minibuild")
	must(err)
	must(os.MkdirAll(dir+"/src", 0o755))
	must(os.MkdirAll(dir+"/out", 0o755))
	r := &Rng{21}
	for s := 0; s < 20; s++ {
		ls := make([]string, 40)
		for j := range ls {
			ls[j] = fmt.Sprintf("line %d of s%d", r.next(1000), s)
		}
		must(os.WriteFile(fmt.Sprintf("%s/src/s%d.txt", dir, s), []byte(strings.Join(ls, "\n")), 0o644))
	}
	must(os.WriteFile(dir+"/build.toml", []byte(manifest(r, 60)), 0o644))
	targets := load(readOr(dir+"/build.toml", ""))
	fmt.Printf("%d targets\n", len(targets))
	for round := 0; round < 3; round++ {
		if round == 2 {
			for _, s := range []int{3, 7, 11} {
				f, err := os.OpenFile(fmt.Sprintf("%s/src/s%d.txt", dir, s), os.O_APPEND|os.O_WRONLY, 0o644)
				must(err)
				fmt.Fprintf(f, "\nedited %d", s)
				f.Close()
			}
		}
		state := map[string]string{}
		if exists(dir + "/state.json") {
			must(json.Unmarshal([]byte(readOr(dir+"/state.json", "{}")), &state))
		}
		for _, line := range build(dir, targets, state) {
			fmt.Printf("build %d: %s\n", round, line)
		}
		names := make([]string, 0, len(state))
		for k := range state {
			names = append(names, k)
		}
		sort.Strings(names)
		b, err := json.Marshal(state)
		must(err)
		must(os.WriteFile(dir+"/state.json", b, 0o644))
	}
	var sums []string
	for _, i := range []int{0, 10, 20, 30, 40, 50, 59} {
		sums = append(sums, fmt.Sprintf("t%d=%s", i, sha(readOr(fmt.Sprintf("%s/out/t%d", dir, i), "-"))[:10]))
	}
	fmt.Println(strings.Join(sums, " "))
	os.RemoveAll(dir)
}
