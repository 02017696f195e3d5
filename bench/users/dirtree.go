package main

import (
	"fmt"
	"os"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
)

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

type Node struct {
	name              string
	isDir             bool
	link              string
	size, files, dirs int
	kids              []Node
}

func readNode(dir, name string, hidden bool, errors *int) Node {
	full := filepath.Join(dir, name)
	if target, err := os.Readlink(full); err == nil && target != "" {
		return Node{name: name, link: target}
	}
	st, err := os.Stat(full)
	if err != nil {
		fmt.Fprintf(os.Stderr, "dirtree: %s: can't read\n", name)
		*errors++
		return Node{name: name}
	}
	if !st.IsDir() {
		return Node{name: name, size: int(st.Size()), files: 1}
	}
	node := Node{name: name, isDir: true}
	entries, err := os.ReadDir(full)
	if err != nil {
		fmt.Fprintf(os.Stderr, "dirtree: %s: can't list\n", name)
		*errors++
		return node
	}
	for _, e := range entries {
		n := e.Name()
		if !hidden && strings.HasPrefix(n, ".") {
			continue
		}
		kid := readNode(full, n, hidden, errors)
		node.size += kid.size
		node.files += kid.files
		node.dirs += kid.dirs
		if kid.isDir {
			node.dirs++
		}
		node.kids = append(node.kids, kid)
	}
	return node
}

func human(n int) string {
	if n < 1024 {
		return fmt.Sprintf("%dB", n)
	}
	x := float64(n) / 1024
	for _, unit := range []string{"K", "M", "G"} {
		if x < 1024 || unit == "G" {
			return fmt.Sprintf("%.1f%s", x, unit)
		}
		x /= 1024
	}
	return "?"
}

type Opts struct {
	key      string
	reverse  bool
	maxDepth int
	dirsOnly bool
}

func sortKids(kids []Node, key string, reverse bool) []Node {
	out := append([]Node{}, kids...)
	sort.SliceStable(out, func(i, j int) bool { return out[i].name < out[j].name })
	if key == "size" {
		sort.SliceStable(out, func(i, j int) bool { return out[i].size > out[j].size })
	} else if key == "count" {
		sort.SliceStable(out, func(i, j int) bool { return out[i].files > out[j].files })
	}
	if reverse {
		for i, j := 0, len(out)-1; i < j; i, j = i+1, j-1 {
			out[i], out[j] = out[j], out[i]
		}
	}
	return out
}

func show(node Node, prefix string, depth int, o Opts, lines *[]string) {
	if o.maxDepth >= 0 && depth >= o.maxDepth {
		return
	}
	var kids []Node
	for _, k := range sortKids(node.kids, o.key, o.reverse) {
		if k.isDir || !o.dirsOnly {
			kids = append(kids, k)
		}
	}
	for i, k := range kids {
		last := i == len(kids)-1
		branch, more := "├── ", "│   "
		if last {
			branch, more = "└── ", "    "
		}
		if k.link != "" {
			*lines = append(*lines, fmt.Sprintf("%s%s%s -> %s", prefix, branch, k.name, filepath.Base(k.link)))
		} else if k.isDir {
			*lines = append(*lines, fmt.Sprintf("%s%s%s/ [%s, %d files]", prefix, branch, k.name, human(k.size), k.files))
			show(k, prefix+more, depth+1, o, lines)
		} else {
			*lines = append(*lines, fmt.Sprintf("%s%s%s [%s]", prefix, branch, k.name, human(k.size)))
		}
	}
}

const usage = `usage: dirtree [--sort V] [--reverse] [--depth V] [--all] [--dirs] [FOLDERS...]
Prints a folder tree with sizes.

  -s, --sort V          sort by name, size or count (default name)
  -r, --reverse         reverse the order
  -L, --depth V         levels to show; all by default
  -a, --all             show hidden entries
  -d, --dirs            show folders only
  FOLDERS               folders below the tree, . by default
  -h, --help            show this help
`

