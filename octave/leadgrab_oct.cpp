/*
 * leadgrab as an Octave-native function. The reader fills an Octave matrix
 * whose memory is taken uninitialised and handed to Octave as it stands, so a
 * call writes each cell once and holds one copy of the result, where the MEX
 * build's matrix is zeroed first and copied on return. A large block is read
 * by several threads into 2 MB pages (parallel_read.h).
 *
 * It answers as the MEX build does in Octave: the same matrix, the same
 * messages, the name and the numbers taken as the MEX interface takes them.
 */
#include <octave/oct.h>

#include <stdio.h>

#include <string>

#include "leadgrab.h"
#include "leadgrab_help.h"
#include "parallel_read.h"
#include "uninitialised_matrix.h"

/* A size that Octave cannot make, which the MEX build leaves to its host. */
#define LEADGRAB_NEGATIVE_SIZE \
    "Error: Requested block has a negative size (end_sample below initial_sample - 1, " \
    "or num_leads from 32768 to 65535 in 16 bits)."

/* Raises `message` as the MEX interface shows it (the function's name in front, no line feed after); does not return. */
[[noreturn]] static void raise_error(const char *message)
{
    std::string text(message);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    error("leadgrab: %s", text.c_str());
}

/*
 * The name as the MEX interface copies it: the characters of a text of at most
 * one row, in order; of anything else nothing, which opens no file.
 */
static std::string file_name(const octave_value &arg)
{
    if (!arg.is_string() || arg.rows() > 1)
        return "";
    charNDArray chars = arg.char_array_value();
    return std::string(chars.data(), chars.numel());
}

DEFUN_DLD(leadgrab, args, nargout, LEADGRAB_HELP)
{
    if (args.length() != 4)
        raise_error(LEADGRAB_FOUR_INPUTS);
    if (nargout > 1)
        raise_error(LEADGRAB_ONE_OUTPUT);

    std::string name = file_name(args(0));
    /* The first real element, converted as the MEX interface's mxGetScalar converts it. */
    double leads_value = args(1).double_value(true);
    double initial_value = args(2).double_value(true);
    double end_value = args(3).double_value(true);
    int16_t num_leads = 0;
    int32_t initial_sample = 0, num_samples = 0;
    if (!block_from_numbers(leads_value, initial_value, end_value, &num_leads, &initial_sample,
                            &num_samples))
        raise_error(LEADGRAB_RANGE);
    if (num_samples < 0 || num_leads < 0)
        raise_error(LEADGRAB_NEGATIVE_SIZE);

    Matrix result = uninitialised_matrix(num_samples, num_leads);
    FILE *stream = fopen(name.c_str(), "rb");
    if (stream == NULL)
        raise_error(LEADGRAB_OPEN);
    int status = read_212_new_matrix(stream, name.c_str(), num_leads, initial_sample, num_samples,
                                     result.fortran_vec());
    fclose(stream); /* before the error, which does not return */
    if (status == READ_212_OUTSIDE)
        raise_error(LEADGRAB_OUTSIDE);
    return ovl(result);
}
