package main

import (
	"fmt"
	"os"
	"os/exec"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
	"sync"
)

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

type Job struct {
	name string
	deps []string
	cmd  string
	args []string
	line int
}

type Done struct {
	name    string
	status  int
	first   string
	started bool
}

func contains(xs []string, x string) bool {
	for _, y := range xs {
		if y == x {
			return true
		}
	}
	return false
}

func makeTaskfile(root string, r *Rng) string {
	lines := []string{"# generated tasks: name: deps | program args"}
	var names []string
	for i := 0; i < 100; i++ {
		name := fmt.Sprintf("t%02d", i)
		var deps []string
		if i >= 4 {
			n := r.next(3) + 1
			for j := 0; j < n; j++ {
				d := fmt.Sprintf("t%02d", r.next(i))
				if !contains(deps, d) {
					deps = append(deps, d)
				}
			}
		}
		k := r.next(50)
		cmd := fmt.Sprintf("sh -c cd\\ %s\\ &&\\ seq\\ 1\\ %d\\ >\\ %s.out\\ &&\\ wc\\ -l\\ <\\ %s.out", root, r.next(300)+1, name, name)
		if k == 0 {
			cmd = fmt.Sprintf("sh -c echo\\ %s\\ breaks\\ &&\\ exit\\ %d", name, r.next(3)+1)
		} else if k == 1 {
			cmd = fmt.Sprintf("no-such-tool-%d --flag", i)
		} else if k < 15 && len(deps) > 0 {
			var outs []string
			for _, d := range deps {
				outs = append(outs, d+".out")
			}
			cmd = fmt.Sprintf("sh -c cd\\ %s\\ &&\\ cat\\ %s\\ |\\ sort\\ -n\\ |\\ uniq\\ |\\ wc\\ -l", root, strings.Join(outs, "\\ "))
		}
		lines = append(lines, fmt.Sprintf("%s: %s | %s", name, strings.Join(deps, " "), cmd))
		names = append(names, name)
	}
	lines = append(lines, "loop1: loop2 t01 | true", "loop2: loop1 | true", "orphan: t03 nothere | true", "bad line without a bar", "all: "+strings.Join(names, " ")+" | echo all")
	return strings.Join(lines, "\n") + "\n"
}

func splitWords(text string) []string {
	var out []string
	var cur strings.Builder
	has := false
	escape := false
	for _, c := range text {
		if escape {
			cur.WriteRune(c)
			has = true
			escape = false
		} else if c == '\\' {
			escape = true
		} else if c == ' ' {
			if has {
				out = append(out, cur.String())
				cur.Reset()
				has = false
			}
		} else {
			cur.WriteRune(c)
			has = true
		}
	}
	if has {
		out = append(out, cur.String())
	}
	return out
}

func parse(text string, errors *[]string) (map[string]Job, []string) {
	tasks := map[string]Job{}
	var order []string
	for i, line := range strings.Split(strings.TrimSuffix(text, "\n"), "\n") {
		if strings.HasPrefix(line, "#") || strings.TrimSpace(line) == "" {
			continue
		}
		colon := strings.Index(line, ":")
		bar := strings.Index(line, "|")
		if colon < 0 || bar < colon {
			*errors = append(*errors, fmt.Sprintf("line %d: no `name: deps | command`", i+1))
			continue
		}
		name := strings.TrimSpace(line[:colon])
		words := splitWords(strings.TrimSpace(line[bar+1:]))
		if len(words) == 0 {
			*errors = append(*errors, fmt.Sprintf("line %d: %s has no command", i+1, name))
			continue
		}
		if _, ok := tasks[name]; !ok {
			order = append(order, name)
		}
		tasks[name] = Job{name, strings.Fields(line[colon+1 : bar]), words[0], words[1:], i + 1}
	}
	return tasks, order
}

type walker struct {
	tasks  map[string]Job
	depth  map[string]int
	state  map[string]int
	order  []string
	errors *[]string
}

func (w *walker) visit(name string, path []string) int {
	s := w.state[name]
	if s == 2 {
		if d, ok := w.depth[name]; ok {
			return d
		}
		return -1
	}
	if s == 1 {
		*w.errors = append(*w.errors, fmt.Sprintf("cycle: %s -> %s", strings.Join(path, " -> "), name))
		return -1
	}
	t, ok := w.tasks[name]
	if !ok {
		from := "command line"
		if len(path) > 0 {
			from = path[len(path)-1]
		}
		*w.errors = append(*w.errors, fmt.Sprintf("%s needs %s, which no line defines", from, name))
		return -1
	}
	w.state[name] = 1
	d := 0
	good := true
	next := append(append([]string{}, path...), name)
	for _, dep := range t.deps {
		dd := w.visit(dep, next)
		if dd < 0 {
			good = false
		} else if dd+1 > d {
			d = dd + 1
		}
	}
	w.state[name] = 2
	if !good {
		w.depth[name] = -1
		return -1
	}
	w.depth[name] = d
	w.order = append(w.order, name)
	return d
}

func levels(tasks map[string]Job, wanted []string, errors *[]string) [][]string {
	w := &walker{tasks, map[string]int{}, map[string]int{}, nil, errors}
	for _, name := range wanted {
		w.visit(name, nil)
	}
	var out [][]string
	for _, name := range w.order {
		d := w.depth[name]
		for len(out) <= d {
			out = append(out, nil)
		}
		out[d] = append(out[d], name)
	}
	for _, l := range out {
		sort.Strings(l)
	}
	return out
}

