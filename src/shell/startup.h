#pragma once

#include <QString>
#include <QStringList>

namespace veldra {

class Library;

// The start-up every program shares (the window, the command-line tool, the
// demos): thumbnails on at 250 pixels, the given database ("lumerax" when
// empty) written to the settings file and opened. Returns the controller's
// library; whether it opened is its isOpen().
Library& startLibrary(const QString& database = QString());

// The files and folders named on the application's command line: every
// argument after the program path that is neither an option ("-...") nor a
// web address ("www..."), made absolute against workingDir ("file:" URLs as
// the desktop may hand them become local paths).
QStringList commandLinePaths(const QStringList& arguments, const QString& workingDir);

// The message a start hands to the running instance: the web address (may be
// empty) on the first line, then one absolute path per line. A path holding
// a line break cannot travel this way and is left out.
QString handOverMessage(const QString& webAddress, const QStringList& paths);
// The paths of a hand-over message; none for a message of a web address only.
QStringList handedOverPaths(const QString& message);

// Where the tour copies the sample pictures to: "Sample pictures" beside the
// data directory (outside it, where pictures are not taken for thumbnails).
QString samplePicturesCopyPath(const QString& dataPath);
// Copies the files below source into destination, folders and all; files
// already there are left as they are. False when something could not be
// copied (what was copied stays).
bool copySamplePictures(const QString& source, const QString& destination);

// Indexes the pictures below the given paths with the controller (queued
// behind a running batch). Returns the paths that name nothing readable.
QStringList indexPaths(const QStringList& paths);

} // namespace veldra
