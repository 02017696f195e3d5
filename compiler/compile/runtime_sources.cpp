#include "compile/runtime_sources.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <set>

#include "ast/program_bin.hpp"
#include "compile/key_memo.hpp"
#include "compile/parallel_verdicts.hpp"
#include "compile/private_dirs.hpp"
#include "compile/parse_source.hpp"
#include "compile/toolchain_dirs.hpp"
#include "host/identity.hpp"
#include "host/phases.hpp"
#include "host/stack.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/opt/switch_words.hpp"
#include "stdfn/stdfns.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::compile {

namespace {

const std::vector<std::string>& RUNTIME_FIRST() {
    static const std::vector<std::string> t{"prim.zyl", "core.zyl", "math.zyl"};
    return t;
}

// Texts that need the worker pool, in the order they are tested: a plain
// substring search, so a comment that names one counts too.
const std::vector<std::string>& THREAD_MARKERS() {
    static const std::vector<std::string> t{"spawn ",       "par for",          "Atomic",     "Channel",
                                            "Mutex",        "TaskGroup",        "task.threads", "task.set_threads",
                                            "proc.start",   "std.app",          "tensor.",    "fs.scan"};
    return t;
}

const char* const BAKED_TIMEOUT = "0 # BAKED_TIMEOUT_MS";
const char* const BAKED_MEMORY = "0 # BAKED_MEMORY_MB";
const char* const BAKED_TEST_GROUP = "false # BAKED_TEST_GROUP";
// Tasks on stacks of their own (fiber.zyl), unless ZYL_OPT_OFF names them.
const char* const BAKED_FIBERS = "true # BAKED_FIBERS";
// The main thread running tasks on fibers while the main task waits.
const char* const BAKED_MAIN_PLACE = "true # BAKED_MAIN_PLACE";
// A fiber woken with one run goes on next on its waker's thread.
const char* const BAKED_HANDOFF = "true # BAKED_HANDOFF";
// A channel's wake of a task waiting on a fiber makes no futex call.
const char* const BAKED_NODEWAKE = "true # BAKED_NODEWAKE";
// Idle and waiting threads look for work a few microseconds, not tens.
const char* const BAKED_SPINSHORT = "true # BAKED_SPINSHORT";
// A task group's members that ended well keep only their results, and a
// task's chain of children lets go of those that ended.
const char* const BAKED_GROUP_SLIM = "true # BAKED_GROUP_SLIM";
// A worker keeps the fiber of its last task for its next one.
const char* const BAKED_FIBER_SPARE = "true # BAKED_FIBER_SPARE";
// A server's kept connections with nothing to look at left out of its
// rounds (http.zyl's quiet list).
const char* const BAKED_QUIET_WAIT = "true # BAKED_QUIET_WAIT";
// A busy server's accept looking again for a moment before it sleeps.
const char* const BAKED_POLL_SPIN = "true # BAKED_POLL_SPIN";
// A server's second accept waiting for the round's end, not polling.
const char* const BAKED_ROUND_AWAIT = "true # BAKED_ROUND_AWAIT";
const char* const BAKED_LISTEN_WAKE = "true # BAKED_LISTEN_WAKE";
// A server's answer of more than 3 KiB sent beside its head, not copied.
const char* const BAKED_BODY_APART = "true # BAKED_BODY_APART";
// A server's answer head and body in one sendmsg.
const char* const BAKED_SEND_TWO = "true # BAKED_SEND_TWO";
// An accepted connection's peer read from what the accept gave.
const char* const BAKED_PEER_ONCE = "true # BAKED_PEER_ONCE";
// A kept connection the client's pool has no room for closed with a reset.
const char* const BAKED_POOL_RESET = "true # BAKED_POOL_RESET";
// Connections of net.connect, net.listen and the client with TCP_NODELAY.
const char* const BAKED_CONN_NO_DELAY = "true # BAKED_CONN_NO_DELAY";
// A server's wake of its accept written after the hand-off lock, not under it.
const char* const BAKED_WAKE_OUT = "true # BAKED_WAKE_OUT";
// A task's sleep parking its fiber (task.zyl's sleep_parked).
const char* const BAKED_SLEEP_PARK = "true # BAKED_SLEEP_PARK";
// A text slice's end and a match's index counted from the position just
// found (str.zyl's pos_reuse).
const char* const BAKED_POS_REUSE = "true # BAKED_POS_REUSE";
// A long text walked far more than once indexed by every 64th character's
// offset (str.zyl's char_index).
const char* const BAKED_CHAR_STRIDE = "true # BAKED_CHAR_STRIDE";
// A character's offset within a word found by its lead bytes' bits
// (str.zyl's utf8_skip).
const char* const BAKED_LEAD_BITS = "true # BAKED_LEAD_BITS";
// A task parking on a fiber switches straight into the one it woke.
const char* const BAKED_FIBER_SWITCH = "true # BAKED_FIBER_SWITCH";
// A channel wait on a fiber uses the waiter node of the fiber's header.
const char* const BAKED_FIBER_NODE = "true # BAKED_FIBER_NODE";
// A new fiber's stack pages given outside the fiber table's lock.
const char* const BAKED_FIBER_PAGES = "true # BAKED_FIBER_PAGES";
// The collector bounding a large heap near twice its live bytes.
const char* const BAKED_GC_BOUND = "true # BAKED_GC_BOUND";
// The mark loading the headers it tests a few candidates ahead.
const char* const BAKED_GC_PREFETCH = "true # BAKED_GC_PREFETCH";
// A server's accept running the tasks it started before it waits.
const char* const BAKED_ACCEPT_RUN = "true # BAKED_ACCEPT_RUN";
// A server reading each plain header line in one pass into tables made
// for a few headers.
const char* const BAKED_HEAD_SCAN = "true # BAKED_HEAD_SCAN";
// The same lines scanned eight bytes at a step.
const char* const BAKED_HEAD_WORDS = "true # BAKED_HEAD_WORDS";
// A server's accept on a worker running the task it started before it
// waits, its fiber queued behind it.
const char* const BAKED_WORKER_SERVE = "true # BAKED_WORKER_SERVE";
// A task in the main thread's place taking a free mutex there.
const char* const BAKED_PLACE_LOCK = "true # BAKED_PLACE_LOCK";
// A task in the main thread's place reading a small regular file there.
const char* const BAKED_PLACE_FILE = "true # BAKED_PLACE_FILE";
// The collector's floor held near twice a small heap's live bytes.
const char* const BAKED_GC_FLOOR_LIVE = "true # BAKED_GC_FLOOR_LIVE";
// The collector's least room between collections 2 MiB, not 4.
// A loop chunk's built list let go once gathered.
const char* const BAKED_GATHER_DROP = "true # BAKED_GATHER_DROP";
// A waiter that ran a loop's chunks in its own place takes them off the queue.
const char* const BAKED_HELP_UNLINK = "true # BAKED_HELP_UNLINK";
// A chunk's gathered list of 8 KiB or more gives its pages back, room too.
const char* const BAKED_DROP_SMALL = "true # BAKED_DROP_SMALL";
// The collector's floor raised only by collections whose room it set.
const char* const BAKED_GC_FLOOR_BIND = "true # BAKED_GC_FLOOR_BIND";
const char* const BAKED_GC_SMALL = "true # BAKED_GC_SMALL";
const char* const BAKED_GC_TINY = "true # BAKED_GC_TINY";
const char* const BAKED_GC_POOL_ROOM = "true # BAKED_GC_POOL_ROOM";
const char* const BAKED_GC_POOL_SHARE = "true # BAKED_GC_POOL_SHARE";
const char* const BAKED_GC_POOL_PACE = "true # BAKED_GC_POOL_PACE";
const char* const BAKED_GC_PACE_SMALL = "true # BAKED_GC_PACE_SMALL";
// That bound for a small heap that doubled but held at its last collection.
const char* const BAKED_GC_PACE_HELD = "true # BAKED_GC_PACE_HELD";
// The collector's room under 32 MiB live bound by 8 MiB or the live bytes
// (twice them for a small heap that grows).
const char* const BAKED_GC_STEADY = "true # BAKED_GC_STEADY";
const char* const BAKED_GC_ROOM_FREE = "true # BAKED_GC_ROOM_FREE";
// From 4 MiB live the collector's room is at most the live bytes or 8 MiB.
const char* const BAKED_GC_ROOM_CAP = "true # BAKED_GC_ROOM_CAP";
const char* const BAKED_GC_RAMP = "true # BAKED_GC_RAMP";
// The room taken from resident free chunks keeps that bound too.
const char* const BAKED_GC_FREE_CAP = "true # BAKED_GC_FREE_CAP";
const char* const BAKED_LARGE_FIRST = "true # BAKED_LARGE_FIRST";
const char* const BAKED_GC_IDLE_ROOM = "true # BAKED_GC_IDLE_ROOM";
const char* const BAKED_GC_BASE_SKIP = "1 # BAKED_GC_BASE_SKIP";
// A growing heap's room climbs with its growth past a quarter, not at once to 16 MiB.
const char* const BAKED_GC_GROW_SMOOTH = "true # BAKED_GC_GROW_SMOOTH";
const char* const BAKED_HUGE_LATE = "true # BAKED_HUGE_LATE";
const char* const BAKED_SMALL_SET_INDEX = "true # BAKED_SMALL_SET_INDEX";
const char* const BAKED_LIST_FIT = "true # BAKED_LIST_FIT";
// A small list grows to the room of its block at each step from one to five
// elements, not from four to sixteen.
const char* const BAKED_LIST_SMALL = "true # BAKED_LIST_SMALL";
const char* const BAKED_LIST_PLACE = "true # BAKED_LIST_PLACE";
// Large storage of in-place records without references grows where it lies.
const char* const BAKED_FLAT_PLACE = "true # BAKED_FLAT_PLACE";
const char* const BAKED_CASE_SHARE = "true # BAKED_CASE_SHARE";
const char* const BAKED_MAP_FIT = "true # BAKED_MAP_FIT";
// A set's entries have no value word: 16 bytes, not 24.
const char* const BAKED_SET_STRIDE = "true # BAKED_SET_STRIDE";
// A large set's index of four slots for every three entries.
const char* const BAKED_SET_INDEX = "true # BAKED_SET_INDEX";
// A large map's index of four slots for every three entries too.
const char* const BAKED_MAP_INDEX = "true # BAKED_MAP_INDEX";
// A regrown map's old entries go back before its new index is made.
const char* const BAKED_MAP_REGROW = "true # BAKED_MAP_REGROW";
// A table replaced across a collection comes off its live count and room.
const char* const BAKED_FREE_RECOUNT = "true # BAKED_FREE_RECOUNT";
// A channel's send and receive test for a schedule's turn and a waiter in place.
const char* const BAKED_CHAN_QUICK = "true # BAKED_CHAN_QUICK";
// pow and log10 take the head and tail of ln from one reduction.
const char* const BAKED_LN_ONCE = "true # BAKED_LN_ONCE";
// A large argument of sin, cos and tan is reduced by pi/2 once for all three
// parts, its bits of 2/pi read 24 at a time.
const char* const BAKED_TRIG_ONCE = "true # BAKED_TRIG_ONCE";
// A set's union, intersection and difference are made at the size they end with.
// The float functions' tables are read as two words of letters in lanes.
const char* const BAKED_TAB_LANES = "true # BAKED_TAB_LANES";
// A piece of a text takes its block with no length check and no call between.
const char* const BAKED_PIECE_ALLOC = "true # BAKED_PIECE_ALLOC";
// pow takes the common case (x positive and finite, not 1; y finite, not 0) first.
const char* const BAKED_POW_QUICK = "true # BAKED_POW_QUICK";
const char* const BAKED_SET_SIZED = "true # BAKED_SET_SIZED";
// ln's two-sums taken in the order of their operands' sizes (three steps, not six).
const char* const BAKED_LN_SUMS = "true # BAKED_LN_SUMS";
// A float table's head and tail read from one address.
const char* const BAKED_TAB_PAIR = "true # BAKED_TAB_PAIR";
// ln, exp, pow, atan2 and the trigonometric ones test their common arguments on the bits, in one or two compares.
const char* const BAKED_FLOAT_ENTRY = "true # BAKED_FLOAT_ENTRY";
// exp's power of two made in place for every exponent but the ends'.
const char* const BAKED_EXP_SCALE = "true # BAKED_EXP_SCALE";
// hypot scales in place and takes the ordered sum for finite arguments.
const char* const BAKED_HYPOT_FAST = "true # BAKED_HYPOT_FAST";
// exp's and ln's tables as two words whose xor (one shifted) is the double.
const char* const BAKED_TAB_XOR = "true # BAKED_TAB_XOR";
// The float maths take a float's exponent field with one shift and one and.
const char* const BAKED_EXP_BITS = "true # BAKED_EXP_BITS";
// A JSON string without escapes goes into its builder with its quotes at once.
const char* const BAKED_JSON_PLAIN = "true # BAKED_JSON_PLAIN";
// `{x:.Ne}` takes the shortest digits where they are the exact value's to N + 1 places.
const char* const BAKED_EXP_SHORT = "true # BAKED_EXP_SHORT";
// `is_alpha`, `is_upper` and `is_lower` of Latin, Greek and Cyrillic letters by their blocks.
const char* const BAKED_ALPHA_BLOCKS = "true # BAKED_ALPHA_BLOCKS";
// A case map of text outside ASCII takes its ASCII runs eight bytes at a time.
const char* const BAKED_CASE_WORDS = "true # BAKED_CASE_WORDS";
// Chars in a list in 4 bytes each, not a word.
const char* const BAKED_NARROW_CHAR = "true # BAKED_NARROW_CHAR";
// A sort's scratch, keys and order given back as soon as it is done.
const char* const BAKED_SORT_FREE = "true # BAKED_SORT_FREE";
const char* const BAKED_LINES_SIZED = "true # BAKED_LINES_SIZED";
// A search for one byte scans for it alone, 8 bytes a step.
const char* const BAKED_FIND_BYTE = "true # BAKED_FIND_BYTE";
// A short ASCII piece of bytes becomes text with no scan of its bytes.
const char* const BAKED_SLICE_ASCII = "true # BAKED_SLICE_ASCII";
const char* const BAKED_SORT_HALF = "true # BAKED_SORT_HALF";
const char* const BAKED_TABLE_BACK = "true # BAKED_TABLE_BACK";
const char* const BAKED_BACK_HUGE = "true # BAKED_BACK_HUGE";
const char* const BAKED_BACK_LATE = "true # BAKED_BACK_LATE";
// A sort by a tuple key compares the first words in the merge itself.
const char* const BAKED_SORT_LEX_HEAD = "true # BAKED_SORT_LEX_HEAD";
// A channel wait on a fiber checks once that its task may leave its thread.
const char* const BAKED_WAIT_KNOWN = "true # BAKED_WAIT_KNOWN";
// A hand-off between the pool's tasks leaves the woken one to its waker's
// thread, a looking worker or one watching, instead of waking an idle one.
const char* const BAKED_WAKE_LATE = "true # BAKED_WAKE_LATE";
// The main thread waiting on an empty channel that tasks fill sleeps for
// half its ring, not for one value (chan.zyl's chan_rdoze).
const char* const BAKED_RECV_DOZE = "true # BAKED_RECV_DOZE";
// Small lists made for words keep them in the list's own block.
const char* const BAKED_LIST_INLINE = "true # BAKED_LIST_INLINE";
// Tasks that run a moment between hand-offs stay on their thread: one
// displaced from a worker's next word waits on that worker's run list, not
// the pool's queue, and one the main task wakes is kept for the main
// thread's next wait.
const char* const BAKED_LOCAL_RUN = "true # BAKED_LOCAL_RUN";
const char* const BAKED_STEAL_LATE = "true # BAKED_STEAL_LATE";
// A fiber woken by a mutex's release is left to its waker's thread while the
// mutex is held again: a looker taking it would only find it held.
const char* const BAKED_STEAL_HELD = "true # BAKED_STEAL_HELD";
// A looker passes over the held ones at a run list's front to a fiber behind.
const char* const BAKED_STEAL_PAST = "true # BAKED_STEAL_PAST";
const char* const BAKED_TAKE_BATCH = "true # BAKED_TAKE_BATCH";
const char* const BAKED_START_OWED = "true # BAKED_START_OWED";
// With one run the main task is that run while it starts tasks: the worker
// leaves the queue to it, and it runs what it started in its place at a loop poll.
const char* const BAKED_START_ONE = "true # BAKED_START_ONE";
// The main thread takes a lone queued job without waking an idle worker to watch it.
const char* const BAKED_WATCH_LATE = "true # BAKED_WATCH_LATE";
// A task the main thread runs gives it back 64 loop polls after the main task's wake, not at once.
const char* const BAKED_WOKE_LATE = "true # BAKED_WOKE_LATE";
// The main task's starts go to an inbox a looking worker empties, without the pool lock.
const char* const BAKED_START_INBOX = "true # BAKED_START_INBOX";
// Past some thousands queued the main task's start waits for the workers to take half.
const char* const BAKED_START_BOUND = "true # BAKED_START_BOUND";
// An idle worker's frame and saved registers are left out of a collection's roots.
const char* const BAKED_IDLE_SKIP = "true # BAKED_IDLE_SKIP";
// Not one the main task's release woke: the main task may never wait.
const char* const BAKED_HELD_MAIN = "true # BAKED_HELD_MAIN";
// A slice counted as a map's key is hashed and probed in one short function
// (the rare cases and a new key in others), with no hash of the next window.
const char* const BAKED_SLICE_HOT = "true # BAKED_SLICE_HOT";
// Its probe of a big index fetches the slot of the window 8 bytes on.
const char* const BAKED_SLICE_AHEAD = "true # BAKED_SLICE_AHEAD";
// A push onto an in-place record list with room, and a drop from its front,
// take a short path: no division for the room, no second call.
const char* const BAKED_FLAT_QUICK = "true # BAKED_FLAT_QUICK";
// A server's round reads its reported connections on the pool from a few
// on, rather than only from many.
const char* const BAKED_READS_WIDE = "true # BAKED_READS_WIDE";
// A growing large heap's room held to its live bytes, as a steady one's.
const char* const BAKED_GC_ROOM_LIVE = "true # BAKED_GC_ROOM_LIVE";
// The bound on a large heap's growth from 16 MiB of live bytes, not 32.
const char* const BAKED_GC_LOW_BOUND = "true # BAKED_GC_LOW_BOUND";
// The turn watcher leaves alone a pool whose every run holds a job that is
// no task (a parallel loop's chunks).
const char* const BAKED_CHUNK_RUNS = "true # BAKED_CHUNK_RUNS";
// A call of the system that may wait (a file's open, read, write, sync) is
// marked as a call into C, so that a worker held in it counts as blocked.
const char* const BAKED_SYS_WAIT = "true # BAKED_SYS_WAIT";
// The turn watcher keeps the runs it added to the target until the pool
// stayed calm through its looks up to the longest, rather than giving
// them back at the first calm look.
const char* const BAKED_TURN_KEEP = "true # BAKED_TURN_KEEP";
// A server parses a pipelined request that came whole with the one before
// without a read first.
const char* const BAKED_PIPE_QUICK = "true # BAKED_PIPE_QUICK";
// The turn watcher runs on Windows too, where it grows the target for
// tasks kept from a run by one that never waits.
const char* const BAKED_TURN_WIN = "true # BAKED_TURN_WIN";
// A task on a fiber that ran a 10 ms slice while others wait for a run
// gives its run at its next loop poll, asked by the turn watcher.
const char* const BAKED_TURN_SLICE = "true # BAKED_TURN_SLICE";
// A futex wake whose word's bucket counts no thread asleep makes no call.
const char* const BAKED_SLEEP_COUNT = "true # BAKED_SLEEP_COUNT";
// A server's eldest waiting connection, the one that reads past the
// buffer budget, is one throughout: ties of deadlines go by record.
const char* const BAKED_ELDEST_ONCE = "true # BAKED_ELDEST_ONCE";
// A server's short answer waits for the next pipelined request's, which
// came whole with it, and the two go out in one send.
const char* const BAKED_PIPE_BATCH = "true # BAKED_PIPE_BATCH";
// A server's handler task that ends without answering its exchange has the
// accept look for dropped exchanges within 10 ms, not the next 250 ms.
const char* const BAKED_SERVE_ENDED = "true # BAKED_SERVE_ENDED";
// hash.crc32 keeps the tables it builds at its first call for the next.
const char* const BAKED_CRC_KEPT = "true # BAKED_CRC_KEPT";
// The main thread leaves an unclaimed task it waits for to the pool's
// counted runs rather than running it in its place beside them.
const char* const BAKED_HERE_COUNT = "true # BAKED_HERE_COUNT";
// Lossy bytes past 256 KiB to repair made text in one pass of the
// automaton into fresh pages, then copied at their exact size.
const char* const BAKED_UTF8_ONCE = "true # BAKED_UTF8_ONCE";
// A text's characters into a list decoded a word of ASCII at a time, short
// sequences inline (str.zyl's chars4_decode).
const char* const BAKED_CHARS_WIDE = "true # BAKED_CHARS_WIDE";
// A piece cut from a text outside ASCII (a line, a split field) has its
// characters counted a word at a time to its end (str.zyl's piece_chars).
const char* const BAKED_PIECE_COUNT = "true # BAKED_PIECE_COUNT";
// A task's wait for a socket parking its fiber on the poll keeper
// (task.zyl's poll_parked).
const char* const BAKED_POLL_PARK = "true # BAKED_POLL_PARK";
// The poll keeper with no deadline naps a second after its last wait
// rather than sleep until poked (task.zyl's poll_nap_on).
const char* const BAKED_POLL_NAP = "true # BAKED_POLL_NAP";
// A socket a task waits for alone stays armed in the poll keeper's set,
// edge-triggered, between its waits (task.zyl's poll_kept_on).
const char* const BAKED_POLL_KEPT = "true # BAKED_POLL_KEPT";
// The poll keeper walks its entries for their time limits only when one
// may be due (task.zyl's poll_scan_on).
const char* const BAKED_POLL_SCAN = "true # BAKED_POLL_SCAN";
// A worker about to sleep looks at the poll keeper's set itself
// (task.zyl's poll_look_on).
const char* const BAKED_POLL_LOOK = "true # BAKED_POLL_LOOK";
const char* const BAKED_POLL_REST = "true # BAKED_POLL_REST";
// A socket wait of a task the main thread's accept runs in its place armed
// in the server's own epoll set (task.zyl's accept_poll_on).
const char* const BAKED_ACCEPT_POLL = "true # BAKED_ACCEPT_POLL";
// The loop-poll count of a task in the main thread's place handed to the
// poll keeper's watch (task.zyl's place_watch_on).
const char* const BAKED_PLACE_WATCH = "true # BAKED_PLACE_WATCH";
// A select with a time-out waits with an entry on each of its channels,
// a task's fiber parked on the poll keeper (chan.zyl's sel_park).
const char* const BAKED_SEL_PARK = "true # BAKED_SEL_PARK";
// A timed receive of a task on a fiber waits as a timed select does.
const char* const BAKED_RECV_PARK = "true # BAKED_RECV_PARK";
// A timed select reads the clock only once no arm was ready.
const char* const BAKED_SEL_CLOCK = "true # BAKED_SEL_CLOCK";
// A taker of a runtime lock that its holder keeps across a wait of the
// system waits as such a wait does, its run given back meanwhile.
const char* const BAKED_LONG_LOCK = "true # BAKED_LONG_LOCK";
// A taker that has not waited for a mutex leaves it to a woken waiter.
const char* const BAKED_MUTEX_FAIR = "true # BAKED_MUTEX_FAIR";
// Such a taker reads the clock at every 32nd look, not at each.
const char* const BAKED_MUTEX_LOOK = "true # BAKED_MUTEX_LOOK";
// The main task of a pool of one run defers to a waiter it owes the wake of.
const char* const BAKED_MAIN_HAND = "true # BAKED_MAIN_HAND";
// A lock taken with no call while a woken waiter is on its way.
const char* const BAKED_MUTEX_QUICK = "true # BAKED_MUTEX_QUICK";
// A root range's words that point outside the heap passed over in a loop
// of their own.
const char* const BAKED_GC_SKIP = "true # BAKED_GC_SKIP";
// A small record or variant whose words point outside the heap is only
// marked, never pushed and scanned.
const char* const BAKED_GC_PLAIN = "true # BAKED_GC_PLAIN";
// A list's records made one after another are marked in runs, as its
// texts are, not through the candidate ring.
const char* const BAKED_GC_REC_RUNS = "true # BAKED_GC_REC_RUNS";
// A map's entries are marked through their map and scanned over the keys
// and values of the used entries only.
const char* const BAKED_GC_MAP_ENTRIES = "true # BAKED_GC_MAP_ENTRIES";
// A builder's large block grown where it lies, not copied.
const char* const BAKED_GROW_PLACE = "true # BAKED_GROW_PLACE";
// A short slice of references kept in its list's own block.
const char* const BAKED_SLICE_INLINE = "true # BAKED_SLICE_INLINE";
// A short copy of references kept in its list's own block.
const char* const BAKED_COPY_INLINE = "true # BAKED_COPY_INLINE";
// The bisections of the character tables compare the tables' characters
// with a key of the code point, decoding no numbers.
const char* const BAKED_TABLE_KEYS = "true # BAKED_TABLE_KEYS";
// Greek and Cyrillic case maps of texts by their blocks' offsets, not the
// tables (chars.zyl's block_case).
const char* const BAKED_CASE_BLOCKS = "true # BAKED_CASE_BLOCKS";
// The HTTP client keeps a plain connection whose answer was read whole for
// the next request to its host.
const char* const BAKED_HTTP_KEEP = "true # BAKED_HTTP_KEEP";
const char* const BAKED_NET_GATHER = "true # BAKED_NET_GATHER";
const char* const BAKED_OWED_POLLS = "true # BAKED_OWED_POLLS";
const char* const BAKED_FIT_READ = "true # BAKED_FIT_READ";
const char* const BAKED_POLL_SLEEP = "true # BAKED_POLL_SLEEP";
const char* const BAKED_CHUNKS_FIT = "true # BAKED_CHUNKS_FIT";
const char* const BAKED_WRITE_ORDER = "true # BAKED_WRITE_ORDER";
const char* const BAKED_KEEP_ANY_METHOD = "true # BAKED_KEEP_ANY_METHOD";
// An empty map's tables made at its first key, not with it.
const char* const BAKED_LAZY_MAP = "true # BAKED_LAZY_MAP";
// A text-keyed map found by a key's own address gets a pointer cache of
// one slot per entry of room.
const char* const BAKED_KEY_CACHE = "true # BAKED_KEY_CACHE";
// A text key's lookup takes the entry just found or put for the same text.
const char* const BAKED_MEMO_STR = "true # BAKED_MEMO_STR";
// A text-keyed map's own pointer cache of 8 slots, and a first table of 4.
const char* const BAKED_MAP_SMALL = "true # BAKED_MAP_SMALL";
// A map or set of word or record keys starts with room for 2 entries, not 4.
const char* const BAKED_SMALL_FIRST = "true # BAKED_SMALL_FIRST";
// A text-keyed map's pointer cache made with its first tables, not in its record.
const char* const BAKED_MAP_CACHE_LATE = "true # BAKED_MAP_CACHE_LATE";
// Maps share the text of a key made from a slice with a recent equal one.
const char* const BAKED_KEY_SHARE = "true # BAKED_KEY_SHARE";
// A text-keyed table of up to 8 entries has no index.
const char* const BAKED_MAP_FLAT = "true # BAKED_MAP_FLAT";
// Lists of plain words compare equal by their storage's bytes.
const char* const BAKED_LIST_EQ_BYTES = "true # BAKED_LIST_EQ_BYTES";
// A small text-keyed table's pointer cache made when a key is found twice in a row.
const char* const BAKED_CACHE_LAZY = "true # BAKED_CACHE_LAZY";
// A text-keyed table with no index grows from 4 entries to 6, then 8.
const char* const BAKED_FLAT_GROW = "true # BAKED_FLAT_GROW";
// A loop poll off the main thread leaves at once while only the main
// thread's bits of the poll word are set.
const char* const BAKED_POLL_MAIN = "true # BAKED_POLL_MAIN";
// The entries of a text-keyed map are a kind of their own, whose keys the
// collector marks as leaves in place.
const char* const BAKED_GC_TEXT_KEYS = "true # BAKED_GC_TEXT_KEYS";
// The keys of a map of texts marked a chunk's run at a time.
const char* const BAKED_GC_KEY_RUNS = "true # BAKED_GC_KEY_RUNS";
const char* const BAKED_GC_LIST_RUNS = "true # BAKED_GC_LIST_RUNS";
// A marker giving the oldest entries of its own stack to markers waiting.
const char* const BAKED_GC_SHARE = "true # BAKED_GC_SHARE";
const char* const BAKED_GC_PAR_LOW = "true # BAKED_GC_PAR_LOW";
const char* const BAKED_GC_PAR_LIVE = "true # BAKED_GC_PAR_LIVE";
const char* const BAKED_PRIVATE_LOOK = "true # BAKED_PRIVATE_LOOK";
// A function's own lists and maps freed to the thread's slots once the pool runs.
const char* const BAKED_THREAD_FREE = "true # BAKED_THREAD_FREE";
const char* const BAKED_EIGHT_CLASSES = "true # BAKED_EIGHT_CLASSES";
const char* const BAKED_CLASS56 = "true # BAKED_CLASS56";
// The counters every hand-off moves kept off the poll word's line.
const char* const BAKED_COUNTERS_APART = "true # BAKED_COUNTERS_APART";
// A short copy of words into a list with room done in place, two a step.
const char* const BAKED_COPY_WORDS = "true # BAKED_COPY_WORDS";
// Copies below 2 KiB by steps of words rather than the string copy.
const char* const BAKED_COPY_STEPS = "true # BAKED_COPY_STEPS";
// An insert into a list of words, or a removal from it, shifts a word a step.
const char* const BAKED_SHIFT_WORDS = "true # BAKED_SHIFT_WORDS";
// An ASCII text's slice made with no count of its characters, a short
// prefix compared with no call (strops.zyl's str_slice, str_starts_with).
const char* const BAKED_SLICE_DIRECT = "true # BAKED_SLICE_DIRECT";
// A float's digits written from one division each run, not one per digit
// (floattext.zyl's put_digit_range).
const char* const BAKED_DIGITS_ONCE = "true # BAKED_DIGITS_ONCE";
// A whole number's text written in place once its length is known
// (text.zyl's put_int).
const char* const BAKED_INT_DIRECT = "true # BAKED_INT_DIRECT";
// A sort by whole-number keys merged in the key list's storage (sort.zyl's
// sort_perm_words).
const char* const BAKED_KEYS_INPLACE = "true # BAKED_KEYS_INPLACE";
// A sort by whole-number or text keys puts short runs in order by insertion
// before it merges (sort.zyl's sort_short_runs).
const char* const BAKED_SORT_RUNS = "true # BAKED_SORT_RUNS";
// A trim's ASCII white space tested by its bytes (strops.zyl's str_ws_start).
const char* const BAKED_TRIM_BYTES = "true # BAKED_TRIM_BYTES";
const char* const BAKED_SLICE_ENDS = "true # BAKED_SLICE_ENDS";
// Such a shift: a long tail up as a block, down four words a step.
const char* const BAKED_SHIFT_RUNS = "true # BAKED_SHIFT_RUNS";
// An insert or a removal in a list of chars or bytes moves the tail by words.
const char* const BAKED_SHIFT_BYTES = "true # BAKED_SHIFT_BYTES";
const char* const BAKED_COPY_WIDE = "true # BAKED_COPY_WIDE";
// A single-threaded block of up to 8 KiB taken on the allocator's fast path.
const char* const BAKED_MID_FAST = "true # BAKED_MID_FAST";
// The last class of each doubling holds a power of two of words and its header.
const char* const BAKED_HEADER_CLASSES = "true # BAKED_HEADER_CLASSES";
// A small allocation's common case tested and bumped with no call.
const char* const BAKED_QUICK_ALLOC = "true # BAKED_QUICK_ALLOC";
// The thread heaps taken at the first worker's start, not at the pool's.
const char* const BAKED_SHARE_LATE = "true # BAKED_SHARE_LATE";
// A pool thread's allocation finds its class slots from the stack pointer
// with no call.
const char* const BAKED_SLOTS_QUICK = "true # BAKED_SLOTS_QUICK";
// A pool thread on a task's fiber finds its slot (its builder, parse word
// and class slots) from the fiber's header with no call.
const char* const BAKED_FIBER_SLOT = "true # BAKED_FIBER_SLOT";
// A failure word on the main thread's stack is the global one, found from
// the stack pointer; elsewhere the thread's slot is looked for once.
const char* const BAKED_ERR_SLOT = "true # BAKED_ERR_SLOT";
// A small block of the thread heaps goes from obj_new and alloc_raw
// straight to alloc_thread.
const char* const BAKED_THREAD_ALLOC = "true # BAKED_THREAD_ALLOC";
// A short slice or copy of a list of numbers is one block, its elements
// after the list's words.
const char* const BAKED_LEAF_SHORT = "true # BAKED_LEAF_SHORT";
// Such a slice or copy is one block only up to four words: a larger one
// that then grows no longer leaves its room in the list's block unused.
const char* const BAKED_LEAF_ROOM = "true # BAKED_LEAF_ROOM";
// A decimal text of up to 18 digits parsed with no range check a digit.
const char* const BAKED_PARSE_SHORT = "true # BAKED_PARSE_SHORT";
const char* const BAKED_FLOAT_QUICK = "true # BAKED_FLOAT_QUICK";
const char* const BAKED_ANY_TWO = "true # BAKED_ANY_TWO";
const char* const BAKED_RAND_MASK = "true # BAKED_RAND_MASK";
// random.int and random.float of the one thread keep the state in a register.
const char* const BAKED_RAND_FAST = "true # BAKED_RAND_FAST";
// A whole file's read asks its size of one fstat, not two seeks.
const char* const BAKED_READ_STAT = "true # BAKED_READ_STAT";
// A list of whole numbers sorts in place by its bytes from the highest.
const char* const BAKED_FLAG_SORT = "true # BAKED_FLAG_SORT";
// An allocation's fast path looks only at the poll word's bits the slow
// path serves (the limits' count, the collector's stop).
const char* const BAKED_ALLOC_POLL = "8589934591 # BAKED_ALLOC_POLL";
// A leaf list made for a known small capacity keeps its words in its own block.
const char* const BAKED_LEAF_INLINE = "true # BAKED_LEAF_INLINE";
const char* const BAKED_LEAF_WORD = "true # BAKED_LEAF_WORD";
// A leaf list made for a counted loop of a small known count keeps its
// room in its own block.
const char* const BAKED_FOR_INLINE = "true # BAKED_FOR_INLINE";
// A sum or difference of big numbers' limbs in one pass over both.
const char* const BAKED_SUM_PASS = "true # BAKED_SUM_PASS";
const char* const BAKED_SLOT_KEEP = "true # BAKED_SLOT_KEEP";
// A new text key of a map takes its block from its class's bump region in
// place, with no call of the allocator.
const char* const BAKED_KEY_BUMP = "true # BAKED_KEY_BUMP";
// A large block freed at once (a grown table's old one) takes its bytes off
// the count toward the next collection.
const char* const BAKED_FREE_CREDIT = "true # BAKED_FREE_CREDIT";
const char* const BAKED_FREE_RUNS = "true # BAKED_FREE_RUNS";
const char* const BAKED_REFILL_PIECE = "true # BAKED_REFILL_PIECE";
// A text of one ASCII character is a shared one made at start-up.
const char* const BAKED_CHAR_TEXTS = "true # BAKED_CHAR_TEXTS";
// A text key of 1 to 16 bytes hashes with one 128-bit product of its words.
const char* const BAKED_SHORT_HASH = "true # BAKED_SHORT_HASH";
// A map key that is a record of plain words hashes and compares its words
// without the walk of its shape.
const char* const BAKED_PLAIN_KEYS = "true # BAKED_PLAIN_KEYS";
// A map key that is a record of words and texts hashes and compares
// its fields by their letters, without the walk of its shape.
const char* const BAKED_FLAT_KEYS = "true # BAKED_FLAT_KEYS";
// A record-keyed map keeps what its key shape's walk finds, made once.
const char* const BAKED_KEY_FORM = "true # BAKED_KEY_FORM";
// A map whose removed entries make its room squeezes them out in place,
// and doubles only when seven eighths of its entries are live.
const char* const BAKED_MAP_PLACE = "true # BAKED_MAP_PLACE";
// A removed key's index slot goes, the later slots of its run moved back;
// an entry removed from the end of the order leaves the entries.
const char* const BAKED_MAP_SHIFT = "true # BAKED_MAP_SHIFT";
// Where an instrumented program's exit writes what it collected, and where
// its output buffer flushes inside a trace event.
const char* const TRACE_FILES = "return # TRACE_FILES";
const char* const TRACE_CAPTURE = "out_flush_fd(1) # TRACE_CAPTURE";
// Where the exit of a program that may serve HTTP finishes the answers
// still going out; a text that can't name `net.serve` leaves it out.
const char* const SERVE_EXIT = "# SERVE_EXIT";
// Where the recording wrappers written from the standard function table go.
const char* const RECORDED_WRAPPERS = "# RECORDED_WRAPPERS";
// Lets the runtime's loops poll the time limit.
const char* const LOOP_POLL_HOOK = "fn lim_loop_polls() bool\n    true\n";

bool has(const std::vector<std::string>& xs, const std::string& x) {
    return std::find(xs.begin(), xs.end(), x) != xs.end();
}

// The text of a local module: a line end and the text of each of its files.
std::string module_dir_text(const std::string& dir) {
    auto names = fs::list_dir(dir);
    if (!names) return "";
    std::string out;
    for (const std::string& n : source_names(*names)) {
        auto t = fs::read_text(dir + "/" + n);
        out += "\n" + (t ? *t : std::string());
    }
    return out;
}

const char* const STORE_HEAD = "zyl-runtime-tree 1";
// The form whose functions are read back side by side: the tree without
// its functions, then each function as a tree of its own, after a count
// and the byte lengths of the parts.
const char* const STORE_HEAD_PARTS = "zyl-runtime-tree 2";
// A function a part: the reading threads share them out by count.
constexpr uint64_t STORE_PARTS_MOST = 1 << 20;

const char* store_head_of(bool parts) { return parts ? STORE_HEAD_PARTS : STORE_HEAD; }
// Kept runtimes: one per file set, limits and instrumentation in use.
constexpr size_t STORE_KEEP = 8;

// The store is no input of the build: its reads are not recorded.
struct StoreQuiet {
    fs::ReadRecord* was = fs::record_reads(nullptr);
    ~StoreQuiet() { fs::record_reads(was); }
};

// A check of the stored bytes against a torn or damaged file, eight bytes
// a step: the key says which text they were parsed from, this that they are
// the bytes written.
uint64_t store_check(std::string_view b) {
    uint64_t h = 0x243f6a8885a308d3ULL ^ b.size();
    size_t i = 0;
    for (; i + 8 <= b.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, b.data() + i, 8);
        h = (h ^ w) * 0x9e3779b97f4a7c15ULL;
        h ^= h >> 29;
    }
    for (; i < b.size(); ++i) h = (h ^ static_cast<unsigned char>(b[i])) * 0x100000001b3ULL;
    return h ^ (h >> 32);
}

