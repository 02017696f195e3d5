package main

import (
	"bytes"
	"crypto/sha256"
	"encoding/hex"
	"encoding/json"
	"fmt"
	"sort"
	"strings"
)

type CommitInfo struct {
	Tree    string   `json:"tree"`
	Parents []string `json:"parents"`
	Author  string   `json:"author"`
	Time    int      `json:"time"`
	Message string   `json:"message"`
}

func (c CommitInfo) text() string {
	var b bytes.Buffer
	enc := json.NewEncoder(&b)
	enc.SetEscapeHTML(false)
	if err := enc.Encode(c); err != nil {
		panic(err)
	}
	return strings.TrimSuffix(b.String(), "\n")
}

type Entry struct{ name, kind, id string }

type Store struct {
	objects map[string]string
	order   []string
	writes  int
}

func (s *Store) put(text string) string {
	sum := sha256.Sum256([]byte(text))
	id := hex.EncodeToString(sum[:])
	s.writes++
	if _, ok := s.objects[id]; !ok {
		s.objects[id] = text
		s.order = append(s.order, id)
	}
	return id
}

func (s *Store) blob(data string) string {
	return s.put(fmt.Sprintf("blob %d\n%s", len(data), data))
}

func (s *Store) tree(entries []Entry) string {
	sorted := append([]Entry(nil), entries...)
	sort.SliceStable(sorted, func(i, j int) bool { return sorted[i].name < sorted[j].name })
	parts := make([]string, len(sorted))
	for i, e := range sorted {
		parts[i] = e.kind + " " + e.id + " " + e.name
	}
	return s.put("tree\n" + strings.Join(parts, "\n"))
}

func (s *Store) entries(id string) []Entry {
	var out []Entry
	lines := strings.Split(s.objects[id], "\n")
	for _, line := range lines[1:] {
		if line == "" {
			continue
		}
		parts := strings.Split(line, " ")
		out = append(out, Entry{kind: parts[0], id: parts[1], name: strings.Join(parts[2:], " ")})
	}
	return out
}

func (s *Store) commit(id string) (CommitInfo, bool) {
	var c CommitInfo
	text, ok := s.objects[id]
	if !ok {
		return c, false
	}
	if err := json.Unmarshal([]byte(text), &c); err != nil {
		return c, false
	}
	return c, true
}

type File struct{ path, data string }

func writeTree(s *Store, files []File) string {
	var entries []Entry
	i := 0
	for i < len(files) {
		path, data := files[i].path, files[i].data
		if slash := strings.Index(path, "/"); slash >= 0 {
			dir := path[:slash]
			var sub []File
			for i < len(files) && strings.HasPrefix(files[i].path, dir+"/") {
				sub = append(sub, File{files[i].path[slash+1:], files[i].data})
				i++
			}
			entries = append(entries, Entry{dir, "tree", writeTree(s, sub)})
		} else {
			entries = append(entries, Entry{path, "blob", s.blob(data)})
			i++
		}
	}
	return s.tree(entries)
}

type Diff struct{ added, removed, changed int }

func diffTrees(s *Store, a, b string, d *Diff) {
	if a == b {
		return
	}
	old := map[string]Entry{}
	var order []string
	for _, e := range s.entries(a) {
		old[e.name] = e
		order = append(order, e.name)
	}
	for _, e := range s.entries(b) {
		if o, ok := old[e.name]; ok {
			delete(old, e.name)
			if o.id != e.id {
				if o.kind == "tree" && e.kind == "tree" {
					diffTrees(s, o.id, e.id, d)
				} else {
					d.changed++
				}
			}
		} else {
			d.added += countBlobs(s, e)
		}
	}
	for _, name := range order {
		if o, ok := old[name]; ok {
			d.removed += countBlobs(s, o)
		}
	}
}

func countBlobs(s *Store, e Entry) int {
	if e.kind == "blob" {
		return 1
	}
	n := 0
	for _, x := range s.entries(e.id) {
		n += countBlobs(s, x)
	}
	return n
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func lines(s string) []string {
	if s == "" {
		return nil
	}
	return strings.Split(s, "\n")
}

func main() {
	r := &Rng{5}
	dirs := []string{"src", "src/core", "src/ui", "docs", "tests", "tests/data", "tools"}
	authors := []string{"Zoë Ångström", "Kenji 山田", "O'Brien \"ob\"", "back\\slash"}
	work := map[string]string{}
	store := &Store{objects: map[string]string{}}
	head := ""
	var heads []string
	for n := 0; n < 1500; n++ {
		k := 1 + r.next(6)
		for j := 0; j < k; j++ {
			d := dirs[r.next(len(dirs))]
			path := fmt.Sprintf("%s/f%d.txt", d, r.next(40))
			kind := r.next(10)
			if _, ok := work[path]; kind == 0 && ok {
				delete(work, path)
			} else {
				ls := lines(work[path])
				if len(ls) > 30 {
					ls = ls[r.next(10):]
				}
				m := 1 + r.next(5)
				for q := 0; q < m; q++ {
					ls = append(ls, fmt.Sprintf("line %d of %s", r.next(100000), path))
				}
				work[path] = strings.Join(ls, "\n")
			}
		}
		files := make([]File, 0, len(work))
		for p, d := range work {
			files = append(files, File{p, d})
		}
		sort.Slice(files, func(i, j int) bool { return files[i].path < files[j].path })
		tree := writeTree(store, files)
		parents := []string{}
		if head != "" {
			parents = []string{head}
		}
		msg := fmt.Sprintf("change %d: touch %d files\n\n\tby %s, café naïve", n, len(files), authors[n%4])
		info := CommitInfo{tree, parents, authors[r.next(4)], 1700000000 + n*3607, msg}
		head = store.put(info.text())
		heads = append(heads, head)
	}
	fmt.Printf("%d objects from %d writes, %d files\n", len(store.objects), store.writes, len(work))
	fmt.Printf("head %s\n", head)
	first, _ := store.commit(heads[0])
	fmt.Println(first.text())
	var log []string
	var total Diff
	walked := 0
	id := head
	for {
		c, ok := store.commit(id)
		if !ok {
			break
		}
		walked++
		if len(log) < 4 {
			log = append(log, fmt.Sprintf("%s %d %s: %s", id[:12], c.Time, c.Author, strings.Split(c.Message, "\n")[0]))
		}
		var parentTree string
		if len(c.Parents) > 0 {
			p, _ := store.commit(c.Parents[0])
			parentTree = p.Tree
		} else {
			parentTree = store.tree(nil)
		}
		diffTrees(store, parentTree, c.Tree, &total)
		if len(c.Parents) == 0 {
			break
		}
		id = c.Parents[0]
	}
	for _, l := range log {
		fmt.Println(l)
	}
	fmt.Printf("walked %d: %d added, %d removed, %d changed\n", walked, total.added, total.removed, total.changed)
	kept := 0
	for _, text := range store.objects {
		kept += len(text)
	}
	fmt.Printf("bytes %d\n", kept)
}
