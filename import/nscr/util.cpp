#include "import/nscr/util.h"