std::string hex16(uint64_t v) {
    static const char HEX[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int k = 15; k >= 0; --k, v >>= 4) out[size_t(k)] = HEX[v & 15];
    return out;
}

std::string store_head(const std::string& entry, std::string_view payload, bool parts) {
    std::string key = path::stem(entry);
    return std::string(store_head_of(parts)) + "\n" + key + "\n" + hex16(store_check(payload)) + "\n";
}

void put_word(std::string& out, uint64_t w) { out.append(reinterpret_cast<const char*>(&w), 8); }

uint64_t word_at(std::string_view b, size_t at) {
    uint64_t w;
    std::memcpy(&w, b.data() + at, 8);
    return w;
}

// The tree in parts; its functions are taken out for the writing and put
// back, side by side unless ZYL_OPT_OFF names rtwrite.
std::string parts_bytes(ast::Program& prog, size_t threads) {
    std::vector<ast::FnDecl> fns = std::move(prog.fns);
    prog.fns.clear();
    std::vector<std::string> parts(fns.size() + 1);
    parts[0] = ast::program_bytes(prog);
    stack::run_each(fns.size(), threads, [&](size_t k) {
        ast::Program one;
        one.fns.push_back(std::move(fns[k]));
        parts[k + 1] = ast::program_bytes(one);
        fns[k] = std::move(one.fns.back());
    });
    prog.fns = std::move(fns);
    std::string out;
    put_word(out, parts.size() - 1);
    for (const std::string& part : parts) put_word(out, part.size());
    for (const std::string& part : parts) out += part;
    return out;
}

