// A module with no code of its own: it exists to link a library (and that library's own
// dependencies) when the program asks for it, so that the program need not link it at start.
