/*
 * How the Octave-native build opens the signal file: by the name that Octave
 * gives, which is UTF-8 text on every system.
 */
#ifndef LEADGRAB_OPEN_SIGNAL_FILE_H
#define LEADGRAB_OPEN_SIGNAL_FILE_H

#include <stdio.h>

/*
 * The file `name` opened for reading in binary ("rb"), or NULL when it cannot
 * be opened. On Windows the name is taken as UTF-8 and opened through the
 * wide-character open, so that any name opens; a name that is not valid
 * UTF-8 opens nothing. Elsewhere a name is bytes, passed on as they are.
 */
FILE *open_signal_file(const char *name);

#endif
