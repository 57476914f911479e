/* The library the floor baseline loads in place of tokbell's application library: one symbol, no work. */
int tokbell_floor_library_marker = 1;
