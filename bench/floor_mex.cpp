/* The host's floor for make bench: makes a double matrix of the given size and returns it, nothing more. */
#include "mex.h"

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    (void)nlhs;
    (void)nrhs;
    plhs[0] = mxCreateDoubleMatrix((mwSize)mxGetScalar(prhs[0]), (mwSize)mxGetScalar(prhs[1]), mxREAL);
}
