// Where the programs link MuPDF's library directly, it is loaded with them.
#include "mupdf/mupdf_library.h"

namespace korvel {

void load_mupdf_library() {}

} // namespace korvel
