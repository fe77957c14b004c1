#include "imagesearch.h"

// The QColor forms of the colour search, apart from the rest so that a
// program using only the others links nothing of the GUI module.

namespace veldra {

namespace {

QVector<QRgb> rgbValues(const QVector<QColor>& colors)
{
    QVector<QRgb> values;
    values.reserve(colors.size());
    for (const QColor& color : colors)
        values << color.rgb();
    return values;
}

} // namespace

SearchResult colorSearch(const IndexDatabase& index, const QVector<QColor>& colors)
{
    return rgbColorSearch(index, rgbValues(colors));
}

SearchResult colorSearch(
    const IndexDatabase& index, const QVector<QColor>& colors, const SearchScope& scope)
{
    return rgbColorSearch(index, rgbValues(colors), scope);
}

void colorSearch(
    const IndexDatabase& index, const QVector<QColor>& colors, int limit, const ResultNames& each)
{
    rgbColorSearch(index, rgbValues(colors), limit, each);
}

SearchResult colorSearchBySql(
    const IndexDatabase& index, const QVector<QColor>& colors, const SearchScope& scope)
{
    return rgbColorSearchBySql(index, rgbValues(colors), scope);
}

} // namespace veldra
