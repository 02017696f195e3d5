package main

import (
	"crypto/sha256"
	"fmt"
	"os"
	"path/filepath"
	"strconv"
	"strings"
)

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

// A small TOML reader: tables, arrays of tables, and keys holding basic
// strings, integers, booleans and arrays of strings.
type Table map[string]any

func parseString(s string) (string, string, bool) {
	var b strings.Builder
	for i := 1; i < len(s); i++ {
		c := s[i]
		if c == '"' {
			return b.String(), s[i+1:], true
		}
		if c == '\\' && i+1 < len(s) {
			i++
			switch s[i] {
			case 'n':
				b.WriteByte('\n')
			case 't':
				b.WriteByte('\t')
			default:
				b.WriteByte(s[i])
			}
			continue
		}
		b.WriteByte(c)
	}
	return "", "", false
}

func parseValue(s string) (any, bool) {
	s = strings.TrimSpace(s)
	switch {
	case strings.HasPrefix(s, "\""):
		v, rest, ok := parseString(s)
		return v, ok && strings.TrimSpace(rest) == ""
	case s == "true" || s == "false":
		return s == "true", true
	case strings.HasPrefix(s, "["):
		var items []any
		rest := strings.TrimSpace(s[1:])
		for !strings.HasPrefix(rest, "]") {
			v, r, ok := parseString(rest)
			if !ok {
				return nil, false
			}
			items = append(items, v)
			rest = strings.TrimSpace(r)
			rest = strings.TrimSpace(strings.TrimPrefix(rest, ","))
		}
		return items, true
	default:
		n, err := strconv.Atoi(s)
		return n, err == nil
	}
}

func parseTOML(text string) (Table, int) {
	root := Table{}
	cur := root
	for i, line := range strings.Split(strings.TrimSuffix(text, "\n"), "\n") {
		line = strings.TrimSpace(line)
		if line == "" || strings.HasPrefix(line, "#") {
			continue
		}
		if strings.HasPrefix(line, "[[") {
			name := strings.TrimSuffix(line[2:], "]]")
			arr, _ := root[name].([]Table)
			t := Table{}
			root[name] = append(arr, t)
			cur = t
			continue
		}
		if strings.HasPrefix(line, "[") {
			name := strings.TrimSuffix(line[1:], "]")
			if _, ok := root[name]; ok {
				return nil, i + 1
			}
			t := Table{}
			root[name] = t
			cur = t
			continue
		}
		eq := strings.Index(line, "=")
		if eq < 0 {
			return nil, i + 1
		}
		key := strings.TrimSpace(line[:eq])
		if _, ok := cur[key]; ok {
			return nil, i + 1
		}
		v, ok := parseValue(line[eq+1:])
		if !ok {
			return nil, i + 1
		}
		cur[key] = v
	}
	return root, 0
}

type Part struct {
	kind         int // 0 text, 1 var, 2 each, 3 if
	text, filter string
	body         []Part
	line         int
}

type TplError struct {
	line   int
	reason string
}

type Parser struct {
	text string
	at   int
	line int
}

