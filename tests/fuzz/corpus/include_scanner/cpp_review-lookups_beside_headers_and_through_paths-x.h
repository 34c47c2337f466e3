#include "near.h"
#include <far.h>
