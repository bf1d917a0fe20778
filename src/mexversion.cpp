/* The host interface tag of the ELF plug-ins. */

static const char *const version = "MATLAB R11 native";

extern "C" const char *mexVersion(void)
{
    return version;
}
