/* The shared MuPDF library exists only to hold the whole static archives once; this file gives
   the target a source of its own. */
int korvel_mupdf_anchor(void) { return 0; }
