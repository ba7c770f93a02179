#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class RVButton;
class RVPhotoPickerBarViewDelegate;
class RVPhotoPickerConfig;
class RVPopScaleView;

// The bar along the bottom of the picker: preview (grid only), edit, the full-size toggle and
// the send button with the number of chosen items. It only shows state and reports taps.
class RVPhotoPickerBarView : public QWidget {
    Q_OBJECT

public:
    RVPhotoPickerBarView(const QRect& frame, bool preViewBtnHidden, bool isEditEnable,
                         std::shared_ptr<RVPhotoPickerConfig> config, QWidget* parent = nullptr);

    // Not owned; the host outlives its bar.
    void setDelegate(RVPhotoPickerBarViewDelegate* delegate) { m_delegate = delegate; }
    void refreshBarViewStateWithAllListCount(int all, int photoCount, int videoCount, bool photoEditable,
                                             bool videoEditable);
    void configOriginalBtnSelected(bool selected);
    void canEdit(bool enabled);

    [[nodiscard]] RVButton* preViewBtn() const { return m_preViewBtn; }
    [[nodiscard]] RVButton* editBtn() const { return m_editBtn; }
    [[nodiscard]] RVButton* originalBtn() const { return m_originalBtn; }
    [[nodiscard]] RVButton* doneBtn() const { return m_doneBtn; }
    [[nodiscard]] RVPopScaleView* countLabel() const { return m_countLabel; }
    [[nodiscard]] QWidget* doneLine() const { return m_doneLine; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setDoneLineColor(const QColor& color);

    std::weak_ptr<RVPhotoPickerConfig> m_config;
    RVPhotoPickerBarViewDelegate* m_delegate = nullptr;
    QWidget* m_separator;
    RVButton* m_preViewBtn = nullptr;
    RVButton* m_editBtn;
    RVButton* m_originalBtn;
    RVButton* m_doneBtn;
    RVPopScaleView* m_countLabel;
    QWidget* m_doneLine;
};
