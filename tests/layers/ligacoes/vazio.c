/* Does nothing and returns at once, touching no state. */
void vazio(void) {}
