/*
 * leadgrab: reads a block of frames from a multi-lead signal file in the 212
 * packing into a matrix of doubles, one row per frame and one column per lead.
 *
 *     X = leadgrab(filename, num_leads, initial_sample, end_sample)
 */
#include <stdint.h>
#include <stdio.h>

#include "leadgrab.h"
#include "mex.h"

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs != 4) {
        mexErrMsgTxt(LEADGRAB_FOUR_INPUTS);
        mexErrMsgTxt(LEADGRAB_USAGE);
        return;
    }
    if (nlhs > 1) {
        mexErrMsgTxt(LEADGRAB_ONE_OUTPUT);
        return;
    }

    size_t name_length = (size_t)mxGetN(prhs[0]) + 1;
    char *name = (char *)mxCalloc(name_length, 1);
    mxGetString(prhs[0], name, name_length);

    double leads_value = mxGetScalar(prhs[1]);
    double initial_value = mxGetScalar(prhs[2]);
    double end_value = mxGetScalar(prhs[3]);
    int16_t num_leads = 0;
    int32_t initial_sample = 0, num_samples = 0;
    if (!block_from_numbers(leads_value, initial_value, end_value, &num_leads, &initial_sample,
                            &num_samples)) {
        mexErrMsgTxt(LEADGRAB_RANGE);
        mxFree(name);
        return;
    }

    plhs[0] = mxCreateDoubleMatrix(num_samples, num_leads, mxREAL);
    if (plhs[0] == NULL) {
        mexErrMsgTxt(LEADGRAB_NO_MEMORY);
        mxFree(name);
        return;
    }
    double *out = mxGetPr(plhs[0]);

    FILE *stream = fopen(name, "rb");
    if (stream == NULL) {
        mexErrMsgTxt(LEADGRAB_OPEN);
        mxFree(name);
        return;
    }
    int status = read_212_block(stream, num_leads, initial_sample, num_samples, out);
    fclose(stream); /* before the error call, which may not return */
    if (status == READ_212_UNREADABLE)
        mexErrMsgTxt(LEADGRAB_READ);
    else if (status == READ_212_OUTSIDE)
        mexErrMsgTxt(LEADGRAB_OUTSIDE);
    mxFree(name);
}
