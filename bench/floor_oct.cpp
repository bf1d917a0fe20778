/*
 * The native floor for make bench: makes a double matrix of the given size
 * the way leadgrab.oct makes its result (memory taken uninitialised and handed
 * to Octave as it stands, advised to use 2 MB pages), and writes every cell
 * once with as many threads as leadgrab.oct would read it with, each thread
 * one run of the column-major matrix: thread k cells k * n / T to
 * (k + 1) * n / T - 1 of its n.
 */
#include <octave/oct.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "parallel_read.h"
#include "uninitialised_matrix.h"

/* The cell count, not a constant zero, which the compiler would make a memset with stores of another kind. */
static void write_run(double *out, int64_t cells, int64_t first, int64_t next)
{
    std::fill(out + first, out + next, (double)cells);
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
