// Every runtime function that reads the environment, touches the file
// system or starts a process asks the access policy, or is a row below that
// says why it need not. A new entry without a check, or a row that no
// longer fits, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/sys.hpp"
#include "host/text.hpp"
#include "stdfn/stdfns.hpp"

using namespace zyl;

namespace {

// Both paths lead into the source tree, so the test reads the runtime's source text and the
// standard function table as they stand when it runs, not the built runtime. If the tree isn't
// there, the readers below return empty results and the test's first assertion fails.
const std::string RUNTIME_DIR = std::string(ZYL_SOURCE_DIR) + "/compiler/rt/native";
const std::string STD_FNS = std::string(ZYL_SOURCE_DIR) + "/compiler/stdfn/stdfns.def";

// Linux x86-64 system calls on paths and directories, and those that start
// a process (the runtime writes sys_no(X64, A64)).
const std::set<int>& FILE_CALLS() {
    // The numbers are the x86-64 ones because note_line reads just the first argument of sys_no.
    // With "sys_no(257, 56)" it looks up 257 and finds it here; the 56 after the comma is never
    // looked at, though PROCESS_CALLS holds that number. A new path call must be added under its
    // x86-64 number, or functions that make it count as reading nothing.
    static const std::set<int> t{2,   4,   6,   21,  76,  82,  83,  84,  85,  86,  87,  88,  89,
                                 90,  92,  94,  132, 133, 217, 257, 258, 259, 260, 262, 263, 264,
                                 265, 266, 267, 268, 269, 280, 316, 332, 437, 439};
    return t;
}
const std::set<int>& PROCESS_CALLS() {
    // A hit here sets the same direct flag as a hit in FILE_CALLS, so the two sets differ for the
    // reader alone.
    static const std::set<int> t{56, 57, 58, 59, 322, 435};
    return t;
}
// The readers of the captured environment.
const std::set<std::string>& ENV_READERS() {
    // These match a whole callee name, so a new reader of the captured environment needs its name
    // here before its callers count as direct.
    static const std::set<std::string> t{"env_raw", "env_find", "env_nonempty"};
    return t;
}

// The kind decides what the test demands of a row. Callers and Runtime rows must still be reached
// by the scan, and a Callers row must not be a std entry as well, while a Runtime row may be one.
// An Own function must read something itself, must not be a std entry, and is cut out of the graph
// so that its callers need no row because of it.
enum class Why {
    Callers,  // a helper reached only from checked callers; never a std entry
    Runtime,  // what it reads is the runtime's, not the program's
    Own,      // the process's own records in /proc, for the runtime's own
              // accounting: nothing of them reaches its callers
};

// One exception to the rule. The name must match the function's name in the runtime source
// exactly, without the "rt." that the standard function table puts before it.
struct Row {
    const char* fn;
    Why why;
    // For the reader of the table; the checks go by fn and why.
    const char* reason;
};

// Reading spreads from a function to its callers, so each function on the way up needs its own row
// until one asks the policy. That is why a function that only starts the pool is listed beside
// pool_start. The test checks the table both ways: a reached function without a row fails, and so
// does a row whose function is no longer reached.
const std::vector<Row>& UNGUARDED() {
    static const std::vector<Row> t{
        {"init", Why::Runtime, "the run limits and collector switches"},
        {"read_limit", Why::Runtime, "ZYL_TIMEOUT_MS and ZYL_MAX_MEMORY_MB"},
        {"std_fds_hold", Why::Runtime, "/dev/null, onto a standard stream the process started without"},
        {"rec_env", Why::Runtime, "the record and replay switches"},
        {"env_program", Why::Runtime, "ZYL_RUN_FILE on Windows, the program's own file as the toolchain names it"},
        {"rec_env_program", Why::Runtime, "ZYL_RUN_FILE on Windows, the program's own file"},
        {"tr_summary", Why::Runtime, "ZYL_TRACE_JSON, the form of the trace summary"},
        {"trace_exit", Why::Runtime, "the trace summary's form"},
        {"tr_write_trace", Why::Runtime, "the random device, for the name of the trace written beside the last"},
        {"random_start_seed", Why::Runtime, "ZYL_SEED, else the random device"},
        {"random_next", Why::Runtime, "the first seed"},
        {"random_seed_once", Why::Runtime, "the first seed"},
        {"random_int", Why::Runtime, "the first seed"},
        {"random_float", Why::Runtime, "the first seed"},
        {"random_shuffle", Why::Runtime, "the first seed"},
        {"os_random", Why::Runtime, "the random device"},
        {"hash_seed_init", Why::Runtime, "the random device, for the hash seed of maps"},
        {"sb_random_hex", Why::Runtime, "the random device, for a temporary file's name"},
        {"file_temp_name", Why::Runtime, "the random device, for a temporary file's name"},
        {"crypto_random_bytes", Why::Runtime, "the random device"},
        {"tls_handshake", Why::Runtime, "the random device, for the TLS keys"},
        {"tlshs_certificate", Why::Runtime, "the trusted roots the server's certificate must reach"},
        {"tlshs_server_flight", Why::Runtime, "the trusted roots the server's certificate must reach"},
        {"pol_allow", Why::Runtime, "the grants themselves"},
        {"fiber_guarded", Why::Runtime, "no file: its path is a fiber's guard page, asked whether the page is closed"},
        {"fiber_init", Why::Runtime, "fiber_guarded's probe of a guard page"},
        {"sock_attach_files_remove", Why::Runtime,
         "the attach discovery files of the program's own listening sockets, removed as a signal ends it"},
        {"out_on_signal", Why::Runtime, "the attach discovery files the program published"},
        {"out_on_hup", Why::Runtime, "the attach discovery files the program published"},
        {"out_on_int", Why::Runtime, "the attach discovery files the program published"},
        {"out_on_pipe", Why::Runtime, "the attach discovery files the program published"},
        {"out_on_term", Why::Runtime, "the attach discovery files the program published"},
        {"threads_waited_ns", Why::Own, "its threads' waits for a processor, which a test's time limit leaves out"},
        {"thread_waited_ns", Why::Own, "a thread's wait for a processor"},
        {"net_short_every", Why::Own,
         "ZYL_NET_SEND_SHORT, a switch for tests that fails some sends: nothing of it reaches a program's values"},
        {"env_raw", Why::Callers, "the variable's reader"},
        {"env_nonempty", Why::Callers, "the variable's reader"},
        {"os_open", Why::Callers, "opens a path its caller checked"},
        {"place_file_fits", Why::Callers, "a stat that picks the thread of a read whose open asks the policy"},
        {"file_write_win", Why::Callers, "writes a path its caller checked"},
        {"fs_sync_win", Why::Callers, "syncs a path its caller checked"},
        {"os_stat", Why::Callers, "a checked path's status"},
        {"os_lstat", Why::Callers, "a checked path's status"},
        {"os_open_walked", Why::Callers, "opens a path its caller checked"},
        {"os_walk_dir", Why::Callers, "opens the directories of a path its caller checked"},
        {"os_walk_step", Why::Callers, "opens a directory of a path its caller checked"},
        {"os_chmod_by_fd", Why::Callers, "sets the mode of a checked path"},
        {"os_chmod_at", Why::Callers, "sets the mode of a checked path"},
        {"os_open_checked", Why::Callers, "opens a path its caller checked"},
        {"os_open_checked_at", Why::Callers, "opens a path its caller checked, as os_open_checked's wait"},
        {"os_dir_of", Why::Callers, "opens the directory of a path its caller checked"},
        {"fs_open_for", Why::Callers, "opens a path its caller checked"},
        {"file_read_raw", Why::Callers, "reads a path its caller checked"},
        {"file_read_bytes", Why::Callers, "reads a path its caller checked"},
        {"file_read_text", Why::Callers, "reads a path its caller checked"},
        {"file_read_pieces", Why::Callers, "reads a path its caller checked, a block at a time"},
        {"image_dump", Why::Runtime, "the start-up image file the build asked for"},
        {"image_dump_to", Why::Runtime, "the start-up image file the build asked for"},
        {"stub_text", Why::Runtime, "the stubs file of ZYL_STUBS"},
        {"stub_clock", Why::Runtime, "the stubs file's clock"},
        {"stub_sleep", Why::Runtime, "the stubs file's clock"},
        {"time_now_ms", Why::Runtime, "the stubs file's clock"},
        {"time_sleep_ms", Why::Runtime, "the stubs file's clock"},
        {"rec_time_now_ms", Why::Runtime, "the stubs file's clock"},
        {"rec_time_sleep_ms", Why::Runtime, "the stubs file's clock"},
        {"tz_read", Why::Runtime, "the system's time zone data"},
        {"trash_date", Why::Runtime, "the system's time zone, for the trash record's date"},
        {"os_unlink_entry", Why::Callers, "removes a checked path"},
        {"os_statat", Why::Callers, "a checked path's status"},
        {"os_file_id", Why::Callers, "a checked path's device and file number"},
        {"os_same_file", Why::Callers, "whether two checked paths are one file"},
        {"os_unlinkat", Why::Callers, "removes a checked path"},
        {"os_renameat", Why::Callers, "renames checked paths"},
        {"os_getdents", Why::Callers, "reads a directory its caller opened"},
        {"os_is_dir", Why::Callers, "a checked path's kind"},
        {"fs_stat", Why::Callers, "a checked path's status"},
        {"fs_mkdir_at", Why::Callers, "makes a checked directory"},
        {"list_names", Why::Callers, "lists a checked directory"},
        {"list_names_kinds", Why::Callers, "lists a checked directory"},
        {"dir_is_subdir", Why::Callers, "an entry of a checked directory"},
        {"listed_subdir", Why::Callers, "an entry of a checked directory"},
        {"scan_entry", Why::Callers, "an entry of a checked directory"},
        {"scan_tree", Why::Callers, "walks a checked directory"},
        {"zip_files", Why::Callers, "walks a checked directory"},
        {"proc_find", Why::Callers, "PATH, for a program its caller checked"},
        {"proc_runnable", Why::Callers, "a candidate of proc_find"},
        {"proc_spawn", Why::Callers, "starts a checked program"},
        {"proc_child", Why::Callers, "the started child"},
        {"threads_target", Why::Runtime, "ZYL_THREADS"},
        {"sched_init", Why::Runtime, "ZYL_DETERMINISTIC and ZYL_SCHEDULE"},
        {"pool_start", Why::Runtime, "the pool's switches"},
        {"pool_get", Why::Runtime, "starts the pool"},
        {"job_submit", Why::Runtime, "starts the pool"},
        {"job_queue", Why::Runtime, "starts the pool"},
        {"job_queue_all", Why::Runtime, "starts the pool"},
        {"serve_job_push", Why::Runtime, "starts the pool"},
        {"serve_reads_ahead", Why::Runtime, "reads a round's requests on the pool, which it starts"},
        {"serve_reads_spread", Why::Runtime, "reads a round's requests on the pool, which it starts"},
        {"serve_push_away", Why::Runtime, "hands the rest of a large answer to the pool, which it starts"},
        {"serve_step", Why::Runtime, "hands the rest of a large answer to the pool, which it starts"},
        {"serve_accept", Why::Runtime, "hands the rest of a large answer to the pool, which it starts"},
        {"serve_answer", Why::Runtime, "hands the rest of a large answer to the pool, which it starts"},
        {"serve_answer_checked", Why::Runtime, "hands the rest of a large answer to the pool, which it starts"},
        {"serve_respond", Why::Runtime, "hands the rest of a large answer to the pool, which it starts"},
        {"serve_respond_bytes", Why::Runtime, "hands the rest of a large answer to the pool, which it starts"},
        {"rec_serve_accept", Why::Runtime, "hands the rest of a large answer to the pool, which it starts"},
        {"rec_serve_respond", Why::Runtime, "hands the rest of a large answer to the pool, which it starts"},
        {"rec_serve_respond_bytes", Why::Runtime, "hands the rest of a large answer to the pool, which it starts"},
        {"chunk_submit", Why::Runtime, "starts the pool; may run a scan chunk of a checked directory"},
        {"task_start", Why::Runtime, "starts the pool"},
        {"task_threads", Why::Runtime, "starts the pool"},
        {"task_set_threads", Why::Runtime, "starts the pool"},
        {"fork_ok", Why::Runtime, "starts the pool"},
        {"par_worth", Why::Runtime, "starts the pool"},
        {"par_start", Why::Runtime, "starts the pool"},
        {"tn_spread", Why::Runtime, "starts the pool"},
        {"chunks_of", Why::Runtime, "starts the pool"},
        {"tensor_fused", Why::Runtime, "starts the pool"},
        {"tensor_matmul", Why::Runtime, "starts the pool"},
        {"tensor_neg", Why::Runtime, "starts the pool"},
        {"tensor_scalar_f", Why::Runtime, "starts the pool"},
        {"tensor_scalar_i", Why::Runtime, "starts the pool"},
        {"tensor_softmax", Why::Runtime, "starts the pool"},
        {"tensor_zip", Why::Runtime, "starts the pool"},
        {"scan_run", Why::Callers, "walks a checked directory"},
        {"scan_dir_at", Why::Callers, "walks a checked directory"},
        {"scan_split", Why::Callers, "a subdirectory of a checked directory"},
        {"scan_chunk", Why::Callers, "a subdirectory of a checked directory"},
        {"dispatch", Why::Callers, "runs scan chunks of checked directories"},
        {"run_job", Why::Callers, "runs scan chunks of checked directories"},
        {"fiber_entry", Why::Callers, "runs a task's job through dispatch, as run_job does"},
        {"worker_main", Why::Callers, "runs scan chunks of checked directories"},
        {"det_worker_main", Why::Callers, "runs scan chunks of checked directories"},
        {"run_caught", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"run_here", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"help_run", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"job_wait", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"par_wait", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"group_end", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"group_join", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"group_release", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"group_wait", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"scan_merge", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"task_outcome", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"task_try", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"task_wait", Why::Callers, "a waiter may run a queued scan chunk of a checked directory"},
        {"dns_read_file", Why::Runtime, "the system's hosts file and resolver configuration"},
        {"hosts_lookup", Why::Runtime, "the system's hosts file"},
        {"dns_config", Why::Runtime, "the system's resolver configuration"},
        {"dns_new_id", Why::Runtime, "the random device, for a query ID"},
        {"x509_add_file", Why::Runtime, "a file of trusted roots"},
        {"x509_add_dir", Why::Runtime, "a folder of trusted roots"},
        {"x509_roots", Why::Runtime, "SSL_CERT_FILE and the system's trusted roots"},
        {"x509_check_chain", Why::Runtime, "the trusted roots a server's chain must reach"},
        {"dns_ask", Why::Runtime, "the random device, for a query ID"},
        {"dns_lookup", Why::Runtime, "the system's resolver configuration"},
        {"dns_resolve", Why::Runtime, "the system's name lookup files"},
        {"dns_resolve_by", Why::Runtime, "the system's name lookup files"},
        {"dns_lookup_by", Why::Runtime, "the system's resolver configuration"},
        {"dns_stub_file", Why::Runtime, "the system's hosts file and resolver configuration, or their stubs"},
        {"net_open_socket_ms", Why::Runtime, "the system's name lookup files"},
        {"net_open_socket", Why::Runtime, "the system's name lookup files"},
        {"fd_grow_job", Why::Runtime, "grows the table of descriptors on the pool, which it starts"},
        {"fd_table_note", Why::Runtime, "grows the table of descriptors on the pool, which it starts"},
        {"net_accept", Why::Runtime, "grows the table of descriptors on the pool, which it starts"},
        {"net_accept_rec", Why::Runtime, "grows the table of descriptors on the pool, which it starts"},
        {"rec_net_accept", Why::Runtime, "grows the table of descriptors on the pool, which it starts"},
        {"serve_epoll", Why::Runtime, "grows the table of descriptors on the pool, which it starts"},
        {"serve_wait", Why::Runtime, "grows the table of descriptors on the pool, which it starts"},
        {"serve_wait_poll", Why::Runtime, "grows the table of descriptors on the pool, which it starts"},
        {"sock_accept", Why::Runtime, "grows the table of descriptors on the pool, which it starts"},
        {"sock_open", Why::Runtime, "grows the table of descriptors on the pool, which it starts"},
        {"sock_wake_new", Why::Runtime, "grows the table of descriptors on the pool, which it starts"},
    };
    return t;
}

// What the scan knows of one runtime function. note_line fills the flags and the calls line by
// line, and unguarded then follows the calls from function to function. The flags are only ever
// set during the scan, so one matching line anywhere in the body is enough.
struct Fn {
    // Used in the failure message, to say where the function stands.
    std::string file;
    bool direct = false;   // reads the environment, a path or starts a process itself
    bool guarded = false;  // calls the policy
    // Bare callee names, with no file or receiver. Names that are no runtime function may be among
    // them; they do no harm, as unguarded only ever adds names that are keys of the function map.
    std::set<std::string> calls;
};

// The line without its comment; a "#" inside a string stays.
std::string code_of(const std::string& line) {
    // Tracks whether the scan is inside a string. In the line: x := "#a" # note, the first "#"
    // comes while in_str is true and stays, and the second ends the code. Without this, a "#" in a
    // string would hide the calls after it, and a call named in a comment would count as made.
    bool in_str = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // A quote after a backslash belongs to the string's text and doesn't end it.
        if (line[i] == '"' && (i == 0 || line[i - 1] != '\\')) in_str = !in_str;
        if (line[i] == '#' && !in_str) return line.substr(0, i);
    }
    return line;
}

