% leadgrab  Read a block of frames from a signal file in the 212 packing.
%
%   X = leadgrab (filename, num_leads, initial_sample, end_sample)
%
%   Reads frames initial_sample through end_sample of a multi-lead signal
%   file whose samples are packed two 12-bit two's-complement values in
%   three bytes, the samples of all leads of one frame stored one after
%   another, with no header.
%
%   filename        the path of the signal file, opened as it stands (no
%                   extension added, no folder searched)
%   num_leads       samples per frame; kept in 16 bits (65538 reads as 2)
%   initial_sample  the first frame wanted, counted from 0
%   end_sample      the last frame wanted; initial_sample - 1 gives an
%                   empty matrix
%
%   The three numbers are truncated toward zero (2.9 gives 2, -0.5 gives 0).
%
%   X is a matrix of doubles: its rows are the frames, initial_sample
%   through end_sample; its columns are the leads, num_leads of them; it
%   holds the raw sample values, whole numbers from -2048 to 2047.
%   leadgrab writes no file and keeps nothing between calls.
%
%   Threads (leadgrab.oct): a large block is read by several threads at
%   once, each into its own rows of X, in slabs of frames taken in the
%   file's order; a block of fewer than 524288 cells by the calling thread
%   alone. The result is the same with any number.
%   LEADGRAB_THREADS in the environment, a whole number from 1 up (at most
%   64), sets how many: setenv ('LEADGRAB_THREADS', '1') reads with one
%   thread. Unset, or set to anything else, it is the processors the
%   session may run on, at most 16; in a process forked from the session
%   (the workers of parcellfun, for one) it is 1. Parallel workers (parfor,
%   parcellfun) that set it themselves should set it to 1 or to their share
%   of the processors. LEADGRAB_MIN_CELLS_PER_THREAD (262144 when unset)
%   is the fewest cells that each thread is given; LEADGRAB_SLAB_FRAMES
%   (262144 when unset, one 2 MB page of a column) is the height of a slab,
%   there for tests and measurements.
%
%   Errors, raised through the host's error call (in Octave the message
%   arrives as "leadgrab: MESSAGE"; nothing is left open or allocated):
%
%   Write four input arguments
%   Filename, number of leads, initial sample, end sample
%       Not exactly four inputs. A host whose error call does not return
%       shows the first line only.
%   Write one output argument
%       More than one output asked for.
%   Error: Numeric arguments must be finite and within the 32-bit integer range.
%       A number is NaN or infinite, or truncates to a value outside the
%       signed 32-bit range, or end_sample - initial_sample + 1 lies
%       outside it.
%   Insufficient memory in leadgrab
%       The host cannot make the result matrix.
%   The host's own out-of-memory message (Octave: "failed to allocate N
%   bytes of memory" for a MEX file, "out of memory or dimension too large
%   for Octave's index type" for leadgrab.oct)
%       The result matrix is too large for the memory there is.
%   The host's own message for a negative size (a MEX file in Octave:
%   failed to allocate -16 bytes of memory); from leadgrab.oct:
%   Error: Requested block has a negative size (end_sample below
%   initial_sample - 1, or num_leads from 32768 to 65535 in 16 bits).
%       end_sample below initial_sample - 1, or a num_leads that reads as
%       negative in 16 bits (32768 to 65535). A MEX file hands the
%       negative size to the host, whose answer it is.
%   The host's own message for a number that is not one (Octave: "invalid
%   conversion from real matrix to real scalar", "wrong type argument")
%       A number given as an empty array, a cell, a struct or a function
%       handle. Any other array gives its first element.
%   Error: Unable to open input file.
%       The file cannot be opened for reading.
%   Error: Unable to read input file.
%       A read of the file failed (an I/O error, a network file system gone,
%       a folder given as the name); leadgrab.oct adds the system's reason:
%       "Error: Unable to read input file: Is a directory.".
%   Error: Requested samples lie outside the input file.
%       A wanted sample lies before the start of the file (a negative
%       initial_sample) or past its end; a sample counts as in the file
%       when both bytes it is built from are. A block of no cells never
%       raises it.
%
%   Example: the sample record that comes with leadgrab holds the first
%   minute of MIT-BIH Arrhythmia Database record 100, two leads at 360
%   frames a second. At the top of the leadgrab sources,
%
%     X = leadgrab ('examples/mitdb-100-first-minute.dat', 2, 0, 9)
%
%   gives ten rows: 995 1011 eight times, then 1000 1008 and 997 1008.
%   In Octave, after pkg load leadgrab, the record is in the package:
%
%     info = pkg ('list', 'leadgrab');
%     record = fullfile (info{1}.dir, 'examples', 'mitdb-100-first-minute.dat');
%     X = leadgrab (record, 2, 0, 9)
%
%   A whole file: a sample is in the file when both bytes it is built from
%   are, so a file of b bytes holds floor (b * 2 / 3 / num_leads) whole
%   frames, and this reads them all:
%
%     d = dir (record);
%     X = leadgrab (record, 2, 0, floor (d.bytes * 2 / 3 / 2) - 1);
