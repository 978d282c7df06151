// Start-up tuning of the C library's memory allocator for runs that build large documents.
#pragma once

namespace orvela {

// A planner or a large feed fills tens to hundreds of megabytes of fresh memory, and on
// virtual machines every newly touched 4 KiB page costs a fault of several microseconds. With
// glibc this lets the heap grow in large steps and asks for transparent huge pages on it, which
// cuts those faults by an order of magnitude. It is set in place, at no cost at start-up.
//
// Call first thing in main(). Nothing happens when GLIBC_TUNABLES is set (the user's choice
// of allocator settings is kept), when ORVELA_NO_ALLOCATOR_TUNING is set, or under valgrind.
void tune_allocator_for_large_documents();

}  // namespace orvela
