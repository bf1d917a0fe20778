## -*- texinfo -*-
## @deftypefn {} {} plot_block_sizes (@var{samples}, @var{at_default}, @var{at_one}, @var{in_order}, @var{png})
## Plots the native build's time over its floor's against the block's
## samples, at the default threads and at one, and over the floor's in the
## reader's order at the default threads, into the file @var{png},
## without a display (run in a UTF-8 locale, where gnuplot does not warn of
## its degree sign).
## @end deftypefn
function plot_block_sizes (samples, at_default, at_one, in_order, png)
  f = headless_figure ();
  semilogx (samples, at_default, "-o", "linewidth", 2, samples, at_one, "--s", "linewidth", 2,
            samples, in_order, "-.^", "linewidth", 2);
  hold on;
  semilogx ([samples(1) / 2, samples(end) * 2], [1, 1], "k:");
  labels = arrayfun (@(s) sprintf ("%.4g M", s / 1e6), samples, "uniformoutput", false);
  set (gca (), "xtick", samples, "xticklabel", labels);
  top = 1.1 * max ([at_default, at_one, in_order, 1.2]);
  xlim ([samples(1) / 2, samples(end) * 2]);
  ylim ([0, top]);
  set (gca (), "ytick", 0:0.25:top);
  grid on;
  xlabel ("samples in the block");
  ylabel ("build time / floor time");
  title ("leadgrab.oct against its floor by the size of the block");
  legend ("default threads", "one thread", "default threads, over the floor in the reader's order",
          "location", "southwest");
  legend ("boxoff");
  print (f, "-dpng", "-S800,500", png);
endfunction
