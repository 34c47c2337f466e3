#include "b.h"
#include "b.h"
#include "d.h"
