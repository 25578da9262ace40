#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace platform {

void loadTranslations()
{
    // Once per application; the translator lives as long as the application.
    static QCoreApplication* loadedFor = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || loadedFor == app)
        return;
    loadedFor = app;
    auto* translator = new QTranslator(app);
    if (translator->load(u"qtbase_ja"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace platform
