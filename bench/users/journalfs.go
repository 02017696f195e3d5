package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

type meta struct {
	isDir            bool
	nlink, size, sum int
}

const (
	rPut = iota
	rNewDir
	rFree
	rLink
	rUnlink
	rCommit
)

type rec struct {
	kind, ino, dir int
	name           string
	meta           meta
}

type image struct {
	meta map[int]meta
	dirs map[int]map[string]int
	next int
}

func freshImage() *image {
	im := &image{meta: map[int]meta{1: {isDir: true, nlink: 1}}, dirs: map[int]map[string]int{1: {}}, next: 2}
	return im
}

func (im *image) clone() *image {
	c := &image{meta: make(map[int]meta, len(im.meta)), dirs: make(map[int]map[string]int, len(im.dirs)), next: im.next}
	for k, v := range im.meta {
		c.meta[k] = v
	}
	for k, d := range im.dirs {
		nd := make(map[string]int, len(d))
		for n, i := range d {
			nd[n] = i
		}
		c.dirs[k] = nd
	}
	return c
}

func (im *image) apply(r rec) {
	switch r.kind {
	case rPut:
		im.meta[r.ino] = r.meta
		if r.ino >= im.next {
			im.next = r.ino + 1
		}
	case rNewDir:
		im.dirs[r.ino] = map[string]int{}
	case rFree:
		delete(im.meta, r.ino)
		delete(im.dirs, r.ino)
	case rLink:
		im.dirs[r.dir][r.name] = r.ino
	case rUnlink:
		delete(im.dirs[r.dir], r.name)
	}
}

type fsError struct{ code string }

func splitPath(path string) (string, string) {
	cut := strings.LastIndex(path, "/")
	if cut < 0 {
		cut = 0
	}
	dir := path[:cut]
	if cut == 0 {
		dir = "/"
	}
	return dir, path[cut+1:]
}

func (im *image) lookup(path string) (int, *fsError) {
	ino := 1
	for _, part := range strings.Split(path, "/") {
		if part == "" {
			continue
		}
		entries, ok := im.dirs[ino]
		if !ok {
			return 0, &fsError{"not a directory"}
		}
		ino, ok = entries[part]
		if !ok {
			return 0, &fsError{"no such entry"}
		}
	}
	return ino, nil
}

func (im *image) parentOf(path string) (int, string, *fsError) {
	dir, name := splitPath(path)
	d, err := im.lookup(dir)
	if err != nil {
		return 0, "", err
	}
	entries, ok := im.dirs[d]
	if !ok {
		return 0, "", &fsError{"not a directory"}
	}
	if _, ok := entries[name]; ok {
		return 0, "", &fsError{"exists"}
	}
	return d, name, nil
}

func (im *image) file(path string) (int, meta, *fsError) {
	ino, err := im.lookup(path)
	if err != nil {
		return 0, meta{}, err
	}
	m := im.meta[ino]
	if m.isDir {
		return 0, meta{}, &fsError{"is a directory"}
	}
	return ino, m, nil
}

const (
	oMkdir = iota
	oCreate
	oWrite
	oLink
	oUnlink
	oRmdir
	oRename
)

type op struct {
	kind      int
	path, to  string
	size, sum int
}

