#pragma once
// How the process's allocator gets and keeps its memory. Called once, first thing in main (and by
// the benchmarks, which measure what the program does).

#include <cstddef>

namespace tesmora::platform {

// Every reload, search and tool call builds the full list of notes (megabytes of text) and drops
// the previous one. With glibc's defaults the freed heap is handed back to the system at once and
// faulted in again page by page on the next list, which costs more than reading the database.
// Keeping that memory for reuse makes repeated lists cost what copying the text costs. Does
// nothing with another C library.
void keep_freed_heap_for_reuse();

// In place of keep_freed_heap_for_reuse's bounds, for a process whose largest blocks are the copies
// of one request (`tesmora mcp`: a line and its note, tens of megabytes each, a few alive at once)
// while its tools read lists of small blocks, which the heap goes on keeping: blocks of
// `block_bytes` or more are mapped on their own and handed back when freed, and the heap keeps at
// most `kept_bytes` free at its top. With the larger bounds each freed copy stayed resident beside
// the next, and a line at the bound took four and a half times its size. Does nothing with another
// C library.
void bound_kept_heap(std::size_t block_bytes, std::size_t kept_bytes);

// glibc gives threads heaps of their own, up to eight per core, so that they seldom wait for one
// another; each keeps what its threads freed. The window's work runs on many short-lived threads
// (a whole reading's connections, the deadline rows arranged in parallel, the thread pool), and
// a hundred thousand notes left that many heaps each partly free, resident together. Bounding
// them to one per core keeps the threads as fast and the freed memory shared. Does nothing with
// another C library.
void share_heaps_between_threads();

// Hands the freed heap back to the system now, whatever keep_freed_heap_for_reuse keeps: after a
// peak that comes once (the window's first whole reading of the store), whose freed temporaries
// would otherwise stay resident for the life of the process. Does nothing with another C library.
void give_freed_heap_back();

// Grows the heap now by `bytes`, kept as its free top for what comes next, and asks the kernel to
// back that reserve with large pages where it gives them only on request (transparent huge pages in
// "madvise" mode). A server that answers its first request soon after its start (`tesmora mcp`)
// otherwise faults in the pages of that request's rows and text 4 KB at a time, which on a virtual
// machine costs more than reading them. Only the reserve is asked for: what the heap grows by later
// is in ordinary pages. Does nothing with another C library or allocator.
void reserve_heap_in_large_pages(std::size_t bytes);

// A list of 100,000 notes is a few hundred megabytes of new heap, and faulting it in 4 KB at a time
// costs several times what reading it from the database does. Where the kernel hands out large
// pages only to memory that asks for them (transparent huge pages in "madvise" mode, Debian's
// default), glibc's allocator asks only when its `glibc.malloc.hugetlb` tunable says so, and it
// reads its tunables once, when the process starts. So, with TESMORA_LARGE_PAGES=1 in the
// environment, this runs `executable` again with `argv` and that tunable added to GLIBC_TUNABLES,
// and returns only when it did not: TESMORA_LARGE_PAGES is not 1, the kernel gives
// large pages to all memory or to none, the tunable is already set, this is that second run
// (which puts GLIBC_TUNABLES back as it was, so the processes it starts see the user's own), the
// allocator is not glibc's (the sanitizers replace it), or the exec failed.
void ask_for_large_heap_pages(const char* executable, char** argv);

} // namespace tesmora::platform
