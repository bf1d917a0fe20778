## Tests of build_leadgrab.m: it compiles src/ with the host's mex into the
## folder given, says where the result went, and the result answers.

%!test
%! outdir = tempname ();
%! said = evalc ("build_leadgrab (outdir)");
%! built = fullfile (outdir, ["leadgrab." mexext]);
%! assert (! isempty (strfind (said, built)), said);
%! addpath (outdir);
%! assert (which ("leadgrab"), built);
%! assert_bundled_frames_and_help (getenv ("LEADGRAB_RECORD"), getenv ("LEADGRAB_HELP_SOURCE"));
%! rmpath (outdir);
%! confirm_recursive_rmdir (false, "local");
%! rmdir (outdir, "s");
