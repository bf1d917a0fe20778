## -*- texinfo -*-
## @deftypefn {} {} plot_block_sizes (@var{samples}, @var{at_default}, @var{at_one}, @var{png})
## Plots the native build's time over its floor's against the block's
## samples, at the default threads and at one, into the file @var{png},
## without a display (run in a UTF-8 locale, where gnuplot does not warn of
## its degree sign).
## @end deftypefn
function plot_block_sizes (samples, at_default, at_one, png)
  f = headless_figure ();
  semilogx (samples, at_default, "-o", "linewidth", 2, samples, at_one, "--s", "linewidth", 2);
  hold on;
  semilogx ([samples(1) / 2, samples(end) * 2], [1, 1], "k:");
  labels = arrayfun (@(s) sprintf ("%.4g M", s / 1e6), samples, "uniformoutput", false);
  set (gca (), "xtick", samples, "xticklabel", labels);
  top = 1.1 * max ([at_default, at_one, 1.2]);
  xlim ([samples(1) / 2, samples(end) * 2]);
  ylim ([0, top]);
  grid on;
  xlabel ("samples in the block");
  ylabel ("build time / floor time");
  title ("leadgrab.oct against its floor by the size of the block");
  legend ("default threads", "one thread", "location", "northeast");
  print (f, "-dpng", "-S800,500", png);
endfunction
