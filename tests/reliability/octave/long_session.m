## -*- texinfo -*-
## @deftypefn {} {} long_session ()
## One session making 100,000 mixed calls of leadgrab: good blocks, a missing
## file, blocks outside the file, wrong arguments (caught with try/catch), and
## blocks read with several threads (the native build's, for as few as one
## cell each), inside the file and ending past it.
## Every call must give its exact result or message, and the session's
## resident memory and open file descriptors at the end must be within a
## small margin of those after the first 1,000 calls.
## @end deftypefn
function long_session ()
  assert_leadgrab_build ();
  dir = tempname ();
  mkdir (dir);
  a = write_file (fullfile (dir, "a.dat"), "0AF0EC1EF0D832F0C446F0B0");
  b = write_file (fullfile (dir, "b.dat"), "010002 03F0FC 05F0FA 07F0F8 09000A 0BF0F4");
  missing = fullfile (dir, "missing.dat");
  msg.outside = "leadgrab: Error: Requested samples lie outside the input file.";
  msg.open = "leadgrab: Error: Unable to open input file.";
  msg.range = "leadgrab: Error: Numeric arguments must be finite and within the 32-bit integer range.";
  msg.four = "leadgrab: Write four input arguments";
  msg.one = "leadgrab: Write one output argument";

  calls = 100000;
  wrong = {};
  for k = 1:calls
    kind = mod (k - 1, 12);
    want = "";
    threaded = kind >= 10;
    if (threaded)
      setenv ("LEADGRAB_THREADS", "4");
      setenv ("LEADGRAB_MIN_CELLS_PER_THREAD", "1");
    endif
    try
      switch (kind)
        case 0
          ok = isequal (leadgrab (a, 1, 3, 6), [-40; 50; -60; 70]);
        case 1
          ok = isequal (leadgrab (b, 3, 1, 2), [-4, 5, -6; 7, -8, 9]);
        case 2
          want = msg.open;  leadgrab (missing, 1, 0, 0);
        case 3
          want = msg.outside;  leadgrab (a, 1, 7, 8);
        case 4
          want = msg.outside;  leadgrab (b, 3, -1, 0);
        case 5
          want = msg.four;  leadgrab (a, 1, 0);
        case 6
          want = msg.one;  [x, y] = leadgrab (a, 1, 0, 1);
        case 7
          want = msg.range;  leadgrab (a, NaN, 0, 1);
        case 8
          want = msg.open;  leadgrab (7, 1, 0, 1);
        case 9
          ## A negative row count: the host raises its own error.
          want = "*";  leadgrab (a, 1, 5, 2);
        case 10
          ok = isequal (leadgrab (b, 1, 1, 11), [2; 3; -4; 5; -6; 7; -8; 9; 10; 11; -12]);
        case 11
          want = msg.outside;  leadgrab (b, 3, 1, 4);
      endswitch
      ok = ok && isempty (want);
    catch err
      ok = strcmp (want, "*") || strcmp (err.message, want);
    end_try_catch
    if (threaded)
      unsetenv ("LEADGRAB_THREADS");
      unsetenv ("LEADGRAB_MIN_CELLS_PER_THREAD");
    endif
    if (! ok && numel (wrong) < 5)
      wrong{end+1} = sprintf ("call %d (kind %d) gave a wrong result or message", k, kind);
    endif
    if (k == 1000)
      [rss_early, fds_early] = resources ();
    endif
  endfor
  delete (a, b);
  rmdir (dir);
  if (! isempty (wrong))
    error ("%s\n", wrong{:});
  endif
  [rss_end, fds_end] = resources ();
  printf ("after 1,000 calls: %d kB resident, %d descriptors open\n", rss_early, fds_early);
  printf ("after %d calls: %d kB resident, %d descriptors open\n", calls, rss_end, fds_end);
  if (fds_end != fds_early)
    error ("open file descriptors went from %d to %d", fds_early, fds_end);
  endif
  if (rss_end > rss_early + 4096)
    error ("resident memory grew from %d kB to %d kB", rss_early, rss_end);
  endif
endfunction

function path = write_file (path, hex)
  hex = strrep (hex, " ", "");
  fid = fopen (path, "wb");
  fwrite (fid, hex2dec (reshape (hex, 2, [])'), "uint8");
  fclose (fid);
endfunction

function [rss_kb, fds] = resources ()
  status = fileread ("/proc/self/status");
  rss_kb = str2double (regexp (status, 'VmRSS:\s*(\d+)', "tokens", "once"){1});
  fds = numel (readdir ("/proc/self/fd")) - 2;   # less "." and ".."
endfunction
