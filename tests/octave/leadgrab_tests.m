## Tests of leadgrab in a real Octave session, run against each Octave build
## (LEADGRAB_BUILD names it; the path must find a build of that kind and no
## other): the shared case table, the argument-count errors, a name of two
## rows refused where its columns, read down, name a file, the matrix
## becoming ans when no output is asked for, a whole file read by the
## help's reckoning of its frames, a file read again at once after
## a failed call, a result too large for any memory raising the host's
## out-of-memory error with the session going on, a real record, and for the
## native build a result of 64 MB in 2 MB pages where transparent huge pages
## are "madvise" or "always" (skipped, saying so, elsewhere).

%!shared cases, fixtures, messages
%! assert_leadgrab_build ();
%! [cases, fixtures] = leadgrab_cases (getenv ("LEADGRAB_CASES"));
%! messages = struct ("outside", "leadgrab: Error: Requested samples lie outside the input file.",
%!                    "open", "leadgrab: Error: Unable to open input file.",
%!                    "read", "leadgrab: Error: Unable to read input file.",
%!                    "range", "leadgrab: Error: Numeric arguments must be finite and within the 32-bit integer range.");
%! ## The native build gives the system's reason; the table's only read error is a folder's.
%! if (strcmp (getenv ("LEADGRAB_BUILD"), "oct"))
%!   messages.read = "leadgrab: Error: Unable to read input file: Is a directory.";
%! endif

