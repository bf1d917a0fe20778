/*
 * The native floor for make bench: moves only the bytes that a read of a
 * block must move. It makes a double matrix of the given size the way
 * leadgrab.oct makes its result (memory taken uninitialised and handed to
 * Octave as it stands, advised to use 2 MB pages) and, with as many threads
 * as leadgrab.oct would read it with, reads the block's bytes from the file
 * and writes every cell once. Each thread takes one run of chunks: it reads
 * a chunk's 49152 bytes (the reader's 16384 pairs) with its own stream, then
 * writes that chunk's 32768 cells of the column-major matrix, with no
 * decoding. The cells are written with streaming stores, which write a line
 * without first reading it from memory: no reader moves less, short of not
 * having the kernel zero its new pages.
 */
#include <octave/oct.h>

#include <emmintrin.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "parallel_read.h"
#include "uninitialised_matrix.h"

static const int64_t chunk_bytes = 49152, chunk_cells = chunk_bytes / 3 * 2;

/*
 * Chunks `first` to `next` - 1 of the block of `cells` cells: each read, then
 * its cells written 16 bytes a store (chunks start on 16 bytes' alignment),
 * fenced as the reader's stores are; `done` is set when all were read.
 */
static void read_and_write(const char *path, double *out, int64_t cells, int64_t first, int64_t next, char *done)
{
    FILE *stream = std::fopen(path, "rb");
    if (stream == nullptr)
        return;
    unsigned char chunk[chunk_bytes];
    if (std::fseek(stream, (long)(first * chunk_bytes), SEEK_SET) == 0) {
        int64_t c = first;
        for (; c < next; c++) {
            int64_t from = c * chunk_cells, to = std::min(cells, from + chunk_cells);
            size_t wanted = (size_t)((to - from + 1) / 2 * 3);
            if (std::fread(chunk, 1, wanted, stream) < wanted)
                break;
            __m128d value = _mm_set1_pd((double)chunk[0]);
            int64_t k = from;
            for (; k + 2 <= to; k += 2)
                _mm_stream_pd(out + k, value);
            if (k < to)
                out[k] = chunk[0];
        }
        *done = c == next;
    }
    _mm_sfence();
    std::fclose(stream);
}

DEFUN_DLD(bench_floor_oct, args, ,
          "[x, threads] = bench_floor_oct (file, rows, cols): a matrix of that size, each cell written once as the "
          "block's bytes are read from the file, and the threads that did it")
{
    std::string path = args(0).string_value();
    octave_idx_type rows = args(1).idx_type_value(), cols = args(2).idx_type_value();
    int64_t cells = (int64_t)rows * cols, chunks = (cells + chunk_cells - 1) / chunk_cells;
    Matrix result = uninitialised_matrix(rows, cols);
    double *out = result.fortran_vec();
    advise_huge_pages(out, cells);
    int threads = reading_threads(cells);
    std::vector<std::thread> workers;
    std::vector<char> done(threads, 0);
    for (int k = 1; k < threads; k++)
        workers.emplace_back(read_and_write, path.c_str(), out, cells, chunks * k / threads,
                             chunks * (k + 1) / threads, &done[k]);
    read_and_write(path.c_str(), out, cells, 0, chunks / threads, &done[0]);
    for (std::thread &worker : workers)
        worker.join();
    for (char thread_done : done)
        if (!thread_done)
            error("bench_floor_oct: %s: the block's bytes could not all be read", path.c_str());
    return ovl(result, threads);
}
