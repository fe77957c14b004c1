#pragma once

#include <QString>

namespace veldra {

// The settings file's groups and the defaults every program starts from.
inline constexpr auto settingsGroup = "Lumerax";
inline constexpr auto databaseGroup = "Database";
inline constexpr auto defaultEngine = "QSQLITE";
inline constexpr auto defaultDatabase = "lumerax";
inline constexpr int defaultThumbnailSize = 250;
// Pictures above this many pixels are refused before decoding: a few
// kilobytes of file may claim gigabytes of pixels.
inline constexpr qint64 defaultMaxImagePixels = 100'000'000;

// How to reach a MariaDB or MySQL server; unused by SQLite.
struct ServerSettings
{
    QString host = QStringLiteral("localhost");
    int port = -1; // the driver's default port
    QString userName = QStringLiteral("lumerax");
    QString password = QStringLiteral("qelvorn");
    QString socket; // a Unix socket instead of host and port when set
};

// Everything the engine needs to know about one index, read once by whoever
// starts it and handed down: nothing below reads the settings file itself.
struct LibrarySettings
{
    QString dataPath; // settings file, SQLite database, thumbnails
    QString engine = QString::fromLatin1(defaultEngine); // Qt SQL driver name
    QString databaseName = QString::fromLatin1(defaultDatabase); // ":memory:" for a throw-away one
    bool thumbnails = false; // whether indexing writes thumbnails
    int thumbnailSize = defaultThumbnailSize; // box the thumbnails are scaled into
    qint64 maxImagePixels = defaultMaxImagePixels; // larger pictures are refused, 0: no limit
    ServerSettings server;
};

} // namespace veldra
