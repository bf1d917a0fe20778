## -*- texinfo -*-
## @deftypefn {} {} bench_same (@var{file}, @var{num_leads}, @var{frames}, @var{piece})
## Reads the first @var{frames} frames of @var{file} with leadgrab (whichever
## build the path holds) and prints "same" when its first, middle and last
## @var{piece} frames equal what decode_212 gives for them, "different"
## otherwise.  With @var{piece} equal to @var{frames} the whole matrix is
## compared; a smaller piece spares the decoder's memory on a large record.
## @end deftypefn
function bench_same (file, num_leads, frames, piece)
  x = leadgrab (file, num_leads, 0, frames - 1);
  same = isequal (size (x), [frames, num_leads]);
  for first = unique ([0, floor((frames - piece) / 2), frames - piece])
    rows = first + (1:piece);
    same = same && isequal (x(rows, :), decode_212 (file, num_leads, first, first + piece - 1));
  endfor
  if (same)
    printf ("same\n");
  else
    printf ("different\n");
  endif
endfunction
