## demo_leadgrab (outdir)
## Reads the bundled first minute of MIT-BIH record 100 with leadgrab, prints
## its size and first frames, and plots five seconds of each lead into
## outdir/leadgrab-demo.png.
function demo_leadgrab (outdir)
  record = fullfile (fileparts (mfilename ("fullpath")), "mitdb-100-first-minute.dat");
  info = dir (record);
  frames = info.bytes / 3;               # two leads: one pair of three bytes per frame
  x = leadgrab (record, 2, 0, frames - 1);
  [~, name, ext] = fileparts (which ("leadgrab"));
  printf ("%s read %s: %d frames by %d leads\n", [name ext], record, rows (x), columns (x));
  printf ("first frames (raw sample values):\n");
  printf ("  %5d  %5d\n", x(1:10, :)');

  fs = 360;                              # frames per second
  t = (0:5*fs-1) / fs;
  if (! exist (outdir, "dir"))
    mkdir (outdir);
  endif
  warning ("off", "Octave:gnuplot-graphics");
  graphics_toolkit ("gnuplot");
  f = figure ("visible", "off");
  names = {"lead 0 (MLII)", "lead 1 (V5)"};
  for lead = 1:2
    subplot (2, 1, lead);
    plot (t, x(1:numel (t), lead));
    ylabel ([names{lead} ", raw"]);
  endfor
  xlabel ("seconds");
  png = fullfile (outdir, "leadgrab-demo.png");
  ## Octave starts gnuplot for the print and sends it "set encoding utf8",
  ## on which gnuplot converts its degree sign into the character set of its
  ## locale and warns where that set has none (ASCII, in the C locale): it
  ## runs in C.UTF-8, which the C library has built in.
  locale = getenv ("LC_ALL");
  setenv ("LC_ALL", "C.UTF-8");
  unwind_protect
    print (f, "-dpng", png);
  unwind_protect_cleanup
    if (isempty (locale))
      unsetenv ("LC_ALL");
    else
      setenv ("LC_ALL", locale);
    endif
  end_unwind_protect
  printf ("plot of the first 5 s of each lead: %s\n", png);
endfunction