// The cast is needed because isalnum is undefined for negative values, which a plain char can hold
// for bytes outside ASCII. A dot is no word character, so a call written "a.b(" is recorded as
// "b".
bool is_word(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

// Finds calls by their shape: a name directly followed by an opening parenthesis. Nested calls are
// all seen, since each parenthesis is looked at in turn: "f(g(x))" gives f and then g. The line
// must have passed through code_of, so that comments add no calls.
void note_line(Fn& f, const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        // A parenthesis after a space, an operator or another parenthesis only groups, so it names
        // no callee. The test for i == 0 also keeps line[i - 1] within the line.
        if (line[i] != '(' || i == 0 || !is_word(line[i - 1])) continue;
        // Walks back to the start of the name: for "x = env_raw(k)", i is 11 and b stops at 4, so
        // the callee is the 7 characters from 4.
        size_t b = i;
        while (b > 0 && is_word(line[b - 1])) --b;
        std::string callee = line.substr(b, i - b);
        f.calls.insert(callee);
        // Any one reader call is enough; whether the function also asks the policy is kept apart
        // in guarded, which wins in unguarded.
        if (ENV_READERS().count(callee)) f.direct = true;
        // The file layer's mode word says how to act on a checked path; it checks nothing.
        if (text::starts_with(callee, "pol_") && !text::starts_with(callee, "pol_strict")) f.guarded = true;
        if (callee == "sys_no") {
            // Starts just after the parenthesis and takes the digits there, up to the comma.
            size_t e = i + 1;
            while (e < line.size() && std::isdigit((unsigned char)line[e])) ++e;
            // No digit follows, so the number isn't written out and can't be judged here. Going on
            // would hand stoi an empty string, which throws.
            if (e == i + 1) continue;
            int nr = std::stoi(line.substr(i + 1, e - i - 1));
            // System calls in neither set leave the flag as it was, so a function that makes only
            // those needs neither a check nor a row.
            if (FILE_CALLS().count(nr) || PROCESS_CALLS().count(nr)) f.direct = true;
        }
    }
}

