/*
 * The native floor for make bench: makes a double matrix of the given size
 * the way leadgrab.oct makes its result (memory taken uninitialised and handed
 * to Octave as it stands), writes every cell once and returns it.
 */
#include <octave/oct.h>

#include <algorithm>

#include "uninitialised_matrix.h"

DEFUN_DLD(bench_floor_oct, args, , "bench_floor_oct (rows, cols): a matrix of that size, each cell written once")
{
    octave_idx_type rows = args(0).idx_type_value(), cols = args(1).idx_type_value();
    Matrix result = uninitialised_matrix(rows, cols);
    /* The row count, not a constant zero, which the compiler would make a memset with stores of another kind. */
    std::fill(result.fortran_vec(), result.fortran_vec() + result.numel(), (double)rows);
    return ovl(result);
}
