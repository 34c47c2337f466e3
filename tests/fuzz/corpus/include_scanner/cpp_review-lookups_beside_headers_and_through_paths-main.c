#include "d.h"
#include "lib/x.h"
#include <top.h>
#include "crlf.h"
