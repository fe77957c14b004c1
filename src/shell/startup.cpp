#include "startup.h"

#include "base/librarysettings.h"
#include "library/library.h"
#include "lumerax.h"

namespace veldra {

Library& startLibrary(const QString& database)
{
    Lumerax* controller = Lumerax::instance();
    controller->setSetting(ThumbnailSizeSetting, defaultThumbnailSize);
    controller->setSetting(
        DatabaseSetting, database.isEmpty() ? QString::fromLatin1(defaultDatabase) : database);
    controller->openDatabase();
    return controller->library();
}

} // namespace veldra