func dirtree(root string, words []string) int {
	key, depthText := "name", ""
	hasDepth, reverse, all, dirs := false, false, false, false
	var folders []string
	for i := 0; i < len(words); i++ {
		w := words[i]
		switch w {
		case "-r", "--reverse":
			reverse = true
		case "-a", "--all":
			all = true
		case "-d", "--dirs":
			dirs = true
		case "-s", "--sort", "-L", "--depth":
			if i+1 >= len(words) {
				fmt.Fprintf(os.Stderr, "dirtree: %s needs a value\n%s\n", w, usage)
				return 2
			}
			i++
			if w == "-s" || w == "--sort" {
				key = words[i]
			} else {
				depthText, hasDepth = words[i], true
			}
		default:
			if strings.HasPrefix(w, "-") {
				fmt.Fprintf(os.Stderr, "dirtree: unknown option %s\n%s\n", w, usage)
				return 2
			}
			folders = append(folders, w)
		}
	}
	if key != "name" && key != "size" && key != "count" {
		fmt.Fprintf(os.Stderr, "dirtree: --sort takes name, size or count, not %s\n", key)
		return 2
	}
	depth := -1
	if hasDepth {
		d, err := strconv.Atoi(depthText)
		if err != nil {
			fmt.Fprintf(os.Stderr, "dirtree: --depth takes a number, not %s\n", depthText)
			return 2
		}
		depth = d
	}
	o := Opts{key, reverse, depth, dirs}
	status := 0
	if len(folders) == 0 {
		folders = []string{"."}
	}
	for _, folder := range folders {
		full := root
		if folder != "." {
			full = filepath.Join(root, folder)
		}
		st, err := os.Stat(full)
		if err != nil {
			fmt.Fprintf(os.Stderr, "dirtree: %s: no such folder\n", folder)
			status = 1
			continue
		}
		if !st.IsDir() {
			fmt.Fprintf(os.Stderr, "dirtree: %s: not a folder\n", folder)
			status = 1
			continue
		}
		errors := 0
		top := readNode(filepath.Dir(full), filepath.Base(full), all, &errors)
		lines := []string{fmt.Sprintf("%s/ [%s]", folder, human(top.size))}
		show(top, "", 0, o, &lines)
		for _, l := range lines {
			fmt.Println(l)
		}
		fmt.Printf("%d folders, %d files, %d bytes\n", top.dirs, top.files, top.size)
		if errors > 0 {
			status = 1
		}
	}
	return status
}

func makeTree(root string, r *Rng) {
	words := []string{"src", "lib", "docs", "test", "build", "assets", "img", "data", "util", "core"}
	dirs := []string{""}
	for i := 0; i < 120; i++ {
		parent := dirs[r.next(len(dirs))]
		if len(strings.Split(parent, "/")) > 4 {
			continue
		}
		name := fmt.Sprintf("%s%d", words[r.next(len(words))], i)
		d := name
		if parent != "" {
			d = parent + "/" + name
		}
		os.MkdirAll(filepath.Join(root, d), 0o755)
		dirs = append(dirs, d)
	}
	for i := 0; i < 5000; i++ {
		d := dirs[r.next(len(dirs))]
		hidden := r.next(30) == 0
		dot := ""
		if hidden {
			dot = "."
		}
		name := fmt.Sprintf("%sf%d.%s", dot, i, []string{"txt", "zyl", "png", "json"}[r.next(4)])
		var size int
		if r.next(10) == 0 {
			size = r.next(3000000)
		} else {
			size = r.next(5000)
		}
		p := name
		if d != "" {
			p = d + "/" + name
		}
		os.WriteFile(filepath.Join(root, p), make([]byte, size), 0o644)
	}
	os.MkdirAll(filepath.Join(root, ".cache/deep"), 0o755)
	os.WriteFile(filepath.Join(root, ".cache/deep/blob"), make([]byte, 70000), 0o644)
	os.Mkdir(filepath.Join(root, "empty"), 0o755)
	if err := os.Symlink(filepath.Join(root, dirs[1]), filepath.Join(root, "shortcut")); err != nil {
		fmt.Fprintln(os.Stderr, "dirtree: can't make a link")
	}
}

func main() {
	root, _ := os.MkdirTemp("", "dirtree")
	r := &Rng{state: 8}
	makeTree(root, r)
	words := os.Args[1:]
	status := 0
	if len(words) == 0 {
		runs := [][]string{{"-d"}, {"--sort", "size", "-L", "2"}, {"-s", "count", "-r", "-d", "-L", "3"}, {"-a", "-L", "1"}, {"-s", "size", "src0", "empty", "nowhere"}, {"-s", "age"}, {"-L", "deep"}, {}}
		for _, run := range runs {
			fmt.Printf("== dirtree %s\n", strings.Join(run, " "))
			fmt.Printf("=> status %d\n", dirtree(root, run))
		}
	} else {
		status = dirtree(root, words)
	}
	os.RemoveAll(root)
	os.Exit(status)
}
