## -*- texinfo -*-
## @deftypefn {} {} bench_same (@var{file}, @var{num_leads}, @var{frames})
## Prints "same" when leadgrab and decode_212 give the same matrix for the
## first @var{frames} frames of @var{file}, "different" otherwise.
## @end deftypefn
function bench_same (file, num_leads, frames)
  if (isequal (leadgrab (file, num_leads, 0, frames - 1), decode_212 (file, num_leads, 0, frames - 1)))
    printf ("same\n");
  else
    printf ("different\n");
  endif
endfunction
