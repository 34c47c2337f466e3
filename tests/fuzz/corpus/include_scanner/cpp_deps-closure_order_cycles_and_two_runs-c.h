#include "d.h"
#include "e.h"
