package main

import (
	"crypto/sha256"
	"encoding/hex"
	"fmt"
	"io"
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

func makeTree(root string, r *Rng) {
	var names, dirs []string
	for d := 0; d < 12; d++ {
		dir := fmt.Sprintf("d%d/s%d", d%4, d)
		os.MkdirAll(filepath.Join(root, dir), 0o755)
		dirs = append(dirs, dir)
	}
	for i := 0; i < 4000; i++ {
		name := fmt.Sprintf("%s/f%04d.dat", dirs[r.next(len(dirs))], i)
		k := r.next(100)
		if k < 15 && len(names) > 0 {
			src, _ := os.ReadFile(filepath.Join(root, names[r.next(len(names))]))
			os.WriteFile(filepath.Join(root, name), src, 0o644)
		} else if k < 20 && len(names) > 0 {
			src, _ := os.ReadFile(filepath.Join(root, names[r.next(len(names))]))
			if len(src) > 0 {
				src[len(src)-1] ^= 1
			}
			os.WriteFile(filepath.Join(root, name), src, 0o644)
		} else if k < 22 {
			os.WriteFile(filepath.Join(root, name), nil, 0o644)
		} else {
			n := (r.next(24)+1)*1024 + r.next(3)
			seed := r.next(1000000)
			out := make([]byte, n)
			for j := 0; j < n; j++ {
				out[j] = byte((seed + j*7 + (j/977)*seed) % 251)
			}
			os.WriteFile(filepath.Join(root, name), out, 0o644)
		}
		names = append(names, name)
	}
	for j := 0; j < 3; j++ {
		os.Symlink(filepath.Join(root, names[j*100]), filepath.Join(root, fmt.Sprintf("d0/link%d.dat", j)))
	}
}

type Found struct {
	size  int
	paths []string
}

func digest(file string, size int, part bool) (string, error) {
	f, err := os.Open(file)
	if err != nil {
		return "", err
	}
	defer f.Close()
	h := sha256.New()
	if part {
		n := size
		if n > 4096 {
			n = 4096
		}
		_, err = io.CopyN(h, f, int64(n))
	} else {
		_, err = io.Copy(h, f)
	}
	if err != nil {
		return "", err
	}
	return hex.EncodeToString(h.Sum(nil)), nil
}

func split(paths []string, size int, part bool, root string, errors *int) [][]string {
	by := map[string][]string{}
	var order []string
	for _, p := range paths {
		key, err := digest(filepath.Join(root, p), size, part)
		if err != nil {
			fmt.Fprintf(os.Stderr, "dedup: %s: can't read\n", p)
			*errors++
			continue
		}
		if _, ok := by[key]; !ok {
			order = append(order, key)
		}
		by[key] = append(by[key], p)
	}
	var out [][]string
	for _, k := range order {
		if len(by[k]) > 1 {
			out = append(out, by[k])
		}
	}
	return out
}

const usage = `usage: dedup [--min-size V] [--delete] [--quiet] [FOLDERS...]
Finds files of equal contents.

  -m, --min-size V      the smallest size looked at, in bytes (default 1)
  --delete              remove all but the first of each group
  -q, --quiet           print only the tally
  FOLDERS               folders below the tree, . by default
  -h, --help            show this help
`

func dedup(root string, words []string) int {
	minText := "1"
	del, quiet := false, false
	var folders []string
	for i := 0; i < len(words); i++ {
		w := words[i]
		switch {
		case w == "-m" || w == "--min-size":
			if i+1 >= len(words) {
				fmt.Fprintf(os.Stderr, "dedup: --min-size needs a value\n%s\n", usage)
				return 2
			}
			i++
			minText = words[i]
		case w == "--delete":
			del = true
		case w == "-q" || w == "--quiet":
			quiet = true
		case strings.HasPrefix(w, "-"):
			fmt.Fprintf(os.Stderr, "dedup: unknown option %s\n%s\n", w, usage)
			return 2
		default:
			folders = append(folders, w)
		}
	}
	min, err := strconv.Atoi(minText)
	if err != nil {
		fmt.Fprintf(os.Stderr, "dedup: -m takes a size in bytes, not %s\n", minText)
		return 2
	}
	if len(folders) == 0 {
		folders = []string{"."}
	}
	errors, links := 0, 0
	bySize := map[int][]string{}
	seen := map[string]bool{}
	for _, folder := range folders {
		full := root
		if folder != "." {
			full = filepath.Join(root, folder)
		}
		if st, err := os.Stat(full); err != nil || !st.IsDir() {
			fmt.Fprintf(os.Stderr, "dedup: %s: no such folder\n", folder)
			errors++
			continue
		}
		filepath.WalkDir(full, func(p string, d os.DirEntry, err error) error {
			if err != nil || d.IsDir() {
				return nil
			}
			rel := strings.TrimPrefix(p, root+"/")
			if d.Type()&os.ModeSymlink != 0 {
				links++
				return nil
			}
			info, _ := d.Info()
			size := int(info.Size())
			if size < min || seen[rel] {
				return nil
			}
			seen[rel] = true
			bySize[size] = append(bySize[size], rel)
			return nil
		})
	}
	var sizes []int
	for s := range bySize {
		sizes = append(sizes, s)
	}
	sort.Ints(sizes)
	partial, whole := 0, 0
	var groups []Found
	for _, size := range sizes {
		same := bySize[size]
		if len(same) < 2 {
			continue
		}
		sort.Strings(same)
		partial += len(same)
		for _, g := range split(same, size, true, root, &errors) {
			whole += len(g)
			for _, dup := range split(g, size, false, root, &errors) {
				sort.Strings(dup)
				groups = append(groups, Found{size, dup})
			}
		}
	}
	wasted, extra := 0, 0
	for _, g := range groups {
		wasted += g.size * (len(g.paths) - 1)
		extra += len(g.paths) - 1
		if !quiet {
			fmt.Printf("%7d x%d: %s\n", g.size, len(g.paths), strings.Join(g.paths, " "))
		}
	}
	fmt.Printf("%d groups, %d extra copies, %d bytes to reclaim; %d files hashed in part, %d whole; %d links left alone\n", len(groups), extra, wasted, partial, whole, links)
	if del {
		removed := 0
		for _, g := range groups {
			for _, dup := range g.paths[1:] {
				os.Remove(filepath.Join(root, dup))
				removed++
			}
		}
		fmt.Printf("removed %d files\n", removed)
	}
	if errors > 0 {
		return 2
	}
	return 0
}

func main() {
	root, _ := os.MkdirTemp("", "dedup")
	r := &Rng{state: 31}
	makeTree(root, r)
	words := os.Args[1:]
	status := 0
	if len(words) == 0 {
		for _, run := range [][]string{{"-q"}, {"-m", "20000", "d1", "d2"}, {"d3/s3", "nowhere"}, {"-m", "big"}, {"--delete", "-q"}, {}} {
			fmt.Printf("== dedup %s\n", strings.Join(run, " "))
			fmt.Printf("=> status %d\n", dedup(root, run))
		}
	} else {
		status = dedup(root, words)
	}
	os.RemoveAll(root)
	os.Exit(status)
}
