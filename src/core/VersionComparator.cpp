#include "VersionComparator.h"

#include <QList>
#include <QStringView>

namespace VersionComparator {

namespace {

struct Component {
    QString number; // digits without leading zeros; empty means 0
    QString suffix; // what follows the digits; empty for a plain release component
};

QList<Component> parse(const QString &version)
{
    QList<Component> components;
    qsizetype i = 0;
    const qsizetype n = version.size();
    while (i < n) {
        if (!version.at(i).isLetterOrNumber()) {
            ++i;
            continue;
        }
        Component c;
        qsizetype start = i;
        while (i < n && version.at(i).isDigit())
            ++i;
        QStringView digits = QStringView(version).mid(start, i - start);
        while (!digits.isEmpty() && digits.front() == QLatin1Char('0'))
            digits = digits.mid(1);
        c.number = digits.toString();
        start = i;
        while (i < n && version.at(i).isLetterOrNumber())
            ++i;
        c.suffix = version.mid(start, i - start);
        components.append(c);
    }
    return components;
}

int compareNumbers(const QString &a, const QString &b)
{
    // Digit strings without leading zeros: the longer is larger, else compare digit by digit,
    // so any length of number compares exactly.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Suffixes compare as runs of letters (alphabetically, ignoring case) and digits (numerically):
// "a1" < "b1" < "b2" < "rc1". A run of digits sorts after a run of letters.
int compareSuffixes(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool aDigit = a.at(i).isDigit();
        const bool bDigit = b.at(j).isDigit();
        if (aDigit != bDigit)
            return aDigit ? 1 : -1;
        const qsizetype si = i;
        const qsizetype sj = j;
        while (i < a.size() && a.at(i).isDigit() == aDigit)
            ++i;
        while (j < b.size() && b.at(j).isDigit() == bDigit)
            ++j;
        QString runA = a.mid(si, i - si);
        QString runB = b.mid(sj, j - sj);
        int result = 0;
        if (aDigit) {
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA.remove(0, 1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB.remove(0, 1);
            result = compareNumbers(runA, runB);
        } else {
            result = runA.compare(runB, Qt::CaseInsensitive);
        }
        if (result != 0)
            return result < 0 ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

int compareComponents(const Component &a, const Component &b)
{
    if (const int byNumber = compareNumbers(a.number, b.number); byNumber != 0)
        return byNumber < 0 ? -1 : 1;
    // A plain component is the release; any suffix marks a pre-release of it.
    if (a.suffix.isEmpty() != b.suffix.isEmpty())
        return a.suffix.isEmpty() ? 1 : -1;
    return compareSuffixes(a.suffix, b.suffix);
}

} // namespace

int compare(const QString &a, const QString &b)
{
    const QList<Component> left = parse(a);
    const QList<Component> right = parse(b);
    const Component zero;
    for (qsizetype k = 0; k < qMax(left.size(), right.size()); ++k) {
        const Component &x = k < left.size() ? left.at(k) : zero;
        const Component &y = k < right.size() ? right.at(k) : zero;
        if (const int result = compareComponents(x, y); result != 0)
            return result;
    }
    return 0;
}

} // namespace VersionComparator
