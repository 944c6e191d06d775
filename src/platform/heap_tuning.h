#pragma once
// How the process's allocator treats freed memory. Called once, first thing in main (and by the
// benchmarks, which measure what the program does).

namespace tesmora::platform {

// Every reload, search and tool call builds the full list of notes (megabytes of text) and drops
// the previous one. With glibc's defaults the freed heap is handed back to the system at once and
// faulted in again page by page on the next list, which costs more than reading the database.
// Keeping that memory for reuse makes repeated lists cost what copying the text costs. Does
// nothing with another C library.
void keep_freed_heap_for_reuse();

} // namespace tesmora::platform
