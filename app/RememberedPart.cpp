/*
 * Keeps a widget's shown state: it is read from QSettings at construction and written back only
 * when SetShown changes it.
 */
#include "app/RememberedPart.h"

#include <QSettings>
#include <QWidget>

RememberedPart::RememberedPart(QWidget* part, const char* key, bool shownAtFirst)
    : part(part), key(key), shown(QSettings().value(QString::fromLatin1(key), shownAtFirst).toBool())
{
    part->setVisible(shown);
}

bool RememberedPart::SetShown(bool show)
{
    if (show == shown) {
        return false;
    }
    shown = show;
    part->setVisible(shown);
    QSettings().setValue(QString::fromLatin1(key), shown);
    return true;
}