// The tree read back from its parts, side by side; none when the count, a
// length or a part does not read.
std::optional<ast::Program> program_from_parts(std::string_view b, size_t threads) {
    if (b.size() < 8) return std::nullopt;
    uint64_t n = word_at(b, 0);
    if (n > STORE_PARTS_MOST || b.size() < 8 * (n + 2)) return std::nullopt;
    std::vector<std::string_view> parts;
    size_t at = 8 * (n + 2);
    for (uint64_t k = 0; k <= n; ++k) {
        uint64_t len = word_at(b, 8 * (k + 1));
        if (len > b.size() - at) return std::nullopt;
        parts.push_back(b.substr(at, len));
        at += len;
    }
    if (at != b.size()) return std::nullopt;
    std::vector<std::optional<ast::Program>> read(parts.size());
    stack::run_each(parts.size(), threads, [&](size_t k) { read[k] = ast::program_from_bytes(parts[k]); });
    for (size_t k = 0; k < read.size(); ++k)
        if (!read[k] || (k > 0 && read[k]->fns.size() != 1)) return std::nullopt;
    ast::Program prog = std::move(*read[0]);
    if (!prog.fns.empty()) return std::nullopt;
    prog.fns.reserve(n);
    for (size_t k = 1; k < read.size(); ++k) prog.fns.push_back(std::move(read[k]->fns[0]));
    // The parts' trees go side by side too: one at a time they would cost
    // as much as the reading saved.
    stack::run_each(read.size(), threads, [&](size_t k) { read[k].reset(); });
    return prog;
}

