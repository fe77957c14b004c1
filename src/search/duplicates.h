#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace veldra {

class IndexDatabase;

// A set of indexed pictures that are copies of each other.
struct DuplicateGroup
{
    bool exact = false; // byte-identical files, not merely alike
    QStringList pictures; // absolute paths of the source pictures
};

// Pictures whose files hold the same bytes, largest groups first. folders,
// when not empty, limits the search to pictures in or below them.
QList<DuplicateGroup> exactDuplicates(const IndexDatabase& index, const QStringList& folders = {});

// Pictures whose colour weights lie within maxDistance (L1, as the similarity
// search measures) of another picture of the group; largest groups first.
// Empty when the feature index is not usable.
QList<DuplicateGroup> similarPictures(
    const IndexDatabase& index, int maxDistance, const QStringList& folders = {});

} // namespace veldra
