## Tests of the Octave package: pkg installs it into a temporary prefix, with
## package lists of its own there (nothing of the user's Octave setup is read
## or written), loads it, and the installed function and help answer.

%!shared prefix, package_dir
%! prefix = tempname ();
%! mkdir (prefix);
%! ## Octave 6 warns of a prefix whose folders do not exist yet.
%! mkdir (fullfile (prefix, "share"));
%! mkdir (fullfile (prefix, "lib"));
%! pkg ("prefix", fullfile (prefix, "share"), fullfile (prefix, "lib"));
%! pkg ("local_list", fullfile (prefix, "local_packages"));
%! pkg ("global_list", fullfile (prefix, "global_packages"));
%! pkg ("install", getenv ("LEADGRAB_PACKAGE"));
%! pkg ("load", "leadgrab");
%! info = pkg ("list", "leadgrab");
%! package_dir = info{1}.dir;

%!test
%! ## The function that answers is the native build that pkg compiled into
%! ## the prefix, not one from the build tree.
%! found = which ("leadgrab");
%! assert (strncmp (found, prefix, numel (prefix)), found);
%! assert (strncmp (package_dir, prefix, numel (prefix)));
%! record = fullfile (package_dir, "examples", "mitdb-100-first-minute.dat");
%! assert_bundled_frames_and_help (record, getenv ("LEADGRAB_HELP_SOURCE"));
%! assert (exist (fullfile (package_dir, "examples", "README.md"), "file"), 2);

%!test
%! ## pkg reads DESCRIPTION and INDEX back: the package provides leadgrab.
%! described = evalc ('pkg ("describe", "-verbose", "leadgrab")');
%! assert (regexp (described, "Provides:\n[^\n]+\n\tleadgrab\n", "once"));

%!test
%! pkg ("uninstall", "leadgrab");
%! assert (exist ("leadgrab"), 0);
%! confirm_recursive_rmdir (false, "local");
%! rmdir (prefix, "s");
