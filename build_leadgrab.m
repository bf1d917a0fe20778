function build_leadgrab (outdir)
% build_leadgrab  Compile leadgrab for this host.
%
%   build_leadgrab compiles leadgrab into the folder out/oct (GNU Octave)
%   or out/mex (MATLAB) beside this script, adds that folder to the path,
%   so that leadgrab and help leadgrab answer at once, and says so;
%   savepath keeps it there for later sessions.
%
%   In Octave it makes the Octave-native leadgrab.oct with mkoctfile, its
%   help text built in. In MATLAB it makes leadgrab.EXT with mex, EXT being
%   the host's own suffix (mexext), and puts the help file leadgrab.m
%   beside it.
%
%   build_leadgrab (outdir) puts them in the folder outdir instead.

top = fileparts (mfilename ('fullpath'));
src = fullfile (top, 'src');
in_octave = exist ('OCTAVE_VERSION', 'builtin') ~= 0;
if nargin < 1
  if in_octave
    outdir = fullfile (top, 'out', 'oct');
  else
    outdir = fullfile (top, 'out', 'mex');
  end
end
if ~exist (outdir, 'dir')
  mkdir (outdir);
end
if in_octave
  target = fullfile (outdir, 'leadgrab.oct');
  % The docstring, which holds the help text, is made from leadgrab.m.
  help_dir = tempname ();
  mkdir (help_dir);
  header = fullfile (help_dir, 'leadgrab_help.h');
  confirm_recursive_rmdir (false, 'local');
  try
    if system (sprintf ('sh "%s" "%s" > "%s"', fullfile (top, 'octave', 'help_header.sh'), ...
                        fullfile (top, 'octave', 'leadgrab.m'), header)) ~= 0
      error ('build_leadgrab: could not write %s', header);
    end
    % The files of octave/, and the reader.
    native = [dir(fullfile (top, 'octave', '*.cc')); dir(fullfile (top, 'octave', '*.cpp'))];
    sources = cellfun (@(name) fullfile (top, 'octave', name), {native.name}, 'UniformOutput', false);
    mkoctfile (['-I' src], ['-I' help_dir], '-o', target, sources{:}, fullfile (src, 'block.cpp'));
  catch err
    rmdir (help_dir, 's');
    rethrow (err);
  end
  rmdir (help_dir, 's');
  fprintf ('leadgrab built: %s\n', target);
else
  mex ('-outdir', outdir, '-output', 'leadgrab', fullfile (src, 'leadgrab.cpp'), fullfile (src, 'block.cpp'));
  copyfile (fullfile (top, 'octave', 'leadgrab.m'), outdir);
  fprintf ('leadgrab built: %s (its help file leadgrab.m beside it)\n', ...
           fullfile (outdir, ['leadgrab.' mexext]));
end
addpath (outdir);
fprintf ('added %s to the path; savepath keeps it for later sessions\n', outdir);
end
