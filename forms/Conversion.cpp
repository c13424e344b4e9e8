// The runtime's conversion of texts and stored values to its signed 32-bit integers.
#include "forms/Conversion.h"

#include "forms/Errors.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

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

// Takes the leading decimal digits off s.
std::string_view takeDigits(std::string_view &s)
{
    const std::size_t count = std::min(s.find_first_not_of("0123456789"), s.size());
    const std::string_view digits = s.substr(0, count);
    s.remove_prefix(count);
    return digits;
}

// Takes the first character off s if it is one of these.
char takeOneOf(std::string_view &s, std::string_view these)
{
    if (s.empty() || these.find(s.front()) == std::string_view::npos)
        return 0;
    const char taken = s.front();
    s.remove_prefix(1);
    return taken;
}

} // namespace

qint32 toLong(const QString &text)
{
    // Worked on the decimal digits, not on a double: "2.5000000000000001" must round up, not to even, and as a
    // double it is 2.5. A character outside Latin-1 becomes '?', which no number holds.
    const QByteArray latin1 = text.trimmed().toLatin1();
    std::string_view s(latin1.constData(), static_cast<std::size_t>(latin1.size()));
    const bool negative = takeOneOf(s, "+-") == '-';
    std::string digits(takeDigits(s));
    qint64 point = static_cast<qint64>(digits.size()); // digits in front of the decimal point
    if (takeOneOf(s, "."))
        digits += takeDigits(s);
    if (digits.empty())
        typeMismatch(text);

    if (takeOneOf(s, "eE")) {
        const bool negativeExponent = takeOneOf(s, "+-") == '-';
        const std::string_view exponentDigits = takeDigits(s);
        if (exponentDigits.empty())
            typeMismatch(text);
        // Anything past a few hundred places overflows or rounds to 0 alike; a longer exponent counts as 10^6.
        qint64 exponent = 0;
        if (std::from_chars(exponentDigits.data(), exponentDigits.data() + exponentDigits.size(), exponent).ec !=
                std::errc() ||
            exponent > 1000000)
            exponent = 1000000;
        point += negativeExponent ? -exponent : exponent;
    }
    if (!s.empty())
        typeMismatch(text);

    const std::size_t zeros = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, zeros);
    point -= static_cast<qint64>(zeros);
    if (digits.empty())
        return 0;
    if (point > 10)
        overflow();

    // The whole part: the digits in front of the point, with zeros for the places the digits do not reach.
    std::string whole = digits.substr(0, static_cast<std::size_t>(std::max<qint64>(point, 0)));
    whole.resize(static_cast<std::size_t>(std::max<qint64>(point, 0)), '0');
    qint64 magnitude = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), magnitude);

    // The fraction starts at digit 'point'; a point left of the digits puts zeros in front of them.
    if (point >= 0 && point < static_cast<qint64>(digits.size())) {
        const char firstFraction = digits[static_cast<std::size_t>(point)];
        const bool restNonZero =
            digits.find_first_not_of('0', static_cast<std::size_t>(point) + 1) != std::string::npos;
        if (firstFraction > '5' || (firstFraction == '5' && (restNonZero || magnitude % 2 == 1)))
            ++magnitude;
    }
    return checkedLong(negative ? -magnitude : magnitude);
}

double roundHalfEven(double value)
{
    // In the default rounding mode, which the program never changes.
    return std::nearbyint(value);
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
        const double rounded = roundHalfEven(value.toDouble());
        if (!(rounded >= static_cast<double>(LongMin) && rounded <= static_cast<double>(LongMax)))
            overflow();
        return static_cast<qint32>(rounded);
    }
    default:
        typeMismatch(value.toString());
    }
}

} // namespace forms
