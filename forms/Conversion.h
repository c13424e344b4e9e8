// The runtime's conversion of texts and stored values to its signed 32-bit integers.
#pragma once

#include <QtGlobal>

class QString;
class QVariant;

namespace forms {

// A decimal number, spaces around it allowed, with an optional sign, fraction and exponent. A fraction is
// rounded to the nearest integer, halves to even ("2.5" gives 2, "3.5" gives 4). Text that is no number raises
// TypeMismatch; a number outside -2147483648 … 2147483647 after rounding raises Overflow.
qint32 toLong(const QString &text);

// A stored value: a text as above, a number rounded the same way, a flag as 0 or -1.
qint32 toLong(const QVariant &value);

// The nearest whole number, halves to the even neighbour, as the runtime rounds a number it converts.
double roundHalfEven(double value);

} // namespace forms
