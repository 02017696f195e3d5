#!/usr/bin/env bash
# Programs written as a user would from the docs (bench/users/), beside their
# Go twins and, where they have one, C and Python twins that print the same
# bytes: an expression tokenizer and evaluator, log aggregation, a flood fill,
# an LRU cache, closure pipelines, a trait-object interpreter, number
# formatting, a forest of record lists walked through slices, a CSV sales
# report, a JSON config transform, a regex log scanner, a line diff by LCS, a
# bank ledger of enums and trait objects, a Markov text generator, a sudoku
# solver, Kruskal's spanning forest by union-find, an inventory and order
# report, std.bigint digits and modular powers, a text template engine and a
# pipeline of tasks over channels, a markdown-to-HTML converter, an anagram
# grouper, a 3x3 blur over a grid of bytes, a trie autocomplete, a bank of
# accounts behind a Mutex updated by tasks, an LZ77 compressor, Huffman
# coding, Conway's life on a 1000x1000 grid, k-means over 1M points, word
# wrap with justification, A* on a maze, a URL router and a Bloom filter,
# an edit-distance spell checker, an inverted index with ranked search,
# n-body over a list of float records, a topological sort keyed by text,
# base64 by hand, word ladders by BFS, an event-queue simulation, LZW
# compression, JSON-lines log aggregation, 0/1 knapsack over a 2-D table,
# dense matrix multiply over lists of rows, union-find percolation, a ray
# tracer writing a PPM, a config-language tokenizer and parser, a bytecode
# VM, a DPLL SAT solver, PageRank, a Thompson NFA regex engine, a generic
# AVL tree, Unicode text statistics, a segmented prime sieve, an interval
# scheduler sorted by several keys, a gap-buffer editor, a skip list, a JSON
# round trip of nested records, trigram Jaccard similarity, bit-mask puzzles
# (N-queens, subset sums), a generic matrix over operator traits, Tarjan's
# strongly connected components, a suffix array with LCP, the 8-puzzle's
# whole space by BFS over board texts, a big-endian packet decoder over
# bytes, std.date arithmetic over a million dates, a Brainfuck interpreter
# running a generated program, an implicit treap with split, merge and lazy
# reversal, a hash join with a group-by on tuple keys, Dinic's maximum flow,
# a small Lisp interpreter with closures, big-number multiplication by an
# FFT over float records, four hand-written sorts of a million integers,
# exact Gaussian elimination over fractions, numbers spelled in English
# words and Roman numerals, KMP, Z-function and Rabin-Karp search,
# Mandelbrot views in ASCII, Aho-Corasick over generated texts, a B-tree map
# with deletes and range scans, a spreadsheet of parsed formulas evaluated
# in dependency order with cycles reported, connect four solved by minimax
# over a memo of board texts, decimal money over a ledger with rounding
# rules, chess perft on a mailbox board, SHA-256 and CRC-32 by hand,
# Dijkstra over a road grid, a convex hull with its diameter and closest
# pair, Hindley-Milner type inference, a sweep line over rectangles, the
# Burrows-Wheeler transform with move-to-front, Othello by negamax, a
# text adventure's command parser, a lazy segment tree checked by a Fenwick
# tree, a Tetris bot, a package resolver over version ranges, the
# assignment problem by the Hungarian method, an XML reader with path
# queries, a dungeon generator, a symbolic differentiator and simplifier
# over an enum tree, maximal cliques by Bron-Kerbosch over hand-written bit
# sets, a generic binary heap over a trait of its own (heapsort, k-way
# merge, running median), a piece-table editor with undo, recurring
# calendar events expanded by civil-date arithmetic, Sokoban by BFS over
# states packed in ints, life-like rules on an 8x8 torus packed in one int
# with cycles found by a map of states, an assembler and linker of generated
# modules (labels, fixups, a symbol table) run on a stack VM, an
# event-sourced ledger replayed from JSON lines with snapshots, a sorted
# interval map with merges, a Pratt parser and evaluator of a generated
# program, a relational query engine over plan trees, a token-bucket rate
# limiter driven by a heap of events, words of many scripts folded,
# counted and reversed by characters, a JSON schema validator over generated
# documents, Myers' diff as unified hunks, an HTTP/1.1 request parser over a
# byte stream, a small SQL with group-by over std.csv rows, cron-like rules
# over std.date, a URL normaliser with percent escapes, a minesweeper solver
# with strategies behind a trait, a small language's parser that recovers
# from syntax errors, an LRU cache with time-to-live over text keys kept
# by two generic heaps, log records of key=value tags parsed into a map
# each, a C-like tokenizer with string escapes and error positions, a
# three-way merge of texts, an elevator bank driven by a generic heap of
# events with dispatchers behind a trait, an inventory of traits, generics,
# optionals and errors, a small Prolog with unification and backtracking,
# a 2-d tree's nearest-neighbour and radius queries, Mastermind by Knuth's
# minimax over a table of scores in bytes, an Earley recognizer of a
# statement grammar over generated sentences, and three of the classic
# benchmark programs as a user writes them: the digits of pi by the
# unbounded spigot over std.bigint, k-mers of a generated DNA text counted
# in maps of texts, and regex-redux's alternations counted and patterns
# replaced over 2M bases with std.regex; then a worker pool over channels
# hashing blocks with std.hash into a Merkle root, a regex-driven log
# anonymiser with stable pseudonyms, a persistent rope editor with undo, a
# small Forth compiled to operations, regular expressions compiled to
# minimal DFAs, JSON Patch over std.json, a make-like build of a target
# graph on a pool of tasks with incremental rebuilds, RSA keys, CRT
# decryption and signatures over std.bigint, a type checker and evaluator
# of generated simply typed lambda terms, an INI config merger over layers
# in a temporary folder with line errors and reference cycles reported,
# dancing links (N-queens, domino and tromino tilings), Barnes-Hut gravity
# over a quadtree in a list of nodes, word and bigram counts by map-reduce
# over a pool of tasks, adaptive arithmetic coding of order 0 and 1, a
# content-addressed object store of blobs, trees and JSON commits by
# SHA-256 with its history walked by a generator, a generic cuckoo hash map
# over a trait of two hashes, CSV rendered as Markdown tables in display
# columns and read back, and a mini build system reading a TOML manifest
# that runs each level's commands as tasks with proc.run, incremental by
# hashes kept as JSON; then the concurrent prime sieve over a chain of
# tasks beside a generator's incremental sieve, Reed-Solomon coding over
# GF(256) with Berlekamp-Massey decoding, semi-naive Datalog over indexed
# relations, a CPU scheduler simulation of five policies behind a trait, a
# buddy allocator replaying a trace, combinatorics by generators
# (permutations, subsets, partitions), a JSON-RPC dispatcher of closures
# sharing a ref cell, linear programs by the simplex method, and
# timesheets read with std.csv, std.regex and std.date into ISO weeks;
# then a unit converter with a tokenizer and error columns, HyperLogLog
# and count-min sketches of a skewed stream, an LL(1) parser generator
# with FIRST and FOLLOW sets, reduced ordered BDDs counting N-queens with
# std.bigint, a small jq of recursive generators over parse_json, a chat
# service of client, router and room tasks with task.select, Pell's
# equation by continued fractions over std.bigint, and graph colouring by
# strategies behind a trait with an exact search; then a relational store
# with an index kept by a write-ahead log in a temporary folder and replayed
# after a simulated crash, a genetic algorithm for a tour with strategies
# behind traits, an SLR(1) table builder whose tables parse generated
# programs, CSR sparse matrices solved by conjugate gradients, a school
# timetable by backtracking, consistent hashing on a ring beside rendezvous
# hashing, Wadler's pretty printer over std.json values, and a crawler of a
# generated site on a pool of tasks over channels.
# Then command-line tools,
# each over a temporary folder of its own, reading arguments, files and
# standard input, with errors on standard error and grep-like statuses: a
# grep of a log tree (-i, -n, -c, -l, -v, -m), a wc of files of many
# scripts, a task runner of child processes in dependency order with failed
# dependents skipped, a tiny archiver that packs, verifies and unpacks and
# refuses damaged archives and names that leave its folder, a deduplicator
# grouping files by size, then by hashes of their first 4 KiB and whole
# contents, a CSV-to-JSON converter typing values under options and
# environment variables, a folder tree with sizes sorted by name, size or
# count, and a templater rendering a TOML config's pages through templates.
# Then programs of the kinds users call slow: a log report of splits, trims
# and case changes, markdown with links, tables, nested quotes and lists and
# a table of contents, a tokenizer and pretty printer of a small C-like
# language, an API response of orders parsed into derived records, filtered,
# grouped and emitted again, a diff of two JSON documents, a lexer of one
# anchored regular expression of alternatives, a log scrubber replacing by
# patterns, a config merger of INI, TOML, YAML and CSV layers, a big-number
# calculator by recursive descent, Fibonacci and Catalan numbers as text,
# fractions kept in lowest terms by bigint.gcd, and Diffie-Hellman,
# ElGamal, Fermat, Miller-Rabin and blinded RSA over BigInt.pow_mod.
# Then xxHash32/64, MurmurHash3, FNV-1a, Adler-32, Fletcher-32 and CRC-32C
# by hand over bytes, a QOI-like run-length image codec with PackBits
# rows, DEFLATE by hand (LZ77 and dynamic Huffman blocks, an inflater)
# checked against std.compress both ways, and a particle system of records
# in a list with collisions found through a grid of cells, and a CDCL SAT
# solver (watched literals, first-UIP learning, VSIDS, Luby restarts), and
# a ray tracer over a triangle mesh through a bounding volume hierarchy,
# an interpreter of a concatenative stack language with quotations, and a
# pull-based query engine of operators behind a trait over joined tables.
# Then a priority-scheduled job runner with retries and typed errors, a
# tokenizer and recursive-descent parser of a small language with errors
# at line and column, a bank statement reconciler over std.csv and
# std.date, a string-keyed graph searched breadth- and depth-first, a
# log classifier of ordered std.regex rules, a line diff into unified
# hunks applied to drifted copies on a `par for`, a payroll report of
# pay rules behind a trait grouped by a generic group-by into money, and
# an interpreter of closures over an arena of environment maps. Then
# five-card poker hands classified into an enum of tie-break ranks, an
# order book fed by a pipeline of parser and matcher tasks, an LRU block
# cache behind a trait of stores shared by tasks through a mutex, an
# outbreak on a grid of enum cells stepped by a par for, a bank statement
# reconciled against the books with std.date, a worker pool summarising
# sensor logs into floats, the iterated prisoner's dilemma over strategies
# with state behind a trait, and an auction house's state machine whose
# refusals are an error enum with messages. Then L-systems walked by
# turtles behind a trait, a set-associative cache simulator with four
# replacement policies, a multi-version store with snapshot and
# serializable transactions, a gate-level logic simulator on a timing
# wheel, byte-pair encoding learned and replayed, Raft-like election and
# log replication over a lossy network, linear-scan register allocation
# checked by running through it, and discs colliding through a quadtree.
# And CRDT replicas (counters,
# an observed-remove set, a last-writer-wins map behind a lattice trait)
# gossiping to one state, Raft's election and replication over a lossy,
# partitioned network, byte-pair encoding learned and applied, a
# multi-version store under snapshot isolation with audits and a vacuum,
# an event-driven simulation of a gate-level multiplier, a Wordle
# solver scoring its guesses by `par for`, L-systems grown and drawn by
# a turtle behind a trait of default methods, roaring bitmaps of
# array, bitmap and run containers in an enum, and MessagePack by hand
# over bytes with an error enum for damaged streams. Then an LSM tree of
# text keys with flushes, compaction and range reads, an
# entity-component-system game loop, a ring of actors with mailboxes over
# channels, a token-bucket limiter of client, limiter and recorder tasks,
# IDA* on the 15-puzzle, Hopcroft-Karp matching checked by a König cover, a
# binary adaptive range coder over bytes, a moving-average backtest over
# generated CSV price text, 2-SAT through strongly connected components, a
# generic suffix automaton (distinct substrings, longest common substring),
# an LFU cache beside an LRU behind a trait of default methods, a
# protobuf-like wire format by hand over bytes, heat on a plate stepped by
# `par for`, reactive signals settled by height with watchers as closures,
# a mark-and-sweep collector simulated over an object graph, Delaunay
# triangulation by Bowyer-Watson with its Voronoi edges, and word and
# grapheme segmentation of text of many scripts. Then min-cost max-flow by
# successive shortest paths, boids flocking over records of records by
# `par for`, a sort-like tool of std.args flags over generated lines, a topic
# publish/subscribe broker of tasks over channels, polynomials generic over
# a field trait (integers mod p, bigint fractions), a document editor of
# commands behind a trait with an undo history of enum changes, wave
# function collapse over a tile set, and an ID3 decision-tree learner. Then
# dining philosophers over a Mutex per fork, a merge sort whose halves are
# sorted by tasks, a bitcask-like log store over bytes with compaction and
# recovery after a torn write, the 2x2x2 cube's whole space by BFS over
# packed states, an IPv4 routing table in a binary trie, distance-vector
# routing between router tasks over channels, simulated annealing of a tour
# under cooling schedules behind a trait, and order statistics over a stream
# by a Fenwick tree. Then lowest common ancestors by binary lifting,
# Punycode encoding and decoding, currency arbitrage by Bellman-Ford over
# float rates, dominators of generated control-flow graphs (iterative and
# Lengauer-Tarjan), a nonogram solver by line propagation and probing, a
# packrat PEG parser over arithmetic and a Json-like syntax, and a gossip
# membership protocol between member tasks over channels, and the
# assignment problem by the Hungarian method over a cost trait that int and
# float implement.
# Then a BM25 search engine over an inverted index, an ISO
# 8601 date, time and duration parser with day arithmetic, Langton ants on
# a torus kept in a map of cells, the reachability graph of Petri nets,
# CBOR encoding and decoding over an enum tree, a column table with
# group-by and aggregations, a persistent hash array mapped trie with its
# old versions checked, and a key-value server over TCP with client tasks.
# Then Quine-McCluskey minimisation of generated boolean functions, a
# global minimum cut by Stoer-Wagner, Knuth-Plass line breaking with a
# justified paragraph out, NFD/NFC normalisation over a generated table
# with Hangul by arithmetic, regular expressions matched by Brzozowski
# derivatives memoised as a DFA, a Rete-like rule engine with retractions
# and a prioritised agenda, a static linker of generated objects with weak
# symbols and link errors, and a retrying client behind a circuit breaker
# between tasks over channels on a simulated clock.
# After those, a red-black tree with deletion checked against a sorted
# list after every step, Prim's spanning forest over a pairing heap with
# decrease-key, MSD radix sort of generated texts with their LCP array,
# direction-optimising BFS over compressed rows with bitset frontiers,
# a JSON API over HTTP/1.1 with kept connections and its clients in the
# same program, Merkle-tree anti-entropy between replica tasks over
# channels, two-phase commit with crashes and write-ahead logs on a
# simulated clock, and a time-series store with rollups and quantiles
# from sorted buckets, and orders taken from a stock behind a mutex, each
# checked and taken item by item in one `with` block.
# Then a persistent 32-way trie vector with old versions kept and checked,
# global and local alignment with affine gaps over mutated DNA, liveness
# and reaching definitions by one worklist solver over generated
# control-flow graphs, CSS selector matching and the cascade over a parsed
# document, operational transformation of edits from client tasks over
# channels, a journaling file system with crashes and a replay checked
# against the committed tree, jobs with deadlines scheduled on worker tasks
# under three policies, and an LALR(1) parser generator whose tables parse
# derived and damaged inputs.
# After those, an external merge sort through temporary files and a k-way heap,
# fuzzy search by a Levenshtein automaton over a trie, a UTF-8 / UTF-16
# transcoder with replacement of damaged input, an M/M/c queue simulation
# checked against Erlang C, a query engine of plan trees (hash join, group
# by, order by, limit), a credit-based message broker over TCP that drops
# a slow consumer, a reverse proxy to two backends (one dies midway) with
# health checks, and an HTTP file server of ranges and ETags.
# Then ECDSA signatures over secp256k1 with std.bigint, a multilayer
# perceptron trained by backpropagation, Bentley-Ottmann intersections and
# Sutherland-Hodgman clipping, a Kademlia-like DHT of node tasks over
# channels, MIME multipart mail with quoted-printable and base64 by hand, a
# columnar store of run-length, dictionary and bit-packed row groups
# scanned by `par for`, Monte Carlo tree search at Connect Four, and a
# lattice Boltzmann channel flow stepped row by row by `par for`.
# After those, traffic on a ring road by Nagel-Schreckenberg rules on a
# `par for`, CSR sparse matrices generic over int and float (transpose, product,
# Jacobi and Gauss-Seidel), weighted fair queueing of generated flows
# behind a scheduler trait, a lambda calculus normalizer over de Bruijn
# indices, a glyph rasterizer of quadratic outlines into a PGM, a
# Scrabble-like move generator over a DAWG, causal broadcast with vector
# clocks between tasks over channels, and a DNS-like name server over TCP
# with compressed names, asked by client tasks through TTL caches.
# Then an R-tree of rectangles (bulk loaded, split on insert, range and
# nearest queries), a tANS entropy coder, a wavelet matrix over rank/select
# bit vectors, colour quantization by median cut with Floyd-Steinberg
# dithering into a PPM, a package resolver that backjumps and learns
# nogoods, iCalendar-like recurrence rules expanded over dates, a 2D
# rigid-body step of circles and boxes, and a naive Bayes spam filter.
# After those, reverse-mode differentiation on a tape checked by finite
# differences, a hierarchical timer wheel checked against a heap, LT
# fountain codes with a peeling decoder, Go boards played and scored by
# area and territory, an object file writer and reader with relocations
# and a CRC-32, a patch tool applying unified diffs with offsets and fuzz
# on a `par for`, single-decree Paxos between tasks over a lossy,
# reordering network, and an SMTP-like exchange over TCP with pipelined
# commands.
# Then an LZ4-style block codec with damaged blocks refused, bin packing by
# next fit, first fit and best fit decreasing, a PNG writer (filters, zlib
# stored blocks, CRC-32, Adler-32) read back by its own reader, Reno and
# Tahoe flows sharing a drop-tail link on an event heap, Swiss-system
# tournaments with Elo ratings, a crossword filler by backtracking over an
# indexed lexicon, Sutherland-Hodgman clipping checked by areas, and a QR
# code encoder read back by its own reader.
# Then Voronoi cells flooded from seeds on a grid with Lloyd relaxation, a
# particle-swarm optimiser over three test functions, ant-colony tours,
# VF2 graph isomorphism with automorphism counts, linear regression by
# Householder QR, a CSV diff of two generated files keyed by columns, a WAV
# synthesizer of oscillators and envelopes into 16-bit PCM, and a Lua-like
# interpreter of tables, metatables and closures.
# Then Liang hyphenation over a trie of patterns, SSA construction with
# dominance frontiers, pruned phis and renaming, a Scheme with tail calls
# over cons cells, a sparse LU solve row by row with a heap of columns,
# Soundex and NYSIIS keys of generated surnames, marching squares joined
# into contours, Gale-Shapley matchings (with hospitals' capacities), and
# sorting networks checked by the 0-1 principle 64 inputs a word.
# Then elections counted five ways (plurality, Borda, instant runoff,
# Copeland, Schulze), chemical formulas weighed and equations balanced by
# integer elimination, near-duplicate documents by MinHash and LSH bands,
# the numbers game by depth-first search, Held-Karp's exact travelling
# salesman over subsets beside 2-opt, posting lists in Elias gamma and delta,
# Golomb-Rice and varints, shell command lines (quotes, expansions,
# redirections, globs) and ODE integrators (Euler, RK4, Verlet, RKF45) over
# the Lorenz, Kepler and Van der Pol systems.
# Then the abelian sandpile with its avalanches, Pollard's rho factoring
# below 2^54 by Brent's cycles and Miller-Rabin, a CHIP-8 machine running
# a ROM written out in the program, rsync's rolling-checksum delta over
# bytes at three block sizes, Sprague-Grundy values of octal games with
# their periods, Eulerian circuits by Hierholzer (de Bruijn sequences and
# a multigraph), a log anomaly detector over rolling windows with no
# regular expressions, and blackjack by basic strategy with Hi-Lo bets.
# PROGRAM@N runs zyl with ZYL_THREADS=N and Go with GOMAXPROCS=N. Best
# wall time of 3 and the peak memory of that run, as ratios zyl/Go, zyl/C and
# zyl/Python; zyl_cpu and go_cpu are that run's CPU time (user plus system)
# over its wall time, which shows threads that spin while they wait. CALLGRIND=1 adds zyl's and Go's instruction counts (one run
# under valgrind).
# Usage: bench/users.sh [ZYL_EXE] [PROGRAM...]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
[ $# -gt 0 ] && shift
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
src="$ROOT/bench/users"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
progs="${*:-expr logs flood lru closures interp fmt forest sales config scan diff ledger markov sudoku kruskal orders bignum template pipeline pipeline@1 markdown anagram blur trie bank bank@1 lz77 huffman life kmeans wrap astar router bloom spell index nbody topo base64 ladder events lzw jsonl knapsack matmul percolate raytrace confparse vm sat pagerank nfa avl runes primes intervals gapbuf skiplist jsontree jaccard bits matrix tarjan suffix slide packet calendar bf treap join maxflow lisp fft sorts gauss numwords strsearch mandel aho btree sheet connect money perft sha dijkstra hull infer rects bwt othello adventure segtree tetris semver assign xml dungeon simplify clique heap piece recur sokoban torus asm replay intmap pratt query bucket fold schema myers http csvsql cron url mines calc ttlcache tags clex diff3 elevator inventory prolog kdtree mastermind earley pidigits knuc regexdna hashpool anon rope forth dfa jpatch buildgraph rsa stlc ini dlx barnes wordmr arith gitobj cuckoo mdtable minibuild chsieve chsieve@1 reedsol datalog cpusched buddy combos rpc simplex timesheet units sketch ll1 bdd jq chat chat@1 pell coloring walstore genetic slr cg timetable hashring pretty crawler crawler@1 sgrep wcount taskrun tinyar dedup csvjson dirtree templ logreport mdhtml pprint apixf jdiff relex scrub cfgmerge bigcalc fibcat ratcalc modpow mixhash qoi deflate particles cdcl bvh joy volcano jobq minilang reconcile strgraph logclass patchap payroll envlang poker orderbook orderbook@1 blockcache blockcache@1 epidemic epidemic@1 bankrec sensors sensors@1 dilemma auction lsystem cachesim mvcc logicsim bpe raft regalloc quadtree crdt consensus bytepairs snapshots gatesim wordle wordle@1 turtle roaring msgpack lsm ecs actors actors@1 ratelimit ratelimit@1 ida15 hopkarp rangecode backtest twosat sufauto lfu protowire heat heat@1 signals marksweep delaunay segment mcmf boids boids@1 sortcmd pubsub pubsub@1 polyring undoedit wfc id3 philos philos@1 pmsort pmsort@1 bitcask cube2 iproute dvroute dvroute@1 anneal fenwick lca punycode arbitrage domtree nonogram packrat gossip gossip@1 munkres bm25 isodate langton petri cbor coltable hamt kvserver kvserver@1 qmc mincut kplass unorm brzo rete linker breaker breaker@1 rbtree primheap msdradix dobfs jsonapi jsonapi@1 merkle merkle@1 twopc tsdb tsdb@1 stockrun pvec seqalign dataflow cssmatch otedit otedit@1 journalfs deadlines deadlines@1 lalr extsort levauto utf16 mmc mmc@1 qengine broker broker@1 rproxy rproxy@1 httpfs httpfs@1 ecdsa mlp sweepline kademlia kademlia@1 mime colstore colstore@1 mcts lbm lbm@1 nasch spmat wfq debruijn glyph dawg causal causal@1 dns dns@1 rtree tans wavelet medcut pkgsolve rrule rigid bayes autodiff timerwheel ltcode goscore objfile fuzzpatch fuzzpatch@1 paxos paxos@1 smtp smtp@1 lz4 binpack png tcpsim swiss crossword polyclip qr voronoi pso aco vf2 qrfit csvdiff wavsynth luatab hyphen ssa scheme splu phonetic marching stable sortnet voting chem minhash countdown heldkarp bitcodes shline odes sandpile pollard chip8 rsync grundy eulerian anomaly blackjack}"

for p in $(printf '%s\n' $progs | sed 's/@.*//' | sort -u); do
	"$EXE" build "$src/$p.zyl" -o "$tmp/$p"
	(cd "$tmp" && cp "$src/$p.go" . && go build -o "${p}_go" "$p.go")
	[ -f "$src/$p.c" ] && gcc -O2 -o "$tmp/${p}_c" "$src/$p.c"
done

. "$ROOT/bench/measure.sh"

# Go's preemption signals stop callgrind 3.19 with an assertion: off here.
instr() {
	GODEBUG=asyncpreemptoff=1 valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$@" 2>&1 >/dev/null |
		awk '/Collected/ { print $NF }'
}

printf '%-9s %7s %7s %7s %7s %7s %7s %7s %8s %8s %7s %7s %7s %7s\n' program zyl_s go_s c_s py_s \
	zyl/go zyl/c zyl/py zyl_KB go_KB mem/go mem/c zyl_cpu go_cpu
for row in $progs; do
	p="${row%@*}" threads=""
	[ "$p" != "$row" ] && threads="${row#*@}"
	best3 zyl env ${threads:+ZYL_THREADS=$threads} "$tmp/$p"
	zs="$best_s" zk="$best_kb" zc="$best_cpu"
	best3 go env ${threads:+GOMAXPROCS=$threads} "$tmp/${p}_go"
	gs="$best_s" gk="$best_kb" gc="$best_cpu"
	cs=0 ck=0 ps=0
	if [ -f "$src/$p.c" ] && [ -z "$threads" ]; then
		best3 c "$tmp/${p}_c"
		cs="$best_s" ck="$best_kb"
	fi
	if [ -f "$src/$p.py" ] && [ -z "$threads" ]; then
		best3 py python3 "$src/$p.py"
		ps="$best_s"
	fi
	for o in go c py; do
		[ -f "$tmp/$o.out" ] || continue
		cmp -s "$tmp/zyl.out" "$tmp/$o.out" || { echo "$p: zyl and $o print different results"; diff "$tmp/zyl.out" "$tmp/$o.out" | head; exit 1; }
		rm -f "$tmp/$o.out"
	done
	awk -v p="$row" -v zs="$zs" -v gs="$gs" -v cs="$cs" -v ps="$ps" -v zk="$zk" -v gk="$gk" -v ck="$ck" -v zc="$zc" -v gc="$gc" '
	function r(a, b) { return b > 0 ? sprintf("%6.2fx", a / b) : "      -" }
	function t(a) { return a > 0 ? sprintf("%7.3f", a) : "      -" }
	BEGIN {
		printf "%-9s %7.3f %7.3f %s %s %s %s %s %8d %8d %s %s %s %s\n", p, zs, gs, t(cs), t(ps),
			r(zs, gs), r(zs, cs), r(zs, ps), zk, gk, r(zk, gk), r(zk, ck), r(zc, zs), r(gc, gs) }'
	if [ "${CALLGRIND:-0}" = 1 ]; then
		echo "  instructions: zyl $(instr "$tmp/$p"), Go $(instr "$tmp/${p}_go")"
	fi
done
