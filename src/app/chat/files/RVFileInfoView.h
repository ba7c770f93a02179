#pragma once

#include "AttributedLabel.h"

#include <QLabel>
#include <QPointer>

#include "UIImageView.h"
#include <QWidget>

// A file's type icon, name and size text, one under the other, as the received-file screen
// shows them in its middle. Its height follows its content; it lays itself out.
class RVFileInfoView : public QWidget {
    Q_OBJECT
public:
    explicit RVFileInfoView(QWidget* parent = nullptr);

    // The first argument is the icon picture itself (RVFileTypeHelper::matchImageWithName).
    void configIconName(const QImage& icon, const QString& name, const QString& size);

    [[nodiscard]] UIImageView* fileTypeView() const { return m_fileTypeView; }
    // Wraps anywhere: a long name without spaces still shows whole.
    [[nodiscard]] AttributedLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] QLabel* sizeLabel() const { return m_sizeLabel; }
    // The height the view needs at a width.
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] QSize sizeHint() const override;

    static constexpr int kIconSide = 60;
    static constexpr int kNameTop = 12;
    static constexpr int kSideInset = 15;
    static constexpr int kSizeTop = 8;
    static constexpr int kMinLabelHeight = 15;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupViews();
    [[nodiscard]] int nameHeight(int width) const;
    [[nodiscard]] int sizeHeight() const;

    QPointer<UIImageView> m_fileTypeView;
    QPointer<AttributedLabel> m_nameLabel;
    QPointer<QLabel> m_sizeLabel;
};
