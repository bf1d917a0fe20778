## -*- texinfo -*-
## @deftypefn {} {@var{status} =} start_past_2gib ()
## Reads blocks that start past byte 2^31 and past byte 2^32 of a sparse
## file of about 5 GiB that holds known pairs there and zeros elsewhere.
## Returns 0 when every block is exact, 77 (skipped) when the file system
## cannot hold such a sparse file; raises an error on a wrong result.
## @end deftypefn
function status = start_past_2gib ()
  assert_leadgrab_build ();
  path = [tempname() ".dat"];
  ## Pair p lies at byte 3p; two leads make each frame one pair.
  pairs = [ 715827883, 100, -100;     # byte 2,147,483,649: past 2^31
            715827884, 2047, -2048;
            715827885, 1, -1;
            715827886, 1042, 854;
            1500000001, 10, -20;      # byte 4,500,000,003: past 2^32
            1500000002, 30, -40;
            1500000003, 50, -60;
            1500000004, 70, -80;
            1800000000, 7, -8 ];      # the last pair: the file is 5,400,000,003 bytes
  if (! write_pairs (path, pairs))
    printf ("skipped: the file system here cannot hold a sparse file of 5.4 GB\n");
    status = 77;
    return;
  endif
  unwind_protect
    check (leadgrab (path, 2, 715827883, 715827886), [100, -100; 2047, -2048; 1, -1; 1042, 854]);
    ## One lead from an odd sample: the block opens with a pair's second sample.
    check (leadgrab (path, 1, 1431655767, 1431655770), [-100; 2047; -2048; 1]);
    check (leadgrab (path, 2, 1500000002, 1500000003), [30, -40; 50, -60]);
    ## Three leads, odd start past 2^32: sample 3,000,000,003 is the second of pair 1,500,000,001.
    check (leadgrab (path, 3, 1000000001, 1000000002), [-20, 30, -40; 50, -60, 70]);
    check (leadgrab (path, 2, 1000000000, 1000000001), zeros (2, 2));
    check (leadgrab (path, 2, 1800000000, 1800000000), [7, -8]);
    try
      leadgrab (path, 2, 1800000000, 1800000001);
      error ("a block past the end of the file gave no error");
    catch err
      check (err.message, "leadgrab: Error: Requested samples lie outside the input file.");
    end_try_catch
    printf ("blocks past 2^31 and 2^32 read back exactly\n");
    status = 0;
  unwind_protect_cleanup
    delete (path);
  end_unwind_protect
endfunction

function check (got, want)
  if (! isequal (got, want))
    error ("got %s, expected %s", mat2str (got), mat2str (want));
  endif
endfunction

## Makes the file 3 * (last index + 1) bytes long, all holes, then writes
## each pair (index, first sample, second sample) at byte 3 * index; false
## when the file cannot be made so, or would not be sparse.
function ok = write_pairs (path, pairs)
  size = 3 * (pairs(end, 1) + 1);
  [err, out] = system (sprintf ("truncate -s %d '%s' 2>&1", size, path));
  info = stat (path);
  ok = err == 0 && ! isempty (info) && info.size == size && info.blocks * 512 < 2^26;
  fid = -1;
  if (ok)
    fid = fopen (path, "r+b");
    ok = fid >= 0;
  endif
  for k = 1:rows (pairs)
    first = mod (pairs(k, 2), 4096);
    second = mod (pairs(k, 3), 4096);
    bytes = [mod(first, 256), floor(first / 256) + 16 * floor(second / 256), mod(second, 256)];
    ok = ok && fseek (fid, 3 * pairs(k, 1), SEEK_SET) == 0 && fwrite (fid, bytes, "uint8") == 3;
  endfor
  if (fid >= 0)
    ok = fclose (fid) == 0 && ok;
  endif
  if (! ok && exist (path, "file"))
    delete (path);
  endif
endfunction
