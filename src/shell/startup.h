#pragma once

#include <QString>

namespace veldra {

class Library;

// The start-up every program shares (the window, the command-line tool, the
// demos): thumbnails on at 250 pixels, the given database ("lumerax" when
// empty) written to the settings file and opened. Returns the controller's
// library; whether it opened is its isOpen().
Library& startLibrary(const QString& database = QString());

} // namespace veldra