func (im *image) plan(o op) ([]rec, *fsError) {
	switch o.kind {
	case oMkdir, oCreate:
		d, name, err := im.parentOf(o.path)
		if err != nil {
			return nil, err
		}
		if o.kind == oMkdir {
			return []rec{{kind: rPut, ino: im.next, meta: meta{isDir: true, nlink: 1}}, {kind: rNewDir, ino: im.next}, {kind: rLink, dir: d, name: name, ino: im.next}}, nil
		}
		return []rec{{kind: rPut, ino: im.next, meta: meta{false, 1, o.size, o.sum}}, {kind: rLink, dir: d, name: name, ino: im.next}}, nil
	case oWrite:
		ino, m, err := im.file(o.path)
		if err != nil {
			return nil, err
		}
		return []rec{{kind: rPut, ino: ino, meta: meta{false, m.nlink, m.size + o.size, (m.sum*31 + o.sum) % 1000003}}}, nil
	case oLink:
		ino, m, err := im.file(o.path)
		if err != nil {
			return nil, err
		}
		d, name, err := im.parentOf(o.to)
		if err != nil {
			return nil, err
		}
		return []rec{{kind: rPut, ino: ino, meta: meta{false, m.nlink + 1, m.size, m.sum}}, {kind: rLink, dir: d, name: name, ino: ino}}, nil
	case oUnlink:
		ino, m, err := im.file(o.path)
		if err != nil {
			return nil, err
		}
		dir, name := splitPath(o.path)
		d, err := im.lookup(dir)
		if err != nil {
			return nil, err
		}
		if m.nlink == 1 {
			return []rec{{kind: rUnlink, dir: d, name: name}, {kind: rFree, ino: ino}}, nil
		}
		return []rec{{kind: rUnlink, dir: d, name: name}, {kind: rPut, ino: ino, meta: meta{false, m.nlink - 1, m.size, m.sum}}}, nil
	case oRmdir:
		ino, err := im.lookup(o.path)
		if err != nil {
			return nil, err
		}
		if ino == 1 {
			return nil, &fsError{"busy"}
		}
		entries, ok := im.dirs[ino]
		if !ok {
			return nil, &fsError{"not a directory"}
		}
		if len(entries) > 0 {
			return nil, &fsError{"not empty"}
		}
		dir, name := splitPath(o.path)
		d, err := im.lookup(dir)
		if err != nil {
			return nil, err
		}
		return []rec{{kind: rUnlink, dir: d, name: name}, {kind: rFree, ino: ino}}, nil
	default:
		ino, err := im.lookup(o.path)
		if err != nil {
			return nil, err
		}
		if ino == 1 || strings.HasPrefix(o.to, o.path+"/") {
			return nil, &fsError{"invalid move"}
		}
		d, name, err := im.parentOf(o.to)
		if err != nil {
			return nil, err
		}
		fdir, fname := splitPath(o.path)
		fd, err := im.lookup(fdir)
		if err != nil {
			return nil, err
		}
		return []rec{{kind: rUnlink, dir: fd, name: fname}, {kind: rLink, dir: d, name: name, ino: ino}}, nil
	}
}

func (im *image) listing() []string {
	var out []string
	im.walk(1, "", &out)
	return out
}

func (im *image) walk(ino int, prefix string, out *[]string) {
	entries := im.dirs[ino]
	names := make([]string, 0, len(entries))
	for n := range entries {
		names = append(names, n)
	}
	sort.Strings(names)
	for _, name := range names {
		child := entries[name]
		path := prefix + "/" + name
		m, ok := im.meta[child]
		if !ok {
			m = meta{nlink: -1}
		}
		if m.isDir {
			*out = append(*out, fmt.Sprintf("%s/ #%d", path, child))
			im.walk(child, path, out)
		} else {
			*out = append(*out, fmt.Sprintf("%s #%d %db %d x%d", path, child, m.size, m.sum, m.nlink))
		}
	}
}

func (im *image) fsck() []string {
	var problems []string
	refs := map[int]int{}
	pending := []int{1}
	seen := map[int]bool{1: true}
	for len(pending) > 0 {
		d := pending[len(pending)-1]
		pending = pending[:len(pending)-1]
		for name, child := range im.dirs[d] {
			m, ok := im.meta[child]
			if !ok {
				problems = append(problems, fmt.Sprintf("entry %s of #%d names free #%d", name, d, child))
				continue
			}
			refs[child]++
			if m.isDir {
				if seen[child] {
					problems = append(problems, fmt.Sprintf("directory #%d linked twice", child))
				} else {
					seen[child] = true
					pending = append(pending, child)
				}
			}
		}
	}
	for ino, m := range im.meta {
		n := refs[ino]
		if ino != 1 && n == 0 {
			problems = append(problems, fmt.Sprintf("orphan #%d", ino))
		} else if !m.isDir && n != m.nlink {
			problems = append(problems, fmt.Sprintf("#%d has %d links, counts %d", ino, n, m.nlink))
		}
	}
	return problems
}

type disk struct {
	image   *image
	journal []rec
	start   int
}

func (d *disk) checkpoint(limit int) {
	k := d.start
	for k < len(d.journal) && k-d.start < limit {
		d.image.apply(d.journal[k])
		k++
	}
	if k == len(d.journal) {
		d.journal = nil
		d.start = 0
	}
}

func (d *disk) recover() (*image, int, int) {
	im := d.image.clone()
	var pending []rec
	txs := 0
	for k := d.start; k < len(d.journal); k++ {
		r := d.journal[k]
		if r.kind == rCommit {
			for _, p := range pending {
				im.apply(p)
			}
			pending = nil
			txs++
		} else {
			pending = append(pending, r)
		}
	}
	return im, txs, len(pending)
}

type rng struct{ state int }

