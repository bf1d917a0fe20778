/*
 * The host calls that leadgrab makes, declared for the platform plug-ins,
 * whose host is not on this machine, and for the builds of the gateway
 * against the stand-in host (standin/), which implements them. The types
 * follow what a host hands a plug-in: an opaque array handle and signed
 * sizes of pointer width. A folder of its own, not src/, so that the Octave
 * MEX build finds Octave's mex.h and never this one.
 */
#ifndef LEADGRAB_HOST_MEX_H
#define LEADGRAB_HOST_MEX_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mxArray_tag mxArray;
typedef ptrdiff_t mwSize;
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

mwSize mxGetN(const mxArray *array);
void *mxCalloc(size_t count, size_t size);
void mxFree(void *block);
int mxGetString(const mxArray *array, char *buffer, mwSize length);
double mxGetScalar(const mxArray *array);
mxArray *mxCreateDoubleMatrix(mwSize rows, mwSize cols, mxComplexity flag);
double *mxGetPr(const mxArray *array);
void mexErrMsgTxt(const char *message);

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

#ifdef __cplusplus
}
#endif

#endif
