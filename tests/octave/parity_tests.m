## Parity of the two Octave builds in one session: the native leadgrab.oct
## (found on the path as leadgrab) and the MEX build, copied under the name
## leadgrab_mex, whose messages carry that name. Every call must give the same
## matrix from both, or the same message. Two differences are allowed: the
## native build's read error names the system's reason after the MEX build's
## message; and a block that cannot be made: the MEX build's host refuses a
## negative or too large size with its own message, while the native build
## says that the size is negative, or gives Octave's out-of-memory error. The calls: the
## whole case table; every kind of argument in each place (empty, cell,
## struct, function handle, vectors, complex, sparse, single, the integer
## classes, logical, characters, NaN and the infinities, values on the range
## limits; names that are not one row of text); every count of arguments and
## outputs; 3,000 random blocks of 40 random files. And the native build with
## LEADGRAB_THREADS=1, with its default thread count and with 7 threads for as
## few as one cell each, on 40 large random blocks of a 3 MB random file.

%!shared fixtures, mex_dir, native_negative
%! mex_dir = tempname ();
%! mkdir (mex_dir);
%! copyfile (fullfile (getenv ("LEADGRAB_MEX_DIR"), "leadgrab.mex"), fullfile (mex_dir, "leadgrab_mex.mex"));
%! addpath (mex_dir);
%! addpath (getenv ("LEADGRAB_OCT_DIR"));
%! [~, ~, ext] = fileparts (which ("leadgrab"));
%! assert (ext, ".oct");
%! [~, fixtures] = leadgrab_cases (getenv ("LEADGRAB_CASES"));
%! native_negative = "leadgrab: Error: Requested block has a negative size";

%!function [x, message] = call_one (fn, args, nout)
%!  x = [];
%!  message = "";
%!  try
%!    if (nout == 0)
%!      feval (fn, args{:});
%!      x = ans;
%!    elseif (nout == 1)
%!      x = feval (fn, args{:});
%!    else
%!      [x, y] = feval (fn, args{:});
%!    endif
%!  catch err
%!    message = regexprep (err.message, '^leadgrab_mex: ', 'leadgrab: ');
%!    message = regexprep (message, '^(leadgrab: Error: Unable to read input file): .+\.$', '$1.');
%!  end_try_catch
%!endfunction

## What differs between the builds for one call, or "" when they agree.
%!function wrong = compare (args, nout, negative)
%!  [x_native, said_native] = call_one ("leadgrab", args, nout);
%!  [x_mex, said_mex] = call_one ("leadgrab_mex", args, nout);
%!  host_refused = ! isempty (regexp (said_mex, '^(leadgrab: failed to allocate|out of memory)', "once"));
%!  native_refused = strncmp (said_native, negative, numel (negative)) || strncmp (said_native, "out of memory", 13);
%!  same = strcmp (said_native, said_mex) && strcmp (class (x_native), class (x_mex)) ...
%!         && isequal (size (x_native), size (x_mex)) && isequal (x_native, x_mex);
%!  if (same || (native_refused && host_refused))
%!    wrong = "";
%!  else
%!    wrong = sprintf ("%s with %d outputs: native gave %s [%s], MEX gave %s [%s]", disp_args (args), nout,
%!                     mat2str (size (x_native)), said_native, mat2str (size (x_mex)), said_mex);
%!  endif
%!endfunction

%!function text = disp_args (args)
%!  parts = cellfun (@(a) strtrim (disp (a)), args, "UniformOutput", false);
%!  text = ["(" strjoin(strrep (parts, "\n", ";"), ", ") ")"];
%!endfunction

%!function check_all (calls, negative)
%!  wrong = {};
%!  for k = 1:numel (calls)
%!    w = compare (calls{k}{1}, calls{k}{2}, negative);
%!    if (! isempty (w))
%!      wrong{end+1} = w;
%!    endif
%!  endfor
%!  if (! isempty (wrong))
%!    error ("%d of %d calls differ:\n%s\n", numel (wrong), numel (calls), strjoin (wrong(1:min (end, 20)), "\n"));
%!  endif
%!endfunction

%!test
%! ## The whole case table.
%! cases = leadgrab_cases (getenv ("LEADGRAB_CASES"));
%! calls = arrayfun (@(c) {{c.file, c.leads, c.initial, c.end}, 1}, cases, "UniformOutput", false);
%! check_all (calls, native_negative);