func runOne(t Job) Done {
	c := exec.Command(t.cmd, t.args...)
	out, err := c.Output()
	if err != nil {
		if ee, ok := err.(*exec.ExitError); ok {
			return Done{t.name, ee.ExitCode(), firstLine(string(out)), true}
		}
		return Done{t.name, -1, "", false}
	}
	return Done{t.name, 0, firstLine(string(out)), true}
}

func firstLine(s string) string {
	if s == "" {
		return ""
	}
	return strings.TrimSpace(strings.SplitN(s, "\n", 2)[0])
}

func runAll(root string, tasks map[string]Job, lvls [][]string, jobs int, dry bool) int {
	failed := map[string]bool{}
	counts := [3]int{}
	for lvl, names := range lvls {
		var ready []Job
		for _, name := range names {
			t := tasks[name]
			bad := ""
			for _, d := range t.deps {
				if failed[d] {
					bad = d
					break
				}
			}
			if bad != "" {
				fmt.Printf("skip  %s: needs %s, which failed\n", name, bad)
				failed[name] = true
				counts[2]++
				continue
			}
			ready = append(ready, t)
		}
		if dry {
			for _, t := range ready {
				line := t.cmd + " " + strings.Join(t.args, " ")
				fmt.Printf("plan  %d %s: %s\n", lvl, t.name, strings.ReplaceAll(line, root, "ROOT"))
			}
			continue
		}
		for at := 0; at < len(ready); {
			end := at + jobs
			if end > len(ready) {
				end = len(ready)
			}
			done := make([]Done, end-at)
			var wg sync.WaitGroup
			for i, t := range ready[at:end] {
				wg.Add(1)
				go func(i int, t Job) { defer wg.Done(); done[i] = runOne(t) }(i, t)
			}
			wg.Wait()
			for _, d := range done {
				if !d.started {
					fmt.Printf("FAIL  %s: can't start %s\n", d.name, tasks[d.name].cmd)
					failed[d.name] = true
					counts[1]++
				} else if d.status != 0 {
					fmt.Printf("FAIL  %s (%d): %s\n", d.name, d.status, d.first)
					failed[d.name] = true
					counts[1]++
				} else {
					fmt.Printf("ok    %s: %s\n", d.name, d.first)
					counts[0]++
				}
			}
			at = end
		}
	}
	fmt.Printf("%d ok, %d failed, %d skipped\n", counts[0], counts[1], counts[2])
	if counts[1]+counts[2] > 0 {
		return 1
	}
	return 0
}

const usage = `usage: taskrun [--jobs V] [--dry-run] [TARGETS...]
Runs tasks in the order their dependencies give.

  -j, --jobs V          run at most N commands at once (default 4)
  -n, --dry-run         print the plan without running it
  TARGETS               tasks to run, with what they need; all by default
  -h, --help            show this help
`

func taskrun(root, file string, words []string) int {
	jobsText := "4"
	dry := false
	var targets []string
	for i := 0; i < len(words); i++ {
		w := words[i]
		switch {
		case w == "-n" || w == "--dry-run":
			dry = true
		case w == "-j" || w == "--jobs":
			if i+1 >= len(words) {
				fmt.Fprintf(os.Stderr, "taskrun: --jobs needs a value\n%s\n", usage)
				return 2
			}
			i++
			jobsText = words[i]
		case strings.HasPrefix(w, "--jobs="):
			jobsText = w[7:]
		case strings.HasPrefix(w, "-j"):
			jobsText = w[2:]
		case strings.HasPrefix(w, "-"):
			fmt.Fprintf(os.Stderr, "taskrun: unknown option %s\n%s\n", w, usage)
			return 2
		default:
			targets = append(targets, w)
		}
	}
	jobs, err := strconv.Atoi(jobsText)
	if err != nil || jobs < 1 {
		fmt.Fprintf(os.Stderr, "taskrun: -j takes a count of 1 or more, not %s\n", jobsText)
		return 2
	}
	data, err := os.ReadFile(file)
	if err != nil {
		fmt.Fprintf(os.Stderr, "taskrun: can't read %s\n", file)
		return 2
	}
	var errors []string
	tasks, order := parse(string(data), &errors)
	wanted := targets
	if len(wanted) == 0 {
		wanted = order
	}
	lvls := levels(tasks, wanted, &errors)
	for _, e := range errors {
		fmt.Fprintf(os.Stderr, "taskrun: %s\n", e)
	}
	status := runAll(root, tasks, lvls, jobs, dry)
	if len(errors) > 0 {
		return 2
	}
	return status
}

func main() {
	root, _ := os.MkdirTemp("", "taskrun")
	r := &Rng{state: 99}
	file := filepath.Join(root, "Taskfile")
	os.WriteFile(file, []byte(makeTaskfile(root, r)), 0o644)
	words := os.Args[1:]
	status := 0
	if len(words) == 0 {
		runs := [][]string{{"-j", "6"}, {"-n", "t20", "t07"}, {"-j1", "t05", "t11"}, {"loop1", "orphan", "t02"}, {"-j", "0"}, {"--jobs=many"}, {"all"}, {"-j", "8", "all"}, {"-j3", "all", "t99"}}
		for _, run := range runs {
			fmt.Printf("== taskrun %s\n", strings.Join(run, " "))
			fmt.Printf("=> status %d\n", taskrun(root, file, run))
		}
	} else {
		status = taskrun(root, file, words)
	}
	entries, _ := os.ReadDir(root)
	for _, e := range entries {
		os.Remove(filepath.Join(root, e.Name()))
	}
	os.Remove(root)
	os.Exit(status)
}
