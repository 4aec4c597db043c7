#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// The locale's short date order with the month abbreviated: "Mar 5, 2025", "5. März 2025",
// "5 Mar 2025", "2025 3月 5".
QString abbreviatedDate(const QDate &date, const QLocale &locale);
