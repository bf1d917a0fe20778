## -*- texinfo -*-
## @deftypefn {} {} bench_one (@var{what}, @var{file}, @var{num_leads}, @var{frames}, @var{reps})
## One measurement of make bench, in a process of its own: @var{what} is
## "leadgrab" (whichever build the path holds), "mex_floor" (a MEX that only
## makes and returns a matrix of the same size), "oct_floor" (an .oct that
## makes the matrix as leadgrab.oct does and writes every cell once) or
## "decoder" (decode_212).  Prints the best time of @var{reps} calls in
## seconds, the resident bytes before the first call and the process's
## high-water mark after it.
## @end deftypefn
function bench_one (what, file, num_leads, frames, reps)
  switch (what)
    case "leadgrab"
      read = @() leadgrab (file, num_leads, 0, frames - 1);
    case "mex_floor"
      read = @() bench_floor (frames, num_leads);
    case "oct_floor"
      read = @() bench_floor_oct (frames, num_leads);
    case "decoder"
      read = @() decode_212 (file, num_leads, 0, frames - 1);
  endswitch
  ## The high-water mark starts again from what is resident now, not from a
  ## peak of Octave's start-up that the call could hide under.
  fid = fopen ("/proc/self/clear_refs", "w");
  fputs (fid, "5");
  fclose (fid);
  before = status_bytes ("VmRSS");
  x = read ();
  peak = status_bytes ("VmHWM");
  clear x;
  best = Inf;
  for r = 1:reps
    t = tic ();
    x = read ();
    best = min (best, toc (t));
    clear x;
  endfor
  printf ("%.9g %d %d\n", best, before, peak);
endfunction

function bytes = status_bytes (field)
  text = fileread ("/proc/self/status");
  bytes = 1024 * str2double (regexp (text, [field ":\\s*(\\d+)"], "tokens", "once"){1});
endfunction