std::optional<ast::Program> stored_runtime(const std::string& entry, bool parts, size_t threads) {
    StoreQuiet quiet;
    if (!private_file(entry)) return std::nullopt;
    auto bytes = fs::read_bytes(entry);
    if (!bytes) return std::nullopt;
    size_t at = 0;
    for (int line = 0; line < 3 && at != std::string::npos; ++line) {
        at = bytes->find('\n', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return std::nullopt;
    std::string_view payload = std::string_view(*bytes).substr(at);
    if (bytes->compare(0, at, store_head(entry, payload, parts)) != 0) return std::nullopt;
    auto prog = parts ? program_from_parts(payload, threads) : ast::program_from_bytes(payload);
    if (prog) (void)fs::set_modified(entry, time::now_ms());
    return prog;
}

// Written whole under a new name and renamed into place; the oldest kept
// runtimes beyond STORE_KEEP go.
void store_runtime(const std::string& entry, ast::Program& prog, bool parts, size_t threads) {
    StoreQuiet quiet;
    std::string dir = path::dir(entry);
    if (!make_private_dirs(dir)) return;
    std::string payload = parts ? parts_bytes(prog, threads) : ast::program_bytes(prog);
    if (!fs::replace_file(entry, store_head(entry, payload, parts) + payload, 0600, fs::Durable::Unsynced)) return;
    auto names = fs::list_dir(dir);
    if (!names) return;
    std::vector<std::pair<int64_t, std::string>> kept;
    for (const std::string& n : *names) {
        if (!text::starts_with(n, "rt-") || !text::ends_with(n, ".tree")) continue;
        if (auto md = fs::metadata(path::join(dir, n))) kept.emplace_back(md->modified_ms, n);
    }
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t k = STORE_KEEP; k < kept.size(); ++k) (void)fs::remove(path::join(dir, kept[k].second));
}

}  // namespace

