#pragma once

#include "searchresult.h"

#include <QColor>
#include <QUrl>
#include <QVector>

namespace veldra {

class IndexDatabase;

// The three searches over an index, answered from the index's in-memory
// features. Each uses the index's connection of the calling thread, so they
// may run on any thread; a failed query gives an empty result.

// Every other indexed picture by L1 distance of its colour weights to those of
// the sample (an indexed source picture), nearest first, larger files first
// among equals. Empty when the sample is not in the index.
SearchResult similaritySearch(const IndexDatabase& index, const QString& samplePath);

// The same for a sample given as a URL: a local file, or a path in the URL's
// text. A URL with the scheme http, https or ftp gives an empty result.
SearchResult similaritySearch(const IndexDatabase& index, const QUrl& sample);

// Pictures by their summed weights in the bins of the chosen colours (a bin
// chosen twice counts twice), best first, down to the first score of 0.
SearchResult colorSearch(const IndexDatabase& index, const QVector<QColor>& colors);

// All pictures by |noise - rgn| * balance + |temperature - temperature| *
// (100 - balance), lowest first. Balance is not clamped.
SearchResult moodSearch(const IndexDatabase& index, int temperature, int noise, int balance);

// The same searches answered by the statements alone: the reference the
// in-memory feature index is held to, and the way taken when it is not
// usable.
SearchResult similaritySearchBySql(const IndexDatabase& index, const QString& samplePath);
SearchResult colorSearchBySql(const IndexDatabase& index, const QVector<QColor>& colors);
SearchResult moodSearchBySql(const IndexDatabase& index, int temperature, int noise, int balance);

} // namespace veldra
