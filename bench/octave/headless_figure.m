## -*- texinfo -*-
## @deftypefn {} {@var{f} =} headless_figure ()
## A figure that gnuplot draws without a display, for make bench's plots;
## its warning that gnuplot is not the default toolkit is off.
## @end deftypefn
function f = headless_figure ()
  warning ("off", "Octave:gnuplot-graphics");
  graphics_toolkit ("gnuplot");
  f = figure ("visible", "off");
endfunction
