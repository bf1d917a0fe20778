/*
 * The native floor for make bench: makes a double matrix of the given size
 * the way leadgrab.oct makes its result (memory taken uninitialised and handed
 * to Octave as it stands, advised to use 2 MB pages), and writes every cell
 * once with as many threads as leadgrab.oct would read it with, each writing
 * its range of rows of every column, the ranges cut as leadgrab.oct cuts them.
 * Column after column by default; with "frames", in the order the reader
 * writes: the frames of one of its chunks (16384 pairs) across every column,
 * two columns at a time, then the next chunk's.
 */
#include <octave/oct.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "parallel_read.h"
#include "uninitialised_matrix.h"

/*
 * Rows first to next - 1 of every column. The row count, not a constant zero,
 * which the compiler would make a memset with stores of another kind.
 */
static void write_rows(double *out, int64_t rows, int64_t cols, int64_t first, int64_t next)
{
    for (int64_t j = 0; j < cols; j++)
        std::fill(out + j * rows + first, out + j * rows + next, (double)rows);
}

// Two columns at a time, as the reader writes them: two streams of stores go faster than one here.
static void write_rows_in_chunks(double *out, int64_t rows, int64_t cols, int64_t first, int64_t next)
{
    int64_t chunk_frames = std::max<int64_t>(1, 2 * 16384 / cols);
    for (int64_t from = first; from < next; from += chunk_frames) {
        int64_t to = std::min(next, from + chunk_frames);
        for (int64_t j = 0; j + 1 < cols; j += 2) {
            double *a = out + j * rows, *b = a + rows;
            for (int64_t r = from; r < to; r++) {
                a[r] = (double)rows;
                b[r] = (double)rows;
            }
        }
        if (cols % 2 == 1)
            write_rows(out + (cols - 1) * rows, rows, 1, from, to);
    }
}

DEFUN_DLD(bench_floor_oct, args, ,
          "[x, threads] = bench_floor_oct (rows, cols, order): a matrix of that size, each cell written once, and "
          "the threads that wrote it; order \"frames\" writes a chunk's frames across every column in turn")
{
    octave_idx_type rows = args(0).idx_type_value(), cols = args(1).idx_type_value();
    auto write = args.length() > 2 && args(2).string_value() == "frames" ? write_rows_in_chunks : write_rows;
    int64_t cells = (int64_t)rows * cols;
    Matrix result = uninitialised_matrix(rows, cols);
    double *out = result.fortran_vec();
    advise_huge_pages(out, cells);
    int threads = reading_threads(cells);
    std::vector<std::thread> writers;
    for (int k = 1; k < threads; k++)
        writers.emplace_back(write, out, rows, cols, rows * k / threads, rows * (k + 1) / threads);
    write(out, rows, cols, 0, rows / threads);
    for (std::thread &writer : writers)
        writer.join();
    return ovl(result, threads);
}