// The runtime's functions as the build gathers them: its files, and the
// recording wrappers written into record.zyl from the standard function
// table.
std::map<std::string, Fn> runtime_fns() {
    // Keyed by name alone: if two texts define the same function, their calls and flags join in
    // one entry, and file names the later one.
    std::map<std::string, Fn> out;
    auto files = fs::list_dir(RUNTIME_DIR);
    // An unreadable folder gives an empty map, which the test's count of functions turns into a
    // failure instead of a pass with nothing checked.
    if (!files) return out;
    std::vector<std::pair<std::string, std::string>> texts;
    for (const std::string& name : *files) {
        if (!text::ends_with(name, ".zyl")) continue;
        auto src = fs::read_text(RUNTIME_DIR + "/" + name);
        if (!src) continue;
        texts.emplace_back(name, std::move(*src));
    }
    // The wrappers are generated text, so they are joined to the files here and go through the
    // same parsing. Their calls therefore carry reading upward like any others, which is why the
    // table has rows for some rec_ functions.
    texts.emplace_back("record.zyl", stdfn::recorded_wrappers());
    for (const auto& [name, src] : texts) {
        // The function whose body is being read, or null between functions. It starts as null for
        // each text, so a body never runs on into the next one.
        Fn* cur = nullptr;
        std::string cur_name;
        for (const std::string& line : text::split(src, "\n")) {
            if (text::starts_with(line, "fn ")) {
                // "fn " takes 3 characters, so the name runs from there to the parenthesis: for
                // "fn env_get(name", open is 10 and the name is the 7 characters from 3.
                size_t open = line.find('(');
                cur_name = line.substr(3, open - 3);
                // The pointer stays good while more functions are added, because a std::map
                // doesn't move its elements on insertion. A container that does would leave cur
                // dangling.
                cur = &out[cur_name];
                cur->file = name;
                // The header isn't scanned, or the function's own name before its parenthesis
                // would be recorded as a call.
                continue;
            }
            // Bodies are indented, so a line that starts in the first column ends the function. An
            // empty line doesn't, as bodies may contain them.
            if (!line.empty() && line[0] != ' ') cur = nullptr;
            if (cur) note_line(*cur, code_of(line));
        }
        // Recursion adds nothing to what a function reaches, so calls to itself are dropped.
        for (auto& [n, f] : out) f.calls.erase(n);
    }
    return out;
}

