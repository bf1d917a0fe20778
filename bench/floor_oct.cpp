/*
 * The native floor for make bench: makes a double matrix of the given size
 * the way leadgrab.oct makes its result (memory taken uninitialised and handed
 * to Octave as it stands, advised to use 2 MB pages), and writes every cell
 * once with as many threads as leadgrab.oct would read it with, each thread
 * one run of the column-major matrix: thread k cells k * n / T to
 * (k + 1) * n / T - 1 of its n. The cells are written with streaming stores,
 * which write a line without first reading it from memory: no reader writes
 * the matrix with less, short of not having the kernel zero its new pages.
 */
#include <octave/oct.h>

#include <emmintrin.h>

#include <thread>
#include <vector>

#include "parallel_read.h"
#include "uninitialised_matrix.h"

/* The cell count, 16 bytes a store from the first cell on 16 bytes' alignment, fenced as the reader's stores are. */
static void write_run(double *out, int64_t cells, int64_t first, int64_t next)
{
    double value = (double)cells;
    int64_t k = first;
    for (; k < next && ((uintptr_t)(out + k) & 15) != 0; k++)
        out[k] = value;
    for (; k + 2 <= next; k += 2)
        _mm_stream_pd(out + k, _mm_set1_pd(value));
    for (; k < next; k++)
        out[k] = value;
    _mm_sfence();
}

DEFUN_DLD(bench_floor_oct, args, ,
          "[x, threads] = bench_floor_oct (rows, cols): a matrix of that size, each cell written once, and the "
          "threads that wrote it")
{
    octave_idx_type rows = args(0).idx_type_value(), cols = args(1).idx_type_value();
    int64_t cells = (int64_t)rows * cols;
    Matrix result = uninitialised_matrix(rows, cols);
    double *out = result.fortran_vec();
    advise_huge_pages(out, cells);
    int threads = reading_threads(cells);
    std::vector<std::thread> writers;
    for (int k = 1; k < threads; k++)
        writers.emplace_back(write_run, out, cells, cells * k / threads, cells * (k + 1) / threads);
    write_run(out, cells, 0, cells / threads);
    for (std::thread &writer : writers)
        writer.join();
    return ovl(result, threads);
}
