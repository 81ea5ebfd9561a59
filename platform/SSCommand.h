#pragma once

#include <QAbstractButton>
#include <QIcon>

namespace pbk {

// A square raised 3-D push button that shows a picture and no caption. It reports every pointer movement
// over it, so its window can describe the service under the pointer.
class SSCommand : public QAbstractButton {
    Q_OBJECT
public:
    explicit SSCommand(QWidget* parent = nullptr);

    void setPicture(const QIcon& picture);
    QSize sizeHint() const override;

signals:
    void pointerMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QIcon m_picture;
};

} // namespace pbk
