# The sources of each build and the test files, named here alone: every
# CMake build that compiles them (this tree's, the platform plug-ins', the
# Windows suites') includes this file. Paths are absolute.
get_filename_component(LEADGRAB_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The reader, which every build compiles, and the MEX gateway, which the MEX
# build and the platform plug-ins put in front of it.
set(LEADGRAB_READER_SOURCES src/block.cpp)
set(LEADGRAB_READER_HEADERS src/leadgrab.h)
set(LEADGRAB_GATEWAY_SOURCES src/leadgrab.cpp)
# The Octave-native build: its entry and its parallel reading, the files of
# octave/ (the package's Makefile and build_leadgrab.m take them so).
set(LEADGRAB_PARALLEL_SOURCES octave/parallel_read.cpp octave/open_signal_file.cpp)
set(LEADGRAB_NATIVE_SOURCES octave/leadgrab.cc ${LEADGRAB_PARALLEL_SOURCES})
set(LEADGRAB_NATIVE_HEADERS octave/uninitialised_matrix.h octave/parallel_read.h octave/open_signal_file.h)
# The host of our own that the tests call the gateway in.
set(LEADGRAB_STANDIN_SOURCES standin/standin.cpp)

# The native suites, run here, under the sanitizers, with the portable
# decoding and for 64-bit Windows; the thread starts and joins go through
# thread_faults.cpp, which counts them.
set(LEADGRAB_NATIVE_TEST_SOURCES tests/table_test.cpp tests/gateway_test.cpp tests/reader_test.cpp
  tests/realdata_test.cpp tests/long_block_test.cpp tests/parallel_read_test.cpp tests/files_test.cpp)
set(LEADGRAB_CASE_TABLE_SOURCES tests/case_table.cpp)
set(LEADGRAB_THREAD_FAULT_SOURCES tests/reliability/thread_faults.cpp)
# The reliability suites, and what they stand on: the reference reader, the
# harness that holds a call against it, the faults put into the stream calls
# and the reader's row reads.
set(LEADGRAB_RELIABILITY_TEST_SOURCES tests/reliability/fault_test.cpp tests/reliability/concurrency_test.cpp
  tests/reliability/reference_test.cpp tests/reliability/reader_reference_test.cpp
  tests/reliability/parallel_faults_test.cpp)
set(LEADGRAB_REFERENCE_SOURCES tests/reliability/reference.cpp tests/reliability/harness.cpp)
set(LEADGRAB_FAULT_SOURCES tests/reliability/io_faults.cpp ${LEADGRAB_THREAD_FAULT_SOURCES}
  tests/reliability/row_reads.cpp)
# Suites of their own program, each named where it is built.
set(LEADGRAB_OTHER_TEST_SOURCES tests/reader_alloc_test.cpp tests/windows/wide_name_test.cpp)

foreach(list READER_SOURCES READER_HEADERS GATEWAY_SOURCES PARALLEL_SOURCES NATIVE_SOURCES NATIVE_HEADERS
             STANDIN_SOURCES NATIVE_TEST_SOURCES CASE_TABLE_SOURCES THREAD_FAULT_SOURCES
             RELIABILITY_TEST_SOURCES REFERENCE_SOURCES FAULT_SOURCES OTHER_TEST_SOURCES)
  list(TRANSFORM LEADGRAB_${list} PREPEND "${LEADGRAB_ROOT}/")
endforeach()
