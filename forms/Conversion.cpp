// The runtime's conversion of texts and stored values to its signed 32-bit integers.
#include "forms/Conversion.h"

#include "forms/Errors.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <limits>

namespace forms {

namespace {

constexpr qint64 LongMin = std::numeric_limits<qint32>::min();
constexpr qint64 LongMax = std::numeric_limits<qint32>::max();

[[noreturn]] void overflow()
{
    throw Overflow("Overflow: the number is outside the 32-bit range -2147483648 to 2147483647");
}

[[noreturn]] void typeMismatch(const QString &text)
{
    throw TypeMismatch(QStringLiteral("Type mismatch: \"%1\" is not a number").arg(text).toStdString());
}

qint32 checkedLong(qint64 value)
{
    if (value < LongMin || value > LongMax)
        overflow();
    return static_cast<qint32>(value);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

qint32 toLong(const QString &text)
{
    // Worked on the decimal digits, not on a double: "2.5000000000000001" must round up, not to even.
    const QString s = text.trimmed();
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';

    QString digits;
    while (i < n && isDigit(s[i]))
        digits += s[i++];
    qint64 point = digits.size(); // digits in front of the decimal point
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && isDigit(s[i]))
            digits += s[i++];
    }
    if (digits.isEmpty())
        typeMismatch(text);

    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            negativeExponent = s[i++] == u'-';
        if (i == n || !isDigit(s[i]))
            typeMismatch(text);
        qint64 exponent = 0;
        while (i < n && isDigit(s[i])) {
            // Anything past a few hundred places overflows or rounds to 0 alike; stop counting there.
            exponent = std::min<qint64>(exponent * 10 + (s[i++].unicode() - u'0'), 1000000);
        }
        point += negativeExponent ? -exponent : exponent;
    }
    if (i != n)
        typeMismatch(text);

    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0') {
        ++first;
        --point;
    }
    digits = digits.mid(first);
    if (digits.isEmpty())
        return 0;
    if (point > 10)
        overflow();

    qint64 magnitude = 0;
    for (qint64 k = 0; k < point; ++k)
        magnitude = magnitude * 10 + (k < digits.size() ? digits[k].unicode() - u'0' : 0);

    // The fraction starts at digit 'point'; a point left of the digits puts zeros in front of them.
    if (point >= 0 && point < digits.size()) {
        const int firstFraction = digits[point].unicode() - u'0';
        bool restNonZero = false;
        for (qsizetype k = point + 1; k < digits.size() && !restNonZero; ++k)
            restNonZero = digits[k] != u'0';
        if (firstFraction > 5 || (firstFraction == 5 && (restNonZero || magnitude % 2 == 1)))
            ++magnitude;
    }
    return checkedLong(negative ? -magnitude : magnitude);
}

qint32 toLong(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::QString:
        return toLong(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? -1 : 0;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return checkedLong(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number > static_cast<qulonglong>(LongMax))
            overflow();
        return static_cast<qint32>(number);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // nearbyint rounds halves to even in the default rounding mode.
        const double rounded = std::nearbyint(value.toDouble());
        if (!(rounded >= static_cast<double>(LongMin) && rounded <= static_cast<double>(LongMax)))
            overflow();
        return static_cast<qint32>(rounded);
    }
    default:
        typeMismatch(value.toString());
    }
}

} // namespace forms
