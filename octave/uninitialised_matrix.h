/*
 * An Octave matrix whose cells are not yet written, for a caller that writes
 * each cell once. From Octave 7 on, Matrix (rows, cols) sets every cell to
 * zero, and the headers have an Array constructor that takes over memory from
 * its allocator: the matrix takes its memory uninitialised and hands it over.
 * Older headers have no such constructor in public, and there the matrix is
 * Matrix (rows, cols), whose memory comes from new double[], unwritten. What
 * the headers offer decides, not their version. LEADGRAB_MATRIX_ROWS_COLS
 * takes the older way on any headers, so that it is built and tested here.
 */
#ifndef LEADGRAB_UNINITIALISED_MATRIX_H
#define LEADGRAB_UNINITIALISED_MATRIX_H

#include <octave/oct.h>

#include <memory>
#include <type_traits>

#ifdef LEADGRAB_MATRIX_ROWS_COLS
template <typename A>
using array_takes_memory = std::false_type;
#else
template <typename A>
using array_takes_memory = std::is_constructible<A, double *, dim_vector>;
#endif

/* Templates, so that the overload the headers cannot compile is never
 * instantiated; overloads rather than if constexpr, which mkoctfile's compiler
 * may take as C++14 (GCC 10, Octave 6's), where it is an extension that warns. */
template <typename A>
static inline Matrix uninitialised_matrix(octave_idx_type rows, octave_idx_type cols, std::true_type)
{
    std::allocator<double> memory;
    size_t cells = (size_t)rows * (size_t)cols;
    return Matrix(A(memory.allocate(cells), dim_vector(rows, cols)));
}

template <typename A>
static inline Matrix uninitialised_matrix(octave_idx_type rows, octave_idx_type cols, std::false_type)
{
    return Matrix(rows, cols);
}

template <typename A = Array<double>>
static inline Matrix uninitialised_matrix(octave_idx_type rows, octave_idx_type cols)
{
    return uninitialised_matrix<A>(rows, cols, typename array_takes_memory<A>::type());
}

#endif
