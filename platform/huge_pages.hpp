#pragma once
// Fresh memory is costly to fault in one 4 KiB page at a time, on a virtual machine above all,
// and a month's reports fill a few hundred megabytes of it: with the allocator's transparent huge
// pages a cold analysis of 3,00,000 orders ran about a quarter faster. glibc reads that setting
// (the tunable glibc.malloc.hugetlb) only when a process starts, so the program starts itself
// again once with it, keeping its process id, arguments and open files.

namespace zt::platform {

// Call first thing in main. Returns when the setting is already in force, when the caller has
// set glibc.malloc.hugetlb itself, or when starting again fails (the program then runs as it is);
// otherwise does not return.
void start_with_huge_pages(char** argv);

}  // namespace zt::platform
