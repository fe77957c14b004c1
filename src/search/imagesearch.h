#pragma once

#include "searchresult.h"

#include <QColor>
#include <QUrl>
#include <QVector>
#include <QtGui/qrgb.h>

#include <cstddef>
#include <functional>

namespace veldra {

class IndexDatabase;

// The three searches over an index, answered from the index's in-memory
// features. Each uses the index's connection of the calling thread, so they
// may run on any thread; a failed query gives an empty result.

// What a search is limited to: the pictures in or below folder (an absolute
// path; the whole index when empty) and, for the similarity search, those
// whose distance lies within minDistance .. maxDistance (no upper bound when
// maxDistance is negative).
struct SearchScope
{
    QString folder;
    int minDistance = 0;
    int maxDistance = -1;

    bool isEmpty() const { return folder.isEmpty() && minDistance <= 0 && maxDistance < 0; }
    bool operator==(const SearchScope&) const = default;
};

// Every other indexed picture by L1 distance of its colour weights to those of
// the sample (an indexed source picture), nearest first, larger files first
// among equals. Empty when the sample is not in the index.
SearchResult similaritySearch(const IndexDatabase& index, const QString& samplePath);

// The same for a sample given as a URL: a local file, or a path in the URL's
// text. A URL with the scheme http, https or ftp gives an empty result.
SearchResult similaritySearch(
    const IndexDatabase& index, const QUrl& sample, const SearchScope& scope);
SearchResult similaritySearch(const IndexDatabase& index, const QUrl& sample);

// Pictures by their summed weights in the bins of the chosen colours (a bin
// chosen twice counts twice), best first, down to the first score of 0.
SearchResult colorSearch(const IndexDatabase& index, const QVector<QColor>& colors);

// All pictures by |noise - rgn| * balance + |temperature - temperature| *
// (100 - balance), lowest first. Balance is not clamped.
SearchResult moodSearch(const IndexDatabase& index, int temperature, int noise, int balance);

SearchResult similaritySearch(
    const IndexDatabase& index, const QString& samplePath, const SearchScope& scope);
SearchResult colorSearch(
    const IndexDatabase& index, const QVector<QColor>& colors, const SearchScope& scope);
SearchResult moodSearch(
    const IndexDatabase& index, int temperature, int noise, int balance, const SearchScope& scope);

// The same three searches for callers that print or show part of a long
// result: each result's thumbnail name (UTF-8, without the data directory) is
// handed to each in turn, best first, at most limit of them (all when limit
// is negative). No path is built for a result not handed out.
using ResultNames = std::function<void(const char* name, std::size_t size)>;
void similaritySearch(
    const IndexDatabase& index, const QString& samplePath, int limit, const ResultNames& each);
void colorSearch(
    const IndexDatabase& index, const QVector<QColor>& colors, int limit, const ResultNames& each);
void moodSearch(const IndexDatabase& index, int temperature, int noise, int balance, int limit,
    const ResultNames& each);

// The same searches answered by the statements alone: the reference the
// in-memory feature index is held to, and the way taken when it is not
// usable.
// The colour searches for colours given as 0xAARRGGBB values; the QColor
// ones above only convert. Programs that must not load the toolkit's GUI
// module use these.
SearchResult rgbColorSearch(const IndexDatabase& index, const QVector<QRgb>& colors);
SearchResult rgbColorSearch(
    const IndexDatabase& index, const QVector<QRgb>& colors, const SearchScope& scope);
void rgbColorSearch(
    const IndexDatabase& index, const QVector<QRgb>& colors, int limit, const ResultNames& each);
SearchResult rgbColorSearchBySql(
    const IndexDatabase& index, const QVector<QRgb>& colors, const SearchScope& scope = {});

// The colour and mood searches answered from the feature file beside an
// SQLite database file without opening the database, while the file is
// known to be current (FeatureIndex::withSettledFile). False, with nothing
// handed out, when it cannot answer or has nothing to hand out: the search
// is then asked of the index itself.
bool colorSearchInFile(
    const QString& databaseFile, const QVector<QRgb>& colors, int limit, const ResultNames& each);
bool moodSearchInFile(const QString& databaseFile, int temperature, int noise, int balance,
    int limit, const ResultNames& each);

SearchResult similaritySearchBySql(
    const IndexDatabase& index, const QString& samplePath, const SearchScope& scope = {});
SearchResult colorSearchBySql(
    const IndexDatabase& index, const QVector<QColor>& colors, const SearchScope& scope = {});
SearchResult moodSearchBySql(const IndexDatabase& index, int temperature, int noise, int balance,
    const SearchScope& scope = {});

} // namespace veldra
