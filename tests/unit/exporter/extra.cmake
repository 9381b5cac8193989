# The declarations are read back with MuPDF's own text extraction.
list(APPEND UNIT_EXTRA_LIBS korvel_mupdf)
