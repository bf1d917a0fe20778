## assert_bundled_frames_and_help (record, help_source)
## Checks the leadgrab that the path finds: that it is the build the test
## names, its first ten frames of the bundled record, and that help prints
## the whole text of the help file.
function assert_bundled_frames_and_help (record, help_source)
  assert_leadgrab_build ();
  x = leadgrab (record, 2, 0, 9);
  assert (x, [repmat([995, 1011], 8, 1); 1000, 1008; 997, 1008]);
  help_text = strtrim (regexprep (fileread (help_source), "^%", "", "lineanchors"));
  printed = evalc ("help leadgrab");
  if (isempty (strfind (printed, help_text)))
    error ("help leadgrab printed:\n%s", printed);
  endif
endfunction
