// Cars.
#include "cars.h"

// Our own car and object tags.
const char Cars_gTagTable[kCarTagRows][8] = {
    "lyra", "vega", "orca", "puma", "kite", "fenn", "onyx", "zeph", "mako",    "ibis", "juno", "rook",
    "nova", "hawk", "flux", "pace", "opnt", "trfc", "tbus", "tvan", "ttrk",    "tcab", "tpol", "twag",
    "tsed", "thch", "tlor", "tamb", "tfir", "tbox", "tpkp", "tcmp", "tmin",    "tcpe", "tsuv", "ttax",
    "tdel", "ttow", "tjep", "tcar", "ob00", "ob01", "ob02", "ob03", "ob04",    "ob05", "ob06", "ob07",
    "ob08", "ob09", "ob10", "ob11", "ob12", "ob13", "ob14", "ob15", "BADCAR!",
};
