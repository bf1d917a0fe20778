## -*- texinfo -*-
## @deftypefn {} {@var{x} =} decode_212 (@var{file}, @var{num_leads}, @var{initial_sample}, @var{end_sample})
## The block that leadgrab reads, decoded in vectorised Octave: one fread of
## the bytes as uint8, then bit operations on whole rows of pairs.  For make
## bench; the block must lie inside the file.
## @end deftypefn
function x = decode_212 (file, num_leads, initial_sample, end_sample)
  first = num_leads * initial_sample;
  cells = num_leads * (end_sample - initial_sample + 1);
  pairs = floor ((first + cells + 1) / 2) - floor (first / 2);
  fid = fopen (file, "rb");
  fseek (fid, 3 * floor (first / 2), SEEK_SET);
  b = fread (fid, [3, pairs], "*uint8");
  fclose (fid);
  middle = double (b(2,:));
  s = [double(b(1,:)) + 256 * bitand(middle, 15); double(b(3,:)) + 16 * bitand(middle, 240)];
  s = s - 4096 * (s >= 2048);
  x = reshape (s(mod (first, 2) + (1:cells)), num_leads, []).';
endfunction
