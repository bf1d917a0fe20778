## assert_leadgrab_build ()
## Fails unless the leadgrab that the path finds is the build named by the
## environment's LEADGRAB_BUILD ("mex" or "oct"), so that a suite meant for
## one build never runs against the other.
function assert_leadgrab_build ()
  kind = getenv ("LEADGRAB_BUILD");
  found = which ("leadgrab");
  [~, ~, ext] = fileparts (found);
  if (isempty (kind) || ! strcmp (ext, ["." kind]))
    error ("LEADGRAB_BUILD is '%s' but the path finds leadgrab at '%s'", kind, found);
  endif
endfunction