func (r *rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func randomPath(r *rng) string {
	depth := 1 + r.next(3)
	var parts []string
	for k := 0; k < depth; k++ {
		if k+1 < depth || r.next(2) == 0 {
			parts = append(parts, fmt.Sprintf("d%d", r.next(4)))
		} else {
			parts = append(parts, fmt.Sprintf("f%d", r.next(6)))
		}
	}
	return "/" + strings.Join(parts, "/")
}

func randomOp(r *rng) op {
	switch r.next(12) {
	case 0, 1:
		return op{kind: oMkdir, path: randomPath(r)}
	case 2, 3, 4:
		p := randomPath(r)
		s := r.next(5000)
		return op{kind: oCreate, path: p, size: s, sum: r.next(1000)}
	case 5, 6:
		p := randomPath(r)
		s := r.next(900)
		return op{kind: oWrite, path: p, size: s, sum: r.next(1000)}
	case 7:
		p := randomPath(r)
		return op{kind: oLink, path: p, to: randomPath(r)}
	case 8, 9:
		return op{kind: oUnlink, path: randomPath(r)}
	case 10:
		return op{kind: oRmdir, path: randomPath(r)}
	default:
		p := randomPath(r)
		return op{kind: oRename, path: p, to: randomPath(r)}
	}
}

func textHash(lines []string) int {
	h := 0
	for _, l := range lines {
		for k := 0; k < len(l); k++ {
			h = (h*257 + int(l[k])) % 1000000007
		}
	}
	return h
}

func equal(a, b []string) bool {
	if len(a) != len(b) {
		return false
	}
	for k := range a {
		if a[k] != b[k] {
			return false
		}
	}
	return true
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	r := &rng{31337}
	dk := &disk{image: freshImage()}
	live := freshImage()
	tx := 0
	errors := map[string]int{}
	crashes, bad := 0, 0
	nextCrash := 1000
	for step := 0; step < 120000; step++ {
		o := randomOp(r)
		recs, err := live.plan(o)
		if err != nil {
			errors[err.code]++
			continue
		}
		if step >= nextCrash {
			nextCrash += 3000
			kind := r.next(3)
			n := 0
			var expected []string
			var name string
			switch kind {
			case 0:
				n = r.next(len(recs))
				name = fmt.Sprintf("inside a transaction after %d records", n)
				expected = live.listing()
				dk.journal = append(dk.journal, recs[:n]...)
			default:
				if kind == 2 {
					n = r.next(4)
					name = fmt.Sprintf("in a checkpoint after %d records", n)
				} else {
					name = "just after a commit"
				}
				dk.journal = append(dk.journal, recs...)
				tx++
				dk.journal = append(dk.journal, rec{kind: rCommit, ino: tx})
				for _, x := range recs {
					live.apply(x)
				}
				expected = live.listing()
				if kind == 2 {
					dk.checkpoint(n)
				}
			}
			im, txs, dropped := dk.recover()
			got := im.listing()
			problems := im.fsck()
			crashes++
			same := equal(got, expected)
			if !same || len(problems) > 0 {
				bad++
			}
			st := "as committed"
			if !same {
				st = "DIFFERENT"
			}
			fmt.Fprintf(w, "crash %d at step %d %s: %d transactions replayed, %d records dropped, %d entries, tree %s, %d problems\n",
				crashes, step, name, txs, dropped, len(got), st, len(problems))
			for k := 0; k < len(problems) && k < 3; k++ {
				fmt.Fprintf(w, "  %s\n", problems[k])
			}
			dk = &disk{image: im}
			live = im.clone()
			continue
		}
		dk.journal = append(dk.journal, recs...)
		tx++
		dk.journal = append(dk.journal, rec{kind: rCommit, ino: tx})
		for _, x := range recs {
			live.apply(x)
		}
		if tx%40 == 0 {
			dk.checkpoint(1000000)
		}
	}
	final := live.listing()
	fmt.Fprintf(w, "%d transactions, %d crashes, %d bad recoveries\n", tx, crashes, bad)
	var codes []string
	for c := range errors {
		codes = append(codes, c)
	}
	sort.Strings(codes)
	for _, c := range codes {
		fmt.Fprintf(w, "  %s: %d\n", c, errors[c])
	}
	dirs := 0
	for _, l := range final {
		if strings.Contains(l, "/ #") {
			dirs++
		}
	}
	fmt.Fprintf(w, "final tree: %d entries (%d directories), hash %d, %d problems\n", len(final), dirs, textHash(final), len(live.fsck()))
	for _, l := range final[:8] {
		fmt.Fprintf(w, "  %s\n", l)
	}
}
