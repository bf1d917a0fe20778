/*
 * leadgrab as an Octave-native function. The reader fills an Octave matrix
 * whose memory is taken uninitialised and handed to Octave as it stands, so a
 * call writes each cell once and holds one copy of the result, where the MEX
 * build's matrix is zeroed first and copied on return. A large block is read
 * by several threads into 2 MB pages (parallel_read.h).
 *
 * It answers as the MEX build does in Octave: the same matrix, the same
 * messages, the name and the numbers taken as the MEX interface takes them.
 *
 * Its name is the function's, so that pkg install takes the self-tests and
 * the demo at the end of this file into leadgrab.cc-tst beside leadgrab.oct,
 * where test leadgrab, pkg test leadgrab and demo leadgrab find them.
 */
#include <octave/oct.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "leadgrab.h"
#include "leadgrab_help.h"
#include "open_signal_file.h"
#include "parallel_read.h"
#include "uninitialised_matrix.h"

/* A size that Octave cannot make, which the MEX build leaves to its host. */
#define LEADGRAB_NEGATIVE_SIZE \
    "Error: Requested block has a negative size (end_sample below initial_sample - 1, " \
    "or num_leads from 32768 to 65535 in 16 bits)."

/* Raises `message` as the MEX interface shows it (the function's name in front, no line feed after); does not return. */
[[noreturn]] static void raise_error(const char *message)
{
    std::string text(message);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    error("leadgrab: %s", text.c_str());
}

/* The read error with the system's reason: "Error: Unable to read input file: Is a directory." */
[[noreturn]] static void raise_read_error(int reason)
{
    std::string text(LEADGRAB_READ);
    text.erase(text.find(".\n"));
    raise_error((text + ": " + strerror(reason) + ".").c_str());
}

/*
 * The name as the MEX interface copies it: the characters of a text of at most
 * one row, in order; of anything else nothing, which opens no file.
 */
static std::string file_name(const octave_value &arg)
{
    if (!arg.is_string() || arg.rows() > 1)
        return "";
    charNDArray chars = arg.char_array_value();
    return std::string(chars.data(), chars.numel());
}

DEFUN_DLD(leadgrab, args, nargout, LEADGRAB_HELP)
{
    if (args.length() != 4)
        raise_error(LEADGRAB_FOUR_INPUTS);
    if (nargout > 1)
        raise_error(LEADGRAB_ONE_OUTPUT);

    std::string name = file_name(args(0));
    /* The first real element, converted as the MEX interface's mxGetScalar converts it. */
    double leads_value = args(1).double_value(true);
    double initial_value = args(2).double_value(true);
    double end_value = args(3).double_value(true);
    int16_t num_leads = 0;
    int32_t initial_sample = 0, num_samples = 0;
    if (!block_from_numbers(leads_value, initial_value, end_value, &num_leads, &initial_sample,
                            &num_samples))
        raise_error(LEADGRAB_RANGE);
    if (num_samples < 0 || num_leads < 0)
        raise_error(LEADGRAB_NEGATIVE_SIZE);

    Matrix result = uninitialised_matrix(num_samples, num_leads);
    FILE *stream = open_signal_file(name.c_str());
    if (stream == NULL)
        raise_error(LEADGRAB_OPEN);
    int status = read_212_new_matrix(stream, name.c_str(), num_leads, initial_sample, num_samples,
                                     result.fortran_vec());
    int reason = errno;
    fclose(stream); /* before the error, which does not return */
    if (status == READ_212_UNREADABLE)
        raise_read_error(reason);
    if (status == READ_212_OUTSIDE)
        raise_error(LEADGRAB_OUTSIDE);
    return ovl(result);
}

