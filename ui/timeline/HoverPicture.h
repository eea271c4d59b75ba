// The picture shown beside a pointer resting on the timeline: a camera's key frame at that time,
// small, with its time under it, or a grey placeholder with the time when there is none. A
// window of its own above everything, taking no input, so it never comes between the pointer and
// the strip.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class HoverPicture : public QWidget {
    Q_OBJECT

public:
    explicit HoverPicture(QWidget* parent = nullptr);

    // Shows `picture` (null: a placeholder of `placeholderWidth`) with `text` under it, its
    // bottom-left corner a little above `global` (below it where the screen ends).
    void ShowAt(const QPoint& global, const QImage& picture, const QString& text, int placeholderWidth);

    const QImage& Picture() const { return picture; }
    const QString& Text() const { return text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture;
    QString text;
};
