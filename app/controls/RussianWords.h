#pragma once

#include <QString>

// A count with its noun in the Russian form the number takes: 1 измерение, 2 измерения,
// 5 измерений, 11 измерений, 21 измерение. `one`, `few` and `many` are the noun's three forms.
QString countedInRussian(long long count, const QString& one, const QString& few, const QString& many);

// A file's size as people read it: bytes in their Russian form up to 10 КБ less one, then КБ,
// then МБ, with one decimal below ten (9,5 МБ).
QString sizeInRussian(long long bytes);