// Unguarded functions that read or start something, themselves or through
// another such function.
std::set<std::string> unguarded(const std::map<std::string, Fn>& fns) {
    // Grows to a fixed point. Names are only added, and only from fns, so the loop must end.
    std::set<std::string> u;
    // One pass isn't enough, because functions are visited in name order. If a calls b, b calls c
    // and c reads a file, the first pass adds c, the second b, the third a, and the fourth adds
    // nothing and ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [n, f] : fns) {
            // A guarded function stays out even when it reads directly, and so passes nothing on
            // to its callers: the check stands between them and the read.
            if (u.count(n) || f.guarded) continue;
            bool reaches = f.direct || std::any_of(f.calls.begin(), f.calls.end(),
                                                   [&](const std::string& c) { return u.count(c) > 0; });
            // The name isn't in the set yet, so the insertion succeeds and asks for another pass.
            // Functions that don't reach anything leave grew alone, so they can't undo an earlier
            // one's true.
            if (reaches) grew = u.insert(n).second;
        }
    }
    return u;
}

// The runtime entries that std calls name directly.
std::set<std::string> std_entries() {
    std::set<std::string> out;
    auto def = fs::read_text(STD_FNS);
    // As with the runtime's folder, a table that can't be read gives an empty set, and the test's
    // look for fs_temp_dir fails on it.
    if (!def) return out;
    // Matches the opening quote together with the prefix, so "rt." elsewhere in the text isn't
    // taken for an entry.
    for (size_t at = def->find("\"rt."); at != std::string::npos; at = def->find("\"rt.", at + 1)) {
        // The search starts past the opening quote to find the closing one. For "rt.env_get" with
        // its opening quote at 0, end is 11, and the name is the 7 characters from 4.
        size_t end = def->find('"', at + 1);
        out.insert(def->substr(at + 4, end - at - 4));
    }
    return out;
}

}  // namespace

