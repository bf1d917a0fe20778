## -*- texinfo -*-
## @deftypefn {} {} plot_day_threads (@var{threads}, @var{build}, @var{floor}, @var{png})
## Plots the whole day's ns per sample against the threads, the native build
## and its floor, into the file @var{png}, without a display (run in a
## UTF-8 locale, where gnuplot does not warn of its degree sign).
## @end deftypefn
function plot_day_threads (threads, build, floor, png)
  f = headless_figure ();
  plot (threads, build, "-o", "linewidth", 2, threads, floor, "--s", "linewidth", 2);
  set (gca (), "xtick", threads);
  right = max (threads) + 1;
  top = 1.1 * max ([build, floor]);
  xlim ([0, right]);
  ylim ([0, top]);
  grid on;
  xlabel ("threads");
  ylabel ("ns per sample");
  title ("A whole day of 12 leads (518.4 M samples) in Octave");
  legend ("leadgrab.oct", "native floor: each thread one run of the matrix");
  print (f, "-dpng", "-S800,500", png);
endfunction
