// Start-up tuning of the C library's memory allocator for runs that build large documents.
#pragma once

namespace orvela {

// A planner or a large feed fills tens to hundreds of megabytes of fresh memory, and on
// virtual machines every newly touched 4 KiB page costs a fault of several microseconds. With
// glibc this asks for transparent huge pages on the heap and lets the heap grow in large
// steps, which cuts those faults by an order of magnitude. The allocator reads the setting only
// when a program starts, so the program is started again in place (same arguments) with it.
//
// Call first thing in main(). Nothing happens when GLIBC_TUNABLES is already set (the user's
// choice is kept), when ORVELA_NO_ALLOCATOR_TUNING is set, under valgrind, or when the restart
// fails; the restarted program removes the setting from its environment again, so processes
// it starts do not inherit it.
void tune_allocator_for_large_documents(char** argv);

}  // namespace orvela
