function build_leadgrab (outdir)
% build_leadgrab  Compile leadgrab with this host's mex command.
%
%   build_leadgrab compiles src/leadgrab.cpp into out/mex/leadgrab.EXT
%   beside this script, EXT being the host's own suffix (mexext), puts the
%   help file leadgrab.m beside it and adds that folder to the path, so
%   that leadgrab and help leadgrab answer at once; savepath keeps it
%   there for later sessions.
%
%   build_leadgrab (outdir) puts them in the folder outdir instead.
%
%   It runs in MATLAB and in GNU Octave, each with its own mex command.

top = fileparts (mfilename ('fullpath'));
if nargin < 1
  outdir = fullfile (top, 'out', 'mex');
end
if ~exist (outdir, 'dir')
  mkdir (outdir);
end
source = fullfile (top, 'src', 'leadgrab.cpp');
target = fullfile (outdir, ['leadgrab.' mexext]);
if exist ('OCTAVE_VERSION', 'builtin')
  % Octave's mex hands its options to mkoctfile, which names the output with -o.
  mex ('-o', target, source);
else
  mex ('-outdir', outdir, '-output', 'leadgrab', source);
end
copyfile (fullfile (top, 'octave', 'leadgrab.m'), outdir);
fprintf ('leadgrab built: %s (its help file leadgrab.m beside it)\n', target);
addpath (outdir);
fprintf ('added %s to the path; savepath keeps it for later sessions\n', outdir);
end
