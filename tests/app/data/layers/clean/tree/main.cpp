/*
 * Includes the view header and returns 0, running nothing else.
 */
#include "app/view/v.h"
int main() { return 0; }
