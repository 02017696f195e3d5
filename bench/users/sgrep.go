package main

import (
	"fmt"
	"os"
	"path/filepath"
	"regexp"
	"sort"
	"strconv"
	"strings"
)

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func makeTree(root string, r *Rng) []string {
	levels := []string{"INFO", "INFO", "INFO", "DEBUG", "WARN", "ERROR", "info", "FATAL"}
	users := []string{"ada", "bob", "cy", "Ada", "dee", "eve"}
	var dirs []string
	for d := 0; d < 10; d++ {
		dir := filepath.Join(root, fmt.Sprintf("logs/d%d", d))
		os.MkdirAll(dir, 0o755)
		dirs = append(dirs, dir)
		for f := 0; f < 25; f++ {
			var lines []string
			for i := 0; i < 1000; i++ {
				lv := levels[r.next(len(levels))]
				u := users[r.next(len(users))]
				h := r.next(24)
				m := r.next(60)
				n := r.next(100)
				t := r.next(1000)
				v := r.next(3)
				it := r.next(5000)
				lines = append(lines, fmt.Sprintf("2024-03-%02d %02d:%02d %s user=%s%d took=%dms path=/api/v%d/item/%d", (i%28)+1, h, m, lv, u, n, t, v, it))
			}
			os.WriteFile(filepath.Join(dir, fmt.Sprintf("app%02d.log", f)), []byte(strings.Join(lines, "\n")+"\n"), 0o644)
		}
	}
	os.WriteFile(filepath.Join(root, "README"), []byte("logs of the app\nERROR lines matter\n"), 0o644)
	dirs = append(dirs, filepath.Join(root, "logs"))
	return dirs
}

type Opts struct {
	invert, number, count, files bool
	max                          int
}

func searchFile(re *regexp.Regexp, o Opts, file, rel string, out *[]string) (int, error) {
	data, err := os.ReadFile(file)
	if err != nil {
		return 0, err
	}
	text := strings.TrimSuffix(string(data), "\n")
	hits := 0
	var lines []string
	for i, line := range strings.Split(text, "\n") {
		if re.MatchString(line) == o.invert {
			continue
		}
		hits++
		if !o.count && !o.files {
			if o.number {
				lines = append(lines, fmt.Sprintf("%s:%d:%s", rel, i+1, line))
			} else {
				lines = append(lines, rel+":"+line)
			}
		}
		if o.max > 0 && hits >= o.max {
			break
		}
	}
	if o.count {
		*out = append(*out, fmt.Sprintf("%s:%d", rel, hits))
	} else if o.files {
		if hits > 0 {
			*out = append(*out, rel)
		}
	} else {
		*out = append(*out, lines...)
	}
	return hits, nil
}

const usage = `usage: sgrep [--ignore-case] [--line-number] [--count] [--files-with-matches] [--invert-match] [--max-count V] PATTERN [PATHS...]
Searches files for lines that match a pattern.

  -i, --ignore-case     match without regard to case
  -n, --line-number     print each line's number
  -c, --count           print a count of lines per file
  -l, --files-with-matches
                        print only the names of files with a match
  -v, --invert-match    select the lines that do not match
  -m, --max-count V     stop a file after N selected lines (default 0)
  PATTERN               the regular expression
  PATHS                 files or folders below the tree, . by default
  -h, --help            show this help
`

func walk(dir string) []string {
	var files []string
	filepath.WalkDir(dir, func(p string, d os.DirEntry, err error) error {
		if err == nil && !d.IsDir() {
			files = append(files, p)
		}
		return nil
	})
	sort.Strings(files)
	return files
}

func grep(root string, words []string) int {
	flags := map[byte]string{'i': "ignore-case", 'n': "line-number", 'c': "count", 'l': "files-with-matches", 'v': "invert-match"}
	set := map[string]bool{}
	maxText := "0"
	var pos []string
	for i := 0; i < len(words); i++ {
		w := words[i]
		if len(w) > 1 && w[0] == '-' {
			for j := 1; j < len(w); j++ {
				if w[j] == 'm' {
					if j+1 < len(w) {
						maxText = w[j+1:]
					} else if i+1 < len(words) {
						i++
						maxText = words[i]
					} else {
						fmt.Fprintf(os.Stderr, "sgrep: --max-count needs a value\n%s\n", usage)
						return 2
					}
					break
				}
				name, ok := flags[w[j]]
				if !ok {
					fmt.Fprintf(os.Stderr, "sgrep: unknown option -%c\n%s\n", w[j], usage)
					return 2
				}
				set[name] = true
			}
			continue
		}
		pos = append(pos, w)
	}
	if len(pos) == 0 {
		fmt.Fprintf(os.Stderr, "sgrep: missing PATTERN\n%s\n", usage)
		return 2
	}
	max, err := strconv.Atoi(maxText)
	if err != nil {
		fmt.Fprintf(os.Stderr, "sgrep: -m takes a number, not %s\n", maxText)
		return 2
	}
	o := Opts{invert: set["invert-match"], number: set["line-number"], count: set["count"], files: set["files-with-matches"], max: max}
	pattern := pos[0]
	if set["ignore-case"] {
		pattern = "(?i)" + pattern
	}
	re, err := regexp.Compile(pattern)
	if err != nil {
		fmt.Fprintf(os.Stderr, "sgrep: bad pattern %s: `(` is never closed\n", pos[0])
		return 2
	}
	paths := pos[1:]
	if len(paths) == 0 {
		paths = []string{"."}
	}
	status := 1
	errors := false
	var out []string
	for _, rel := range paths {
		full := root
		if rel != "." {
			full = filepath.Join(root, rel)
		}
		st, err := os.Stat(full)
		if err != nil {
			fmt.Fprintf(os.Stderr, "sgrep: %s: no such file or folder\n", rel)
			errors = true
			continue
		}
		files := []string{full}
		if st.IsDir() {
			files = walk(full)
		}
		for _, f := range files {
			name := strings.TrimPrefix(f, root+"/")
			hits, err := searchFile(re, o, f, name, &out)
			if err != nil {
				fmt.Fprintf(os.Stderr, "sgrep: %s: cannot read\n", name)
				errors = true
				continue
			}
			if hits > 0 {
				status = 0
			}
		}
	}
	for _, line := range out {
		fmt.Println(line)
	}
	if errors {
		return 2
	}
	return status
}

func main() {
	root, _ := os.MkdirTemp("", "sgrep")
	r := &Rng{state: 2024}
	dirs := makeTree(root, r)
	words := os.Args[1:]
	status := 0
	if len(words) == 0 {
		runs := [][]string{{"-c", `ERROR|FATAL`}, {"-l", "-i", `user=ada\d\b`, "logs"}, {"-n", "-m", "3", `took=99\dms.*v2`, "logs/d1", "README"}, {"-v", "-c", "INFO|DEBUG", "logs/d2"}, {"-c", "-i", `^2024-03-0[1-3] 0\d:.* warn`, "logs"}, {"-n", `item/4999$`, "logs"}, {"-l", "nomatch here"}, {"a(b"}, {"-c", "ERROR", "missing", "logs/d3/app00.log"}, {"-q", "x"}, {"-m", "many", "x"}}
		for _, run := range runs {
			fmt.Printf("== sgrep %s\n", strings.Join(run, " "))
			fmt.Printf("=> status %d\n", grep(root, run))
		}
	} else {
		status = grep(root, words)
	}
	for _, f := range walk(root) {
		os.Remove(f)
	}
	for _, d := range dirs {
		os.Remove(d)
	}
	os.Remove(root)
	os.Exit(status)
}