func (p *Parser) parts(stop string, openLine int) ([]Part, *TplError) {
	var out []Part
	for {
		rest := p.text[p.at:]
		open := strings.Index(rest, "{{")
		if open < 0 {
			if stop != "" {
				return nil, &TplError{openLine, "{{#" + stop + "}} is never closed"}
			}
			if rest != "" {
				out = append(out, Part{kind: 0, text: rest})
			}
			p.at = len(p.text)
			return out, nil
		}
		if open > 0 {
			lit := rest[:open]
			out = append(out, Part{kind: 0, text: lit})
			p.line += strings.Count(lit, "\n")
		}
		close := strings.Index(rest[open:], "}}")
		if close < 0 {
			return nil, &TplError{p.line, "a tag is never closed"}
		}
		tag := strings.TrimSpace(rest[open+2 : open+close])
		p.at += open + close + 2
		if strings.HasPrefix(tag, "/") {
			name := tag[1:]
			if name != stop {
				return nil, &TplError{p.line, "{{/" + name + "}} closes no block"}
			}
			return out, nil
		}
		if strings.HasPrefix(tag, "#each ") || strings.HasPrefix(tag, "#if ") {
			words := strings.Fields(tag[1:])
			if len(words) != 2 {
				return nil, &TplError{p.line, "a block takes one name"}
			}
			start := p.line
			body, err := p.parts(words[0], start)
			if err != nil {
				return nil, err
			}
			kind := 3
			if words[0] == "each" {
				kind = 2
			}
			out = append(out, Part{kind: kind, text: words[1], body: body, line: start})
			continue
		}
		if bar := strings.Index(tag, "|"); bar < 0 {
			out = append(out, Part{kind: 1, text: tag, line: p.line})
		} else {
			out = append(out, Part{kind: 1, text: strings.TrimSpace(tag[:bar]), filter: strings.TrimSpace(tag[bar+1:]), line: p.line})
		}
	}
}

func escapeHTML(s string) string {
	return strings.NewReplacer("&", "&amp;", "<", "&lt;", ">", "&gt;", "\"", "&quot;").Replace(s)
}

func asText(v any) string {
	switch x := v.(type) {
	case string:
		return x
	case int:
		return strconv.Itoa(x)
	case bool:
		if x {
			return "true"
		}
		return "false"
	case []any:
		var parts []string
		for _, it := range x {
			parts = append(parts, asText(it))
		}
		return strings.Join(parts, ", ")
	}
	return ""
}

type Scope struct {
	page, site, defaults Table
	item                 any
	hasItem              bool
}

func (s Scope) lookup(name string) (any, bool) {
	if name == "." {
		return s.item, s.hasItem
	}
	if strings.HasPrefix(name, "site.") {
		v, ok := s.site[name[5:]]
		return v, ok
	}
	if v, ok := s.page[name]; ok {
		return v, true
	}
	v, ok := s.defaults[name]
	return v, ok
}

func render(parts []Part, scope Scope, out *strings.Builder) *TplError {
	for _, p := range parts {
		switch p.kind {
		case 0:
			out.WriteString(p.text)
		case 1:
			v, ok := scope.lookup(p.text)
			if !ok {
				return &TplError{p.line, "unknown name " + p.text}
			}
			t := asText(v)
			switch p.filter {
			case "":
				out.WriteString(t)
			case "upper":
				out.WriteString(strings.ToUpper(t))
			case "html":
				out.WriteString(escapeHTML(t))
			default:
				return &TplError{p.line, "unknown filter " + p.filter}
			}
		case 2:
			v, ok := scope.lookup(p.text)
			if !ok {
				return &TplError{p.line, "unknown name " + p.text}
			}
			items, ok := v.([]any)
			if !ok {
				return &TplError{p.line, p.text + " is no list"}
			}
			for _, it := range items {
				if err := render(p.body, Scope{scope.page, scope.site, scope.defaults, it, true}, out); err != nil {
					return err
				}
			}
		case 3:
			v, ok := scope.lookup(p.text)
			if !ok {
				return &TplError{p.line, "unknown name " + p.text}
			}
			truth := false
			if b, isBool := v.(bool); isBool {
				truth = b
			} else {
				truth = asText(v) != ""
			}
			if truth {
				if err := render(p.body, scope, out); err != nil {
					return err
				}
			}
		}
	}
	return nil
}

const usage = `usage: templ [--config V] [--out V] [--check] [--show]
Renders pages through templates.

  -c, --config V        the TOML config, below the folder (default site.toml)
  -o, --out V           the output folder, below the folder (default out)
  -n, --check           check the templates and pages without writing
  -s, --show            print each page's text too
  -h, --help            show this help
`

