#include "talebook/element.h"
