## Tests of the Octave package: pkg installs it into a temporary prefix, with
## package lists of its own there (nothing of the user's Octave setup is read
## or written), loads it, and the installed function and help answer; its
## self-tests pass through test and pkg test, demo plots, news answers; it
## uninstalls. No line of the output, the compiler's included, may hold a
## warning (GCC 10, which Octave 6 builds with, takes C++14 by default).
## With LEADGRAB_PACKAGE unset, the same tests but the last take the package
## as the system installed it (the Debian package octave-leadgrab, under
## /usr), which pkg loads from the system's list.

%!shared installed_under, package_dir, scratch
%! scratch = tempname ();
%! mkdir (scratch);
%! if (isempty (getenv ("LEADGRAB_PACKAGE")))
%!   installed_under = "/usr/";
%! else
%!   installed_under = scratch;
%!   ## Octave 6 warns of a prefix whose folders do not exist yet.
%!   mkdir (fullfile (scratch, "share"));
%!   mkdir (fullfile (scratch, "lib"));
%!   pkg ("prefix", fullfile (scratch, "share"), fullfile (scratch, "lib"));
%!   pkg ("local_list", fullfile (scratch, "local_packages"));
%!   pkg ("global_list", fullfile (scratch, "global_packages"));
%!   pkg ("install", getenv ("LEADGRAB_PACKAGE"));
%! endif
%! pkg ("load", "leadgrab");
%! info = pkg ("list", "leadgrab");
%! package_dir = info{1}.dir;

%!test
%! ## The function that answers is the native build that was installed, not
%! ## one from the build tree.
%! found = which ("leadgrab");
%! assert (strncmp (found, installed_under, numel (installed_under)), found);
%! assert (strncmp (package_dir, installed_under, numel (installed_under)));
%! record = fullfile (package_dir, "examples", "mitdb-100-first-minute.dat");
%! assert_bundled_frames_and_help (record, getenv ("LEADGRAB_HELP_SOURCE"));
%! assert (exist (fullfile (package_dir, "examples", "README.md"), "file"), 2);

%!test
%! ## pkg reads DESCRIPTION and INDEX back: the package provides leadgrab.
%! described = evalc ('pkg ("describe", "-verbose", "leadgrab")');
%! assert (regexp (described, "Provides:\n[^\n]+\n\tleadgrab\n", "once"));

%!test
%! ## The self-tests that pkg install took from the native entry's source, run
%! ## as a user runs them: test leadgrab, then pkg test leadgrab, which writes
%! ## its log, fntests.log, into the current folder (here a scratch folder).
%! [passed, run] = test ("leadgrab", "quiet", stdout);
%! assert (run > 0 && passed == run, sprintf ("test leadgrab: %d of %d passed", passed, run));
%! here = pwd ();
%! cd (scratch);
%! unwind_protect
%!   said = evalc ('pkg ("test", "leadgrab")');
%! unwind_protect_cleanup
%!   cd (here);
%! end_unwind_protect
%! printf ("%s", said);
%! assert (regexp (said, 'leadgrab\.cc-tst \.* *pass +(\d+)/\1 ', "once"));
%! assert (regexp (said, '\n *FAIL +0\n', "once"));

%!test
%! ## The self-tests take the record of the package loaded, whatever leadgrab
%! ## pkg has registered: here a stale one, alone in a system list of its own,
%! ## whose folders hold nothing.
%! system_list = pkg ("global_list");
%! stale = pkg ("list", "leadgrab"){1};
%! stale.dir = fullfile (scratch, "stale");
%! stale.archprefix = stale.dir;
%! global_packages = {stale};
%! save ("-text", fullfile (scratch, "stale_packages"), "global_packages");
%! pkg ("global_list", fullfile (scratch, "stale_packages"));
%! unwind_protect
%!   assert (pkg ("list", "leadgrab"){1}.dir, stale.dir);
%!   [passed, run] = test ("leadgrab", "quiet", stdout);
%! unwind_protect_cleanup
%!   pkg ("global_list", system_list);
%! end_unwind_protect
%! assert (run > 0 && passed == run, sprintf ("test leadgrab with a stale leadgrab registered: %d of %d passed", passed, run));

%!test
%! ## demo leadgrab plots five seconds of each lead of the sample record, here
%! ## into a figure that is not shown.
%! warning ("off", "Octave:gnuplot-graphics", "local");
%! visible = get (0, "defaultfigurevisible");
%! set (0, "defaultfigurevisible", "off");
%! unwind_protect
%!   said = evalc ("demo leadgrab");
%!   assert (numel (findobj (gcf (), "type", "axes")), 2);
%!   lines = findobj (gcf (), "type", "line");
%!   assert (cellfun (@numel, get (lines, "ydata")), [1800; 1800]);
%! unwind_protect_cleanup
%!   close all;
%!   set (0, "defaultfigurevisible", visible);
%! end_unwind_protect
%! assert (isempty (strfind (said, "failed")), "demo leadgrab printed:\n%s", said);

%!test
%! ## news leadgrab prints the entry of the version installed.
%! info = pkg ("list", "leadgrab");
%! said = evalc ("news leadgrab");
%! heading = ["^Summary of important user-visible changes for leadgrab " info{1}.version " "];
%! assert (! isempty (regexp (said, heading, "once")), "news leadgrab printed:\n%s", said);

%!test
%! if (strcmp (installed_under, scratch))
%!   pkg ("uninstall", "leadgrab");
%!   assert (exist ("leadgrab"), 0);
%! endif
%! confirm_recursive_rmdir (false, "local");
%! rmdir (scratch, "s");