std::string runtime_store_entry(const std::string& joined, const std::string& dir, bool parts) {
    if (dir.empty()) return "";
    std::string id = env::own_build_id();
    if (id.empty()) return "";
    return path::join(dir,
                      "rt-" + hash::sha256(std::string(store_head_of(parts)) + "\n" + id + "\n" + joined) + ".tree");
}

std::string dir_of(const std::string& path) {
    auto pieces = text::split(path, "/");
    if (pieces.size() == 1) return ".";
    pieces.pop_back();
    return text::join(pieces, "/");
}

std::vector<std::string> source_names(const std::vector<std::string>& listing) {
    std::vector<std::string> out;
    for (const std::string& n : listing)
        if (text::ends_with(n, ".zyl") && n != ".zyl") out.push_back(n);
    text::sort_bytes(out);
    return out;
}

Result<std::vector<std::string>, fs::IoError> source_paths(const std::string& dir) {
    auto names = fs::list_dir(dir);
    if (!names) return err(names.error());
    std::vector<std::string> out;
    for (const std::string& n : source_names(*names)) out.push_back(dir + "/" + n);
    return out;
}

bool needs_threads(const std::string& text) {
    for (const std::string& m : THREAD_MARKERS())
        if (text::contains(text, m)) return true;
    return false;
}

std::vector<std::string> runtime_files(const std::vector<std::string>& listing, bool threaded) {
    std::vector<std::string> out = RUNTIME_FIRST();
    std::string excluded = threaded ? "notask.zyl" : "task.zyl";
    for (const std::string& n : source_names(listing)) {
        if (has(out, n) || n == excluded) continue;
        if ((n == "sched.zyl" || n == "par.zyl" || n == "fiber.zyl") && !threaded) continue;
        out.push_back(n);
    }
    return out;
}

std::string bake_limits(const std::string& text, const std::string& time_limit, const std::string& memory_limit) {
    return text::replace_all(text::replace_all(text, BAKED_TIMEOUT, time_limit), BAKED_MEMORY, memory_limit);
}

