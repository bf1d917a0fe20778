## -*- texinfo -*-
## @deftypefn {} {} bench_loops (@var{file}, @var{num_leads}, @var{frames}, @var{loops}, @var{calls}, @var{procs})
## Loops of calls back to back, as a user reading many records runs them, in
## a process of its own: joins the cgroup whose list of processes is the file
## @var{procs} first (none when it is empty), reads the whole block once, then
## prints for each of @var{loops} loops of @var{calls} calls of leadgrab
## (whichever build the path holds) on the whole block the seconds a call
## took in it.
## @end deftypefn
function bench_loops (file, num_leads, frames, loops, calls, procs)
  if (! isempty (procs))
    fid = fopen (procs, "w");
    fprintf (fid, "%d\n", getpid ());
    fclose (fid);
  endif
  x = leadgrab (file, num_leads, 0, frames - 1);
  for l = 1:loops
    t = tic ();
    for c = 1:calls
      x = leadgrab (file, num_leads, 0, frames - 1);
    endfor
    printf ("%.9g\n", toc (t) / calls);
  endfor
endfunction
