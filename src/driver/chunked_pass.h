// A pass over the data stream in chunks, taken apart and solved on worker threads: every pass
// with more than one thread, whatever the stream (regular files, a pipe, a FIFO) and the window
// mode. Its pieces: chunk_planner (the planner: the cuts, and the interval that crosses them),
// chunk_reader and data_chunk (the stream's lines kept in chunks), chunk_pipeline (the threads),
// chunk_job (what goes from thread to thread).
//
// The driver's thread runs the record loop over the file without the sources (the planner): every
// header and data line read and converted, the block lines passed over. So it knows the loop's
// records exactly at every record: the reader state, the span, the times, the window, the Doppler
// half-width, the counters. It cuts the file into chunks of whole lines, at a record where a
// velocity interval ends once a chunk holds RunContext::chunk_bytes bytes or has closed 256
// intervals (or at any record once it holds chunk_limit_bytes), as it reads it (never further
// ahead than the chunks on their way), and hands each chunk over with a
// copy of the loop's records as they stood before its first record was read. A worker reads its
// chunk as the file (its first record once more), stores the sources and closes and solves the
// intervals that end inside it with solver records of its own, as the one-thread loop would; the
// record that ends its last interval is the first of the next chunk and is read by both. One more
// thread takes the chunks in file order and replays what they kept (driver/solved_interval.h). An
// interval that crosses a cut is kept by the chunks in pieces (its sources and bin counts), put
// together and solved in that thread.
//
// Two things the planner cannot know are left open by the workers and settled in order: the
// zenith widths the bins take from the last record whose sources reached them (a chunk starts with
// them unknown, and an interval closed before its chunk set them is given the widths the chunks
// before it left), and the sources of an interval that crosses a cut.
//
// Errors are kept where they happen: a line that cannot be converted, a read that fails, a file
// that cannot be opened and a stop request end the chunk that meets them, and stop the run when
// that chunk's turn comes, after everything before them has been written.
#pragma once

namespace qorv::driver {

struct RunContext;

// The records of a pass after the first (read into ctx.record and found to be the data's) with
// `workers` worker threads: reports, console lines and run records as on one thread, the last
// interval closed too. A failure of any thread is thrown here.
void run_chunked_pass(RunContext& ctx, int workers);

}  // namespace qorv::driver