RuntimeResult runtime_with(const std::string& rt_dir, const std::string& program, const std::string& time_limit,
                           const std::string& memory_limit, const mir::OptSwitches& settings,
                           const load::Loaded* loaded, bool test_group) {
    auto own = program_text(program);
    if (!own) return err(own.error());
    std::string std_dir = rt_dir + "/../../../std";
    std::string all = imported_text(program, *own, std_dir);
    auto listing = fs::list_dir(rt_dir);
    if (!listing) return err(listing.error());
    // The loop analysis loads and checks the whole program: it runs only
    // when the text alone does not decide, and only where the runtime has a
    // worker pool to run the loops it finds on.
    bool pool = has(*listing, "task.zyl");
    // Without the threaded runtime in the checkout the task-free one serves,
    // so a program that only names a type such as `Channel` still builds.
    bool threaded = pool && (needs_threads(all) || mentions_ui(all) ||
                             !loop_verdicts_for(program, std_dir, text::char_count(all), loaded, settings.auto_parallel,
                                                settings.check_gaps)
                                  .empty());
    bool instrumented = settings.instrumented();
    bool serves = text::contains(all, "serve");
    std::vector<std::string> texts;
    // Where each file starts in the joined text, so problems name their file.
    std::vector<ast::SourceFile> files;
    std::vector<std::pair<std::string, std::string>> read;
    int64_t base = 0;
    for (const std::string& name : runtime_files(*listing, threaded)) {
        std::string path = rt_dir + "/" + name;
        auto t = fs::read_text(path);
        if (!t) return err(t.error());
        texts.push_back(bake_limits(*t, time_limit, memory_limit));
        if (test_group) texts.back() = text::replace_all(texts.back(), BAKED_TEST_GROUP, "true");
        if (settings.off("fibers")) texts.back() = text::replace_all(texts.back(), BAKED_FIBERS, "false");
        if (settings.off("mainfiber")) texts.back() = text::replace_all(texts.back(), BAKED_MAIN_PLACE, "false");
        if (settings.off("handoff")) texts.back() = text::replace_all(texts.back(), BAKED_HANDOFF, "false");
        if (settings.off("spinshort")) texts.back() = text::replace_all(texts.back(), BAKED_SPINSHORT, "false");
        if (settings.off("nodewake")) texts.back() = text::replace_all(texts.back(), BAKED_NODEWAKE, "false");
        if (settings.off("groupslim")) texts.back() = text::replace_all(texts.back(), BAKED_GROUP_SLIM, "false");
        if (settings.off("fiberspare")) texts.back() = text::replace_all(texts.back(), BAKED_FIBER_SPARE, "false");
        if (settings.off("quietwait")) texts.back() = text::replace_all(texts.back(), BAKED_QUIET_WAIT, "false");
        if (settings.off("pollspin")) texts.back() = text::replace_all(texts.back(), BAKED_POLL_SPIN, "false");
        if (settings.off("roundwait")) texts.back() = text::replace_all(texts.back(), BAKED_ROUND_AWAIT, "false");
        if (settings.off("listenwake")) texts.back() = text::replace_all(texts.back(), BAKED_LISTEN_WAKE, "false");
        if (settings.off("bodyapart")) texts.back() = text::replace_all(texts.back(), BAKED_BODY_APART, "false");
        if (settings.off("sendtwo")) texts.back() = text::replace_all(texts.back(), BAKED_SEND_TWO, "false");
        if (settings.off("peeronce")) texts.back() = text::replace_all(texts.back(), BAKED_PEER_ONCE, "false");
        if (settings.off("poolreset")) texts.back() = text::replace_all(texts.back(), BAKED_POOL_RESET, "false");
        if (settings.off("conndelay")) texts.back() = text::replace_all(texts.back(), BAKED_CONN_NO_DELAY, "false");
        if (settings.off("wakeout")) texts.back() = text::replace_all(texts.back(), BAKED_WAKE_OUT, "false");
        if (settings.off("sleeppark")) texts.back() = text::replace_all(texts.back(), BAKED_SLEEP_PARK, "false");
        if (settings.off("posreuse")) texts.back() = text::replace_all(texts.back(), BAKED_POS_REUSE, "false");
        if (settings.off("leadbits")) texts.back() = text::replace_all(texts.back(), BAKED_LEAD_BITS, "false");
        if (settings.off("charstride")) texts.back() = text::replace_all(texts.back(), BAKED_CHAR_STRIDE, "false");
        if (settings.off("fiberswitch")) texts.back() = text::replace_all(texts.back(), BAKED_FIBER_SWITCH, "false");
        if (settings.off("fibernode")) texts.back() = text::replace_all(texts.back(), BAKED_FIBER_NODE, "false");
        if (settings.off("fiberpages")) texts.back() = text::replace_all(texts.back(), BAKED_FIBER_PAGES, "false");
        if (settings.off("gcbound")) texts.back() = text::replace_all(texts.back(), BAKED_GC_BOUND, "false");
        if (settings.off("gcprefetch")) texts.back() = text::replace_all(texts.back(), BAKED_GC_PREFETCH, "false");
        if (settings.off("acceptrun")) texts.back() = text::replace_all(texts.back(), BAKED_ACCEPT_RUN, "false");
        if (settings.off("headscan")) texts.back() = text::replace_all(texts.back(), BAKED_HEAD_SCAN, "false");
        if (settings.off("headwords")) texts.back() = text::replace_all(texts.back(), BAKED_HEAD_WORDS, "false");
        if (settings.off("workerserve")) texts.back() = text::replace_all(texts.back(), BAKED_WORKER_SERVE, "false");
        if (settings.off("placelock")) texts.back() = text::replace_all(texts.back(), BAKED_PLACE_LOCK, "false");
        if (settings.off("placefile")) texts.back() = text::replace_all(texts.back(), BAKED_PLACE_FILE, "false");
        if (settings.off("gcfloor")) texts.back() = text::replace_all(texts.back(), BAKED_GC_FLOOR_LIVE, "false");
        if (settings.off("gcsmall")) texts.back() = text::replace_all(texts.back(), BAKED_GC_SMALL, "false");
        if (settings.off("gctiny")) texts.back() = text::replace_all(texts.back(), BAKED_GC_TINY, "false");
        if (settings.off("gcpoolroom")) texts.back() = text::replace_all(texts.back(), BAKED_GC_POOL_ROOM, "false");
        if (settings.off("gcpoolshare")) texts.back() = text::replace_all(texts.back(), BAKED_GC_POOL_SHARE, "false");
        if (settings.off("gcpoolpace")) texts.back() = text::replace_all(texts.back(), BAKED_GC_POOL_PACE, "false");
        if (settings.off("narrowchar")) texts.back() = text::replace_all(texts.back(), BAKED_NARROW_CHAR, "false");
        if (settings.off("sortfree")) texts.back() = text::replace_all(texts.back(), BAKED_SORT_FREE, "false");
        if (settings.off("linesized")) texts.back() = text::replace_all(texts.back(), BAKED_LINES_SIZED, "false");
        if (settings.off("findbyte")) texts.back() = text::replace_all(texts.back(), BAKED_FIND_BYTE, "false");
        if (settings.off("sliceascii")) texts.back() = text::replace_all(texts.back(), BAKED_SLICE_ASCII, "false");
        if (settings.off("sorthalf")) texts.back() = text::replace_all(texts.back(), BAKED_SORT_HALF, "false");
        if (settings.off("tableback")) texts.back() = text::replace_all(texts.back(), BAKED_TABLE_BACK, "false");
        if (settings.off("backhuge")) texts.back() = text::replace_all(texts.back(), BAKED_BACK_HUGE, "false");
        if (settings.off("backlate")) texts.back() = text::replace_all(texts.back(), BAKED_BACK_LATE, "false");
        if (settings.off("lexhead")) texts.back() = text::replace_all(texts.back(), BAKED_SORT_LEX_HEAD, "false");
        if (settings.off("waitknown")) texts.back() = text::replace_all(texts.back(), BAKED_WAIT_KNOWN, "false");
        if (settings.off("wakelate")) texts.back() = text::replace_all(texts.back(), BAKED_WAKE_LATE, "false");
        if (settings.off("recvdoze")) texts.back() = text::replace_all(texts.back(), BAKED_RECV_DOZE, "false");
        if (settings.off("listinline")) texts.back() = text::replace_all(texts.back(), BAKED_LIST_INLINE, "false");
        if (settings.off("localrun")) texts.back() = text::replace_all(texts.back(), BAKED_LOCAL_RUN, "false");
        if (settings.off("steallate")) texts.back() = text::replace_all(texts.back(), BAKED_STEAL_LATE, "false");
        if (settings.off("stealheld")) texts.back() = text::replace_all(texts.back(), BAKED_STEAL_HELD, "false");
        if (settings.off("stealpast")) texts.back() = text::replace_all(texts.back(), BAKED_STEAL_PAST, "false");
        if (settings.off("takebatch")) texts.back() = text::replace_all(texts.back(), BAKED_TAKE_BATCH, "false");
        if (settings.off("startowed")) texts.back() = text::replace_all(texts.back(), BAKED_START_OWED, "false");
        // A built-in time limit makes the runtime's own loops poll, and one
        // may hold a lock a task it would run takes.
        if (settings.off("startone") || time_limit != "0")
            texts.back() = text::replace_all(texts.back(), BAKED_START_ONE, "false");
        if (settings.off("watchlate")) texts.back() = text::replace_all(texts.back(), BAKED_WATCH_LATE, "false");
        if (settings.off("wokelate")) texts.back() = text::replace_all(texts.back(), BAKED_WOKE_LATE, "false");
        if (settings.off("startinbox")) texts.back() = text::replace_all(texts.back(), BAKED_START_INBOX, "false");
        if (settings.off("startbound")) texts.back() = text::replace_all(texts.back(), BAKED_START_BOUND, "false");
        if (settings.off("idleskip")) texts.back() = text::replace_all(texts.back(), BAKED_IDLE_SKIP, "false");
        if (settings.off("heldmain")) texts.back() = text::replace_all(texts.back(), BAKED_HELD_MAIN, "false");
        if (settings.off("slicehot")) texts.back() = text::replace_all(texts.back(), BAKED_SLICE_HOT, "false");
        if (settings.off("sliceahead")) texts.back() = text::replace_all(texts.back(), BAKED_SLICE_AHEAD, "false");
        if (settings.off("flatquick")) texts.back() = text::replace_all(texts.back(), BAKED_FLAT_QUICK, "false");
        if (settings.off("readswide")) texts.back() = text::replace_all(texts.back(), BAKED_READS_WIDE, "false");
        if (settings.off("gcroom")) texts.back() = text::replace_all(texts.back(), BAKED_GC_ROOM_LIVE, "false");
        if (settings.off("gcboundlow")) texts.back() = text::replace_all(texts.back(), BAKED_GC_LOW_BOUND, "false");
        if (settings.off("chunkruns")) texts.back() = text::replace_all(texts.back(), BAKED_CHUNK_RUNS, "false");
        if (settings.off("syswait")) texts.back() = text::replace_all(texts.back(), BAKED_SYS_WAIT, "false");
        if (settings.off("turnkeep")) texts.back() = text::replace_all(texts.back(), BAKED_TURN_KEEP, "false");
        if (settings.off("pipequick")) texts.back() = text::replace_all(texts.back(), BAKED_PIPE_QUICK, "false");
        if (settings.off("turnwin")) texts.back() = text::replace_all(texts.back(), BAKED_TURN_WIN, "false");
        if (settings.off("turnslice")) texts.back() = text::replace_all(texts.back(), BAKED_TURN_SLICE, "false");
        if (settings.off("sleepcount")) texts.back() = text::replace_all(texts.back(), BAKED_SLEEP_COUNT, "false");
        if (settings.off("eldestonce")) texts.back() = text::replace_all(texts.back(), BAKED_ELDEST_ONCE, "false");
        if (settings.off("pipebatch")) texts.back() = text::replace_all(texts.back(), BAKED_PIPE_BATCH, "false");
        if (settings.off("endedsoon")) texts.back() = text::replace_all(texts.back(), BAKED_SERVE_ENDED, "false");
        if (settings.off("crckept")) texts.back() = text::replace_all(texts.back(), BAKED_CRC_KEPT, "false");
        if (settings.off("herecount")) texts.back() = text::replace_all(texts.back(), BAKED_HERE_COUNT, "false");
        if (settings.off("utf8once")) texts.back() = text::replace_all(texts.back(), BAKED_UTF8_ONCE, "false");
        if (settings.off("charswide")) texts.back() = text::replace_all(texts.back(), BAKED_CHARS_WIDE, "false");
        if (settings.off("piececount")) texts.back() = text::replace_all(texts.back(), BAKED_PIECE_COUNT, "false");
        if (settings.off("pollpark")) texts.back() = text::replace_all(texts.back(), BAKED_POLL_PARK, "false");
        if (settings.off("pollnap")) texts.back() = text::replace_all(texts.back(), BAKED_POLL_NAP, "false");
        if (settings.off("pollkept")) texts.back() = text::replace_all(texts.back(), BAKED_POLL_KEPT, "false");
        if (settings.off("pollscan")) texts.back() = text::replace_all(texts.back(), BAKED_POLL_SCAN, "false");
        if (settings.off("polllook")) texts.back() = text::replace_all(texts.back(), BAKED_POLL_LOOK, "false");
        if (settings.off("pollrest")) texts.back() = text::replace_all(texts.back(), BAKED_POLL_REST, "false");
        if (settings.off("acceptpoll")) texts.back() = text::replace_all(texts.back(), BAKED_ACCEPT_POLL, "false");
        if (settings.off("placewatch")) texts.back() = text::replace_all(texts.back(), BAKED_PLACE_WATCH, "false");
        if (settings.off("selpark")) texts.back() = text::replace_all(texts.back(), BAKED_SEL_PARK, "false");
        if (settings.off("recvpark")) texts.back() = text::replace_all(texts.back(), BAKED_RECV_PARK, "false");
        if (settings.off("selclock")) texts.back() = text::replace_all(texts.back(), BAKED_SEL_CLOCK, "false");
        if (settings.off("longlock")) texts.back() = text::replace_all(texts.back(), BAKED_LONG_LOCK, "false");
        if (settings.off("gcskip")) texts.back() = text::replace_all(texts.back(), BAKED_GC_SKIP, "false");
        if (settings.off("gcplain")) texts.back() = text::replace_all(texts.back(), BAKED_GC_PLAIN, "false");
        if (settings.off("gcrecruns")) texts.back() = text::replace_all(texts.back(), BAKED_GC_REC_RUNS, "false");
        if (settings.off("gcmapscan")) texts.back() = text::replace_all(texts.back(), BAKED_GC_MAP_ENTRIES, "false");
        if (settings.off("growplace")) texts.back() = text::replace_all(texts.back(), BAKED_GROW_PLACE, "false");
        if (settings.off("sliceinline")) texts.back() = text::replace_all(texts.back(), BAKED_SLICE_INLINE, "false");
        if (settings.off("copyinline")) texts.back() = text::replace_all(texts.back(), BAKED_COPY_INLINE, "false");
        if (settings.off("tablekeys")) texts.back() = text::replace_all(texts.back(), BAKED_TABLE_KEYS, "false");
        if (settings.off("caseblocks")) texts.back() = text::replace_all(texts.back(), BAKED_CASE_BLOCKS, "false");
        if (settings.off("httpkeep")) texts.back() = text::replace_all(texts.back(), BAKED_HTTP_KEEP, "false");
        // Under a built-in time limit the runtime's own loops poll, and a
        // loop's poll flushes: not inside the gather's own lock.
        if (settings.off("netgather") || time_limit != "0") texts.back() = text::replace_all(texts.back(), BAKED_NET_GATHER, "false");
        if (settings.off("gatherpolls")) texts.back() = text::replace_all(texts.back(), BAKED_OWED_POLLS, "false");
        if (settings.off("fitread")) texts.back() = text::replace_all(texts.back(), BAKED_FIT_READ, "false");
        if (settings.off("pollsleep")) texts.back() = text::replace_all(texts.back(), BAKED_POLL_SLEEP, "false");
        if (settings.off("chunksfit")) texts.back() = text::replace_all(texts.back(), BAKED_CHUNKS_FIT, "false");
        if (settings.off("writeorder")) texts.back() = text::replace_all(texts.back(), BAKED_WRITE_ORDER, "false");
        if (settings.off("httpkeepall")) texts.back() = text::replace_all(texts.back(), BAKED_KEEP_ANY_METHOD, "false");
        if (settings.off("lazymap")) texts.back() = text::replace_all(texts.back(), BAKED_LAZY_MAP, "false");
        if (settings.off("keycache")) texts.back() = text::replace_all(texts.back(), BAKED_KEY_CACHE, "false");
        if (settings.off("memostr")) texts.back() = text::replace_all(texts.back(), BAKED_MEMO_STR, "false");
        if (settings.off("mapsmall")) texts.back() = text::replace_all(texts.back(), BAKED_MAP_SMALL, "false");
        if (settings.off("smallfirst")) texts.back() = text::replace_all(texts.back(), BAKED_SMALL_FIRST, "false");
        if (settings.off("mapcachelate")) texts.back() = text::replace_all(texts.back(), BAKED_MAP_CACHE_LATE, "false");
        if (settings.off("keyshare")) texts.back() = text::replace_all(texts.back(), BAKED_KEY_SHARE, "false");
        if (settings.off("mapflat")) texts.back() = text::replace_all(texts.back(), BAKED_MAP_FLAT, "false");
        if (settings.off("listeqbytes")) texts.back() = text::replace_all(texts.back(), BAKED_LIST_EQ_BYTES, "false");
        if (settings.off("cachelazy")) texts.back() = text::replace_all(texts.back(), BAKED_CACHE_LAZY, "false");
        if (settings.off("flatgrow")) texts.back() = text::replace_all(texts.back(), BAKED_FLAT_GROW, "false");
        if (settings.off("pollmain")) texts.back() = text::replace_all(texts.back(), BAKED_POLL_MAIN, "false");
        if (settings.off("gckeys")) texts.back() = text::replace_all(texts.back(), BAKED_GC_TEXT_KEYS, "false");
        if (settings.off("gckeyruns")) texts.back() = text::replace_all(texts.back(), BAKED_GC_KEY_RUNS, "false");
        if (settings.off("gclistruns")) texts.back() = text::replace_all(texts.back(), BAKED_GC_LIST_RUNS, "false");
        if (settings.off("gcshare")) texts.back() = text::replace_all(texts.back(), BAKED_GC_SHARE, "false");
        if (settings.off("gcparlow")) texts.back() = text::replace_all(texts.back(), BAKED_GC_PAR_LOW, "false");
        if (settings.off("gcparlive")) texts.back() = text::replace_all(texts.back(), BAKED_GC_PAR_LIVE, "false");
        if (settings.off("privatelook")) texts.back() = text::replace_all(texts.back(), BAKED_PRIVATE_LOOK, "false");
        if (settings.off("threadfree")) texts.back() = text::replace_all(texts.back(), BAKED_THREAD_FREE, "false");
        if (settings.off("eightclass")) texts.back() = text::replace_all(texts.back(), BAKED_EIGHT_CLASSES, "false");
        if (settings.off("class56")) texts.back() = text::replace_all(texts.back(), BAKED_CLASS56, "false");
        if (settings.off("hotapart")) texts.back() = text::replace_all(texts.back(), BAKED_COUNTERS_APART, "false");
        if (settings.off("copywords")) texts.back() = text::replace_all(texts.back(), BAKED_COPY_WORDS, "false");
        if (settings.off("copysteps")) texts.back() = text::replace_all(texts.back(), BAKED_COPY_STEPS, "false");
        if (settings.off("shiftwords")) texts.back() = text::replace_all(texts.back(), BAKED_SHIFT_WORDS, "false");
        if (settings.off("slicedirect")) texts.back() = text::replace_all(texts.back(), BAKED_SLICE_DIRECT, "false");
        if (settings.off("digitsonce")) texts.back() = text::replace_all(texts.back(), BAKED_DIGITS_ONCE, "false");
        if (settings.off("intdirect")) texts.back() = text::replace_all(texts.back(), BAKED_INT_DIRECT, "false");
        if (settings.off("keysinplace")) texts.back() = text::replace_all(texts.back(), BAKED_KEYS_INPLACE, "false");
        if (settings.off("sortruns")) texts.back() = text::replace_all(texts.back(), BAKED_SORT_RUNS, "false");
        if (settings.off("trimbytes")) texts.back() = text::replace_all(texts.back(), BAKED_TRIM_BYTES, "false");
        if (settings.off("sliceends")) texts.back() = text::replace_all(texts.back(), BAKED_SLICE_ENDS, "false");
        if (settings.off("shiftruns")) texts.back() = text::replace_all(texts.back(), BAKED_SHIFT_RUNS, "false");
        if (settings.off("shiftbytes")) texts.back() = text::replace_all(texts.back(), BAKED_SHIFT_BYTES, "false");
        if (settings.off("copywide")) texts.back() = text::replace_all(texts.back(), BAKED_COPY_WIDE, "false");
        if (settings.off("midfast")) texts.back() = text::replace_all(texts.back(), BAKED_MID_FAST, "false");
        if (settings.off("headerclass")) texts.back() = text::replace_all(texts.back(), BAKED_HEADER_CLASSES, "false");
        if (settings.off("quickalloc")) texts.back() = text::replace_all(texts.back(), BAKED_QUICK_ALLOC, "false");
        if (settings.off("leafinline")) texts.back() = text::replace_all(texts.back(), BAKED_LEAF_INLINE, "false");
        if (settings.off("leafword")) texts.back() = text::replace_all(texts.back(), BAKED_LEAF_WORD, "false");
        if (settings.off("sumpass")) texts.back() = text::replace_all(texts.back(), BAKED_SUM_PASS, "false");
        if (settings.off("slotkeep")) texts.back() = text::replace_all(texts.back(), BAKED_SLOT_KEEP, "false");
        if (settings.off("keybump")) texts.back() = text::replace_all(texts.back(), BAKED_KEY_BUMP, "false");
        if (settings.off("sharelate")) texts.back() = text::replace_all(texts.back(), BAKED_SHARE_LATE, "false");
        if (settings.off("slotsquick")) texts.back() = text::replace_all(texts.back(), BAKED_SLOTS_QUICK, "false");
        if (settings.off("fiberslot")) texts.back() = text::replace_all(texts.back(), BAKED_FIBER_SLOT, "false");
        if (settings.off("errslot")) texts.back() = text::replace_all(texts.back(), BAKED_ERR_SLOT, "false");
        if (settings.off("threadalloc")) texts.back() = text::replace_all(texts.back(), BAKED_THREAD_ALLOC, "false");
        if (settings.off("leafshort")) texts.back() = text::replace_all(texts.back(), BAKED_LEAF_SHORT, "false");
        if (settings.off("leafroom")) texts.back() = text::replace_all(texts.back(), BAKED_LEAF_ROOM, "false");
        if (settings.off("parseshort")) texts.back() = text::replace_all(texts.back(), BAKED_PARSE_SHORT, "false");
        if (settings.off("floatquick")) texts.back() = text::replace_all(texts.back(), BAKED_FLOAT_QUICK, "false");
        if (settings.off("anytwo")) texts.back() = text::replace_all(texts.back(), BAKED_ANY_TWO, "false");
        if (settings.off("randmask")) texts.back() = text::replace_all(texts.back(), BAKED_RAND_MASK, "false");
        if (settings.off("randfast")) texts.back() = text::replace_all(texts.back(), BAKED_RAND_FAST, "false");
        if (settings.off("readstat")) texts.back() = text::replace_all(texts.back(), BAKED_READ_STAT, "false");
        if (settings.off("flagsort")) texts.back() = text::replace_all(texts.back(), BAKED_FLAG_SORT, "false");
        if (settings.off("allocpoll")) texts.back() = text::replace_all(texts.back(), BAKED_ALLOC_POLL, "-1");
        if (settings.off("freecredit")) texts.back() = text::replace_all(texts.back(), BAKED_FREE_CREDIT, "false");
        if (settings.off("freeruns")) texts.back() = text::replace_all(texts.back(), BAKED_FREE_RUNS, "false");
        if (settings.off("refillpiece")) texts.back() = text::replace_all(texts.back(), BAKED_REFILL_PIECE, "false");
        if (settings.off("shorthash")) texts.back() = text::replace_all(texts.back(), BAKED_SHORT_HASH, "false");
        if (settings.off("plainkeys")) texts.back() = text::replace_all(texts.back(), BAKED_PLAIN_KEYS, "false");
        if (settings.off("flatkeys")) texts.back() = text::replace_all(texts.back(), BAKED_FLAT_KEYS, "false");
        if (settings.off("keyform")) texts.back() = text::replace_all(texts.back(), BAKED_KEY_FORM, "false");
        if (settings.off("mapplace")) texts.back() = text::replace_all(texts.back(), BAKED_MAP_PLACE, "false");
        if (settings.off("mapshift")) texts.back() = text::replace_all(texts.back(), BAKED_MAP_SHIFT, "false");
        if (settings.off("chartext")) texts.back() = text::replace_all(texts.back(), BAKED_CHAR_TEXTS, "false");
        if (settings.off("mutexfair")) texts.back() = text::replace_all(texts.back(), BAKED_MUTEX_FAIR, "false");
        if (settings.off("mutexlook")) texts.back() = text::replace_all(texts.back(), BAKED_MUTEX_LOOK, "false");
        if (settings.off("mainhand")) texts.back() = text::replace_all(texts.back(), BAKED_MAIN_HAND, "false");
        if (settings.off("mutexquick")) texts.back() = text::replace_all(texts.back(), BAKED_MUTEX_QUICK, "false");
        if (settings.off("forinline")) texts.back() = text::replace_all(texts.back(), BAKED_FOR_INLINE, "false");
        if (settings.off("gcpace")) texts.back() = text::replace_all(texts.back(), BAKED_GC_PACE_SMALL, "false");
        if (settings.off("gcpaceheld")) texts.back() = text::replace_all(texts.back(), BAKED_GC_PACE_HELD, "false");
        if (settings.off("gatherdrop")) texts.back() = text::replace_all(texts.back(), BAKED_GATHER_DROP, "false");
        if (settings.off("helpunlink")) texts.back() = text::replace_all(texts.back(), BAKED_HELP_UNLINK, "false");
        if (settings.off("dropsmall")) texts.back() = text::replace_all(texts.back(), BAKED_DROP_SMALL, "false");
        if (settings.off("gcfloorbind")) texts.back() = text::replace_all(texts.back(), BAKED_GC_FLOOR_BIND, "false");
        if (settings.off("gcsteady")) texts.back() = text::replace_all(texts.back(), BAKED_GC_STEADY, "false");
        if (settings.off("gcroomfree")) texts.back() = text::replace_all(texts.back(), BAKED_GC_ROOM_FREE, "false");
        if (settings.off("gcroomcap")) texts.back() = text::replace_all(texts.back(), BAKED_GC_ROOM_CAP, "false");
        if (settings.off("gcramp")) texts.back() = text::replace_all(texts.back(), BAKED_GC_RAMP, "false");
        if (settings.off("gcfreecap")) texts.back() = text::replace_all(texts.back(), BAKED_GC_FREE_CAP, "false");
        if (settings.off("gclarge")) texts.back() = text::replace_all(texts.back(), BAKED_LARGE_FIRST, "false");
        if (settings.off("gcidle")) texts.back() = text::replace_all(texts.back(), BAKED_GC_IDLE_ROOM, "false");
        if (settings.off("gcbase")) texts.back() = text::replace_all(texts.back(), BAKED_GC_BASE_SKIP, "0");
        if (settings.off("gcgrowsmooth")) texts.back() = text::replace_all(texts.back(), BAKED_GC_GROW_SMOOTH, "false");
        if (settings.off("hugelate")) texts.back() = text::replace_all(texts.back(), BAKED_HUGE_LATE, "false");
        if (settings.off("setindexsmall")) texts.back() = text::replace_all(texts.back(), BAKED_SMALL_SET_INDEX, "false");
        if (settings.off("listfit")) texts.back() = text::replace_all(texts.back(), BAKED_LIST_FIT, "false");
        if (settings.off("listplace")) texts.back() = text::replace_all(texts.back(), BAKED_LIST_PLACE, "false");
        if (settings.off("flatplace")) texts.back() = text::replace_all(texts.back(), BAKED_FLAT_PLACE, "false");
        if (settings.off("caseshare")) texts.back() = text::replace_all(texts.back(), BAKED_CASE_SHARE, "false");
        if (settings.off("mapfit")) texts.back() = text::replace_all(texts.back(), BAKED_MAP_FIT, "false");
        if (settings.off("setstride")) texts.back() = text::replace_all(texts.back(), BAKED_SET_STRIDE, "false");
        if (settings.off("setindex")) texts.back() = text::replace_all(texts.back(), BAKED_SET_INDEX, "false");
        if (settings.off("mapindex")) texts.back() = text::replace_all(texts.back(), BAKED_MAP_INDEX, "false");
        if (settings.off("mapregrow")) texts.back() = text::replace_all(texts.back(), BAKED_MAP_REGROW, "false");
        if (settings.off("freerecount")) texts.back() = text::replace_all(texts.back(), BAKED_FREE_RECOUNT, "false");
        if (settings.off("chanquick")) texts.back() = text::replace_all(texts.back(), BAKED_CHAN_QUICK, "false");
        if (settings.off("listsmall")) texts.back() = text::replace_all(texts.back(), BAKED_LIST_SMALL, "false");
        if (settings.off("lnonce")) texts.back() = text::replace_all(texts.back(), BAKED_LN_ONCE, "false");
        if (settings.off("trigonce")) texts.back() = text::replace_all(texts.back(), BAKED_TRIG_ONCE, "false");
        if (settings.off("tablanes")) texts.back() = text::replace_all(texts.back(), BAKED_TAB_LANES, "false");
        if (settings.off("piecealloc")) texts.back() = text::replace_all(texts.back(), BAKED_PIECE_ALLOC, "false");
        if (settings.off("powquick")) texts.back() = text::replace_all(texts.back(), BAKED_POW_QUICK, "false");
        if (settings.off("setsized")) texts.back() = text::replace_all(texts.back(), BAKED_SET_SIZED, "false");
        if (settings.off("lnsums")) texts.back() = text::replace_all(texts.back(), BAKED_LN_SUMS, "false");
        if (settings.off("tabpair")) texts.back() = text::replace_all(texts.back(), BAKED_TAB_PAIR, "false");
        if (settings.off("floatentry")) texts.back() = text::replace_all(texts.back(), BAKED_FLOAT_ENTRY, "false");
        if (settings.off("expscale")) texts.back() = text::replace_all(texts.back(), BAKED_EXP_SCALE, "false");
        if (settings.off("hypotfast")) texts.back() = text::replace_all(texts.back(), BAKED_HYPOT_FAST, "false");
        if (settings.off("tabxor")) texts.back() = text::replace_all(texts.back(), BAKED_TAB_XOR, "false");
        if (settings.off("expbits")) texts.back() = text::replace_all(texts.back(), BAKED_EXP_BITS, "false");
        if (settings.off("jsonplain")) texts.back() = text::replace_all(texts.back(), BAKED_JSON_PLAIN, "false");
        if (settings.off("expshort")) texts.back() = text::replace_all(texts.back(), BAKED_EXP_SHORT, "false");
        if (settings.off("alphablocks")) texts.back() = text::replace_all(texts.back(), BAKED_ALPHA_BLOCKS, "false");
        if (settings.off("casewords")) texts.back() = text::replace_all(texts.back(), BAKED_CASE_WORDS, "false");
        if (instrumented)
            texts.back() = text::replace_all(text::replace_all(texts.back(), TRACE_FILES, "trace_exit()"), TRACE_CAPTURE,
                                             "tr_capture()");
        if (serves) texts.back() = text::replace_all(texts.back(), SERVE_EXIT, "serve_at_exit()");
        if (text::contains(texts.back(), RECORDED_WRAPPERS))
            texts.back() = text::replace_all(texts.back(), RECORDED_WRAPPERS, stdfn::recorded_wrappers());
        read.emplace_back(path, std::move(*t));
        files.push_back(ast::SourceFile{path, "rt", base});
        base += (int64_t)std::count(texts.back().begin(), texts.back().end(), '\n') + 1;
    }
    if (time_limit != "0") texts.push_back(LOOP_POLL_HOOK);
    std::string joined = text::join(texts, "\n");
    // The parse is the same for the same text and compiler: kept from an
    // earlier build, it is read back instead. Only a clean parse is kept.
    // Only the headers and what the lowering reaches: cheaper than reading a
    // kept tree, so nothing is kept. A problem has the text parsed whole.
    if (settings.on("rtlater")) {
        phases::mark("runtime texts");
        if (auto later = syntax::parse_later_bodies(joined, settings.threads)) {
            phases::mark("runtime headers parsed");
            ast::Program prog = std::move(later->prog);
            prog.files = std::move(files);
            return prog;
        }
    }
    bool parts = settings.on("rtparts");
    std::string entry = runtime_store_entry(joined, settings.runtime_store, parts);
    if (!entry.empty())
        if (auto kept = stored_runtime(entry, parts, settings.threads)) {
            kept->files = std::move(files);
            return std::move(*kept);
        }
    phases::mark("runtime texts");
    syntax::Lexed lexed = syntax::lex(joined);
    phases::mark("runtime lexed");
    bool lex_clean = lexed.diags.empty();
    // In pieces side by side, unless ZYL_OPT_OFF names rtpieces; a piece
    // with a problem has the text parsed whole, for the reports.
    std::optional<syntax::Parsed> pieces;
    if (lex_clean && settings.on("rtpieces") && settings.threads > 1) {
        pieces = syntax::parse_tokens_in_pieces(lexed.tokens, settings.threads);
        if (!pieces && lexed.tokens.empty()) lexed = syntax::lex(joined);
    }
    syntax::Parsed parsed = pieces ? std::move(*pieces) : syntax::parse_tokens(std::move(lexed.tokens));
    phases::mark("runtime parsed");
    // A problem is reported in its own file, each file checked alone: a
    // second parse of the whole runtime only when the joined one saw one.
    // Past the files' checks the joined parse's diagnostics say nothing new.
    if (!lex_clean || !parsed.diags.empty()) {
        for (const auto& [path, t] : read)
            if (auto clean = check_runtime_file(path, t); !clean) return err(clean.error());
    } else if (!entry.empty()) {
        store_runtime(entry, parsed.prog, parts, settings.off("rtwrite") ? 1 : settings.threads);
    }
    phases::mark("runtime stored");
    ast::Program prog = std::move(parsed.prog);
    prog.files = std::move(files);
    return prog;
}

