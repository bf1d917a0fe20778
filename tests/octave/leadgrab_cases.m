## -*- texinfo -*-
## @deftypefn {} {[@var{cases}, @var{dir}] =} leadgrab_cases (@var{path})
## Reads the shared case table at @var{path}, writes its fixture files into a
## new temporary folder @var{dir} and returns the cases as a struct array with
## fields name, file (full path), leads, initial, end, error, rows, cols, values.
## @end deftypefn
function [cases, dir] = leadgrab_cases (path)
  dir = tempname ();
  mkdir (dir);
  mkdir (fullfile (dir, "folder.dat"));
  text = fileread (path);
  lines = strsplit (text, "\n");
  cases = struct ("name", {}, "file", {}, "leads", {}, "initial", {}, "end", {},
                  "error", {}, "rows", {}, "cols", {}, "values", {});
  for k = 1:numel (lines)
    words = strsplit (strtrim (lines{k}));
    if (isempty (words{1}) || words{1}(1) == "#")
      continue;
    endif
    switch (words{1})
      case "file"
        fid = fopen (fullfile (dir, [words{2} ".dat"]), "wb");
        fwrite (fid, hex2dec (words(3:end)), "uint8");
        fclose (fid);
      case "case"
        c.name = words{2};
        if (strcmp (words{3}, "-"))
          c.file = fullfile (dir, "no-such-file.dat");
        elseif (strcmp (words{3}, "/"))
          c.file = fullfile (dir, "folder.dat");
        else
          c.file = fullfile (dir, [words{3} ".dat"]);
        endif
        c.leads = str2double (words{4});
        c.initial = str2double (words{5});
        c.end = str2double (words{6});
        c.error = "";
        c.rows = 0;
        c.cols = 0;
        c.values = [];
        if (any (strcmp (words{8}, {"outside", "open", "read", "range"})))
          c.error = words{8};
        else
          c.rows = str2double (words{8});
          c.cols = str2double (words{9});
          c.values = str2double (words(11:end));
        endif
        if (ispc () && strcmp (words{3}, "/"))
          c.error = "open"; # a folder does not open on Windows
        endif
        cases(end+1) = c;
    endswitch
  endfor
endfunction
