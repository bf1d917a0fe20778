/*
 * An Octave matrix whose cells are not yet written. Octave's own
 * Matrix (rows, cols) sets every cell to zero; this one takes its memory
 * uninitialised and owns it from the start, so the caller writes each cell once.
 */
#ifndef LEADGRAB_UNINITIALISED_MATRIX_H
#define LEADGRAB_UNINITIALISED_MATRIX_H

#include <octave/oct.h>

#include <memory>

static inline Matrix uninitialised_matrix(octave_idx_type rows, octave_idx_type cols)
{
    std::allocator<double> memory;
    size_t cells = (size_t)rows * (size_t)cols;
    return Matrix(Array<double>(memory.allocate(cells), dim_vector(rows, cols)));
}

#endif
