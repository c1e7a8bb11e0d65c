#include "caption_label_qt.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace
{

class CaptionAccessible : public QAccessibleWidget
{
public:
    explicit CaptionAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        // Looked at each time: a reader may ask before the buddy is given, or the buddy's name
        // may be its own (a mode list is named by its selected mode, not by its caption).
        if (t == QAccessible::Name)
            return namedByBuddy() ? QString() : label()->text();
        return QAccessibleWidget::text(t);
    }

    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        if (match & QAccessible::Labelled)
            if (QWidget *buddy = label()->buddy())
                if (QAccessibleInterface *control = QAccessible::queryAccessibleInterface(buddy))
                    found.append({control, QAccessible::Labelled});
        return found;
    }

private:
    QLabel *label() const { return static_cast<QLabel *>(widget()); }
    bool namedByBuddy() const
    {
        QWidget *buddy = label()->buddy();
        QAccessibleInterface *control =
            buddy ? QAccessible::queryAccessibleInterface(buddy) : nullptr;
        return control && control->text(QAccessible::Name) == label()->text();
    }
};

QAccessibleInterface *captionAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("CaptionLabel") && object && object->isWidgetType())
        return new CaptionAccessible(static_cast<CaptionLabel *>(object));
    return nullptr;
}

} // namespace

CaptionLabel::CaptionLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(captionAccessible), true);
    Q_UNUSED(factoryInstalled);
    setText(text); // once the interface a reader gets is this label's own
}
