## Tests of build_leadgrab.m: in Octave it compiles the native leadgrab into
## the folder given, adds that folder to the path and says so, and leadgrab
## answers at once, in the same session, with no addpath of the caller's.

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