%!test
%! ## Each kind of argument in each place, and the argument counts.
%! a = fullfile (fixtures, "A.dat");
%! base = {a, 1, 2, 5};
%! numbers = {[], zeros(1, 0), {}, {1}, struct(), @sin, [1 2], [3; 4], 1+2i, sparse(1), sparse(1, 1), ...
%!            single(2.5), int8(-3), uint16(7), int64(5), uint64(2^64-1), true, false, "a", "12", ...
%!            NaN, Inf, -Inf, -0.5, 2.9, -2.9, 2^31, -2^31 - 1, 65538, 32768, 32767, -1, 0:3};
%! calls = {};
%! for place = 2:4
%!   for k = 1:numel (numbers)
%!     args = base;
%!     args{place} = numbers{k};
%!     calls{end+1} = {args, 1};
%!   endfor
%! endfor
%! names = {a, [a "\0tail"], reshape(a, 1, 1, []), [a; a], a', 7, {a}, "", ["" zeros(0, 3)], "no-such-file.dat", ...
%!          fixtures, struct("name", a)};
%! for k = 1:numel (names)
%!   calls{end+1} = {[names(k), base(2:4)], 1};
%! endfor
%! for n = 0:6
%!   calls{end+1} = {repmat({a}, 1, n), 1};
%! endfor
%! ## A block too large for any memory.
%! calls{end+1} = {{a, 32767, 0, 2147483646}, 1};
%! for nout = 0:2
%!   calls{end+1} = {base, nout};
%!   calls{end+1} = {base(1:3), nout};
%! endfor
%! check_all (calls, native_negative);

%!test
%! ## Random blocks of random files: odd and even starts, 1 to 13 leads,
%! ## blocks that start before the file or end past it.
%! rand ("seed", 212);
%! calls = {};
%! for f = 1:40
%!   path = fullfile (fixtures, sprintf ("random-%d.dat", f));
%!   bytes = floor (256 * rand (1, floor (1 + 300 * rand ())));
%!   fid = fopen (path, "wb");
%!   fwrite (fid, bytes, "uint8");
%!   fclose (fid);
%!   for k = 1:75
%!     leads = floor (1 + 13 * rand ());
%!     frames_in_file = floor (numel (bytes) * 2 / 3 / leads);
%!     first = floor (-2 + (frames_in_file + 4) * rand ());
%!     last = first - 1 + floor ((frames_in_file + 3) * rand ());
%!     calls{end+1} = {{path, leads, first, last}, 1};
%!   endfor
%! endfor
%! check_all (calls, native_negative);

%!test
%! ## A name of two rows, ["ab"; "cd"], in a folder holding a file named as
%! ## its characters read down the columns: acbd.
%! copyfile (fullfile (fixtures, "A.dat"), fullfile (fixtures, "acbd"));
%! here = pwd ();
%! unwind_protect
%!   cd (fixtures);
%!   assert (leadgrab ("acbd", 1, 0, 0), 10);
%!   check_all ({{{["ab"; "cd"], 1, 0, 0}, 1}}, native_negative);
%! unwind_protect_cleanup
%!   cd (here);
%! end_unwind_protect

%!test
%! ## The native build with one thread and with several: large random blocks
%! ## of a large random file (odd and even starts, 1 to 16 leads, blocks that
%! ## start before the file or end past it), read with LEADGRAB_THREADS=1, with
%! ## the default thread count, and with 7 threads for as few as one cell
%! ## each: the same matrix or the same message.
%! rand ("seed", 15);
%! path = fullfile (fixtures, "large.dat");
%! bytes = floor (256 * rand (1, 3000001));
%! fid = fopen (path, "wb");
%! fwrite (fid, bytes, "uint8");
%! fclose (fid);
%! settings = {{"1", ""}, {"", ""}, {"7", "1"}};
%! wrong = {};
%! for k = 1:40
%!   leads = floor (1 + 16 * rand ());
%!   frames_in_file = floor (numel (bytes) * 2 / 3 / leads);
%!   first = floor (-2 + (frames_in_file + 4) * rand ());
%!   last = first - 1 + floor ((frames_in_file + 3) * rand ());
%!   args = {path, leads, first, last};
%!   for s = 1:numel (settings)
%!     setenv ("LEADGRAB_THREADS", settings{s}{1});
%!     setenv ("LEADGRAB_MIN_CELLS_PER_THREAD", settings{s}{2});
%!     [x{s}, said{s}] = call_one ("leadgrab", args, 1);
%!   endfor
%!   unsetenv ("LEADGRAB_THREADS");
%!   unsetenv ("LEADGRAB_MIN_CELLS_PER_THREAD");
%!   for s = 2:numel (settings)
%!     if (! (strcmp (said{s}, said{1}) && isequal (size (x{s}), size (x{1})) && isequal (x{s}, x{1})))
%!       wrong{end+1} = sprintf ("%s with LEADGRAB_THREADS '%s': %s [%s], with 1: %s [%s]", disp_args (args),
%!                               settings{s}{1}, mat2str (size (x{s})), said{s}, mat2str (size (x{1})), said{1});
%!     endif
%!   endfor
%! endfor
%! delete (path);
%! assert (wrong, {});

%!test
%! ## Last of all: the fixtures and the copy go.
%! rmpath (mex_dir);
%! confirm_recursive_rmdir (false, "local");
%! assert (rmdir (fixtures, "s"));
%! assert (rmdir (mex_dir, "s"));