func templ(root string, words []string) int {
	confName, outDir := "site.toml", "out"
	check, show := false, false
	for i := 0; i < len(words); i++ {
		w := words[i]
		switch w {
		case "-n", "--check":
			check = true
		case "-s", "--show":
			show = true
		case "-c", "--config", "-o", "--out":
			if i+1 >= len(words) {
				long := map[string]string{"-c": "--config", "-o": "--out", "--config": "--config", "--out": "--out"}[w]
				fmt.Fprintf(os.Stderr, "templ: %s needs a value\n%s\n", long, usage)
				return 2
			}
			i++
			if w == "-c" || w == "--config" {
				confName = words[i]
			} else {
				outDir = words[i]
			}
		default:
			if strings.HasPrefix(w, "-") {
				fmt.Fprintf(os.Stderr, "templ: unknown option %s\n%s\n", w, usage)
			} else {
				fmt.Fprintf(os.Stderr, "templ: unexpected argument %s\n%s\n", w, usage)
			}
			return 2
		}
	}
	data, err := os.ReadFile(filepath.Join(root, confName))
	if err != nil {
		fmt.Fprintf(os.Stderr, "templ: %s: can't read\n", confName)
		return 1
	}
	conf, bad := parseTOML(string(data))
	if bad > 0 {
		fmt.Fprintf(os.Stderr, "templ: %s: not TOML: line %d\n", confName, bad)
		return 1
	}
	site, _ := conf["site"].(Table)
	defaults, _ := conf["defaults"].(Table)
	templates := map[string][]Part{}
	broken := map[string]bool{}
	status, written, total := 0, 0, 0
	var digest strings.Builder
	pages, _ := conf["page"].([]Table)
	for _, page := range pages {
		name, ok := page["name"].(string)
		if !ok {
			name = "?"
		}
		tname, ok := page["template"].(string)
		if !ok {
			tname = "page"
		}
		if broken[tname] {
			continue
		}
		if _, ok := templates[tname]; !ok {
			file := tname + ".tpl"
			src, err := os.ReadFile(filepath.Join(root, "templates", file))
			if err != nil {
				fmt.Fprintf(os.Stderr, "templ: page %s: no template %s\n", name, tname)
				status = 1
				continue
			}
			ps := &Parser{string(src), 0, 1}
			parts, perr := ps.parts("", 1)
			if perr != nil {
				fmt.Fprintf(os.Stderr, "templ: %s:%d: %s\n", file, perr.line, perr.reason)
				broken[tname] = true
				status = 1
				continue
			}
			templates[tname] = parts
		}
		var out strings.Builder
		if rerr := render(templates[tname], Scope{page, site, defaults, nil, false}, &out); rerr != nil {
			fmt.Fprintf(os.Stderr, "templ: %s.tpl:%d: %s (page %s)\n", tname, rerr.line, rerr.reason, name)
			status = 1
			continue
		}
		doc := out.String()
		if show {
			fmt.Printf("--- %s\n", name)
			os.Stdout.WriteString(doc)
		}
		if !check {
			if os.MkdirAll(filepath.Join(root, outDir), 0o755) != nil {
				fmt.Fprintf(os.Stderr, "templ: can't make %s\n", outDir)
				return 1
			}
			if os.WriteFile(filepath.Join(root, outDir, name+".html"), []byte(doc), 0o644) != nil {
				fmt.Fprintf(os.Stderr, "templ: can't write %s.html\n", name)
				return 1
			}
		}
		written++
		total += len(doc)
		fmt.Fprintf(&digest, "%x", sha256.Sum256([]byte(doc)))
	}
	fmt.Printf("%d pages, %d bytes, digest %s\n", written, total, fmt.Sprintf("%x", sha256.Sum256([]byte(digest.String())))[:16])
	return status
}

func tomlStr(s string) string {
	return "\"" + strings.ReplaceAll(strings.ReplaceAll(s, "\\", "\\\\"), "\"", "\\\"") + "\""
}

