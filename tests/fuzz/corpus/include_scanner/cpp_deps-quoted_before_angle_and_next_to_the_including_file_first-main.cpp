#include "b.h"
#include <c.h>
#include <d.h>
#include "e.h"
#include <nowhere.h>
