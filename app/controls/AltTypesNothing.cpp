/*
 * Installs on a widget an event filter that swallows a key press made with Alt but without Ctrl
 * when it carries a printable character, and lets other events through.
 */
#include "AltTypesNothing.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace {

class AltTypesNothing final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            const Qt::KeyboardModifiers modifiers = key->modifiers();
            // A command's Alt key was taken as a shortcut before the field saw it.
            if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && !key->text().isEmpty() &&
                key->text().at(0).isPrint()) {
                // True ends the event here, so the field's own key handler doesn't run.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The field is the filter's parent and deletes it.
void altTypesNothingIn(QWidget& field) { field.installEventFilter(new AltTypesNothing(&field)); }
