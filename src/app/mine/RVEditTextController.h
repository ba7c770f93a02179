#pragma once

#include "UIViewController.h"

#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
#include "RVButton.h"

// "编辑": one text with a unit limit (UTF-16 units), a live counter and a clear button. The
// edit type sets the limit and the box height; type 4 sends the text as the new nickname.
class RVEditTextController : public UIViewController {
    Q_OBJECT
public:
    using EditCompletion = std::function<void(const QString& text, unsigned editType)>;

    explicit RVEditTextController(QObject* parent = nullptr);

    // Read when the view is built; later changes do not move the limit or the box.
    void setEditType(unsigned editType) { m_editType = editType; }
    [[nodiscard]] unsigned editType() const { return m_editType; }
    void setLastText(const QString& text) { m_lastText = text; }
    [[nodiscard]] const QString& lastText() const { return m_lastText; }
    // Called with the new text and the edit type after a successful update.
    void setEditComplicationHandle(EditCompletion handler) { m_editComplicationHandle = std::move(handler); }

    [[nodiscard]] int mMaxNum() const { return m_mMaxNum; }
    [[nodiscard]] QPlainTextEdit* textView() const { return m_textView; }
    [[nodiscard]] QLabel* countLabel() const { return m_countLabel; }
    [[nodiscard]] RVButton* cleanBtn() const { return m_cleanBtn; }
    [[nodiscard]] RVButton* submitBtn() const { return m_submitBtn; }

    // The limit and box height of an edit type (0 and 80 for a type without a limit).
    [[nodiscard]] static int limitForEditType(unsigned editType);
    [[nodiscard]] static int boxHeightForEditType(unsigned editType);

    void didClickCleanBtn();
    void navRightClick();

    inline static const QString kTooLongText = QStringLiteral("超出最大字数限制");
    inline static const QString kEmptyNameText = QStringLiteral("名称不能为空");

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createUI();
    // A nickname is one line: no line break goes in.
    [[nodiscard]] bool oneLine() const;
    void textViewDidChange();
    void writeCounter(int remaining, bool overLimit);
    void showAlert(const QString& message);
    void reqForUpdateCurrentName();

    unsigned m_editType = 0;
    QString m_lastText;
    EditCompletion m_editComplicationHandle;
    int m_mMaxNum = 0;
    bool m_hasMarkedText = false;
    bool m_cutting = false;
    // An update is under way; a success keeps it set until the editor leaves.
    bool m_requesting = false;
    QWidget* m_boxView = nullptr;
    QPlainTextEdit* m_textView = nullptr;
    QLabel* m_countLabel = nullptr;
    RVButton* m_cleanBtn = nullptr;
    QPointer<RVButton> m_submitBtn; // the bar owns it
};
