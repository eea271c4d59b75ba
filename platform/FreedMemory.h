// Memory the program freed goes back to the system: a long session's resident memory follows
// what it holds, not its busiest moment so far.
#pragma once

// For a program that runs for hours, called once at its start: blocks of 128 KiB and more (the
// views' pictures, decoders' buffers) always get pages of their own, given back when freed. The
// allocator otherwise raises that bound as such blocks are freed and places the next ones among
// small blocks, whose pages it then keeps.
void KeepLargeBlocksApart();

// Hands the allocator's free pages back to the system. Takes a few milliseconds; call it at quiet
// moments where a large amount was just freed (a recording closed, an export done), never on a
// path that runs for each picture.
void ReturnFreedMemory();
