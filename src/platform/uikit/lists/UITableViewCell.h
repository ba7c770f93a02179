#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class UIImageView;

enum class UITableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class UITableViewCellSelectionStyle { None, Default };
enum class UITableViewCellAccessoryType { None, DisclosureIndicator, Checkmark };

// One row of a table. Subclasses put their views into contentView(); the row paints its
// background, selection, separator, accessory and, in multi-select editing, the check circle.
class UITableViewCell : public QWidget {
    Q_OBJECT
public:
    explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                             const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    ~UITableViewCell() override;

    [[nodiscard]] const QString& reuseIdentifier() const { return m_reuseIdentifier; }
    [[nodiscard]] QWidget* contentView() const { return m_contentView; }
    [[nodiscard]] UITableViewCellStyle style() const { return m_style; }

    // Standard views of the styles, made on first use.
    QLabel* textLabel();
    QLabel* detailTextLabel();
    UIImageView* imageView();

    void setBackgroundColor(const QColor& color);
    [[nodiscard]] QColor backgroundColor() const { return m_backgroundColor; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) { m_selectionStyle = style; }
    [[nodiscard]] UITableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    [[nodiscard]] UITableViewCellAccessoryType accessoryType() const { return m_accessoryType; }

    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    virtual void setSelected(bool selected, bool animated = false);
    virtual void setHighlighted(bool highlighted, bool animated = false);
    [[nodiscard]] bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated = false);

    // Called by the table before the row is handed out again; subclasses call the base first.
    virtual void prepareForReuse();
    // The height the row needs at this width, for tables whose rows size themselves: from the
    // content view's layout when it has one, from the standard labels, else from where the
    // content view's children end. Subclasses may answer from their own data instead.
    [[nodiscard]] virtual double fittingHeight(double width);

    // Set by the table.
    void setShowsEditingCheck(bool shows);
    void setSeparator(bool visible, const QColor& color, double leftInset);
    void setSwipeOffset(double offset);
    [[nodiscard]] double swipeOffset() const { return m_swipeOffset; }
    void setSwipeActionsView(QWidget* view);
    [[nodiscard]] QWidget* swipeActionsView() const { return m_swipeActionsView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Places the standard views inside the content view; called when its size changes.
    virtual void layoutContentView();

private:
    void layoutRow();
    [[nodiscard]] double editingIndent() const;
    [[nodiscard]] double accessoryWidth() const;

    UITableViewCellStyle m_style;
    QString m_reuseIdentifier;
    QWidget* m_contentView;
    QWidget* m_separator;
    QLabel* m_textLabel = nullptr;
    QLabel* m_detailTextLabel = nullptr;
    UIImageView* m_imageView = nullptr;
    QWidget* m_swipeActionsView = nullptr;
    QColor m_backgroundColor = Qt::white;
    UITableViewCellSelectionStyle m_selectionStyle = UITableViewCellSelectionStyle::Default;
    UITableViewCellAccessoryType m_accessoryType = UITableViewCellAccessoryType::None;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
    bool m_showsEditingCheck = false;
    double m_separatorInset = 15;
    double m_swipeOffset = 0;
};
