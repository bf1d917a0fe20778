## -*- texinfo -*-
## @deftypefn {} {} bench_one (@var{what}, @var{file}, @var{num_leads}, @var{frames}, @var{reps})
## One measurement of make bench, in a process of its own: @var{what} is
## "leadgrab" (whichever build the path holds), "mex_floor" (a MEX that only
## makes and returns a matrix of the same size), "oct_floor" (an .oct that
## makes the matrix as leadgrab.oct does and, with as many threads, each one
## run of it, reads the block's bytes from @var{file} and writes every cell
## once), "oct_floor_in_order" (the same, the threads taking the block's
## slabs or ranges and writing each chunk's frames in every column, as the
## build does) or "decoder" (decode_212).  Prints the best time of
## @var{reps} calls in seconds, the resident bytes before the first call of
## the whole block, the process's high-water mark after it, the bytes of
## 2 MB pages that call added, and the threads the native floor wrote with
## (0 for the others).
## @end deftypefn
function bench_one (what, file, num_leads, frames, reps)
  switch (what)
    case "leadgrab"
      read = @(n) leadgrab (file, num_leads, 0, n - 1);
    case "mex_floor"
      read = @(n) bench_floor (n, num_leads);
    case "oct_floor"
      read = @(n) bench_floor_oct (file, n, num_leads);
    case "oct_floor_in_order"
      read = @(n) bench_floor_oct (file, n, num_leads, true);
    case "decoder"
      read = @(n) decode_212 (file, num_leads, 0, n - 1);
  endswitch
  ## A call of one frame loads the function, and the files below are read
  ## once, so that the peak below is the call's own.
  x = read (1);
  clear x;
  huge_before = status_bytes ("/proc/self/smaps_rollup", "AnonHugePages");
  status_bytes ("/proc/self/status", "VmHWM");
  ## The high-water mark starts again from what is resident now, not from a
  ## peak of Octave's start-up that the call could hide under.
  fid = fopen ("/proc/self/clear_refs", "w");
  fputs (fid, "5");
  fclose (fid);
  before = status_bytes ("/proc/self/status", "VmRSS");
  threads = 0;
  t = tic ();
  if (strncmp (what, "oct_floor", 9))
    [x, threads] = read (frames);
  else
    x = read (frames);
  endif
  first_seconds = toc (t);
  peak = status_bytes ("/proc/self/status", "VmHWM");
  huge = status_bytes ("/proc/self/smaps_rollup", "AnonHugePages") - huge_before;
  clear x;
  ## A short call is timed in runs of calls that last some 10 ms together, so
  ## that neither the clock's grain nor one interruption decides its time.
  calls = max (1, ceil (0.01 / first_seconds));
  best = Inf;
  for r = 1:reps
    t = tic ();
    for c = 1:calls
      x = read (frames);
    endfor
    best = min (best, toc (t) / calls);
    clear x;
  endfor
  printf ("%.9g %d %d %d %d\n", best, before, peak, huge, threads);
endfunction

function bytes = status_bytes (file, field)
  text = fileread (file);
  bytes = 1024 * str2double (regexp (text, [field ":\\s*(\\d+)"], "tokens", "once"){1});
endfunction
