/*
 * The native floors for make bench: they move only the bytes that a read of a
 * block must move. Each makes a double matrix of the given size the way
 * leadgrab.oct makes its result (memory taken uninitialised and handed to
 * Octave as it stands, advised to use 2 MB pages) and, with as many threads
 * as leadgrab.oct would read it with, each with a stream of its own, reads
 * the block's bytes from the file in chunks of the reader's 16384 pairs and
 * writes every cell once, with no decoding. The cells are written with
 * streaming stores, which write a line without first reading it from memory.
 *
 * In runs (the floor): each thread takes one run of chunks, and writes each
 * chunk's 32768 cells as one run of the column-major matrix. No reader moves
 * less, short of not having the kernel zero its new pages.
 *
 * In the reader's order: the threads take the block's slabs or ranges as the
 * reader does (parallel_read.h), and write each chunk's frames as a run in
 * every column, as the reader's stores go.
 */
#include <octave/oct.h>

#include <emmintrin.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "parallel_read.h"
#include "uninitialised_matrix.h"

static const int64_t chunk_pairs = 16384;

/* Cells `from` to `to` - 1 at `out` set to `value`, 16 bytes a store from the first on 16 bytes' alignment. */
static void stream_run(double *out, int64_t from, int64_t to, double value)
{
    int64_t k = from;
    for (; k < to && ((uintptr_t)(out + k) & 15) != 0; k++)
        out[k] = value;
    for (; k + 2 <= to; k += 2)
        _mm_stream_pd(out + k, _mm_set1_pd(value));
    for (; k < to; k++)
        out[k] = value;
}

/* The bytes of the pairs that hold cells `from` to `to` - 1 of the file. */
static size_t pair_bytes(int64_t from, int64_t to)
{
    return (size_t)(3 * ((to + 1) / 2 - from / 2));
}

struct floor_block {
    const char *path;
    double *out;
    int64_t rows, cols;
    int32_t slab_frames, pieces; /* as parallel_read.h cuts the block; pieces 0: in runs */
    int threads;
    std::atomic<int32_t> next_piece;
};

/* Chunks `first` to `next` - 1, in runs: each read, then its cells written as one run. */
static bool read_run(FILE *stream, floor_block *block, int64_t first, int64_t next)
{
    int64_t cells = block->rows * block->cols, chunk_cells = 2 * chunk_pairs;
    unsigned char chunk[3 * chunk_pairs];
    if (std::fseek(stream, (long)(3 * chunk_pairs * first), SEEK_SET) != 0)
        return false;
    for (int64_t c = first; c < next; c++) {
        int64_t from = c * chunk_cells, to = std::min(cells, from + chunk_cells);
        size_t wanted = pair_bytes(from, to);
        if (std::fread(chunk, 1, wanted, stream) < wanted)
            return false;
        stream_run(block->out, from, to, chunk[0]);
    }
    return true;
}

/* Frames `first` to `next` - 1, in the reader's order: chunk by chunk, each chunk's frames a run in every column. */
static bool read_piece(FILE *stream, floor_block *block, int64_t first, int64_t next)
{
    int64_t cols = block->cols, chunk_frames = 2 * chunk_pairs / cols;
    unsigned char chunk[3 * chunk_pairs + 3];
    if (std::fseek(stream, (long)(3 * (first * cols / 2)), SEEK_SET) != 0)
        return false;
    for (int64_t frame = first; frame < next; frame += chunk_frames) {
        int64_t frames = std::min(chunk_frames, next - frame);
        size_t wanted = pair_bytes(frame * cols, (frame + frames) * cols);
        if (std::fread(chunk, 1, wanted, stream) < wanted)
            return false;
        for (int64_t c = 0; c < cols; c++)
            stream_run(block->out + c * block->rows, frame, frame + frames, chunk[0]);
    }
    return true;
}

/* One thread's share: run `k` of the threads', or pieces from the counter; `done` when all was read. */
static void read_and_write(floor_block *block, int k, char *done)
{
    FILE *stream = std::fopen(block->path, "rb");
    if (stream == nullptr)
        return;
    bool whole = true;
    if (block->pieces == 0) {
        int64_t chunks = (block->rows * block->cols + 2 * chunk_pairs - 1) / (2 * chunk_pairs);
        whole = read_run(stream, block, chunks * k / block->threads, chunks * (k + 1) / block->threads);
    } else {
        for (int32_t piece; whole && (piece = block->next_piece.fetch_add(1)) < block->pieces;)
            whole = read_piece(stream, block, piece_start((int32_t)block->rows, block->pieces, block->slab_frames, piece),
                               piece_start((int32_t)block->rows, block->pieces, block->slab_frames, piece + 1));
    }
    _mm_sfence();
    *done = whole;
    std::fclose(stream);
}

DEFUN_DLD(bench_floor_oct, args, ,
          "[x, threads] = bench_floor_oct (file, rows, cols, in_order): a matrix of that size, each cell written "
          "once as the block's bytes are read from the file, in runs or (in_order true) in the reader's order, "
          "and the threads that did it")
{
    std::string path = args(0).string_value();
    octave_idx_type rows = args(1).idx_type_value(), cols = args(2).idx_type_value();
    bool in_order = args.length() > 3 && args(3).bool_value();
    int64_t cells = (int64_t)rows * cols;
    Matrix result = uninitialised_matrix(rows, cols);
    floor_block block;
    block.path = path.c_str();
    block.out = result.fortran_vec();
    block.rows = rows;
    block.cols = cols;
    block.threads = reading_threads(cells);
    block.slab_frames = block_slab_frames((int32_t)rows, block.threads);
    block.pieces = !in_order ? 0 : block.slab_frames == 0 ? block.threads : slab_count((int32_t)rows, block.slab_frames);
    block.next_piece = 0;
    advise_huge_pages(block.out, cells);
    std::vector<std::thread> workers;
    std::vector<char> done(block.threads, 0);
    for (int k = 1; k < block.threads; k++)
        workers.emplace_back(read_and_write, &block, k, &done[k]);
    read_and_write(&block, 0, &done[0]);
    for (std::thread &worker : workers)
        worker.join();
    for (char thread_done : done)
        if (!thread_done)
            error("bench_floor_oct: %s: the block's bytes could not all be read", path.c_str());
    return ovl(result, block.threads);
}
