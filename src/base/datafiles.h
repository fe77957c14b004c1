#pragma once

#include <QString>

namespace veldra {

// A folder of the data that comes with the programs ("bpv", "Images",
// "cascades"): beside the executable in a build tree, in the prefix's
// share/lumerax once installed, found relative to the executable so that a
// relocated prefix still works. When neither exists, the folder beside the
// executable is named.
QString bundledDataPath(const QString& name);

// The same choice with the executable's directory made explicit.
QString bundledDataPath(const QString& name, const QString& applicationDir);

} // namespace veldra