RuntimeResult runtime(const std::string& rt_dir, const std::string& program, const mir::OptSwitches& settings) {
    return runtime_with(rt_dir, program, "0", "0", settings);
}

Result<std::string, fs::IoError> program_text(const std::string& path) {
    if (text::ends_with(path, ".zyl")) return fs::read_text(path);
    auto paths = source_paths(path);
    if (!paths) return err(paths.error());
    std::vector<std::string> texts;
    for (const std::string& p : *paths) {
        auto t = fs::read_text(p);
        if (!t) return err(t.error());
        texts.push_back(std::move(*t));
    }
    return text::join(texts, "\n");
}

std::string imported_text(const std::string& path, const std::string& text, const std::string& std_dir) {
    std::string file = fwd(path);
    std::string root = text::ends_with(file, ".zyl") ? dir_of(file) : file;
    std::vector<std::string> out{text};
    std::vector<std::string> queue{text};
    std::set<std::string> seen;
    for (size_t q = 0; q < queue.size(); ++q) {
        // Copied: the queue grows while its lines are read.
        std::string entry = queue[q];
        for (const std::string& line : text::split(entry, "\n")) {
            auto used = use_line_module(line);
            if (!used || !seen.insert(*used).second) continue;
            const std::string& name = *used;
            std::string found;
            if (text::starts_with(name, "std.")) {
                auto t = fs::read_text(std_file(std_dir, name));
                if (t) found = *t;
            } else {
                found = module_dir_text(root + "/" + text::replace_all(name, ".", "/"));
            }
            if (found.empty()) continue;
            out.push_back(found);
            queue.push_back(found);
        }
    }
    return text::join(out, "\n");
}