/*
 * The self-tests, run where the package is installed (test leadgrab, pkg test
 * leadgrab), in a few seconds: what another compiler, C library or system
 * could get wrong. On files written here from the byte layout, in a
 * temporary folder removed at the end: every block of a file for 1, 2 and 3
 * leads (both samples of a pair, with both signs; odd and even starts); the
 * file cut at every length (a lone byte, a pair's first two bytes); every
 * message; a block read by several threads against one; a name outside
 * ASCII opened by several threads. And the sample record that comes with the
 * package, whose first five seconds the demo plots.

%!function write_212 (file, samples, bytes)
%!  ## Packs the samples, in file order, two in three bytes: the low 8 bits of
%!  ## the first; its high 4 bits, with the second's above them; the low 8
%!  ## bits of the second. An odd count ends the file on a pair's first
%!  ## sample, its first two bytes. BYTES, when given, cuts the file there.
%!  u = mod (samples(:)', 4096);
%!  n = numel (u);
%!  u(end+1:2*ceil (n / 2)) = 0;
%!  first = u(1:2:end);
%!  second = u(2:2:end);
%!  data = [mod(first, 256); floor(first / 256) + 16 * floor(second / 256); mod(second, 256)];
%!  if (nargin < 3)
%!    bytes = 3 * floor (n / 2) + 2 * mod (n, 2);
%!  endif
%!  fid = fopen (file, "wb");
%!  fwrite (fid, data(1:bytes), "uint8");
%!  fclose (fid);
%!endfunction

%!function [x, said] = try_leadgrab (varargin)
%!  x = [];
%!  said = "";
%!  try
%!    x = leadgrab (varargin{:});
%!  catch err
%!    said = err.message;
%!  end_try_catch
%!endfunction

%!function set_setting (name, value)
%!  if (isempty (value))
%!    unsetenv (name);
%!  else
%!    setenv (name, value);
%!  endif
%!endfunction

%!function x = read_with_threads (threads, min_cells, varargin)
%!  ## leadgrab (varargin{:}) with LEADGRAB_THREADS and
%!  ## LEADGRAB_MIN_CELLS_PER_THREAD set so ("" unsets), both restored after.
%!  names = {"LEADGRAB_THREADS", "LEADGRAB_MIN_CELLS_PER_THREAD"};
%!  values = {threads, min_cells};
%!  saved = cellfun (@getenv, names, "uniformoutput", false);
%!  unwind_protect
%!    cellfun (@set_setting, names, values);
%!    x = leadgrab (varargin{:});
%!  unwind_protect_cleanup
%!    cellfun (@set_setting, names, saved);
%!  end_unwind_protect
%!endfunction

%!function fail_if_any (wrong)
%!  if (! isempty (wrong))
%!    error ("%d wrong; the first:\n%s", numel (wrong), strjoin (wrong(1:min (end, 5)), "\n"));
%!  endif
%!endfunction

%!function remove_folder (dir)
%!  confirm_recursive_rmdir (false, "local");
%!  rmdir (dir, "s");
%!endfunction

%!shared dir, cleanup, samples, file, outside
%! dir = tempname ();
%! mkdir (dir);
%! cleanup = onCleanup (@() remove_folder (dir));
%! ## 24 samples: both ends of the range, 0 and -1, and both signs, in the
%! ## first and in the second sample of a pair.
%! samples = [-2048 2047 2047 -2048 -1 1 1 -1 0 -2 2046 291 -1110 -1911 1638 85 -256 255 -16 15 -273 4 1000 -1000];
%! file = fullfile (dir, "samples.dat");
%! write_212 (file, samples);
%! outside = "leadgrab: Error: Requested samples lie outside the input file.";

%!test
%! ## Every block of the file for 1, 2 and 3 leads: each start, odd and even,
%! ## and each length from none to the last frame.
%! wrong = {};
%! for leads = 1:3
%!   frames = reshape (samples, leads, [])';
%!   for initial = 0:rows (frames) - 1
%!     for last = initial - 1:rows (frames) - 1
%!       x = leadgrab (file, leads, initial, last);
%!       if (! isequal (x, frames(initial+1:last+1, :)))
%!         wrong{end+1} = sprintf ("%d leads, frames %d to %d gave %s", leads, initial, last, mat2str (x));
%!       endif
%!     endfor
%!   endfor
%! endfor
%! fail_if_any (wrong);
%! ## The numbers are truncated toward zero.
%! assert (leadgrab (file, 2.9, -0.5, 1.9), [-2048 2047; 2047 -2048]);

%!test
%! ## The end of the file: a sample is in it when both bytes it is built from
%! ## are. Cut at every length (a lone byte, a pair's first two bytes, a
%! ## whole pair), the file gives the frames wholly in it, for 1, 2 and 3
%! ## leads, read whole and the last alone; the next frame lies outside.
%! cut = fullfile (dir, "cut.dat");
%! wrong = {};
%! for bytes = 0:36
%!   write_212 (cut, samples, bytes);
%!   in_file = 2 * floor (bytes / 3) + (mod (bytes, 3) == 2);
%!   for leads = 1:3
%!     frames = reshape (samples, leads, [])';
%!     n = floor (in_file / leads);
%!     [x, said] = try_leadgrab (cut, leads, 0, n - 1);
%!     [last, said_last] = try_leadgrab (cut, leads, max (n - 1, 0), n - 1);
%!     [~, said_next] = try_leadgrab (cut, leads, n, n);
%!     if (! (isempty ([said said_last]) && isequal (x, frames(1:n, :))
%!            && isequal (last, frames(max (n, 1):n, :)) && strcmp (said_next, outside)))
%!       wrong{end+1} = sprintf ("%d bytes, %d leads: frames 0 to %d gave %s%s; the last alone %s%s; the next %s",
%!                               bytes, leads, n - 1, mat2str (x), said, mat2str (last), said_last, said_next);
%!     endif
%!   endfor
%! endfor
%! fail_if_any (wrong);

%!error <^leadgrab: Write four input arguments$> leadgrab (file, 1, 0)
%!error <^leadgrab: Write one output argument$> [x, y] = leadgrab (file, 1, 0, 0)
%!error <^leadgrab: Error: Numeric arguments must be finite and within the 32-bit integer range\.$> leadgrab (file, 1, NaN, 0)
%!error <^leadgrab: Error: Numeric arguments must be finite and within the 32-bit integer range\.$> leadgrab (file, 1, 0, 2^31)
%!error <^leadgrab: Error: Requested block has a negative size> leadgrab (file, 1, 5, 3)
%!error <^leadgrab: Error: Requested block has a negative size> leadgrab (file, 40000, 0, 0)
%!error <^leadgrab: Error: Unable to open input file\.$> leadgrab (fullfile (dir, "none.dat"), 1, 0, 0)
%!error <^leadgrab: Error: Requested samples lie outside the input file\.$> leadgrab (file, 1, -1, 0)
%!error <^leadgrab: Error: Unable to (read input file: .+|open input file)\.$> leadgrab (dir, 1, 0, 0)
%!error <^out of memory> leadgrab (file, 32767, 0, 2147483646)

%!test
%! ## A block large enough for several threads gives the cells that one thread
%! ## reads: 3 leads from an odd frame, so that a thread's rows may begin on a
%! ## pair's second sample.
%! big = fullfile (dir, "big.dat");
%! frames = 700001;
%! all_samples = mod ((0:3 * frames - 1) * 1237, 4096) - 2048;
%! write_212 (big, all_samples);
%! expected = reshape (all_samples, 3, [])'(2:end, :);
%! clear all_samples;
%! one = read_with_threads ("1", "", big, 3, 1, frames - 1);
%! several = read_with_threads ("7", "", big, 3, 1, frames - 1);
%! assert (isequal (one, expected), "LEADGRAB_THREADS=1: not the samples of the file");
%! assert (isequal (several, one), "LEADGRAB_THREADS=7: not the cells of one thread");

%!test
%! ## A folder and a file named outside ASCII (Muller with u umlaut, EKG in
%! ## Cyrillic, a Chinese name), opened by the calling thread and by each of
%! ## three more.
%! folder = fullfile (dir, "M\xC3\xBCller");
%! mkdir (folder);
%! named = fullfile (folder, "\xD0\xAD\xD0\x9A\xD0\x93 \xE5\xBF\x83\xE7\x94\xB5\xE5\x9B\xBE.dat");
%! write_212 (named, samples);
%! assert (read_with_threads ("4", "1", named, 1, 0, 23), samples');

%!test
%! ## The sample record that comes with the package: its first frames, and all
%! ## 21600 frames of its two leads, the last ending the file. The record of
%! ## the package under test, whose folders are on the load path (pkg load
%! ## puts them there; a Debian build runs these tests before the package is
%! ## registered), whatever leadgrab pkg has registered.
%! record = file_in_loadpath (fullfile ("examples", "mitdb-100-first-minute.dat"));
%! assert (! isempty (record), "the sample record is not on the load path");
%! assert (leadgrab (record, 2, 0, 9), [repmat([995, 1011], 8, 1); 1000, 1008; 997, 1008]);
%! x = leadgrab (record, 2, 0, 21599);
%! assert (size (x), [21600, 2]);
%! assert (sum (x), [20665377, 21098630]);
%! assert (x(end, :), [975, 989]);
%! [~, said] = try_leadgrab (record, 2, 21600, 21600);
%! assert (said, outside);

%!demo
%! ## Five seconds of each lead of the sample record that comes with the
%! ## package: the first minute of MIT-BIH Arrhythmia Database record 100,
%! ## 360 frames a second.
%! info = pkg ("list", "leadgrab");
%! record = fullfile (info{1}.dir, "examples", "mitdb-100-first-minute.dat");
%! fs = 360;
%! x = leadgrab (record, 2, 0, 5 * fs - 1);
%! t = (0:rows (x) - 1) / fs;
%! names = {"lead 0 (MLII)", "lead 1 (V5)"};
%! for lead = 1:2
%!   subplot (2, 1, lead);
%!   plot (t, x(:, lead));
%!   ylabel ([names{lead} ", raw"]);
%! endfor
%! xlabel ("seconds");
 */
