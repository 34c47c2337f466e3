/* Number formatting: 15 significant digits, so 0.1 + 0.2 prints as 0.3. */
#include <stdio.h>

#include "calc/value.h"

void calc_format_value(calc_value_t value, char* buffer, size_t size) {
  if (value == 0) value = 0; /* -0 prints as 0 */
  snprintf(buffer, size, "%.15g", value);
}
