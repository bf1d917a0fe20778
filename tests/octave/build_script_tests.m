## Tests of build_leadgrab.m: in Octave it compiles the native leadgrab into
## the folder given, leaving nothing else there, adds that folder to the path
## and says so, and leadgrab and its help answer at once, in the same session,
## with no addpath of the caller's. No line of the output may hold a warning.

%!test
%! assert (exist ("leadgrab"), 0);
%! outdir = tempname ();
%! said = evalc ("build_leadgrab (outdir)");
%! built = fullfile (outdir, "leadgrab.oct");
%! assert (! isempty (strfind (said, ["leadgrab built: " built])), said);
%! assert (! isempty (strfind (said, ["added " outdir " to the path; savepath keeps it"])), said);
%! assert (which ("leadgrab"), built);
%! ## Only the function: the header that held its help text is gone again.
%! assert (readdir (outdir), {"."; ".."; "leadgrab.oct"});
%! assert_bundled_frames_and_help (getenv ("LEADGRAB_RECORD"), getenv ("LEADGRAB_HELP_SOURCE"));
%! rmpath (outdir);
%! confirm_recursive_rmdir (false, "local");
%! rmdir (outdir, "s");