// Scans the runtime's source, takes the Own rows out of the call graph, works out which functions
// still read or start something unasked, and compares that set with the table in both directions.
// The assertions stop the test where a failed scan would make the later checks meaningless; the
// expectations go on, so one run names all the functions and rows that don't fit.
TEST(RuntimeGuards, EveryReaderAsksThePolicyOrHasAReason) {
    auto fns = runtime_fns();
    // A floor, not the exact count, so adding or removing a few functions doesn't matter while an
    // empty or mostly failed scan does.
    ASSERT_GT(fns.size(), 500u) << "the runtime's functions were not found";
    // The scan sees the policy's own entries.
    ASSERT_TRUE(fns.count("env_get") && fns["env_get"].guarded && fns["env_get"].direct);
    // What an Own row reads stays with it: its callers read nothing.
    for (const Row& r : UNGUARDED())
        if (r.why == Why::Own && fns.count(r.fn)) {
            // Must come before the next line, which sets guarded. For the same reason a function
            // listed in two Own rows fails here at the second.
            EXPECT_TRUE(fns[r.fn].direct && !fns[r.fn].guarded) << r.fn << ": the row is stale (it reads nothing itself)";
            // Marks it as if it asked the policy, so that unguarded neither lists it nor follows
            // it to its callers. This has to be done before the call to unguarded below.
            fns[r.fn].guarded = true;
        }
    auto reach = unguarded(fns);
    std::map<std::string, Row> rows;
    // emplace keeps the first row of a name; only the presence of the name is used after this.
    for (const Row& r : UNGUARDED()) rows.emplace(r.fn, r);
    for (const std::string& n : reach)
        EXPECT_TRUE(rows.count(n)) << n << " (" << fns[n].file
                                   << ") reads the environment or a path, or starts a process, without asking "
                                      "the policy (pol_fs, pol_env, pol_proc, ...); check it there or add a row";
    auto entries = std_entries();
    // Shows that the table was read and its entries were cut out correctly. With an empty set, the
    // checks below that a row is not an entry would pass for every row.
    ASSERT_TRUE(entries.count("fs_temp_dir"));
    for (const Row& r : UNGUARDED()) {
        if (r.why == Why::Own) {
            // Own functions were taken out of reach above, so their existence has to be checked
            // here; for the other kinds the look into reach covers it.
            EXPECT_TRUE(fns.count(r.fn)) << r.fn << ": the row is stale (no such function)";
            EXPECT_FALSE(entries.count(r.fn)) << r.fn << " is called by programs; what it reads would reach them";
            continue;
        }
        // Also fails for a name that no longer exists, since reach holds only functions found in
        // the source. A function that was renamed needs its row renamed too.
        EXPECT_TRUE(reach.count(r.fn)) << r.fn << ": the row is stale (it asks the policy now, or reads nothing)";
        // A std call names its entry directly, so there is no runtime caller before it that could
        // have asked the policy.
        if (r.why == Why::Callers) {
            EXPECT_FALSE(entries.count(r.fn)) << r.fn << " is called by programs; it can't leave the check to callers";
        }
    }
}