%!test
%! failed = {};
%! for c = cases
%!   try
%!     x = leadgrab (c.file, c.leads, c.initial, c.end);
%!     got = sprintf ("%dx%d %s", rows (x), columns (x), class (x));
%!     ok = isempty (c.error) && strcmp (got, sprintf ("%dx%d double", c.rows, c.cols)) ...
%!          && isequal (x(:)', reshape (c.values, 1, []));
%!     got = [got " " mat2str(x(:)')];
%!   catch err
%!     got = err.message;
%!     ok = ! isempty (c.error) && strcmp (got, messages.(c.error));
%!   end_try_catch
%!   if (! ok)
%!     failed{end+1} = sprintf ("%s gave %s", c.name, got);
%!   endif
%! endfor
%! if (! isempty (failed))
%!   error ("%s\n", failed{:});
%! endif

%!test
%! ## A whole file as the help reckons it, floor (bytes * 2 / 3 / num_leads)
%! ## frames: for files of 0 to 12 bytes (ending on a lone byte, on a pair's
%! ## first two or on a whole pair) and 1 to 3 leads, those frames read and
%! ## the next lies outside.
%! file = [tempname() ".dat"];
%! cleanup = onCleanup (@() delete (file));
%! for bytes = 0:12
%!   fid = fopen (file, "wb");
%!   fwrite (fid, 1:bytes, "uint8");
%!   fclose (fid);
%!   d = dir (file);
%!   for leads = 1:3
%!     n = floor (d.bytes * 2 / 3 / leads);
%!     assert (size (leadgrab (file, leads, 0, n - 1)), [n, leads]);
%!     try
%!       leadgrab (file, leads, n, n);
%!       error ("%d bytes, %d leads: frame %d read", bytes, leads, n);
%!     catch err
%!       assert (err.message, messages.outside);
%!     end_try_catch
%!   endfor
%! endfor

%!test
%! ## With no output asked for, the matrix still becomes ans.
%! c = cases(strcmp ({cases.name}, "one_lead_odd_start"));
%! leadgrab (c.file, c.leads, c.initial, c.end);
%! assert (ans, [-40; 50; -60; 70]);

%!test
%! ## Nothing of a failed call stays open: the file can be read again at once.
%! c = cases(strcmp ({cases.name}, "past_the_end"));
%! for k = 1:200
%!   try
%!     leadgrab (c.file, c.leads, c.initial, c.end);
%!   catch
%!   end_try_catch
%! endfor
%! assert (leadgrab (c.file, 1, 0, 0), 10);

%!test
%! ## A result too large for any memory: the host's out-of-memory error, and
%! ## the session goes on.
%! c = cases(strcmp ({cases.name}, "one_lead_odd_start"));
%! try
%!   leadgrab (c.file, 32767, 0, 2147483646);
%!   error ("a matrix of 2^31 - 1 by 32767 was made");
%! catch err
%!   assert (regexp (err.message, '^(leadgrab: failed to allocate \d+ bytes|out of memory)', "once"), 1, err.message);
%! end_try_catch
%! assert (leadgrab (c.file, 1, 0, 0), 10);

%!error <leadgrab: Write four input arguments> leadgrab ()
%!error <leadgrab: Write four input arguments> leadgrab ("a.dat", 1, 0)
%!error <leadgrab: Write four input arguments> leadgrab ("a.dat", 1, 0, 1, 2)
%!error <leadgrab: Write four input arguments> [a, b] = leadgrab ("a.dat", 1, 0)
%!error <leadgrab: Write one output argument> [a, b] = leadgrab ("a.dat", 1, 0, 1)
%!error <leadgrab: Error: Unable to open input file.> leadgrab (7, 1, 0, 1)
%!test
%! ## A name of two rows opens nothing, even where its characters read down
%! ## the columns name a file: ["ab"; "cd"] in a folder holding acbd.
%! copyfile (fullfile (fixtures, "A.dat"), fullfile (fixtures, "acbd"));
%! here = pwd ();
%! unwind_protect
%!   cd (fixtures);
%!   assert (leadgrab ("acbd", 1, 0, 0), 10);
%!   try
%!     leadgrab (["ab"; "cd"], 1, 0, 0);
%!     error ("a name of two rows was read down its columns");
%!   catch err
%!     assert (err.message, messages.open);
%!   end_try_catch
%! unwind_protect_cleanup
%!   cd (here);
%! end_unwind_protect
%!test
%! ## Negative sizes in range (a frame count of -2^31, the lowest; -2; a lead
%! ## count of 32768, negative in 16 bits): the MEX build hands them to the
%! ## host, which refuses them; the native build says what is wrong itself.
%! if (strcmp (getenv ("LEADGRAB_BUILD"), "mex"))
%!   expected = '^leadgrab: failed to allocate -\d+ bytes';
%! else
%!   expected = '^leadgrab: Error: Requested block has a negative size \(';
%! endif
%! for numbers = {{1, 2147483647, -2}, {1, 5, 2}, {32768, 0, 1}}
%!   try
%!     leadgrab ("a.dat", numbers{1}{:});
%!     error ("a block of negative size was made");
%!   catch err
%!     assert (regexp (err.message, expected, "once"), 1, err.message);
%!   end_try_catch
%! endfor

%!test
%! path = fullfile (getenv ("LEADGRAB_SHARED_DATA"), "mitdb-100.dat");
%! if (! exist (path, "file"))
%!   warning ("real-data check skipped: %s is not here", path);
%!   return;
%! endif
%! x = leadgrab (path, 2, 0, 649999);
%! assert (size (x), [650000, 2]);
%! assert (x(1:10, :), [repmat([995, 1011], 8, 1); 1000, 1008; 997, 1008]);
%! checksum = mod (sum (x), 65536);
%! checksum(checksum >= 32768) -= 65536;
%! assert (checksum, [-22131, 20052]);

%!function kb = huge_page_kb ()
%!  ## The process's memory in 2 MB pages, in kB.
%!  sizes = regexp (fileread ("/proc/self/smaps"), 'AnonHugePages:\s*(\d+)', "tokens");
%!  kb = sum (str2double ([sizes{:}]));
%!endfunction

%!test
%! ## The native build advises 2 MB pages for its result before it reads into
%! ## it, so that where the system hands them out on advice (transparent huge
%! ## pages "madvise" or "always") a block of 64 MB lies in them: the process's
%! ## huge pages grow by most of it. Only where the result's memory reaches the
%! ## reader unwritten (LEADGRAB_RESULT_UNWRITTEN), not zeroed by the host.
%! if (isempty (getenv ("LEADGRAB_RESULT_UNWRITTEN")))
%!   return;
%! endif
%! enabled = "/sys/kernel/mm/transparent_hugepage/enabled";
%! setting = "absent";
%! if (exist (enabled, "file"))
%!   setting = regexp (fileread (enabled), '\[(\w+)\]', "tokens", "once"){1};
%! endif
%! if (! any (strcmp (setting, {"madvise", "always"})))
%!   warning ("huge-page check skipped: transparent huge pages are %s here", setting);
%!   return;
%! endif
%! name = fullfile (fixtures, "zeros.dat");
%! fid = fopen (name, "w");
%! fwrite (fid, zeros (1, 3 * 2^22, "uint8"));
%! fclose (fid);
%! before = huge_page_kb ();
%! x = leadgrab (name, 1, 0, 2^23 - 1);
%! grown = huge_page_kb () - before;
%! assert (grown >= 32 * 1024, "a result of 64 MB added %d kB in 2 MB pages", grown);

%!test
%! ## Last of all: the fixtures go.
%! confirm_recursive_rmdir (false, "local");
%! assert (rmdir (fixtures, "s"));