func makeSite(root string, r *Rng) {
	os.MkdirAll(filepath.Join(root, "templates"), 0o755)
	w := func(name, text string) { os.WriteFile(filepath.Join(root, name), []byte(text), 0o644) }
	w("templates/page.tpl", `<html><head><title>{{title|html}} - {{site.title|html}}</title></head>
<body>
<h1>{{title|upper}}</h1>
<p>by {{author}}, {{views}} views</p>
{{#if draft}}<p class="draft">draft</p>{{/if}}
<ul>
{{#each tags}}  <li><a href="{{site.base}}/tags/{{.}}">{{.|html}}</a></li>
{{/each}}</ul>
{{body}}
</body></html>`)
	w("templates/list.tpl", "{{#each tags}}{{.|upper}};{{/each}} {{title}} ({{author}})\n")
	w("templates/bad.tpl", "line one\n{{title}}\n{{subtitle}}\n")
	w("templates/open.tpl", "a\n{{#each tags}}\n{{.}}\n")
	words := []string{"alpha", "beta", "gamma", "delta", "<script>", "fish & chips", "\"quoted\"", "über", "naïve"}
	out := []string{"[site]", "title = " + tomlStr("Notes & Things"), "base = \"https://example.org\"", "", "[defaults]", "author = \"Ada\"", "draft = false", "views = 0"}
	for i := 0; i < 3000; i++ {
		out = append(out, "", "[[page]]", fmt.Sprintf("name = \"p%04d\"", i))
		k := r.next(100)
		tpl := "nope"
		switch {
		case k < 70:
			tpl = "page"
		case k < 97:
			tpl = "list"
		case k == 97:
			tpl = "bad"
		case k == 98:
			tpl = "open"
		}
		out = append(out, "template = \""+tpl+"\"")
		out = append(out, "title = "+tomlStr(fmt.Sprintf("%s %d", words[r.next(len(words))], i)))
		if r.next(3) == 0 {
			out = append(out, "author = "+tomlStr(words[r.next(len(words))]))
		}
		if r.next(4) == 0 {
			out = append(out, "draft = true")
		}
		out = append(out, fmt.Sprintf("views = %d", r.next(100000)))
		var tags []string
		n := r.next(5)
		for j := 0; j < n; j++ {
			tags = append(tags, tomlStr(words[r.next(len(words))]))
		}
		out = append(out, "tags = ["+strings.Join(tags, ", ")+"]")
		var body []string
		m := r.next(40) + 5
		for j := 0; j < m; j++ {
			body = append(body, words[r.next(len(words))])
		}
		out = append(out, "body = "+tomlStr(strings.Join(body, " ")))
	}
	w("site.toml", strings.Join(out, "\n")+"\n")
	w("broken.toml", "[site]\ntitle = \"x\"\ntitle = \"y\"\n")
	w("small.toml", "[site]\ntitle = \"Small\"\nbase = \"/\"\n[defaults]\nauthor = \"Bo\"\n[[page]]\nname = \"one\"\ntemplate = \"page\"\ntitle = \"<One> & only\"\nviews = 3\ndraft = true\ntags = [\"a\", \"b<c\"]\nbody = \"text\"\n[[page]]\nname = \"two\"\ntemplate = \"list\"\ntitle = \"Two\"\ntags = []\n")
}

func main() {
	root, _ := os.MkdirTemp("", "templ")
	r := &Rng{state: 3}
	makeSite(root, r)
	words := os.Args[1:]
	status := 0
	if len(words) == 0 {
		runs := [][]string{{}, {"-n"}, {"-c", "small.toml", "-s", "-o", "small"}, {"-c", "broken.toml"}, {"-c", "none.toml"}, {"--force"}}
		for _, run := range runs {
			fmt.Printf("== templ %s\n", strings.Join(run, " "))
			fmt.Printf("=> status %d\n", templ(root, run))
		}
		entries, _ := os.ReadDir(filepath.Join(root, "out"))
		fmt.Printf("%d files in out\n", len(entries))
	} else {
		status = templ(root, words)
	}
	os.RemoveAll(root)
	os.Exit(status)
}