std::optional<std::string> use_line_module(const std::string& line) {
    if (!text::starts_with(line, "use ")) return std::nullopt;
    std::string rest = text::trim(line.substr(4));
    std::string name = rest.substr(0, rest.find(' '));
    // A bare "use " names no module; it would read the root again.
    if (name.empty()) return std::nullopt;
    return name;
}

std::string std_file(const std::string& std_dir, const std::string& module) {
    auto names = text::split(module, ".");
    names.erase(names.begin());
    if (names.size() == 1) return std_dir + "/" + names[0] + "/" + names[0] + ".zyl";
    return std_dir + "/" + text::join(names, "/") + ".zyl";
}

Stopping<Unit> check_runtime_file(const std::string& path, const std::string& text) {
    syntax::Lexed lexed = syntax::lex(text);
    syntax::Parsed parsed = syntax::parse_tokens(std::move(lexed.tokens));
    std::vector<syntax::Diag> diags = lexed.diags;
    diags.insert(diags.end(), parsed.diags.begin(), parsed.diags.end());
    if (diags.empty()) return Unit{};
    std::vector<std::string> lines;
    for (const syntax::Diag& d : diags)
        lines.push_back(ast::place_text(path, d.pos) + ": error[" + d.rule + "]: " + d.message);
    return err(Stop{1, text::join(lines, "\n")});
}

}  // namespace zyl::compile
